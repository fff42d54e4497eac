/*
 * Checks the sales records feature of AppController against a scripted server: how a SalesQuery
 * becomes the search target, how export reuses the filters without paging, and what a load stores
 * (page, last query, busy notifications, stored error). It also covers sale returns: the body
 * sent, a fresh request id each time, the open-cash precondition, the product and history reloads
 * after a recorded return, and how refusals are kept. The last tests cover how a desktop refresh
 * and logout treat the remembered query. Each test builds a fresh ControllerFixture, logs in,
 * scripts answers by method and path, awaits the controller task, then compares the request log
 * and controller state. forget() is called between phases so that later log and notification
 * checks see only what follows it.
 */
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "core/local_failure.h"
#include "models/cart_line.h"
#include "models/sale.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_sales_records_feature {

namespace {

// User-facing texts compared verbatim with failure texts and the stored error message, so any
// change in the controller's wording must be mirrored here.
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
const QString kOpenCash = QStringLiteral("افتح الصندوق قبل تنفيذ الإرجاع.");
// Used as both the from and the to bound in dayQuery, so both date parameters in every expected
// day target are identical.
const QDate kDay(2026, 5, 4);

// The number is spliced in raw, without JSON escaping, so it must not contain quotes. The exact
// text "returnedAmount":0 is replaced by recordedReturnReloadsTheSearchShown, so that key and its
// spacing must stay as written.
QByteArray saleRow(int id, const QByteArray& number = "S-1") {
    return R"({"id":)" + QByteArray::number(id) + R"(,"saleNumber":")" + number +
           R"(","soldAtUtc":"2026-05-04T09:15:00Z","cashierName":"سارة","registerName":"كاشير 1",)"
           R"("status":1,"total":300,"returnedAmount":0,"netTotal":300})";
}

// totalCount follows rows.size(), but the summary is fixed whatever the rows are. The text
// "pageSize":50, appears exactly once so failedLoadKeepsThePreviousPage can cut it out to make an
// answer of the wrong shape.
QByteArray salesPageJson(const QList<QByteArray>& rows, int page = 1, int totalPages = 1) {
    return R"({"items":)" + fixtures::array(rows) + R"(,"totalCount":)" +
           QByteArray::number(rows.size()) + R"(,"page":)" + QByteArray::number(page) +
           R"(,"pageSize":50,"totalPages":)" + QByteArray::number(totalPages) +
           R"(,"summary":{"invoiceCount":1,"salesTotal":300,"returnedTotal":0,"netTotal":300,)"
           R"("averageTicket":300,"cashTotal":300,"cardTotal":0}})";
}

// The 201 answer scripted for every recorded return to sale 41; the tests read its returnNumber
// and totalAmount.
const QByteArray kReturnAnswer =
    R"({"id":7,"returnNumber":"R-0007","saleId":41,"totalAmount":75.5,)"
    R"("returnedAtUtc":"2026-05-04T10:00:00Z"})";

// Only the two date bounds are set; every other field keeps its default, which the defaults row
// shows to be sort=newest, page 1 and pageSize 50.
SalesQuery dayQuery() {
    SalesQuery query;
    query.filters.from = kDay;
    query.filters.to = kDay;
    return query;
}

// Minimal sale with only an id and a derived number; 41 gives "S-41".
SaleDetails saleNumbered(qint64 id) {
    SaleDetails sale;
    sale.id = id;
    sale.saleNumber = QStringLiteral("S-%1").arg(id);
    return sale;
}

// The draft's saleId is copied from the sale so both arguments name the same sale. The task is
// returned unawaited, so callers choose awaitTask, outcomeOf or RunningTask.
QCoro::Task<Recorded<SaleReturnResult>> returnLines(AppController& controller, SaleDetails sale,
                                                    QList<SaleReturnLineDraft> items,
                                                    QString reason) {
    SaleReturnDraft draft;
    draft.reason = std::move(reason);
    draft.items = std::move(items);
    draft.saleId = sale.id;
    return controller.salesRecords().returnSale(std::move(sale), std::move(draft));
}

