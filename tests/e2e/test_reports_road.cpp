// The whole client against the stand-in store server run as its own program: a cashier sells
// at the till, then a manager reads the day in the reports page, filters it by the cashier,
// moves to the month and saves the workbook, which the test reads back.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_controller.h"
#include "app/reports_feature.h"
#include "app/sale_feature.h"
#include "core/number_text.h"
#include "models/cart_line.h"
#include "platform_ui/save_file_seam.h"
#include "screens/reports/reports_page.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "support/client_under_test.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "support/xlsx_reader.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "widgets/period_chips.h"

namespace test_reports_road {

namespace {

// One piece at 120 DA, so the day's report total must reach at least 120 and the month's last
// chart point at least 120.
const QString milkBarcode = QStringLiteral("6130000100012");  // 120 DA by the piece
// Display name of the cashier account, looked up in the cashier table and in the cashier dropdown.
const QString cashierName = QStringLiteral("أمينة سعدي");

// Client under test with a fixed install id and PC name. reports() searches the whole app window
// for the page.
struct Client : ClientUnderTest {
    Client()
        : ClientUnderTest(QStringLiteral("9a0c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f61"),
                          QStringLiteral("Office PC")) {}

    // Returns null until a reports page exists under the window.
    ReportsPage* reports() const { return app->findChild<ReportsPage*>(); }
};

}  // namespace

class ReportsRoadTest : public QObject {
    Q_OBJECT

private slots:
    // Resets the save-file chooser after each test, because the lambda set in the test captures
    // locals by reference that die when the test ends.
    void cleanup() { SaveFileSeam::setChooser({}); }

    void aSaleAtTheTillReachesTheReport();

private:
    void sellMilk(Client& till);
    // Waits for a report load with that query to be answered.
    void waitForReport(Client& office, const ReportQuery& query);
};

void ReportsRoadTest::sellMilk(Client& till) {
    AppController& controller = till.controller();
    // A cash session must be open before selling. It is opened with a float of 1000.
    STEP(till.openCash(QStringLiteral("1000")));

    QLineEdit* scan = till.home()->posPage()->scanField()->lineEdit();
    typeInto(scan, milkBarcode);
    QTest::keyClick(scan, Qt::Key_Return);
    // The scan counts as done only when the cart holds one line and the page's product search has
    // ended, each polled for up to 5 seconds.
    QVERIFY(QTest::qWaitFor([&] { return controller.sale().cart().size() == 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !till.home()->posPage()->isSearchPending(); }, 5000));
    QVERIFY(till.settled());

    // Pays 200 for a 120 total in cash. A finished checkout leaves the cart empty.
    STEP(till.checkOut(QStringLiteral("200")));
    QVERIFY(controller.sale().cart().isEmpty());
}

// Matching the query alone is not enough: the report's own from and to dates must also match, so
// an answer to an earlier query is not taken for this one. settled(10) then waits for the page.
void ReportsRoadTest::waitForReport(Client& office, const ReportQuery& query) {
    AppController& controller = office.controller();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return controller.reports().lastReportQuery() == query &&
                            controller.reports().periodReport() &&
                            controller.reports().periodReport()->from == query.from &&
                            controller.reports().periodReport()->to == query.to &&
                            office.settled(10);
                 },
                 10000),
             qPrintable(controller.errorMessage().value_or(QString())));
}

