// The whole client against the stand-in store server run as its own program: a stock manager
// logs in, opens the stock count page, counts a product through the dialog and the product
// picker, finds the count in the log and the product's new stock, filters and pages.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "api/api_client.h"
#include "api/api_inventory.h"
#include "api/api_session.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/inventory_feature.h"
#include "screens/shell/home_screen.h"
#include "screens/stock/inventory_dialog.h"
#include "screens/stock/inventory_page.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"

namespace test_stock_count_road {

namespace {

// Green tea, 30 in stock at the start, bought at 260 DA.
constexpr qint64 teaId = 5;

// The client of the back office, nobody logged in yet.
struct BackOffice : ClientUnderTest {
    BackOffice()
        : ClientUnderTest(QStringLiteral("8a1d2c3b-4e5f-4a6b-9c7d-0e1f2a3b4c5d"),
                          QStringLiteral("Office PC")) {}
    InventoryPage* page() const { return app->findChild<InventoryPage*>(); }
    bool settled() const { return ClientUnderTest::settled(8000); }
    qint64 shownCount() const {
        return controller().inventory().inventoryPage()
                   ? controller().inventory().inventoryPage()->resultCount
                   : -1;
    }
};

QString cell(InventoryPage* page, int row, int column) {
    return page->list()->cell(row, column).text;
}

}  // namespace

class StockCountRoadTest : public QObject {
    Q_OBJECT

private slots:
    void aStockManagerCountsFiltersAndPages();

private:
    void logInAndOpenThePage(BackOffice& office, const QString& address);
    void countTea(BackOffice& office);
    // Counts seeded through another client, so that the log has a second page.
    void seedCounts(const QString& address, int count);
};

void StockCountRoadTest::logInAndOpenThePage(BackOffice& office, const QString& address) {
    STEP(office.logIn(address, QStringLiteral("stock"), QStringLiteral("stock1234")));
    QCOMPARE(office.controller().session()->role, UserRole::stockManager);
    STEP(office.openDestination(QStringLiteral("الجرد")));
    QVERIFY(office.page() && office.page()->isVisible());
    // The page loaded the demo shop's log by itself.
    QVERIFY(QTest::qWaitFor([&] { return office.shownCount() == 12; }, 10000));
    QVERIFY(office.settled());
    QTRY_COMPARE(office.page()->list()->rowCount(), 12);
    QVERIFY(office.page()->list()->showsTable());
    QCOMPARE(office.page()->metricCards().at(0)->value(), QStringLiteral("12"));
}

void StockCountRoadTest::countTea(BackOffice& office) {
    InventoryPage* page = office.page();
    QVERIFY(clickWhenReady(page->adjustButton()));
    QPointer<InventoryDialog> dialog = waitForModal<InventoryDialog>(8000);
    QVERIFY(dialog);

    // The picker over the server's products that may be counted, found by their code.
    QTest::mouseClick(dialog->productField(), Qt::LeftButton);
    QPointer<ProductPickerDialog> picker = waitForModal<ProductPickerDialog>(8000);
    QVERIFY(picker);
    QVERIFY(QTest::qWaitFor([&] { return picker->currentPage().has_value(); }, 8000));
    QTest::keyClicks(picker->searchField()->lineEdit(), QStringLiteral("TEA-001"));
    QTest::keyClick(picker->searchField()->lineEdit(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return dialog->product().id == teaId; }, 8000));
    QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
    QCOMPARE(dialog->quantityField()->text(), QStringLiteral("30.0"));

    typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("27"));
    QCOMPARE(dialog->lossText(), QStringLiteral("780.00 دج"));  // 3 at 260 DA
    QPlainTextEdit* reason = dialog->reasonField()->plainTextEdit();
    reason->setFocus();
    QTest::keyClicks(reason, QStringLiteral("shelf count"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QVERIFY(QTest::qWaitFor([&] { return office.shownCount() == 13; }, 8000));
    QVERIFY(office.settled());
}

void StockCountRoadTest::seedCounts(const QString& address, int count) {
    std::shared_ptr<ApiClient> api(
        new ApiClient(address, QStringLiteral("seed-pc"), QStringLiteral("Seed PC")),
        [](ApiClient* c) {
            c->close();
            c->deleteLater();
        });
    awaitTask(ApiSession::login(*api, QStringLiteral("manager"), QStringLiteral("manager1234")));
    for (int i = 0; i < count; ++i) {
        // Water, counted up and down.
        (void)awaitTask(
            ApiInventory::createInventoryAdjustment(*api, 7, QStringLiteral("seed"), 100 + i % 2));
    }
}

void StockCountRoadTest::aStockManagerCountsFiltersAndPages() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    BackOffice office;
    STEP(logInAndOpenThePage(office, server.baseUrl()));
    STEP(countTea(office));
    InventoryPage* page = office.page();

    // The new count heads the log with its difference and its loss.
    QTRY_COMPARE(page->list()->rowCount(), 13);
    QCOMPARE(cell(page, 0, 1), QStringLiteral("شاي أخضر 250 غ"));
    QVERIFY(cell(page, 0, 3).contains(QStringLiteral("-3")));
    QCOMPARE(cell(page, 0, 4), QStringLiteral("780.00 دج"));
    QCOMPARE(cell(page, 0, 5), QStringLiteral("shelf count"));
    QCOMPARE(cell(page, 0, 6), QStringLiteral("ياسين مراد"));

    // The product's new stock, as a new count shows it.
    QVERIFY(clickWhenReady(page->adjustButton()));
    QPointer<InventoryDialog> again = waitForModal<InventoryDialog>(8000);
    QVERIFY(again);
    const std::optional<Product> tea = [&]() -> std::optional<Product> {
        for (const Product& p : office.controller().catalogue().products()) {
            if (p.id == teaId) {
                return p;
            }
        }
        return std::nullopt;
    }();
    QVERIFY(tea);
    QCOMPARE(tea->stockQuantity, 27.0);  // the count reloaded the product list
    again->chooseProduct(*tea);
    QVERIFY(again->productField()->secondLineText().contains(QStringLiteral("الرصيد 27 قطعة")));
    QTest::mouseClick(again->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    // Periods: today's counts only, then today's shortages only.
    QVERIFY(office.settled());
    QTest::mouseClick(page->periodChips()->chip(PeriodPreset::today), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return office.controller().inventory().inventoryQuery().from == QDate::currentDate();
        },
        8000));
    QVERIFY(office.settled());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QVERIFY(page->list()->rowCount() >= 1);
    for (int row = 0; row < page->list()->rowCount(); ++row) {
        QVERIFY2(cell(page, row, 0).startsWith(today), qPrintable(cell(page, row, 0)));
    }
    const int todays = page->list()->rowCount();
    QTest::mouseClick(page->directionChips()->chip(QStringLiteral("decrease")), Qt::LeftButton);
    QVERIFY(clickWhenReady(page->applyButton()));
    QVERIFY(QTest::qWaitFor(
        [&] { return office.controller().inventory().inventoryQuery().direction == u"decrease"; },
        8000));
    QVERIFY(office.settled());
    QVERIFY(page->list()->rowCount() >= 1 && page->list()->rowCount() <= todays);
    for (int row = 0; row < page->list()->rowCount(); ++row) {
        QCOMPARE(page->list()->cell(row, 3).color, AppTheme::red700);
    }

    // Pages: 40 more counts make 53, two pages of 50.
    STEP(seedCounts(server.baseUrl(), 40));
    QVERIFY(clickWhenReady(page->clearButton()));
    QVERIFY(QTest::qWaitFor([&] { return office.shownCount() == 53; }, 8000));
    QVERIFY(office.settled());
    Pager* pager = page->pager();
    QCOMPARE(pager->pageLabel()->text(), QStringLiteral("صفحة 1 من 2 • 53 نتيجة"));
    QCOMPARE(page->list()->rowCount(), 50);
    QVERIFY(!pager->previousButton()->isEnabled());
    QVERIFY(clickWhenReady(pager->nextButton()));
    QVERIFY(QTest::qWaitFor([&] { return page->list()->rowCount() == 3; }, 8000));
    QVERIFY(office.settled());
    QCOMPARE(pager->pageLabel()->text(), QStringLiteral("صفحة 2 من 2 • 53 نتيجة"));
    QVERIFY(!pager->nextButton()->isEnabled());
    // The oldest count of the demo shop closes the log.
    QCOMPARE(cell(page, 2, 1), QStringLiteral("ماء معدني 1.5 لتر"));
    QVERIFY(clickWhenReady(pager->previousButton()));
    QVERIFY(QTest::qWaitFor([&] { return page->list()->rowCount() == 50; }, 8000));
    QCOMPARE(office.controller().errorMessage(), std::nullopt);
}

ORVANE_TEST_MAIN(StockCountRoadTest)
#include "test_stock_count_road.moc"
}  // namespace test_stock_count_road
