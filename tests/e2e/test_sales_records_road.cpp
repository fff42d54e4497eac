// The whole client against the stand-in store server run as its own program: a cashier sells
// at the till, then a manager finds that sale in the sales history, reprints it, returns an
// item from it and exports the search to a workbook.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "models/cart_line.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/sales_records/sale_details_dialog.h"
#include "screens/sales_records/sale_return_dialog.h"
#include "screens/sales_records/sales_history_page.h"
#include "support/client_under_test.h"
#include "support/fake_print_program.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "support/xlsx_reader.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/period_chips.h"
#include "platform_ui/save_file_seam.h"
#include "widgets/search_field.h"

namespace test_sales_records_road {

namespace {

// Milk of the demo shop: by the piece, 120 DA.
const QString milkBarcode = QStringLiteral("6130000100012");
// The product name expected as the first text of the sale's line in the details dialog.
const QString milkName = QStringLiteral("حليب كامل الدسم 1 لتر");

// One client serves the cashier and then the manager on the same PC. The window is resized to 1400
// × 1000 before anything is driven.
struct Shop : ClientUnderTest {
    Shop()
        : ClientUnderTest(QStringLiteral("3b0c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f62"),
                          QStringLiteral("Shop PC")) {
        app->resize(1400, 1000);
    }

    // Returns null until a sales history page exists under the window.
    SalesHistoryPage* history() const { return app->findChild<SalesHistoryPage*>(); }
    // The text of the notice currently shown over the window, or an empty string when none is
    // shown, so QTRY comparisons can poll it.
    QString notice() const {
        AppNotice* shown = AppNotice::current(app.get());
        return shown ? shown->text() : QString();
    }
};

}  // namespace

class SalesRecordsRoadTest : public QObject {
    Q_OBJECT

private slots:
    // Resets the chooser after each test, since the lambda set in the test captures its locals by
    // reference.
    void cleanup() { SaveFileSeam::setChooser({}); }

    void aSaleAtTheTillIsFoundReprintedReturnedAndExported();

private:
    // The cashier opens the cash, sells two milks for cash; the sale's number.
    void sellTwoMilks(Shop& shop, QString* saleNumber);
    // Opens the sales history and waits for the search the page starts on its own.
    void openHistory(Shop& shop);
    // Waits until the list holds exactly one row, clicks it and returns the details dialog, or
    // nullptr if the wait failed.
    SaleDetailsDialog* openFirstRow(Shop& shop);
};

void SalesRecordsRoadTest::sellTwoMilks(Shop& shop, QString* saleNumber) {
    AppController& controller = shop.controller();
    // Opens a cash session with a float of 5000. The later return is paid from this session.
    STEP(shop.openCash(QStringLiteral("5000")));

    PosPage* till = shop.home()->posPage();
    QVERIFY(till);
    // The same barcode is scanned twice. The cart must keep one line whose quantity goes from 1 to
    // 2, not gain a second line.
    for (const double expected : {1.0, 2.0}) {
        // Nothing may be pending before each scan.
        QVERIFY(shop.settled());
        QLineEdit* field = till->scanField()->lineEdit();
        typeInto(field, milkBarcode);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return controller.sale().cart().size() == 1 &&
                                controller.sale().cart().first()->quantity == expected;
                     },
                     5000),
                 qPrintable(controller.errorMessage().value_or(QString())));
        QVERIFY(QTest::qWaitFor([&] { return !till->isSearchPending(); }, 5000));
    }
    // Pays 500 for 2 × 120 = 240 in cash. The sale number is written back to the caller.
    STEP(shop.checkOut(QStringLiteral("500"), saleNumber));
    QVERIFY(!saleNumber->isEmpty());
}

void SalesRecordsRoadTest::openHistory(Shop& shop) {
    STEP(shop.openDestination(QStringLiteral("سجل البيع")));
    QVERIFY(shop.history());
    QTRY_VERIFY(shop.history()->isVisible());
    // Its first search, for today.
    QTRY_VERIFY(shop.controller().salesRecords().lastSalesQuery().has_value());
    QVERIFY(shop.settled());
}

