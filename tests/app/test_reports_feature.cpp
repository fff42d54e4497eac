// The reports feature: query order, the remembered query, the kept error and earlier report,
// the direct export and the reports refresh section.
#include <QTest>

#include "app/app_controller.h"
#include "app/reports_feature.h"
#include "app/sale_feature.h"
#include "support/controller_fixture.h"
#include "support/report_fixtures.h"
#include "support/test_main.h"

namespace test_reports_feature {

namespace {

// Text of the refusal that the controller gives with no one logged in; both the load and the
// export before login are compared against it.
const QString kLogInFirst = QStringLiteral("سجل الدخول أولًا.");

// Scripts the period-report GET with the shared fixture body and changes only salesTotal, so a
// test can tell which answer produced the stored report, for example 1250 from the first load and
// 990 from a later refresh.
void seedReport(ControllerFixture& f, double salesTotal = 1250) {
    Json report = report_fixtures::report();
    report["salesTotal"] = salesTotal;
    f.server.onJson("GET", "/api/reports/period", report_fixtures::body(report));
}

// Builds a report query over one fixed range; a filter left as nullopt must be left out of the
// request path altogether, as the no-filters row shows.
ReportQuery query(std::optional<qint64> cashier = std::nullopt,
                  std::optional<qint64> payment = std::nullopt,
                  std::optional<qint64> till = std::nullopt) {
    // Designated initialisers have to follow the struct's declaration order, which is why cashier,
    // from, payment, register and to appear in this order; the order of the URL parameters is a
    // separate matter.
    return ReportQuery{.cashierId = cashier,
                       .from = QDate(2026, 5, 1),
                       .paymentMethod = payment,
                       .registerId = till,
                       .to = QDate(2026, 5, 4)};
}

}  // namespace

class ReportsFeatureTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a query with its exact request path. The parameters always go out as from,
    // to, cashierId, registerId, paymentMethod, whatever order the filters were given in: query(7,
    // 3, 2) means cashier 7, payment 3 and till 2, and it becomes
    // cashierId=7&registerId=2&paymentMethod=3.
    void queryTravelsInTheServersOrder_data() {
        QTest::addColumn<ReportQuery>("asked");
        QTest::addColumn<QString>("target");
        const QString base = QStringLiteral("/api/reports/period?from=2026-05-01&to=2026-05-04");
        QTest::newRow("no filters") << query() << base;
        QTest::newRow("every filter")
            << query(7, 3, 2) << base + "&cashierId=7&registerId=2&paymentMethod=3";
        QTest::newRow("payment alone") << query(std::nullopt, 1) << base + "&paymentMethod=1";
        QTest::newRow("till alone")
            << query(std::nullopt, std::nullopt, 12) << base + "&registerId=12";
        ReportQuery oneDay = query();
        // The chained assignment sets both ends to the same day, and a year below 1000 must still
        // be written with four digits, zero-padded.
        oneDay.from = oneDay.to = QDate(999, 1, 9);
        QTest::newRow("four-digit year")
            << oneDay << QStringLiteral("/api/reports/period?from=0999-01-09&to=0999-01-09");
    }

    // Both the load and the export are sent for every row, so each row also checks that the two
    // paths differ only in the ".xlsx" suffix.
    void queryTravelsInTheServersOrder() {
        QFETCH(ReportQuery, asked);
        QFETCH(QString, target);
        ControllerFixture f;
        f.logIn();
        seedReport(f);
        // The export must succeed for awaitTask to return; only its request path is checked, not
        // the bytes.
        f.server.on("GET", "/api/reports/period.xlsx", ScriptedResponse::json(200, "PK\x03\x04"));
        // Drops what the login recorded, so the log holds only the two report requests.
        f.forget();
        awaitTask(f.controller.reports().loadPeriodReport(asked));
        (void)awaitTask(f.controller.reports().exportPeriodReportExcel(asked));
        QString exportTarget = target;
        // The export path is the load path with ".xlsx" placed before the query string.
        exportTarget.replace(QStringLiteral("/period?"), QStringLiteral("/period.xlsx?"));
        // The load goes first and the export second, each sent exactly once.
        QCOMPARE(f.server.log(), (QStringList{"GET " + target, "GET " + exportTarget}));
    }