// The request target holds the path plus its query string, decoded from UTF-8 for comparison.
QString targetOf(const RecordedRequest& request) {
    return QString::fromUtf8(request.target);
}

}  // namespace

class SalesRecordsFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void queryParametersInOrder_data();
    void queryParametersInOrder();
    void exportSendsTheFiltersWithoutPaging();
    void loadRemembersTheQueryAndKeepsTheLastError();
    void failedLoadKeepsThePreviousPage();
    void returnSendsItsBodyThenReloadsProducts();
    void everyReturnHasItsOwnRequestId();
    void returnWithoutOpenCashSendsNothing();
    void recordedReturnSurvivesAFailedReload();
    void recordedReturnReloadsTheSearchShown();
    void refusedReturnIsStoredAndNothingReloads();
    void nonFiniteReturnQuantityIsNeverSent();
    void refreshRepeatsTheLastSearchOnly();
    void logoutForgetsThePageAndTheQuery();
};

// Each row pairs a query with the exact GET target expected, so both the parameter order and the
// encoding are checked.
void SalesRecordsFeatureTest::queryParametersInOrder_data() {
    QTest::addColumn<SalesQuery>("query");
    QTest::addColumn<QString>("target");

    const QString base = QStringLiteral("/api/sales/search?from=2026-05-04&to=2026-05-04");
    const QString tail = QStringLiteral("&sort=newest&page=1&pageSize=50");

    // With only dates set, five parameters go out: from, to, sort, page and pageSize.
    QTest::newRow("defaults: five parameters") << dayQuery() << base + tail;

    SalesQuery blank = dayQuery();
    // Space, tab and no-break space all trim away, and a search that ends up empty is omitted
    // rather than sent as search=.
    blank.filters.search = QStringLiteral(" \t\u00A0 ");
    QTest::newRow("a search of blanks is left out") << blank << base + tail;

    SalesQuery encoded = dayQuery();
    // Surrounding spaces are trimmed, the text is percent-encoded as UTF-8, the inner space
    // becomes + and & becomes %26 so it cannot split the query.
    encoded.filters.search = QStringLiteral("  حليب 1L&x ");
    QTest::newRow("search trimmed and form-encoded")
        << encoded << base + QStringLiteral("&search=%D8%AD%D9%84%D9%8A%D8%A8+1L%26x") + tail;

    SalesQuery zeros = dayQuery();
    // Zero counts as a chosen value, not as absence: all five optional ids appear with =0.
    zeros.filters.cashierId = 0;
    zeros.filters.registerId = 0;
    zeros.filters.status = 0;
    zeros.filters.paymentMethod = 0;
    zeros.filters.measureMode = 0;
    QTest::newRow("zero ids are sent")
        << zeros
        << base +
               QStringLiteral("&cashierId=0&registerId=0&status=0&paymentMethod=0&measureMode=0") +
               tail;

    // Builds a day query with both amount bounds; min greater than max is not rejected before
    // sending, as the 12.5 and 7 row shows.
    const auto amounts = [&](double min, double max) {
        SalesQuery query = dayQuery();
        query.filters.minAmount = min;
        query.filters.maxAmount = max;
        return query;
    };
    // Amounts are formatted to two decimals, so 99.999 rounds up to 100.00 and 100 becomes 100.00.
    QTest::newRow("100 and 99.999 both give 100.00")
        << amounts(100, 99.999)
        << base + QStringLiteral("&minAmount=100.00&maxAmount=100.00") + tail;
    QTest::newRow("12.5 and 7") << amounts(12.5, 7)
                                << base + QStringLiteral("&minAmount=12.50&maxAmount=7.00") + tail;
    // The double nearest 1.005 lies just below it, so it rounds to 1.00. -3.456 rounds away to
    // -3.46 and keeps its minus sign.
    QTest::newRow("1.005 lies below its half, a negative keeps its sign")
        << amounts(1.005, -3.456)
        << base + QStringLiteral("&minAmount=1.00&maxAmount=-3.46") + tail;
    // Infinity and NaN drop the parameter entirely instead of sending text such as inf or nan.
    QTest::newRow("bounds that are no finite number are left out")
        << amounts(std::numeric_limits<double>::infinity(), std::nan("")) << base + tail;

    // Every field is set, fixing the full order: from, to, search, cashierId, registerId, status,
    // paymentMethod, minAmount, maxAmount, measureMode, sort, page, pageSize.
    SalesQuery everything;
    everything.filters = SalesFilters{
        .from = QDate(2026, 4, 1),
        .to = QDate(2026, 4, 30),
        .search = QStringLiteral("S1"),
        .cashierId = 3,
        .registerId = 2,
        .status = 4,
        .paymentMethod = 3,
        .minAmount = 10,
        .maxAmount = 20,
        .measureMode = 1,
        .sort = QStringLiteral("amount_desc"),
    };
    everything.page = 4;
    everything.pageSize = 200;
    QTest::newRow("all thirteen in order")
        << everything
        << QStringLiteral(
               "/api/sales/search?from=2026-04-01&to=2026-04-30&search=S1&cashierId=3"
               "&registerId=2&status=4&paymentMethod=3&minAmount=10.00&maxAmount=20.00"
               "&measureMode=1&sort=amount_desc&page=4&pageSize=200");
}