void ReportsRoadTest::aSaleAtTheTillReachesTheReport() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    {
        // The till client lives in its own scope, so it is logged out and destroyed before the
        // office client starts.
        Client till;
        STEP(
            till.logIn(server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("cashier1234")));
        STEP(sellMilk(till));
        STEP(till.logOut());
    }

    Client office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    AppController& controller = office.controller();
    STEP(office.openDestination(QStringLiteral("التقارير")));
    ReportsPage* page = office.reports();
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());

    // Today, for everyone: the sale is in the figures and the trend.
    const QDate today = QDate::currentDate();
    // Designated initialisers must follow the declaration order of ReportQuery's members. Leaving
    // cashier, method and register empty asks for everyone over the single day today.
    ReportQuery asked{.cashierId = std::nullopt,
                      .from = today,
                      .paymentMethod = std::nullopt,
                      .registerId = std::nullopt,
                      .to = today};
    STEP(waitForReport(office, asked));
    QTRY_VERIFY(!page->showsBusy());
    ReportContent* content = page->content();
    // The demo history may hold earlier sales of today: the till's sale comes on top of them.
    const PeriodReport todays = *office.controller().reports().periodReport();
    QVERIFY(todays.salesTotal >= 120);
    // The first metric card shows the sales total formatted as money.
    QTRY_COMPARE(content->metricCards().at(0)->metric().value, formatMoney(todays.salesTotal));
    // For a one-day range the chart holds exactly one value: the last trend point's net sales.
    QCOMPARE(content->chart()->values(), QList<double>{todays.trend.last().netSalesTotal});
    QCOMPARE(content->cashierTable()->item(0, 0)->text(), cashierName);
    QVERIFY(page->grab().save(renderPath(QStringLiteral("reports_road_today"))));

    // The cashier, chosen and applied.
    OptionDropdown* cashier = page->cashierDropdown();
    // The cashier must appear beyond index 0 of the dropdown. The test waits for the options to
    // load before choosing.
    QTRY_VERIFY(cashier->findText(cashierName) > 0);
    const int index = cashier->findText(cashierName);
    cashier->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
    // signal is emitted by hand for the page to take the choice.
    emit cashier->activated(index);
    QVERIFY(clickWhenReady(page->applyButton()));
    // The query now expected carries the chosen cashier's id.
    asked.cashierId = 3;
    STEP(waitForReport(office, asked));
    // A filtered report has no shop-wide profit.
    QTRY_COMPARE(content->metricCards().at(2)->metric().value, QStringLiteral("غير متاح"));
    QVERIFY(content->banner()->isVisible());

    // This month, still for the cashier.
    QVERIFY(clickWhenReady(page->periodChips()->chip(PeriodPreset::thisMonth)));
    // The month runs from day 1 to today, and the cashier filter stays.
    asked.from = QDate(today.year(), today.month(), 1);
    STEP(waitForReport(office, asked));
    // One chart value per day. For example, on the 15th, from the 1st gives 14 + 1 = 15 values.
    QTRY_COMPARE(content->chart()->values().size(), int(asked.from.daysTo(today) + 1));
    QVERIFY(content->chart()->values().last() >= 120.0);

    // The workbook of the same report.
    QTemporaryDir folder;
    QString suggested;
    const QString path = folder.filePath(QStringLiteral("saved.xlsx"));
    // Replaces the file dialog: it records the suggested name and returns a path inside the
    // temporary folder.
    SaveFileSeam::setChooser([&](QWidget*, const QString& name, const SaveFileType&) {
        suggested = name;
        return std::optional(path);
    });
    QVERIFY(clickWhenReady(page->exportButton()));
    // Export success shows a notice, waited for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(AppNotice::current(page) != nullptr, 10000);
    QCOMPARE(AppNotice::current(page)->text(), ReportsPage::savedNotice);
    QCOMPARE(suggested,
             QStringLiteral("تقرير-%1-%2.xlsx").arg(dateValue(asked.from), dateValue(asked.to)));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QString readError;
    // Parses the saved workbook's first sheet into rows of cell texts, or fills readError when it
    // fails.
    const auto rows = readFirstWorksheet(saved.readAll(), &readError);
    QVERIFY2(rows, qPrintable(readError));
    // Row 0 holds the period text. Rows 1 and 2 hold the sale count and the sales total, compared
    // with the report now loaded.
    QCOMPARE(rows->at(0).at(1), dateValue(asked.from) + " - " + dateValue(asked.to));
    QCOMPARE(rows->at(1).at(0), QStringLiteral("عدد الفواتير"));
    QCOMPARE(rows->at(1).at(1).toDouble(),
             double(office.controller().reports().periodReport()->saleCount));
    QCOMPARE(rows->at(2).at(1).toDouble(),
             office.controller().reports().periodReport()->salesTotal);
    QVERIFY(!controller.errorMessage());
}

ORVANE_TEST_MAIN(ReportsRoadTest)
#include "test_reports_road.moc"
}  // namespace test_reports_road
