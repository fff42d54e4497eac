// The reports page's texts and card contents from a report, without widgets.
#include <QTest>

#include <functional>

#include "models/report_figures.h"
#include "support/report_fixtures.h"
#include "support/test_main.h"

namespace test_report_figures {

namespace f = report_figures;

namespace {

// Edits a copy of the fixture report's JSON before parsing it, so each test changes only the keys
// it names.
PeriodReport reportWith(const std::function<void(Json&)>& change) {
    Json json = report_fixtures::report();
    change(json);
    return PeriodReport::fromJson(json);
}

}  // namespace

class ReportFiguresTest : public QObject {
    Q_OBJECT

private slots:
    // Money is shown with two decimals, and a missing value gets the unavailable text. A change is
    // shown as its size with one decimal: -0.04 shows 0.0% yet is not a rise, while 0 counts as a
    // rise. Piece quantities round to a whole number (2.6 → 3), and weights get three decimals and
    // a unit.
    void formats() {
        QCOMPARE(f::moneyOrUnavailable(-3.5), QStringLiteral("-3.50 دج"));
        QCOMPARE(f::moneyOrUnavailable(std::nullopt), QStringLiteral("غير متاح"));
        // The size of a change with one decimal; its sign is the arrow.
        QCOMPARE(f::changeText(-12.34), QStringLiteral("12.3%"));
        QCOMPARE(f::changeText(-0.04), QStringLiteral("0.0%"));
        QVERIFY(!f::isRise(-0.04));
        QCOMPARE(f::changeText(0), QStringLiteral("0.0%"));
        QVERIFY(f::isRise(0));
        ReportProductSummary piece{QStringLiteral("حليب"), ProductMeasureMode::piece, 3, 0, 0};
        QCOMPARE(f::quantityText(piece), QStringLiteral("3"));
        piece.quantity = 2.6;
        QCOMPARE(f::quantityText(piece), QStringLiteral("3"));
        ReportProductSummary weighed{QStringLiteral("طماطم"), ProductMeasureMode::weight, 1.25, 0,
                                     0};
        QCOMPARE(f::quantityText(weighed), QStringLiteral("1.250 كغ"));
        const PeriodReport report = PeriodReport::fromJson(report_fixtures::report());
        QCOMPARE(f::periodLine(report),
                 QStringLiteral("الفترة: 2026-05-03 إلى 2026-05-04 • المقارنة مع 2026-05-01 إلى "
                                "2026-05-02"));
    }

    // The card list is exactly metricCount long, and each card keeps its fixed index. Only four
    // cards carry a change.
    void theTwentyThreeCards() {
        const QList<f::Metric> cards =
            f::metrics(PeriodReport::fromJson(report_fixtures::report()));
        QCOMPARE(cards.size(), f::metricCount);
        QCOMPARE(cards[0].label, QStringLiteral("إجمالي المبيعات"));
        QCOMPARE(cards[0].change, std::optional(12.5));
        QCOMPARE(cards[1].change, std::optional(-3.25));
        QCOMPARE(cards[2].value, QStringLiteral("200.00 دج"));
        QCOMPARE(cards[2].change, std::optional(0.0));
        QVERIFY(!cards[2].warning);
        QCOMPARE(cards[5].note,
                 std::optional(QStringLiteral("تالف/منتهي 10.00 دج • نقص جرد 5.00 دج")));
        QCOMPARE(cards[9].value, QStringLiteral("5"));
        QCOMPARE(cards[9].change, std::optional(25.0));
        QCOMPARE(cards[15].value, QStringLiteral("2.500 كغ"));
        QCOMPARE(cards[22].label, QStringLiteral("منخفض المخزون"));
        QCOMPARE(cards[22].value, QStringLiteral("3"));
        int withChange = 0;
        for (const f::Metric& card : cards) {
            withChange += card.change.has_value();
        }
        QCOMPARE(withChange, 4);
    }

    // A missing figure and a null figure both show the unavailable text, on cards 2, 6, 7 and 8.
    void absentFiguresAreUnavailable() {
        const PeriodReport report = reportWith([](Json& json) {
            json.erase("realNetProfit");
            json["cashInTotal"] = nullptr;
            json.erase("cashOutTotal");
            json.erase("netCashFlow");
            json["profitIsComplete"] = false;
        });
        const QList<f::Metric> cards = f::metrics(report);
        for (const int index : {2, 6, 7, 8}) {
            QCOMPARE(cards[index].value, QStringLiteral("غير متاح"));
        }
        // No profit: no pill, no note, no warning, even with the profit incomplete.
        QVERIFY(!cards[2].change);
        QVERIFY(!cards[2].note);
        QVERIFY(!cards[2].warning);
    }

    // An incomplete profit gives card 2 a warning and a note, and shows the banner with no reasons
    // listed.
    void incompleteProfitWarns() {
        const PeriodReport report =
            reportWith([](Json& json) { json["profitIsComplete"] = false; });
        const f::Metric profit = f::metrics(report)[2];
        QVERIFY(profit.warning);
        QCOMPARE(profit.note, std::optional(QStringLiteral("قيمة حسابية فقط • الربح غير مكتمل")));
        QVERIFY(f::showsProfitBanner(report));
        QVERIFY(f::profitQualityReasons(report).isEmpty());
        // Absent counts as complete.
        QVERIFY(
            !f::showsProfitBanner(reportWith([](Json& json) { json.erase("profitIsComplete"); })));
    }