// The answer carries no rows; only the single logged line, method plus target, is compared.
void SalesRecordsFeatureTest::queryParametersInOrder() {
    QFETCH(SalesQuery, query);
    QFETCH(QString, target);
    ControllerFixture f;
    f.logIn();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({}));
    awaitTask(f.controller.salesRecords().loadSalesPage(query));
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET ") + target});
}

// A logged-out export fails with the login text before anything is sent. Later the export target
// is checked to equal the search target minus its paging.
void SalesRecordsFeatureTest::exportSendsTheFiltersWithoutPaging() {
    ControllerFixture f;
    const TaskOutcome loggedOut =
        outcomeOf(f.controller.salesRecords().exportSalesExcel(dayQuery().filters));
    QCOMPARE(loggedOut.failureText(), kLoginFirst);

    f.logIn();
    // A NUL inside: the bytes must come back whole, not cut as a C string.
    const QByteArray workbook("PK\x03\x04\0 workbook bytes", 20);
    f.server.on("GET", "/api/sales/export.xlsx",
                ScriptedResponse::text(200, workbook, "application/octet-stream"));
    SalesQuery query = dayQuery();
    query.filters.search = QStringLiteral("milk");
    query.filters.status = 3;
    query.filters.minAmount = 5;
    query.page = 3;
    query.pageSize = 100;
    // Page 3 and size 100 are set on the query, but only its filters are passed to the export.
    const QByteArray bytes = awaitTask(f.controller.salesRecords().exportSalesExcel(query.filters));
    QCOMPARE(bytes, workbook);
    const QString search = targetOf(f.server.requestsTo("GET", "/api/sales/export.xlsx").at(0));

    f.server.onJson("GET", "/api/sales/search", salesPageJson({}));
    awaitTask(f.controller.salesRecords().loadSalesPage(query));
    // Rewriting the path leaves only the query strings to compare, so export and search must send
    // the same filters in the same order.
    QString paged = targetOf(f.server.requestsTo("GET", "/api/sales/search").at(0));
    paged.replace(QStringLiteral("/api/sales/search?"), QStringLiteral("/api/sales/export.xlsx?"));
    QCOMPARE(search + QStringLiteral("&page=3&pageSize=100"), paged);

    // A direct call: no busy flag, nothing stored, the failure reaches the caller alone.
    f.forget();
    // A 403 here must come back only through the returned outcome.
    f.server.onJson("GET", "/api/sales/export.xlsx", R"({"code":"access_denied","message":"x"})",
                    403);
    const TaskOutcome refused =
        outcomeOf(f.controller.salesRecords().exportSalesExcel(query.filters));
    QVERIFY(refused.apiFailure);
    QCOMPARE(refused.apiFailure->statusCode(), std::optional<int>(403));
    QCOMPARE(f.notifications(), 0);
    QVERIFY(!f.controller.errorMessage());
}