    void loadRemembersItsQueryAndKeepsTheEarlierReport() {
        ControllerFixture f;
        f.logIn();
        seedReport(f, 1250);
        // An error on the banner stays through a load.
        f.controller.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
        // A product with zero stock is refused, which leaves a message on the banner before the
        // load starts.
        const std::optional<QString> earlier = f.controller.errorMessage();
        QVERIFY(earlier);
        f.forget();
        awaitTask(f.controller.reports().loadPeriodReport(query()));
        QVERIFY(f.controller.reports().periodReport());
        QCOMPARE(f.controller.reports().periodReport()->salesTotal, 1250.0);
        QCOMPARE(f.controller.errorMessage(), earlier);
        // The first notification came while the load was running and had busy raised; once the
        // task ends, busy is down again.
        QVERIFY(f.seen.front().busy);
        QVERIFY(!f.controller.busy());

        // A refused load stores its text and leaves the report; the query is remembered.
        f.server.onJson("GET", "/api/reports/period", R"({"title":"boom"})", 500);
        // Cashier 5 this time, so the remembered query can be told apart from the first one.
        TaskOutcome outcome = outcomeOf(f.controller.reports().loadPeriodReport(query(5)));
        QVERIFY(outcome.apiFailure);
        QCOMPARE(f.controller.errorMessage(), QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."));
        QCOMPARE(f.controller.reports().periodReport()->salesTotal, 1250.0);
        // The query is remembered when the load is asked for, even though the server refused it.
        QCOMPARE(f.controller.reports().lastReportQuery(), std::optional(query(5)));

        // An answer of the wrong form is the unexpected failure, and the report stays too.
        Json broken = report_fixtures::report();
        // Without "trend" the body no longer reads as a report; this is counted as otherFailure,
        // not apiFailure.
        broken.erase("trend");
        f.server.onJson("GET", "/api/reports/period", report_fixtures::body(broken));
        outcome = outcomeOf(f.controller.reports().loadPeriodReport(query(6)));
        QVERIFY(outcome.otherFailure);
        QCOMPARE(f.controller.errorMessage(), AppController::unexpectedErrorText);
        QCOMPARE(f.controller.reports().periodReport()->salesTotal, 1250.0);

        // The next refresh asks for the query of the failed load.
        seedReport(f, 990);
        f.forget();
        // The reports refresh takes no query of its own: it reuses the last one asked for, cashier
        // 6, as the log shows.
        awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::reports));
        QCOMPARE(f.server.log(),
                 QStringList{"GET /api/reports/period?from=2026-05-01&to=2026-05-04&cashierId=6"});
        QCOMPARE(f.controller.reports().periodReport()->salesTotal, 990.0);
        // A successful refresh notifies exactly once.
        QCOMPARE(f.notifications(), 1);

        // Logging out forgets both.
        awaitTask(f.controller.logout());
        QVERIFY(!f.controller.reports().periodReport());
        QVERIFY(!f.controller.reports().lastReportQuery());
        // After logout the load fails locally with the log-in text, yet it still records the query
        // it was asked for.
        outcome = outcomeOf(f.controller.reports().loadPeriodReport(query()));
        QCOMPARE(outcome.failureText(), kLogInFirst);
        QCOMPARE(f.controller.reports().lastReportQuery(), std::optional(query()));
    }

    void refreshBeforeAnyLoadAsksForToday() {
        ControllerFixture f;
        f.logIn();
        seedReport(f);
        f.forget();
        awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::reports));
        // With no remembered query, the refresh asks for today as both "from" and "to", so today's
        // ISO date appears twice in the path.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(f.server.log().size(), 1);
        QVERIFY2(f.server.log().front().startsWith(QStringLiteral("GET /api/reports/period?")) &&
                     f.server.log().front().count(today) == 2,
                 qPrintable(f.server.log().front()));
        QVERIFY(f.controller.reports().periodReport());
        // A refresh on its own does not set a remembered query.
        QVERIFY(!f.controller.reports().lastReportQuery());
        QCOMPARE(f.notifications(), 1);

        // A failing refresh shows nothing and keeps the report.
        awaitTask(f.controller.reports().loadPeriodReport(query()));
        f.server.onJson("GET", "/api/reports/period", "{}", 500);
        f.forget();
        awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::reports));
        // Unlike a direct load, a failed refresh writes no banner text and sends no notification.
        QVERIFY(!f.controller.errorMessage());
        QVERIFY(f.controller.reports().periodReport());
        QCOMPARE(f.notifications(), 0);
    }

    // The export neither writes the banner nor raises busy; its result and its failures go only to
    // the caller.
    void exportIsADirectCall() {
        ControllerFixture f;
        // Before login the export fails with the log-in text and leaves the banner empty.
        TaskOutcome outcome = outcomeOf(f.controller.reports().exportPeriodReportExcel(query()));
        QCOMPARE(outcome.failureText(), kLogInFirst);
        QVERIFY(!f.controller.errorMessage());

        f.logIn();
        const QByteArray workbook("PK\x03\x04 workbook bytes");
        f.server.on("GET", "/api/reports/period.xlsx", ScriptedResponse::json(200, workbook));
        f.forget();
        // The returned bytes are the scripted body, unchanged.
        QCOMPARE(awaitTask(f.controller.reports().exportPeriodReportExcel(query(3))), workbook);
        QCOMPARE(f.notifications(), 0);  // no busy flag

        f.server.onJson("GET", "/api/reports/period.xlsx", R"({"title":"boom"})", 500);
        // A server refusal reaches the caller as apiFailure, and the banner stays empty.
        outcome = outcomeOf(f.controller.reports().exportPeriodReportExcel(query()));
        QVERIFY(outcome.apiFailure);
        QVERIFY(!f.controller.errorMessage());
        QCOMPARE(f.notifications(), 0);
    }
};

ORVANE_TEST_MAIN(ReportsFeatureTest)
#include "test_reports_feature.moc"
}  // namespace test_reports_feature