SaleDetailsDialog* SalesRecordsRoadTest::openFirstRow(Shop& shop) {
    // QTRY_COMPARE returns from the enclosing function on failure, so it sits in a lambda that
    // returns nothing. The failure is then checked here, and nullptr is returned.
    [&] { QTRY_COMPARE(shop.history()->rows().size(), 1); }();
    if (QTest::currentTestFailed()) {
        return nullptr;
    }
    // The click opens the details dialog, which is waited for up to 8 seconds.
    QTest::mouseClick(shop.history()->rows().first(), Qt::LeftButton);
    return waitForModal<SaleDetailsDialog>(8000);
}

void SalesRecordsRoadTest::aSaleAtTheTillIsFoundReprintedReturnedAndExported() {
#if !defined(Q_OS_LINUX)
    QSKIP("the print program is replaceable on Linux only");
#endif
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // The fake print program takes in what a print would send. It must be valid before anything is
    // printed.
    FakePrintProgram printer;
    QVERIFY(printer.isValid());

    Shop shop;
    QString saleNumber;
    STEP(shop.logIn(server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("cashier1234")));
    STEP(sellTwoMilks(shop, &saleNumber));
    STEP(shop.logOut());

    // The manager at the same till, whose cash stays open.
    STEP(shop.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    STEP(openHistory(shop));
    SalesHistoryPage* page = shop.history();
    // The cash session opened by the cashier is still present for the manager, and the return
    // below is paid from it.
    QVERIFY(shop.controller().till().cashSession().has_value());
    // Today holds the demo shop's sales of the day and the one just made; this year more.
    QVERIFY(clickWhenReady(page->periodChips()->chip(PeriodPreset::thisYear)));
    QTRY_COMPARE(page->preset(), PeriodPreset::thisYear);
    QVERIFY(shop.settled());
    QTRY_VERIFY(shop.controller().salesRecords().salesPage().totalCount > 1);
    QVERIFY(shop.app->grab().save(renderPath(QStringLiteral("sales_road_history"))));
    QVERIFY(clickWhenReady(page->periodChips()->chip(PeriodPreset::today)));
    QTRY_COMPARE(page->preset(), PeriodPreset::today);
    QVERIFY(shop.settled());

    // Typing the sale's number narrows today's sales to a single match once the search field's
    // delayed search has run.
    typeInto(page->searchField()->lineEdit(), saleNumber);
    QTRY_VERIFY(!page->searchField()->isSearchPending());
    QVERIFY(shop.settled());
    QTRY_COMPARE(shop.controller().salesRecords().salesPage().totalCount, 1);
    QCOMPARE(page->rows().first()->numberLabel()->text(), saleNumber);
    // Before any return: two milks at 120 make 240 net, with nothing returned.
    const SalesSummary before = shop.controller().salesRecords().salesPage().summary;
    QCOMPARE(before.netTotal, 240.0);
    QCOMPARE(before.returnedTotal, 0.0);

    // Its details, then a reprint to the print program.
    QPointer<SaleDetailsDialog> details = openFirstRow(shop);
    QVERIFY(details);
    // The line texts are the name, the quantity × price, and the line total 2 × 120 = 240.
    QCOMPARE(details->lineTexts().first(), (QStringList{milkName, QStringLiteral("2 × 120.00 دج"),
                                                        QStringLiteral("240.00 دج")}));
    QVERIFY(clickWhenReady(details->printButton()));
    // The print goes to the fake program, whose captured text must contain the sale number, and a
    // notice then confirms it.
    QTRY_VERIFY_WITH_TIMEOUT(printer.printedText().has_value(), 8000);
    QVERIFY(printer.printedText()->contains(saleNumber));
    QTRY_COMPARE(shop.notice(), QStringLiteral("تم إرسال الوصل إلى طابعة Windows الافتراضية."));

    // One milk back, with a reason, paid from the open cash.
    details = openFirstRow(shop);
    QVERIFY(details);
    QVERIFY(clickWhenReady(details->returnButton()));
    QPointer<SaleReturnDialog> returning = waitForModal<SaleReturnDialog>(5000);
    QVERIFY(returning);
    // One field line, for the sale's single milk line. Only 1 of its 2 is returned.
    QCOMPARE(returning->fieldLines().size(), 1);
    typeInto(returning->quantityField(returning->fieldLines().first())->lineEdit(),
             QStringLiteral("1"));
    // The reason is set directly on the field rather than typed key by key.
    returning->reasonField()->setText(QStringLiteral("عبوة تالفة"));
    QVERIFY(clickWhenReady(returning->confirmButton()));
    QTRY_VERIFY(!returning);
    // The notice starts and ends with fixed text around the middle part and must carry the value
    // 120.00.
    QTRY_VERIFY(shop.notice().startsWith(QStringLiteral("تم الإرجاع ")));
    QVERIFY(shop.notice().endsWith(QStringLiteral(" بقيمة 120.00 دج، وتم تحديث المخزون.")));
    QVERIFY(shop.settled());
    QVERIFY2(!shop.controller().errorMessage(),
             qPrintable(shop.controller().errorMessage().value_or(QString())));
    // The figures follow.
    QTRY_COMPARE(shop.controller().salesRecords().salesPage().summary.returnedTotal, 120.0);
    QCOMPARE(shop.controller().salesRecords().salesPage().summary.netTotal, 120.0);
    QTRY_COMPARE(page->rows().first()->returnedLabel()->text(), QStringLiteral("مرتجع 120.00 دج"));
    // The row now shows 120 returned and a partial-return status.
    QCOMPARE(page->rows().first()->statusPill()->text(), QStringLiteral("إرجاع جزئي"));

    details = openFirstRow(shop);
    QVERIFY(details);
    // The line now notes 1 returned next to the 2 × 120 sold.
    QCOMPARE(details->lineTexts().first().at(1), QStringLiteral("2 × 120.00 دج • مرجع 1"));
    // The return button is still there, with one milk not yet returned.
    QVERIFY(details->returnButton());
    renderOver(shop.app.get(), details, QStringLiteral("sales_road_details"));
    QVERIFY(clickWhenReady(details->closeButton()));
    QTRY_VERIFY(!details);

    // The search to a workbook.
    QTemporaryDir folder;
    QString suggested;
    const QString path = folder.filePath(QStringLiteral("sales.xlsx"));
    // Replaces the save dialog: it records the suggested name and returns a path in the temporary
    // folder.
    SaveFileSeam::setChooser([&](QWidget*, const QString& name, const SaveFileType&) {
        suggested = name;
        return std::optional<QString>(path);
    });
    QVERIFY(clickWhenReady(page->exportButton()));
    QTRY_COMPARE_WITH_TIMEOUT(shop.notice(), QStringLiteral("تم حفظ ملف Excel بنجاح."), 10000);
    // The today preset makes from and to the same day, so the suggested name repeats that date
    // twice.
    const QString day = page->range().from.toString(Qt::ISODate);
    QCOMPARE(suggested, QStringLiteral("مبيعات-") + day + u'-' + day + QStringLiteral(".xlsx"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QString reading;
    const std::optional<QList<QStringList>> sheet = readFirstWorksheet(saved.readAll(), &reading);
    QVERIFY2(sheet, qPrintable(reading));
    // A header row plus the one sale the search found.
    QCOMPARE(sheet->size(), 2);
    QCOMPARE(sheet->first().first(), QStringLiteral("رقم الفاتورة"));
    QCOMPARE(sheet->at(1).first(), saleNumber);
    // The row must contain 120 among its cells, the amount left after the return.
    QVERIFY(sheet->at(1).contains(QStringLiteral("120")));
}

ORVANE_TEST_MAIN(SalesRecordsRoadTest)
#include "test_sales_records_road.moc"
}  // namespace test_sales_records_road