// A failed product search leaves an error message behind, and a later successful sales load must
// not clear it.
void SalesRecordsFeatureTest::loadRemembersTheQueryAndKeepsTheLastError() {
    ControllerFixture f;
    f.logIn();
    // An error left by an earlier action stays through a load.
    f.server.onJson("GET", "/api/products", R"({"code":"x","message":"قديم"})", 500);
    (void)outcomeOf(f.controller.catalogue().searchProducts(QStringLiteral("a")));
    const std::optional<QString> earlier = f.controller.errorMessage();
    QVERIFY(earlier);

    f.server.onJson("GET", "/api/sales/search",
                    salesPageJson({saleRow(41, "S-41"), saleRow(42, "S-42")}, 2, 3));
    f.forget();
    SalesQuery query = dayQuery();
    query.page = 2;
    awaitTask(f.controller.salesRecords().loadSalesPage(query));
    // The query given to the load is remembered whole, page 2 included.
    QCOMPARE(f.controller.salesRecords().lastSalesQuery(), std::optional<SalesQuery>(query));
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 2);
    QCOMPARE(f.controller.salesRecords().salesPage().items.at(1).saleNumber,
             QStringLiteral("S-42"));
    QCOMPARE(f.controller.salesRecords().salesPage().page, 2);
    QCOMPARE(f.controller.errorMessage(), earlier);
    // Exactly two notifications: the first while busy, the second after busy clears.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy);
    QVERIFY(!f.seen.at(1).busy);
}

// A failed load must leave the page from the last successful load on show.
void SalesRecordsFeatureTest::failedLoadKeepsThePreviousPage() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(41)}));
    awaitTask(f.controller.salesRecords().loadSalesPage(dayQuery()));

    // Refused: its text is stored; the query is remembered all the same.
    SalesQuery other = dayQuery();
    other.filters.search = QStringLiteral("x");
    f.server.onJson("GET", "/api/sales/search", R"({"code":"none","message":"مرفوض"})", 400);
    // A 400 with a message stores that server message as the error text.
    QVERIFY(outcomeOf(f.controller.salesRecords().loadSalesPage(other)).apiFailure);
    QCOMPARE(f.controller.errorMessage(), std::optional<QString>(QStringLiteral("مرفوض")));
    QCOMPARE(f.controller.salesRecords().lastSalesQuery(), std::optional<SalesQuery>(other));
    // The refused query is remembered, yet the page still holds the one row loaded before.
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 1);

    // An answer of another shape (no "pageSize") is the unexpected error.
    QByteArray noPageSize = salesPageJson({});
    // Removing pageSize makes the answer fail to parse; that counts as otherFailure with the
    // unexpected-error text, the old page stays and busy is cleared.
    noPageSize.replace(R"("pageSize":50,)", "");
    f.server.onJson("GET", "/api/sales/search", noPageSize);
    const TaskOutcome shape = outcomeOf(f.controller.salesRecords().loadSalesPage(dayQuery()));
    QVERIFY(shape.otherFailure);
    QCOMPARE(f.controller.errorMessage(), std::optional<QString>(kUnexpected));
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 1);
    QVERIFY(!f.controller.busy());
}

