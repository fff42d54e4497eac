// The stand-in's sales records: the demo history beside the sales made at the till, the search
// and its figures, the spreadsheet export and returns.
#include <QTest>
#include <cmath>

#include "api/api_sales.h"
#include "api/api_sales_records.h"
#include "api/api_session.h"
#include "support/test_main.h"
#include "support/xlsx_reader.h"
#include "tools/demo_shop.h"

namespace test_store_sales_records {

using store_server::DemoSale;

namespace {

// Covers `days` days back through today, both ends included, so lastDays(0) is today alone.
SalesQuery lastDays(int days, qint64 pageSize = 200) {
    SalesQuery query;
    query.filters.from = QDate::currentDate().addDays(-days);
    query.filters.to = QDate::currentDate();
    query.pageSize = pageSize;
    return query;
}

// Every sale a search matches, page after page.
QList<SaleHistory> allRows(ApiClient& api, SalesQuery query) {
    QList<SaleHistory> rows;
    // Forces 200 rows a page and asks page after page until the last one. Because a search with no
    // matches still reports 1 page, the loop then ends after one request.
    query.pageSize = 200;
    for (query.page = 1;; ++query.page) {
        const SalesPage page = awaitTask(ApiSalesRecords::getSalesPage(api, query));
        rows += page.items;
        if (query.page >= page.totalPages) {
            return rows;
        }
    }
}

// Rounds to two decimals, as the server's figures are. For example, 440.456 becomes 44045.6, which
// rounds to 44046 and gives 440.46.
double rounded(double value) {
    return std::round(value * 100) / 100;
}

// A cash session on till 1 and a sale of two milks and 1.5 kg of tomatoes.
struct TillSale {
    CashSession cash;
    SaleResult result;
    SaleDetails details;
};

// A cash sale of 2 milks at 120 and 1.5 kg of tomatoes at 160, so 240 + 240 = 480. The later tests
// rely on that total.
TillSale sellAtTheTill(ApiClient& api) {
    TillSale sold;
    sold.cash = awaitTask(ApiSession::openCashSession(api, 1, 1000));
    const ApiSales::SaleRequest sale = cashSale(
        {line(productById(api, 1), 2), line(productById(api, 11), 1.5)}, sold.cash.id, 500);
    sold.result = awaitTask(ApiSales::createSale(api, sale));
    sold.details = awaitTask(ApiSales::getSale(api, sold.result.id));
    return sold;
}

}  // namespace

class StoreSalesRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void demoHistoryCoversSixtyDays();
    void searchAddsUpAndPages();
    void filtersNarrowTheSearch();
    void tillSaleAppearsBesideTheHistory();
    void returnsGiveStockBackOnce();
    void returnRefusals();
    void exportIsAWorkbookOfTheSearch();
};

void StoreSalesRecordsTest::demoHistoryCoversSixtyDays() {
    // The demo data is built from a fixed moment, while the sales history is laid out relative to
    // `now`.
    store_server::DemoData data =
        store_server::makeDemoData(QStringLiteral("2026-01-01T00:00:00Z"));
    const QDateTime now = QDateTime::currentDateTime();
    const QList<DemoSale> history = store_server::makeDemoSalesHistory(data, now);
    // The same moment gives the same history.
    QCOMPARE(store_server::makeDemoSalesHistory(data, now).size(), history.size());
    // At least 180 sales over the 60 days.
    QVERIFY(history.size() >= 180);

    QSet<qint64> users;
    QSet<qint64> tills;
    QSet<int> paid;
    bool weighedByHand = false;
    bool labelled = false;
    int returned = 0;
    for (const DemoSale& sale : history) {
        QVERIFY(sale.soldAt < now);
        // Every sale falls within the 60 days before today and never on today itself.
        QVERIFY(sale.soldAt.date() >= now.date().addDays(-60) && sale.soldAt.date() < now.date());
        users.insert(sale.userId);
        tills.insert(sale.registerId);
        paid.insert(static_cast<int>(sale.paid));
        for (const store_server::DemoSaleLine& line : sale.lines) {
            // The test treats products with id 11 and up as weighed. A weighed line without a
            // scale label was weighed by hand.
            const bool weighed = line.productId >= 11;
            weighedByHand = weighedByHand || (weighed && !line.scaleLabel);
            labelled = labelled || line.scaleLabel.has_value();
        }
        returned += sale.returned ? 1 : 0;
    }
    // Three users, three tills and three payment kinds all appear in the history.
    QCOMPARE(users.size(), 3);
    QCOMPARE(tills.size(), 3);
    QCOMPARE(paid.size(), 3);
    QVERIFY(weighedByHand && labelled);
    QVERIFY(returned >= 5);
}