    // Each row overwrites fixture keys and lists the opening of each expected reason. Reasons come
    // in the order scope, zero cost, inventory loss. In the zero-cost reason, counts that were not
    // set show as 0, and return lines alone are enough to produce it.
    void bannerReasons_data() {
        QTest::addColumn<Json>("changes");
        QTest::addColumn<QStringList>("starts");  // the start of each reason, in order
        const QString scope = QStringLiteral("صافي الربح الحقيقي والتدفق النقدي متاحان فقط");
        QTest::newRow("none") << Json::object() << QStringList{};
        QTest::newRow("filtered scope")
            << Json{{"profitScopeIsComplete", false}} << QStringList{scope};
        QTest::newRow("zero-cost returns only")
            << Json{{"zeroCostReturnLineCount", 2}}
            << QStringList{QStringLiteral("توجد 0 فاتورة و0 سطر بيع و2 سطر مرتجع بتكلفة تاريخية "
                                          "صفر. قيمة المبيعات الصافية المتأثرة: 0.00 دج.")};
        QTest::newRow("all three in order")
            << Json{{"unverifiedInventoryLossCount", 4},
                    {"zeroCostInvoiceCount", 1},
                    {"zeroCostLineCount", 3},
                    {"zeroCostSalesTotal", 75.5},
                    {"profitScopeIsComplete", false}}
            << QStringList{scope,
                           QStringLiteral("توجد 1 فاتورة و3 سطر بيع و0 سطر مرتجع بتكلفة تاريخية "
                                          "صفر. قيمة المبيعات الصافية المتأثرة: 75.50 دج."),
                           QStringLiteral("توجد 4 حركة خسارة مخزون تاريخية")};
    }

    // Only the opening of each reason is compared. On a failure, the full reason is printed.
    void bannerReasons() {
        QFETCH(Json, changes);
        QFETCH(QStringList, starts);
        const PeriodReport report = reportWith([&](Json& json) {
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                json[it.key()] = it.value();
            }
        });
        const QStringList reasons = f::profitQualityReasons(report);
        QCOMPARE(reasons.size(), starts.size());
        for (int i = 0; i < starts.size(); ++i) {
            QVERIFY2(reasons[i].startsWith(starts[i]), qPrintable(reasons[i]));
        }
    }

    // Card 12's note and warning come only from the zero-cost invoice and line counts.
    void zeroCostCard() {
        // Return lines alone give the card neither note nor warning.
        PeriodReport report = reportWith([](Json& json) { json["zeroCostReturnLineCount"] = 2; });
        QVERIFY(!f::metrics(report)[12].note);
        QVERIFY(!f::metrics(report)[12].warning);
        report = reportWith([](Json& json) {
            json["zeroCostLineCount"] = 3;
            json["zeroCostInvoiceCount"] = 2;
        });
        QCOMPARE(f::metrics(report)[12].note,
                 std::optional(QStringLiteral("2 فاتورة • 3 سطر بيع")));
        QVERIFY(f::metrics(report)[12].warning);
    }

    // hasPayments looks at the amount field, which starts at 0 in both rows, and a negative amount
    // counts. The category scale is the largest value but never below 1. A bar's fill is the value
    // divided by the scale, clamped to between 0 and 1. Cards use 4 columns from a width of 1250,
    // 3 from 850, and 2 below that. Paired panels sit side by side from a width of 980.
    void listsAndBreakpoints() {
        QList<ReportPaymentSummary> payments = {{QStringLiteral("نقدي"), 0, 60},
                                                {QStringLiteral("بطاقة"), 0, 40}};
        QVERIFY(!f::hasPayments(payments));
        QVERIFY(!f::hasPayments({}));
        payments[1].amount = -5;
        QVERIFY(f::hasPayments(payments));
        QCOMPARE(f::categoryScale({}), 1.0);
        QCOMPARE(f::categoryScale({{QStringLiteral("أ"), 0.4}, {QStringLiteral("ب"), -20}}), 1.0);
        QCOMPARE(f::categoryScale({{QStringLiteral("أ"), 40}, {QStringLiteral("ب"), 900}}), 900.0);
        QCOMPARE(f::barFill(-20, 900), 0.0);
        QCOMPARE(f::barFill(150, 100), 1.0);
        QCOMPARE(f::barFill(45, 100), 0.45);
        QCOMPARE(f::metricColumns(1250), 4);
        QCOMPARE(f::metricColumns(1249), 3);
        QCOMPARE(f::metricColumns(850), 3);
        QCOMPARE(f::metricColumns(849), 2);
        QVERIFY(f::pairsSideBySide(980));
        QVERIFY(!f::pairsSideBySide(979));
    }
};

ORVANE_TEST_GUILESS_MAIN(ReportFiguresTest)
#include "test_report_figures.moc"
}  // namespace test_report_figures