// Products are scripted before logIn, so login loads the 120-priced product that goes into the
// cart. The later search stores its text, then the post-return reload is answered at 150.
void SalesRecordsFeatureTest::returnSendsItsBodyThenReloadsProducts() {
    ControllerFixture f;
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(1, "حليب", 120, 5)}));
    f.logIn();
    f.controller.sale().addToCart(f.controller.catalogue().products().at(0));
    awaitTask(f.controller.catalogue().searchProducts(QStringLiteral("حليب")));
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(1, "حليب", 150, 6)}));
    f.forget();

    // Quantities 0.25 and 2; the reason keeps its surrounding spaces in the body, because it is
    // sent untrimmed.
    const SaleReturnResult result =
        awaitTask(returnLines(f.controller, saleNumbered(41), {{301, 0.25}, {302, 2}},
                              QStringLiteral(" منتج تالف ")))
            .answer;
    QCOMPARE(result.returnNumber, QStringLiteral("R-0007"));
    QCOMPARE(result.totalAmount, 75.5);
    // Exactly one return POST, then one product reload with an empty search and limit 200,
    // whatever search was remembered.
    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/sales/41/returns", "GET /api/products?search=&limit=200"}));

    const Json body = bodyOf(f.server.requestsTo("POST", "/api/sales/41/returns").at(0));
    QStringList keys;
    // Keys are collected in the order the parsed body iterates them, so the comparison below
    // checks the order of the fields sent.
    for (const auto& [key, value] : body.items()) {
        keys.push_back(QString::fromStdString(key));
    }
    QCOMPARE(keys,
             (QStringList{"clientRequestId", "registerId", "cashSessionId", "reason", "items"}));
    QCOMPARE(body.at("registerId").get<int>(), ControllerFixture::registerId);
    QCOMPARE(body.at("cashSessionId").get<int>(), ControllerFixture::cashSessionId);
    QCOMPARE(body.at("reason").get<std::string>(), std::string(" منتج تالف "));
    // The whole quantity 2 is written as 2.0, so every quantity goes out as a floating number.
    QCOMPARE(
        body.at("items").dump(),
        std::string(R"([{"saleItemId":301,"quantity":0.25},{"saleItemId":302,"quantity":2.0}])"));

    // The list reloads for the empty search; the remembered search and the cart's product
    // records stay as they were.
    QCOMPARE(f.controller.catalogue().products().at(0).salePrice, 150.0);
    QCOMPARE(f.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    // The cart keeps the product record it was given when the line was added, so the reload does
    // not change its price.
    QCOMPARE(f.controller.sale().cart().at(0)->product.salePrice, 120.0);
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.busy());
}

// Two identical returns for the same sale must each carry a distinct clientRequestId, so the
// content of a return is never reused as its identity.
void SalesRecordsFeatureTest::everyReturnHasItsOwnRequestId() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    awaitTask(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")));
    awaitTask(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")));
    const auto returns = f.server.requestsTo("POST", "/api/sales/41/returns");
    QCOMPARE(returns.size(), 2);
    // A lowercase version-4 UUID: the third group starts with 4, and the fourth starts with 8, 9,
    // a or b.
    const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QStringList ids;
    for (const RecordedRequest& request : returns) {
        ids.push_back(
            QString::fromStdString(bodyOf(request).at("clientRequestId").get<std::string>()));
        QVERIFY2(uuid4.match(ids.last()).hasMatch(), qPrintable(ids.last()));
    }
    QVERIFY(ids.at(0) != ids.at(1));
}

// With no open cash the return is refused before any request, without a notification or a stored
// error; only the caller sees the failure.
void SalesRecordsFeatureTest::returnWithoutOpenCashSendsNothing() {
    ControllerFixture f;
    f.logIn(/*cashOpen=*/false);
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    const TaskOutcome outcome =
        outcomeOf(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")));
    QCOMPARE(outcome.failureText(), kOpenCash);
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 0);
    QVERIFY(!f.controller.errorMessage());
}

// The POST succeeds but the product reload gets a 503, so the return must still count as recorded.
void SalesRecordsFeatureTest::recordedReturnSurvivesAFailedReload() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    f.server.onJson("GET", "/api/products", R"({"code":"server_busy","message":"الخادم مشغول"})",
                    503);
    f.forget();
    // Recorded: the reload's failure comes back with the return, its list marked stale, and
    // nothing reads as a failure in the banner.
    const Recorded<SaleReturnResult> recorded =
        awaitTask(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")));
    QCOMPARE(recorded.answer.returnNumber, QStringLiteral("R-0007"));
    QCOMPARE(describeFailure(recorded.reloadFailure, FailureDetail::message),
             QStringLiteral("الخادم مشغول"));
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.busy());
    // The failed reload marks the products section stale, and the return itself is posted only
    // once, without a retry.
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::products));
    QCOMPARE(f.server.requestsTo("POST", "/api/sales/41/returns").size(), 1);

    // A reload answer of another shape comes back as the unexpected failure.
    f.server.onJson("GET", "/api/products", R"({"not":"a list"})");
    const Recorded<SaleReturnResult> again =
        awaitTask(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")));
    QCOMPARE(describeFailure(again.reloadFailure, FailureDetail::message), kUnexpected);
    QVERIFY(!f.controller.errorMessage());
}