void StoreSalesRecordsTest::searchAddsUpAndPages() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);

    SalesQuery query = lastDays(60, 50);
    const SalesPage first = awaitTask(ApiSalesRecords::getSalesPage(*api, query));
    // A 60-day search holds exactly the demo history, since no sale has been made at a till yet.
    QCOMPARE(first.totalCount, shop.server->demoSaleCount());
    // Ceiling division. For example, 187 sales give (187 + 49) / 50 = 4 pages.
    QCOMPARE(first.totalPages, (first.totalCount + 49) / 50);
    QCOMPARE(first.items.size(), 50);

    // Newest first, the pages one after the other without a gap or a repeat.
    const QList<SaleHistory> rows = allRows(*api, query);
    QCOMPARE(rows.size(), first.totalCount);
    QSet<qint64> ids;
    double sales = 0;
    double returned = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ids.insert(rows.at(i).id);
        if (i > 0) {
            QVERIFY(rows.at(i - 1).soldAtUtc >= rows.at(i).soldAtUtc);
        }
        // A row's sales amount is its net total plus what was returned from it.
        sales += rows.at(i).netTotal + rows.at(i).returnedAmount;
        returned += rows.at(i).returnedAmount;
        QVERIFY(rows.at(i).returnedAmount <= rows.at(i).netTotal + rows.at(i).returnedAmount);
    }
    QCOMPARE(ids.size(), rows.size());
    query.page = 2;
    // Page 2 starts right after the 50 rows of page 1.
    QCOMPARE(awaitTask(ApiSalesRecords::getSalesPage(*api, query)).items.at(0).id, rows.at(50).id);

    // The figures are those of the rows, over every page.
    const SalesSummary& summary = first.summary;
    // The summary on page 1 covers every match, not only the rows shown.
    QCOMPARE(summary.invoiceCount, first.totalCount);
    QCOMPARE(summary.salesTotal, rounded(sales));
    QCOMPARE(summary.returnedTotal, rounded(returned));
    QCOMPARE(summary.netTotal, rounded(sales - returned));
    QCOMPARE(summary.averageTicket, rounded(sales / rows.size()));
    // Cash plus card, rounded, makes up the whole sales total.
    QCOMPARE(rounded(summary.cashTotal + summary.cardTotal), summary.salesTotal);

    // Beyond the last page: no rows, the same figures. Nothing matched: page 1 of 1.
    query.page = first.totalPages + 1;
    // A page beyond the last one has no rows but still carries the full summary.
    const SalesPage beyond = awaitTask(ApiSalesRecords::getSalesPage(*api, query));
    QVERIFY(beyond.items.isEmpty());
    QCOMPARE(beyond.summary.salesTotal, summary.salesTotal);
    SalesQuery future;
    // Five days ahead nothing matches. The page count still reads 1, and the average ticket is 0.
    future.filters.from = future.filters.to = QDate::currentDate().addDays(5);
    const SalesPage none = awaitTask(ApiSalesRecords::getSalesPage(*api, future));
    QCOMPARE(none.totalCount, 0);
    QCOMPARE(none.totalPages, 1);
    QCOMPARE(none.summary.averageTicket, 0.0);
}

