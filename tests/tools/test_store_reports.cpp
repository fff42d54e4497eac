// The stand-in's period report: computed from the sales and money it holds, for the asked
// period and filters, against the previous period of the same length, and as a workbook.
#include <QTest>

#include <cmath>

#include "api/api_cash_movements.h"
#include "api/api_reports.h"
#include "api/api_sales.h"
#include "api/api_session.h"
#include "demo_shop.h"
#include "support/test_main.h"
#include "support/xlsx_reader.h"

namespace test_store_reports {

namespace {

// Builds a sale request with one payment for the whole cart. The line totals are summed, the
// request gets a new client request identifier and till 1, and only a cash payment reports that
// sum as cash received; a card payment reports 0.
ApiSales::SaleRequest sale(const QList<CartLine>& lines, qint64 cashSessionId,
                           SalePaymentMethod method) {
    double total = 0;
    for (const CartLine& l : lines) {
        total += l.total();
    }
    ApiSales::SaleRequest request;
    request.clientRequestId = ApiClient::newGuid();
    request.registerId = 1;
    request.cashSessionId = cashSessionId;
    request.lines = lines;
    request.payments = {SalePaymentDraft{method, total}};
    request.cashReceived = method == SalePaymentMethod::cash ? total : 0;
    return request;
}

// A query for today alone, with the current date at both ends. The cashier and payment method
// filters stay unset unless they are passed in.
ReportQuery todayQuery(std::optional<qint64> cashier = std::nullopt,
                       std::optional<qint64> payment = std::nullopt) {
    const QDate today = QDate::currentDate();
    return ReportQuery{.cashierId = cashier,
                       .from = today,
                       .paymentMethod = payment,
                       .registerId = std::nullopt,
                       .to = today};
}

}  // namespace

class StoreReportsTest : public QObject {
    Q_OBJECT

private slots:
    void reportOfTheDaysSales() {
        Shop shop;
        QVERIFY(shop.started);
        auto cashier = shop.loggedIn();
        // Opens a session on till 1 with 1000. Both sales and the manager's expense below use this
        // session.
        const CashSession cash = awaitTask(ApiSession::openCashSession(*cashier, 1, 1000));
        const Product milk = productById(*cashier, 1);     // 120, cost 100
        const Product tomato = productById(*cashier, 11);  // 160 a kg, cost 110
        // First sale: 2 milks at 120 and 0.5 kg of tomatoes at 160 a kg. That is 240 + 80 = 320,
        // paid in cash.
        awaitTask(ApiSales::createSale(
            *cashier, sale({line(milk, 2), line(tomato, 0.5)}, cash.id, SalePaymentMethod::cash)));
        // Second sale: one milk for 120 by card. The day's sales come to 320 + 120 = 440.
        awaitTask(ApiSales::createSale(*cashier,
                                       sale({line(milk, 1)}, cash.id, SalePaymentMethod::card)));
        // Cash movements are the manager's.
        auto manager = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));
        // A 30 expense taken from the same session. It is counted as an operating expense, not as
        // cost of goods.
        awaitTask(ApiCashMovements::createCashMovement(
            *manager, 1, cash.id,
            CashMovementDraft{CashMovement::expense, 30, QStringLiteral("تنظيف"), {}}));

