// Reading the period report: fallbacks, absent values, checked keys, nested lists.
#include <QTest>

#include <cmath>
#include <limits>

#include "models/period_report.h"
#include "support/json_cases.h"
#include "support/report_fixtures.h"
#include "support/test_main.h"

namespace test_period_report {

namespace {

// The report with one value changed at a path of object keys and array indexes
// ("trend/0/date"); a null Json with erase = true removes it.
Json changed(const std::string& path, Json value, bool erase = false) {
    // Each call starts from a fresh fixture. The path becomes a JSON pointer by prefixing '/', so
    // "comparison/previousTo" addresses a member of the nested comparison object.
    Json report = report_fixtures::report();
    Json::json_pointer pointer("/" + path);
    if (erase) {
        // Erasing uses the pointer's last token as a key of its parent, and every removal in this
        // file names an object member.
        report[pointer.parent_pointer()].erase(pointer.back());
    } else {
        report[pointer] = std::move(value);
    }
    return report;
}

}  // namespace

class PeriodReportTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryKeptField() {
        // The fixture's nested lists are read in order. trend[1] and the second payment, product
        // and category are checked to show that elements are not reordered or dropped.
        const PeriodReport report = PeriodReport::fromJson(report_fixtures::report());
        QCOMPARE(report.from, QDate(2026, 5, 3));
        QCOMPARE(report.to, QDate(2026, 5, 4));
        QCOMPARE(report.saleCount, 5);
        QCOMPARE(report.purchasesTotal, 820.5);
        QCOMPARE(report.lowStockCount, 3);
        QCOMPARE(report.grossProfit, 280.0);
        QCOMPARE(report.operatingExpensesTotal, 65.0);
        // realNetProfit is optional, so it is compared as a wrapped value; the other totals are
        // plain doubles.
        QCOMPARE(report.realNetProfit, std::optional(200.0));
        QCOMPARE(report.comparison.netSalesChangePercent, -3.25);
        QCOMPARE(report.comparison.previousFrom, QDate(2026, 5, 1));
        QCOMPARE(report.comparison.previousTo, QDate(2026, 5, 2));
        QCOMPARE(report.trend.size(), 2);
        QCOMPARE(report.trend[1].date, QDate(2026, 5, 4));
        QCOMPARE(report.trend[1].netSalesTotal, 700.0);
        QCOMPARE(report.payments[0].label, QStringLiteral("نقدي"));
        QCOMPARE(report.payments[1].percentage, 29.2);
        QCOMPARE(report.topProducts[1].measureMode, ProductMeasureMode::weight);
        QCOMPARE(report.topProducts[1].quantity, 2.5);
        QCOMPARE(report.topCategories[1].categoryName, QStringLiteral("بدون قسم"));
        QCOMPARE(report.cashiers[0].returnedTotal, 50.0);
        QVERIFY(report.profitIsComplete);
    }

    void fallbacksAndDefaults() {
        // Without their own keys the gross profit and the expenses take the estimates.
        Json json = report_fixtures::report();
        // With grossProfit removed and operatingExpensesTotal null, the reader falls back to the
        // fixture's estimates. The results are 270 and 60 instead of the 280 and 65 read in
        // readsEveryKeptField.
        json.erase("grossProfit");
        json["operatingExpensesTotal"] = nullptr;
        // When these keys are absent, the loss total and the zero-cost count become zero,
        // realNetProfit stays empty and both completeness flags become true.
        for (const char* key : {"inventoryLossesTotal", "zeroCostLineCount", "realNetProfit",
                                "profitIsComplete", "profitScopeIsComplete"}) {
            json.erase(key);
        }
        // A null cashInTotal stays empty, while the untouched cashOutTotal is still read as 390. A
        // profitWarning text does not clear profitIsComplete.
        json["cashInTotal"] = nullptr;
        json["profitWarning"] = "الربح تقديري";
        PeriodReport report = PeriodReport::fromJson(json);
        QCOMPARE(report.grossProfit, 270.0);
        QCOMPARE(report.operatingExpensesTotal, 60.0);
        QCOMPARE(report.inventoryLossesTotal, 0.0);
        QCOMPARE(report.zeroCostLineCount, 0);
        QVERIFY(!report.realNetProfit);
        QVERIFY(!report.cashInTotal);
        QCOMPARE(report.cashOutTotal, std::optional(390.0));
        QVERIFY(report.profitIsComplete);
        QVERIFY(report.profitScopeIsComplete);

        // An unknown measure code is a piece; integers keep their integer part.
        json = changed("topProducts/1/measureMode", 9);
        json["saleCount"] = 5.9;
        report = PeriodReport::fromJson(json);
        QCOMPARE(report.topProducts[1].measureMode, ProductMeasureMode::piece);
        QCOMPARE(report.saleCount, 5);

        // An empty trend is a report with no days.
        report = PeriodReport::fromJson(changed("trend", Json::array()));
        QVERIFY(report.trend.isEmpty());
    }