// The history shows the sale's new figures whatever its first reload meets: a failure is
// tried again at once and reaches no banner.
void SalesRecordsFeatureTest::recordedReturnReloadsTheSearchShown() {
    // A page is loaded first so its day query is remembered; the history reload after the return
    // repeats that query.
    ControllerFixture f;
    f.logIn();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(41, "S-41")}));
    awaitTask(f.controller.salesRecords().loadSalesPage(dayQuery()));
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    int searches = 0;
    // The first search after the return answers 500, and the second answers the sale with
    // returnedAmount 75.5, which shows the retry's answer is the one kept.
    f.server.on("GET", "/api/sales/search", [&](const RecordedRequest&) {
        return ++searches == 1
                   ? ScriptedResponse::json(500, R"({"code":"x","message":"عطل"})")
                   : ScriptedResponse::json(
                         200, salesPageJson({saleRow(41, "S-41")
                                                 .replace(R"("returnedAmount":0)",
                                                          R"("returnedAmount":75.5)")}));
    });
    f.forget();

    QVERIFY(outcomeOf(returnLines(f.controller, saleNumbered(41), {{301, 1}}, QStringLiteral("r")))
                .succeeded);
    QCOMPARE(searches, 2);
    // The two entries after the first two in the log are the same remembered day search, sent
    // twice.
    QCOMPARE(f.server.log().mid(2),
             (QStringList{"GET /api/sales/search?from=2026-05-04&to=2026-05-04&sort=newest&page=1&"
                          "pageSize=50",
                          "GET /api/sales/search?from=2026-05-04&to=2026-05-04&sort=newest&page=1&"
                          "pageSize=50"}));
    QCOMPARE(f.controller.salesRecords().salesPage().items.at(0).returnedAmount, 75.5);
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::salesHistory));
    QVERIFY2(!f.controller.errorMessage(),
             qPrintable(f.controller.errorMessage().value_or(QString())));
}

// A 409 carrying invalid_return_quantity stores the controller's own text for that code rather
// than the server's message "x".
void SalesRecordsFeatureTest::refusedReturnIsStoredAndNothingReloads() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("POST", "/api/sales/41/returns",
                    R"({"code":"invalid_return_quantity","message":"x"})", 409);
    f.forget();
    const TaskOutcome outcome =
        outcomeOf(returnLines(f.controller, saleNumbered(41), {{301, 9}}, QStringLiteral("r")));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(f.controller.errorMessage(),
             std::optional<QString>(QStringLiteral("كمية الإرجاع أكبر من الكمية المتاحة.")));
    // After a refused return neither products nor history reload: the log holds only the POST.
    QCOMPARE(f.server.log(), QStringList{"POST /api/sales/41/returns"});
}

// Both infinity and NaN in any line stop the whole return before sending. The failure is still
// reported as apiFailure with the quantity-check text.
void SalesRecordsFeatureTest::nonFiniteReturnQuantityIsNeverSent() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer, 201);
    for (const double quantity : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        const TaskOutcome outcome = outcomeOf(returnLines(
            f.controller, saleNumbered(41), {{301, 1}, {302, quantity}}, QStringLiteral("r")));
        QVERIFY(outcome.apiFailure);
        QCOMPARE(outcome.failureText(), QStringLiteral("تحقق من كميات الإرجاع."));
    }
    QVERIFY(f.server.log().isEmpty());
}