void StoreSalesRecordsTest::filtersNarrowTheSearch() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const QList<SaleHistory> all = allRows(*api, lastDays(60));
    // Runs the 60-day search with one filter set by `set` and gathers every page.
    const auto rowsWith = [&](const std::function<void(SalesFilters&)>& set) {
        SalesQuery query = lastDays(60);
        set(query.filters);
        return allRows(*api, query);
    };

    // Statuses 1, 3 and 4 each match some demo sales. Status 3 is what a partial return leaves and
    // 4 a full one (see returnsGiveStockBackOnce).
    for (const qint64 status : {1, 3, 4}) {
        const QList<SaleHistory> rows = rowsWith([&](SalesFilters& f) { f.status = status; });
        QVERIFY2(!rows.isEmpty(), qPrintable(QString::number(status)));
        for (const SaleHistory& row : rows) {
            QCOMPARE(row.status, status);
        }
    }
    // The test takes the second user's display name as cashier 2's.
    const QString manager = shop.server->data().users.at(1).displayName;
    for (const SaleHistory& row : rowsWith([](SalesFilters& f) { f.cashierId = 2; })) {
        QCOMPARE(row.cashierName, manager);
    }
    const QString secondTill = shop.server->data().registers.at(1).name;
    for (const SaleHistory& row : rowsWith([](SalesFilters& f) { f.registerId = 2; })) {
        QCOMPARE(row.registerName, secondTill);
    }
    for (const SaleHistory& row : rowsWith([](SalesFilters& f) {
             f.minAmount = 500;
             f.maxAmount = 1000;
         })) {
        const double total = row.netTotal + row.returnedAmount;
        QVERIFY(total >= 500 && total <= 1000);
    }

    // Payment kinds split the sales in three; each sale's payments say which it is.
    qsizetype split = 0;
    // Methods 1 and 2 give sales with a single payment of that code, and 3 gives sales with two
    // payments. The three results add up to every sale, so each sale falls under exactly one
    // method.
    for (const qint64 method : {1, 2, 3}) {
        const QList<SaleHistory> rows =
            rowsWith([&](SalesFilters& f) { f.paymentMethod = method; });
        QVERIFY(!rows.isEmpty());
        split += rows.size();
        const SaleDetails details = awaitTask(ApiSales::getSale(*api, rows.first().id));
        QCOMPARE(details.payments.size(), method == 3 ? 2 : 1);
        if (method != 3) {
            QCOMPARE(wireCode(details.payments.first().method), method);
        }
    }
    QCOMPARE(split, all.size());

    // Measure mode 1 keeps only the sales that have a weighed line: some of the sales, but not
    // all.
    const QList<SaleHistory> weighed = rowsWith([](SalesFilters& f) { f.measureMode = 1; });
    QVERIFY(!weighed.isEmpty() && weighed.size() < all.size());
    bool anyWeighedLine = false;
    for (const SaleDetailLine& line :
         awaitTask(ApiSales::getSale(*api, weighed.first().id)).items) {
        anyWeighedLine = anyWeighedLine || line.measureMode == ProductMeasureMode::weight;
    }
    QVERIFY(anyWeighedLine);

    // A sale number finds that sale alone; a product name, cashier or till name finds sales.
    const QList<SaleHistory> one =
        rowsWith([&](SalesFilters& f) { f.search = all.at(7).saleNumber.toLower(); });
    // The sale number in lower case still finds that one sale.
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.at(0).id, all.at(7).id);
    QVERIFY(!rowsWith([](SalesFilters& f) { f.search = QStringLiteral("طماطم"); }).isEmpty());
    // Searching for the manager's name finds as many sales as the filter on cashier 2.
    QCOMPARE(rowsWith([&](SalesFilters& f) { f.search = manager; }).size(),
             rowsWith([](SalesFilters& f) { f.cashierId = 2; }).size());

    // The oldest first, and by amount.
    const QList<SaleHistory> oldest = rowsWith([](SalesFilters& f) { f.sort = "oldest"; });
    // Oldest first begins with the sale that comes last when the newest come first.
    QCOMPARE(oldest.first().id, all.last().id);
    const QList<SaleHistory> dearest = rowsWith([](SalesFilters& f) { f.sort = "amount_desc"; });
    for (qsizetype i = 1; i < dearest.size(); ++i) {
        QVERIFY(dearest.at(i - 1).netTotal + dearest.at(i - 1).returnedAmount >=
                dearest.at(i).netTotal + dearest.at(i).returnedAmount);
    }

    // Dates are whole local days, both ends included.
    SalesQuery today = lastDays(0);
    // A one-day search keeps only sales whose local date is today.
    for (const SaleHistory& row : allRows(*api, today)) {
        QCOMPARE(row.soldAtUtc.toLocalTime().date(), QDate::currentDate());
    }

    // Bad filters are refused.
    const auto refusedWith = [&](const QByteArray& query) {
        // Goes straight to the search route with a hand-written query string and returns the
        // refusal's HTTP status.
        return refusalOf(api->request("GET", "/api/sales/search?" + QString::fromLatin1(query)))
            .statusCode();
    };
    // A missing `from`, a `from` after `to`, an unknown sort, a non-numeric amount and page 0 are
    // each refused with 400.
    QCOMPARE(refusedWith("to=2026-01-01"), std::optional<int>(400));
    QCOMPARE(refusedWith("from=2026-02-01&to=2026-01-01"), std::optional<int>(400));
    QCOMPARE(refusedWith("from=2026-01-01&to=2026-01-31&sort=cheapest"), std::optional<int>(400));
    QCOMPARE(refusedWith("from=2026-01-01&to=2026-01-31&minAmount=abc"), std::optional<int>(400));
    QCOMPARE(refusedWith("from=2026-01-01&to=2026-01-31&page=0"), std::optional<int>(400));
}