        // Asked as the manager, because the till cashier is refused (see refusals).
        const PeriodReport report = awaitTask(ApiReports::getPeriodReport(*manager, todayQuery()));
        QCOMPARE(report.from, QDate::currentDate());
        QCOMPARE(report.saleCount, 2);
        QCOMPARE(report.salesTotal, 440.0);
        QCOMPARE(report.netSalesTotal, 440.0);
        // No sale was returned, so net sales equal sales: 320 in cash and 120 by card.
        QCOMPARE(report.cashSales, 320.0);
        QCOMPARE(report.cardSales, 120.0);
        // Cost of goods is 3 milks at 100 plus 0.5 kg at 110, so 300 + 55. That leaves 85 of gross
        // profit.
        QCOMPARE(report.grossProfit, 440.0 - 300 - 55);
        QCOMPARE(report.operatingExpensesTotal, 30.0);
        // The demo shop's write-offs and count shortages of today are the day's stock losses.
        QCOMPARE(report.inventoryLossesTotal,
                 report.damageExpiryLossesTotal + report.adjustmentDecreaseLossesTotal);
        // Real net profit is the 85 gross profit less the 30 expense, giving 55, less the day's
        // stock losses.
        QCOMPARE(report.realNetProfit, std::optional(55.0 - report.inventoryLossesTotal));
        // Only the tomatoes were sold by weight.
        QCOMPARE(report.weightedQuantityKg, 0.5);
        QCOMPARE(report.trend.size(), 1);
        QCOMPARE(report.trend[0].netSalesTotal, 440.0);
        // The first payment row is cash. Its share is 320 / 440 = 0.72727…, shown as a percentage
        // with two decimals: 72.73.
        QCOMPARE(report.payments[0].percentage, 72.73);
        QCOMPARE(report.topProducts[0].productName, milk.name);
        // Milk leads the products with 2 + 1 = 3 units.
        QCOMPARE(report.topProducts[0].quantity, 3.0);
        QCOMPARE(report.cashiers.size(), 1);
        QCOMPARE(report.cashiers[0].displayName, QStringLiteral("أمينة سعدي"));
        QVERIFY(report.profitIsComplete);
        // Against yesterday, from the demo history.
        ReportQuery yesterday = todayQuery();
        // Yesterday as a one-day period, the same length as today.
        yesterday.from = yesterday.to = QDate::currentDate().addDays(-1);
        const PeriodReport before = awaitTask(ApiReports::getPeriodReport(*manager, yesterday));
        QVERIFY(before.salesTotal > 0);
        // The change is rounded to two decimals by multiplying by 10000, rounding and dividing by
        // 100. For example, 440 against 400 gives 0.1 × 10000 = 1000, and 1000 / 100 = 10.
        QCOMPARE(report.comparison.salesChangePercent,
                 std::round((440.0 - before.salesTotal) / before.salesTotal * 10000) / 100);
        QCOMPARE(report.comparison.previousFrom, QDate::currentDate().addDays(-1));

        // Filtered by payment: the card sale alone, and no shop-wide money.
        const PeriodReport card =
            awaitTask(ApiReports::getPeriodReport(*manager, todayQuery(std::nullopt, 2)));
        // Payment method 2 keeps only the card sale.
        QCOMPARE(card.saleCount, 1);
        QCOMPARE(card.salesTotal, 120.0);
        // Under a payment filter, the shop-wide money (real net profit and cash in) is left unset,
        // and both completeness flags are false.
        QVERIFY(!card.realNetProfit);
        QVERIFY(!card.cashInTotal);
        QVERIFY(!card.profitScopeIsComplete);
        QVERIFY(!card.profitIsComplete);
        // Another cashier's report is empty.
        QCOMPARE(awaitTask(ApiReports::getPeriodReport(*manager, todayQuery(2))).saleCount, 0);

        // A week: one trend point a day, compared with the seven days before.
        ReportQuery week = todayQuery();
        // Seven days counting today: `from` is `to` minus 6.
        week.from = week.to.addDays(-6);
        const PeriodReport weekly = awaitTask(ApiReports::getPeriodReport(*manager, week));
        // One trend point per day; only the last one, today, holds the 440 made here.
        QCOMPARE(weekly.trend.size(), 7);
        QCOMPARE(weekly.trend.last().netSalesTotal, 440.0);
        // The comparison is the seven days just before `from`, that is from-7 through from-1.
        QCOMPARE(weekly.comparison.previousTo, week.from.addDays(-1));
        QCOMPARE(weekly.comparison.previousFrom, week.from.addDays(-7));

        // The workbook says the same.
        const QByteArray bytes =
            awaitTask(ApiReports::exportPeriodReportExcel(*manager, todayQuery()));
        QString error;
        // Gives the first sheet's rows as cell text, or nothing with `error` set.
        const auto rows = readFirstWorksheet(bytes, &error);
        QVERIFY2(rows, qPrintable(error));
        // The third row holds the sales total label, with its value in the next cell.
        QCOMPARE(rows->at(2).at(0), QStringLiteral("إجمالي المبيعات"));
        QCOMPARE(rows->at(2).at(1).toDouble(), 440.0);
    }

    void refusals() {
        Shop shop;
        QVERIFY(shop.started);
        auto cashier = shop.loggedIn();
        // The cashier logged in at the till is refused the report.
        QCOMPARE(refusalOf(ApiReports::getPeriodReport(*cashier, todayQuery())).code(),
                 QStringLiteral("access_denied"));
        auto manager = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));
        ReportQuery backwards = todayQuery();
        // A `from` later than `to` is refused as a validation failure.
        backwards.from = backwards.to.addDays(1);
        QCOMPARE(refusalOf(ApiReports::getPeriodReport(*manager, backwards)).code(),
                 QStringLiteral("validation_failed"));
    }
};

ORVANE_TEST_GUILESS_MAIN(StoreReportsTest)
#include "test_store_reports.moc"
}  // namespace test_store_reports