// A refresh before any load asks for today's first page without remembering a query. Once a search
// has been loaded, refresh repeats exactly that search.
void SalesRecordsFeatureTest::refreshRepeatsTheLastSearchOnly() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(41)}));
    // Before the page asked: its first page, today's sales, without remembering it.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::salesHistory));
    // QDate::currentDate gives the local date; the refresh's date must match it.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(f.server.log().size(), 1);
    // Today appears twice in the target, once as from and once as to.
    QVERIFY2(f.server.log().front().count(today) == 2, qPrintable(f.server.log().front()));
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 1);
    QVERIFY(!f.controller.salesRecords().lastSalesQuery());
    f.forget();

    SalesQuery query = dayQuery();
    query.filters.search = QStringLiteral("S");
    query.page = 2;
    awaitTask(f.controller.salesRecords().loadSalesPage(query));
    const QStringList loaded = f.server.log();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(41), saleRow(43)}));
    f.forget();
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::salesHistory));
    // The refresh sends the same target as the load, page 2 and search S included.
    QCOMPARE(f.server.log(), loaded);
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 2);
    // A refresh notifies once, and not as busy, unlike a load, which notifies twice.
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!f.seen.at(0).busy);
    QCOMPARE(f.controller.salesRecords().lastSalesQuery(), std::optional<SalesQuery>(query));

    // A refresh whose answer arrives after a search for other filters leaves that search's
    // page alone.
    f.forget();
    // The gate holds answers on the search route until opened, so the refresh stays pending while
    // a newer search runs.
    auto gate = f.server.hold("GET", "/api/sales/search");
    RunningTask<void> refresh(
        f.controller.refreshDesktopSection(DesktopRefreshSection::salesHistory));
    // QTRY polls until the held request has reached the server.
    QTRY_COMPARE(f.server.requestsTo("GET", "/api/sales/search").size(), 1);
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(44)}));
    RunningTask<void> search(f.controller.salesRecords().loadSalesPage(dayQuery()));
    QTRY_COMPARE(f.server.requestsTo("GET", "/api/sales/search").size(), 2);
    // Releasing the held answer after the newer search has started checks that a late refresh
    // answer does not replace the newer page with id 44.
    gate->open();
    QTRY_VERIFY(refresh.done && search.done);
    QCOMPARE(f.controller.salesRecords().salesPage().items.size(), 1);
    QCOMPARE(f.controller.salesRecords().salesPage().items.at(0).id, 44);
}

// Logout clears the remembered query and resets the page to empty defaults: page 1 of 1, zero
// counts, zero net total.
void SalesRecordsFeatureTest::logoutForgetsThePageAndTheQuery() {
    ControllerFixture f;
    f.logIn();
    f.server.onJson("GET", "/api/sales/search", salesPageJson({saleRow(41)}));
    awaitTask(f.controller.salesRecords().loadSalesPage(dayQuery()));
    awaitTask(f.controller.logout());
    QVERIFY(!f.controller.salesRecords().lastSalesQuery());
    const SalesPage& page = f.controller.salesRecords().salesPage();
    QVERIFY(page.items.isEmpty());
    QCOMPARE(page.totalCount, 0);
    QCOMPARE(page.page, 1);
    QCOMPARE(page.totalPages, 1);
    QCOMPARE(page.summary.invoiceCount, 0);
    QCOMPARE(page.summary.netTotal, 0.0);
}

// Expands to the main that runs this test class; the moc include is needed because the Q_OBJECT
// class is declared in this source.
ORVANE_TEST_MAIN(SalesRecordsFeatureTest)
#include "test_sales_records_feature.moc"
}  // namespace test_sales_records_feature