void StoreSalesRecordsTest::tillSaleAppearsBesideTheHistory() {
    Shop shop;
    QVERIFY(shop.started);
    auto till = shop.loggedIn();
    auto office = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));
    const SalesSummary before =
        awaitTask(ApiSalesRecords::getSalesPage(*office, lastDays(0))).summary;

    const TillSale sold = sellAtTheTill(*till);
    // Counts only the sales made through the server, apart from the demo history.
    QCOMPARE(shop.server->salesCount(), 1);
    const SalesPage today = awaitTask(ApiSalesRecords::getSalesPage(*office, lastDays(0)));
    // Newest first puts the till sale at the top of today's list.
    QCOMPARE(today.items.first().id, sold.result.id);
    QCOMPARE(today.items.first().saleNumber, sold.result.saleNumber);
    // The test takes the third user's display name as the till cashier's.
    QCOMPARE(today.items.first().cashierName, shop.server->data().users.at(2).displayName);
    QCOMPARE(today.summary.invoiceCount, before.invoiceCount + 1);
    QCOMPARE(today.summary.salesTotal, rounded(before.salesTotal + sold.result.total));
    // The sale was paid in cash, so the cash total grows by the whole 480.
    QCOMPARE(today.summary.cashTotal, rounded(before.cashTotal + sold.result.total));

    SalesQuery bySearch = lastDays(0);
    bySearch.filters.search = sold.result.saleNumber;
    QCOMPARE(awaitTask(ApiSalesRecords::getSalesPage(*office, bySearch)).totalCount, 1);

    // The sale keeps its prices, its cost and its lines as sold.
    QCOMPARE(sold.details.items.at(1).unitPrice, 160.0);
    // The tomato line: 1.5 kg × 160 = 240.
    QCOMPARE(sold.details.items.at(1).lineTotal, 240.0);
}