    void malformedAnswersFailWhole_data() {
        QTest::addColumn<Json>("json");
        // The null value is ignored here, because erase is true and the key at the path is
        // removed.
        const auto missing = [](const char* path) { return changed(path, nullptr, true); };
        QTest::newRow("no trend") << missing("trend");
        QTest::newRow("no comparison") << missing("comparison");
        // estimatedGrossProfit is required even though the report keeps no field for it; it is
        // only used as a fallback.
        QTest::newRow("no estimated gross profit, checked though unkept")
            << missing("estimatedGrossProfit");
        QTest::newRow("no day count") << missing("dayCount");
        // For a required number, null counts as the wrong type, and numeric-looking text is not
        // converted.
        QTest::newRow("sale count null") << changed("saleCount", nullptr);
        QTest::newRow("sales total as text") << changed("salesTotal", "1250");
        QTest::newRow("unparsable date") << changed("from", "03/05/2026");
        QTest::newRow("previous period unparsable") << changed("comparison/previousTo", "soon");
        QTest::newRow("profit flag as text") << changed("profitIsComplete", "true");
        QTest::newRow("profit warning as number") << changed("profitWarning", 1);
        // An optional key still fails when it is present with the wrong type; only its absence
        // takes the default.
        QTest::newRow("optional loss count as text") << changed("inventoryLossCount", "2");
        // One bad element anywhere in a nested list fails the whole report, not just that element.
        QTest::newRow("trend point without sale count") << missing("trend/0/saleCount");
        QTest::newRow("payment without method") << missing("payments/1/method");
        QTest::newRow("product without sku") << missing("topProducts/0/sku");
        QTest::newRow("category id as text") << changed("topCategories/0/categoryId", "1");
        QTest::newRow("cashier without user id") << missing("cashiers/0/userId");
        QTest::newRow("cashiers not a list") << changed("cashiers", Json::object());
        QTest::newRow("not an object") << Json::array();
        // Numbers that cannot be shown or compared fail like a value of the wrong type.
        const double inf = std::numeric_limits<double>::infinity();
        // Infinity and NaN are refused in required totals, optional profits, counts and
        // percentages alike.
        QTest::newRow("infinite total") << changed("salesTotal", inf);
        QTest::newRow("undefined trend value")
            << changed("trend/0/netSalesTotal", std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinite optional profit") << changed("realNetProfit", -inf);
        QTest::newRow("infinite count") << changed("lowStockCount", inf);
        QTest::newRow("infinite change") << changed("comparison/salesChangePercent", inf);
    }

    void malformedAnswersFailWhole() {
        QFETCH(Json, json);
        // Each row must fail the way a value of the wrong type does, which failsAsShape checks for
        // the whole fromJson call.
        QVERIFY(failsAsShape([&] { PeriodReport::fromJson(json); }));
    }
};

ORVANE_TEST_GUILESS_MAIN(PeriodReportTest)
#include "test_period_report.moc"
}  // namespace test_period_report