void StoreSalesRecordsTest::returnsGiveStockBackOnce() {
    Shop shop;
    QVERIFY(shop.started);
    auto till = shop.loggedIn();
    const TillSale sold = sellAtTheTill(*till);
    auto office = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));
    // Stock after the sale and before any return.
    const double milkStock = productById(*office, 1).stockQuantity;
    const double tomatoStock = productById(*office, 11).stockQuantity;
    const qint64 milkLine = sold.details.items.at(0).saleItemId;
    const qint64 tomatoLine = sold.details.items.at(1).saleItemId;

    // One milk of two and 0.25 kg of tomatoes, paid back from the till's open cash.
    const Json body = {{"clientRequestId", "return-1"},
                       {"registerId", 1},
                       {"cashSessionId", sold.cash.id},
                       {"reason", "منتج تالف"},
                       {"items", Json::array({{{"saleItemId", milkLine}, {"quantity", 1}},
                                              {{"saleItemId", tomatoLine}, {"quantity", 0.25}}})}};
    // Sent as a raw request so that the identical body, with the same clientRequestId, can be sent
    // a second time.
    const Json first = *awaitTask(
        office->request("POST", QStringLiteral("/api/sales/%1/returns").arg(sold.result.id),
                        RequestOptions().withBody(body)));
    const SaleReturnResult result = SaleReturnResult::fromJson(first);
    // 1 milk at 120 plus 0.25 kg × 160 = 40.
    QCOMPARE(result.totalAmount, 120 + 40);
    QVERIFY(result.returnNumber.startsWith(u'R'));
    QCOMPARE(productById(*office, 1).stockQuantity, milkStock + 1);
    QCOMPARE(productById(*office, 11).stockQuantity, tomatoStock + 0.25);

    // The same request again: the first answer, nothing returned twice.
    const Json again = *awaitTask(
        office->request("POST", QStringLiteral("/api/sales/%1/returns").arg(sold.result.id),
                        RequestOptions().withBody(body)));
    // The server answers with the first return's number and flags it as already processed. Stock
    // rises only once.
    QCOMPARE(again.at("returnNumber").dump(), first.at("returnNumber").dump());
    QCOMPARE(again.at("wasAlreadyProcessed").get<bool>(), true);
    QCOMPARE(productById(*office, 1).stockQuantity, milkStock + 1);

    SaleDetails details = awaitTask(ApiSales::getSale(*office, sold.result.id));
    QCOMPARE(details.items.at(0).returnedQuantity, 1.0);
    QCOMPARE(details.items.at(1).returnedQuantity, 0.25);
    // Returned so far: 160, so the net is 480 − 160 = 320.
    QCOMPARE(details.returnedAmount, 160.0);
    QCOMPARE(details.netTotal, sold.result.total - 160);
    SalesQuery bySearch = lastDays(0);
    bySearch.filters.search = sold.result.saleNumber;
    SalesPage page = awaitTask(ApiSalesRecords::getSalesPage(*office, bySearch));
    // A partly returned sale has status 3.
    QCOMPARE(page.items.at(0).status, 3);
    QCOMPARE(page.items.at(0).returnedAmount, 160.0);
    QCOMPARE(page.summary.returnedTotal, 160.0);

    // The rest: the sale is fully returned, and then it cannot be returned again.
    const SaleReturnResult rest = awaitTask(ApiSalesRecords::createSaleReturn(
        *office, sold.result.id, 1, sold.cash.id, QStringLiteral("الزبون غيّر رأيه"),
        {{milkLine, 1}, {tomatoLine, 1.25}}));
    // The rest is 1 milk and 1.25 kg: 120 + 200 = 320, which is 480 less 160.
    QCOMPARE(rest.totalAmount, sold.result.total - 160);
    page = awaitTask(ApiSalesRecords::getSalesPage(*office, bySearch));
    // Fully returned: status 4 and a net of 0.
    QCOMPARE(page.items.at(0).status, 4);
    QCOMPARE(page.items.at(0).netTotal, 0.0);
    // A fully returned sale refuses any further return.
    const ApiException closed = refusalOf(ApiSalesRecords::createSaleReturn(
        *office, sold.result.id, 1, sold.cash.id, QStringLiteral("r"), {{milkLine, 1}}));
    QCOMPARE(closed.code(), std::optional<QString>(QStringLiteral("sale_not_returnable")));

    // The cash handed back leaves the session's expected cash.
    const Json closing = *awaitTask(
        till->request("POST", QStringLiteral("/api/cash-sessions/%1/close").arg(sold.cash.id),
                      RequestOptions().withBody(Json{{"countedAmount", 1000}, {"note", nullptr}})));
    // The session opened with 1000, took 480 in cash, then paid out 160 and 320, so 1000 is
    // expected again.
    QCOMPARE(closing.at("expectedAmount").get<double>(), 1000.0);
}

void StoreSalesRecordsTest::returnRefusals() {
    Shop shop;
    QVERIFY(shop.started);
    auto till = shop.loggedIn();
    const TillSale sold = sellAtTheTill(*till);
    auto office = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));
    const qint64 milkLine = sold.details.items.at(0).saleItemId;
    const qint64 tomatoLine = sold.details.items.at(1).saleItemId;
    // A cash session or sale id of 0 falls back to the test sale and its session.
    const auto refusal = [&](ApiClient& api, QList<SaleReturnLineDraft> items,
                             QString reason = QStringLiteral("r"), qint64 cashSession = 0,
                             qint64 saleId = 0) {
        return refusalOf(ApiSalesRecords::createSaleReturn(api, saleId ? saleId : sold.result.id, 1,
                                                           cashSession ? cashSession : sold.cash.id,
                                                           reason, std::move(items)));
    };
    const auto code = [](const ApiException& e) { return e.code().value_or(QString()); };

    // Asks for 3 milks when only 2 were sold.
    QCOMPARE(code(refusal(*office, {{milkLine, 3}})), QStringLiteral("invalid_return_quantity"));
    QCOMPARE(refusal(*office, {{milkLine, 3}}).message(),
             QStringLiteral("كمية الإرجاع أكبر من الكمية المتاحة."));
    // The same line twice sums to 3, which is more than the 2 sold.
    QCOMPARE(code(refusal(*office, {{milkLine, 1}, {milkLine, 2}})),
             QStringLiteral("invalid_return_quantity"));
    // Half a milk is refused, while a quarter kilo of tomatoes was accepted above.
    QCOMPARE(code(refusal(*office, {{milkLine, 0.5}})), QStringLiteral("invalid_return_quantity"));
    // A quantity of zero is refused.
    QCOMPARE(code(refusal(*office, {{tomatoLine, 0}})), QStringLiteral("invalid_return_quantity"));
    // 1.6 kg is more than the 1.5 kg sold.
    QCOMPARE(code(refusal(*office, {{tomatoLine, 1.6}})),
             QStringLiteral("invalid_return_quantity"));
    // A sale line id that belongs to no line of this sale.
    QCOMPARE(code(refusal(*office, {{milkLine + 100, 1}})), QStringLiteral("validation_failed"));
    // A reason made only of spaces.
    QCOMPARE(code(refusal(*office, {{milkLine, 1}}, QStringLiteral("  "))),
             QStringLiteral("validation_failed"));
    // A cash session other than the open one.
    QCOMPARE(code(refusal(*office, {{milkLine, 1}}, QStringLiteral("r"), sold.cash.id + 1)),
             QStringLiteral("cash_session_required"));
    // A sale id that does not exist gets 404.
    QCOMPARE(refusal(*office, {{milkLine, 1}}, QStringLiteral("r"), 0, sold.result.id + 100)
                 .statusCode(),
             std::optional<int>(404));
    // The till's cashier cannot return goods.
    QCOMPARE(code(refusal(*till, {{milkLine, 1}})), QStringLiteral("access_denied"));
    // Nothing of it was recorded.
    QCOMPARE(awaitTask(ApiSales::getSale(*office, sold.result.id)).returnedAmount, 0.0);
}

void StoreSalesRecordsTest::exportIsAWorkbookOfTheSearch() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);
    // Seven days, oldest first. The workbook must follow the same filters and order.
    SalesQuery query = lastDays(6);
    query.filters.sort = QStringLiteral("oldest");
    const QList<SaleHistory> rows = allRows(*api, query);
    QVERIFY(!rows.isEmpty());

    const QByteArray bytes = awaitTask(ApiSalesRecords::exportSalesExcel(*api, query.filters));
    QString error;
    const auto sheet = readFirstWorksheet(bytes, &error);
    QVERIFY2(sheet, qPrintable(error));
    // A header row, then one row per sale in the order of the search.
    QCOMPARE(sheet->size(), rows.size() + 1);
    QCOMPARE(sheet->at(0).at(0), QStringLiteral("رقم الفاتورة"));
    QCOMPARE(sheet->at(0).last(), QStringLiteral("الصافي"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(sheet->at(i + 1).at(0), rows.at(i).saleNumber);
        // Column 9 holds the net total, and column 1 holds the local time to the minute.
        QCOMPARE(sheet->at(i + 1).at(9).toDouble(), rows.at(i).netTotal);
        QCOMPARE(sheet->at(i + 1).at(1),
                 rows.at(i).soldAtUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    // Bytes that are not a workbook give no rows.
    QVERIFY(!readFirstWorksheet("not a workbook"));
}

ORVANE_TEST_MAIN(StoreSalesRecordsTest)
#include "test_store_sales_records.moc"
}  // namespace test_store_sales_records
