// The whole client against the stand-in store server run as its own program: a stock manager
// finds an expired batch in red on the expiry page, writes part of it off through the damage
// dialog, sees the batch and the damage log follow, and filters the log by period and type.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "screens/catalogue/products_page.h"
#include "screens/stock/damage_dialog.h"
#include "screens/stock/expiry_page.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"
#include "widgets/period_chips.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"

namespace test_expiry_road {

namespace {

// The demo laban batch that expired three days ago, with 2 left.
const QString expiredBatch = QStringLiteral("LBN-0298");

struct BackOffice : ClientUnderTest {
    BackOffice()
        : ClientUnderTest(QStringLiteral("5b2d7f30-1c4e-4a8b-9d6e-2f3a4b5c6d7e"),
                          QStringLiteral("Stock PC")) {
        app->resize(1400, 1000);
    }

    ExpiryPage* page() const { return app->findChild<ExpiryPage*>(); }

    // The row of a batch on the page, by its number; -1 when it is not listed.
    int batchRow(const QString& number) const {
        const auto& dashboard = controller().expiry().expiryDashboard();
        if (!dashboard) {
            return -1;
        }
        for (int i = 0; i < dashboard->batches.size(); ++i) {
            if (dashboard->batches.at(i).batchNumber == number) {
                return i;
            }
        }
        return -1;
    }
};

// Scrolls the page to a control before a click, as the user would: clicks land where the window
// shows them.
QWidget* reveal(QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(widget, 20, 20);
            QCoreApplication::sendPostedEvents();
            break;
        }
    }
    return widget;
}

void choose(OptionDropdown* dropdown, qint64 value) {
    const int index = dropdown->findData(QVariant::fromValue<qint64>(value));
    QVERIFY2(index >= 0, "no such entry");
    dropdown->setCurrentIndex(index);
    emit dropdown->activated(index);
}

}  // namespace

class ExpiryRoadTest : public QObject {
    Q_OBJECT

private slots:
    void aStockManagerWritesOffAnExpiredBatch();
    void aFreeWriteOffPicksAnyTrackedProduct();
    void aSlowLookUpOpensOneDialogPerPress();

private:
    void openExpiryPage(BackOffice& office);
};

void ExpiryRoadTest::openExpiryPage(BackOffice& office) {
    STEP(office.openDestination(QStringLiteral("الصلاحية والتالف")));
    QVERIFY(office.page());
    QTRY_VERIFY(office.page()->isVisible());
    QVERIFY(office.settled());
    QTRY_VERIFY(!office.page()->showsBusy());
}

void ExpiryRoadTest::aStockManagerWritesOffAnExpiredBatch() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("stock"), QStringLiteral("stock1234")));
    STEP(openExpiryPage(office));
    ExpiryPage* page = office.page();

    // The demo batches, the expired one in red with its days since expiry.
    int row = -1;
    QTRY_VERIFY((row = office.batchRow(expiredBatch)) >= 0);
    QTRY_VERIFY(page->batchList()->rows().size() > row);
    ExpiryListRow* batch = page->batchList()->rows().at(row);
    QCOMPARE(batch->content().tone, ExpiryPage::toneColor(ExpiryTone::expired));
    QVERIFY(batch->content().subtitle.contains(QStringLiteral("منتهية منذ 3 يوم")));
    QCOMPARE(batch->content().amount, QStringLiteral("2.0"));
    QVERIFY(page->metricCards().at(0)->value().toInt() >= 2);
    QVERIFY(office.app->grab().save(renderPath(QStringLiteral("expiry_road_batches"))));

    // Its damage button opens the dialog on that batch, as an expiry loss.
    QVERIFY(clickWhenReady(reveal(batch->actionButton())));
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>(8000);
    QVERIFY2(dialog, qPrintable(QStringLiteral("%1 products; notice: %2; modal: %3")
                                    .arg(office.controller().catalogue().products().size())
                                    .arg(AppNotice::current(office.app.get())
                                             ? AppNotice::current(office.app.get())->text()
                                             : QString())
                                    .arg(QApplication::activeModalWidget()
                                             ? QApplication::activeModalWidget()->objectName()
                                             : QString())));
    QCOMPARE(dialog->batch()->batchNumber, expiredBatch);
    QCOMPARE(dialog->reasonType(), DamageReason::expired);
    QCOMPARE(dialog->reasonField()->text(), QStringLiteral("انتهاء الصلاحية"));
    QVERIFY(dialog->batchDropdown()->isVisible());
    // More than the batch holds is refused in the dialog.
    typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("2,5"));
    QVERIFY(clickWhenReady(dialog->confirmButton()));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->reasonField()->hasError());
    typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("1,5"));
    QVERIFY(clickWhenReady(dialog->confirmButton()));
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(AppNotice::current(office.app.get()) != nullptr &&
                AppNotice::current(office.app.get())->text() ==
                    QStringLiteral("تم تسجيل الكمية وتحديث المخزون بنجاح."));
    QVERIFY(office.settled());
    QVERIFY2(!office.controller().errorMessage(),
             qPrintable(office.controller().errorMessage().value_or(QString())));

    // The batch keeps what is left; the stock went down with it.
    QTRY_VERIFY((row = office.batchRow(expiredBatch)) >= 0 &&
                page->batchList()->rows().at(row)->content().amount == QStringLiteral("0.5"));
    for (const Product& product : office.controller().catalogue().products()) {
        if (product.sku == QStringLiteral("LBN-001")) {
            QCOMPARE(product.stockQuantity, 5.0 - 1.5);
        }
    }

    // The damage log has it on top.
    page->selectTab(ExpiryPage::damageTab);
    QTRY_VERIFY(page->damageList()->isVisible());
    QVERIFY(!page->damageList()->rows().isEmpty());
    const ExpiryListRow::Content newest = page->damageList()->rows().front()->content();
    QVERIFY(newest.title.contains(QStringLiteral("منتهي الصلاحية")));
    QVERIFY(newest.subtitle.startsWith(QStringLiteral("الدفعة ") + expiredBatch));
    QVERIFY(newest.subtitle.contains(QStringLiteral("ياسين مراد")));
    QVERIFY(newest.amount.contains(QStringLiteral("1.5")));
    QCOMPARE(newest.detail, QStringLiteral("120.00 دج"));
    const qint64 allRecords = office.controller().expiry().expiryDashboard()->damageResultCount;

    // Filtered by today and the expiry type: today's expiry losses only.
    QVERIFY(clickWhenReady(reveal(page->damagePeriods()->chip(PeriodPreset::today))));
    choose(page->lossType(), DamageReason::expired);
    QVERIFY(clickWhenReady(reveal(page->applyDamageButton())));
    QVERIFY(office.settled());
    QTRY_COMPARE(office.controller().expiry().expiryQuery().damageReasonType,
                 std::optional<qint64>(2));
    const ExpiryDashboardQuery sent = office.controller().expiry().expiryQuery();
    QCOMPARE(sent.damageFrom, std::optional(QDate::currentDate()));
    QCOMPARE(sent.damageTo, std::optional(QDate::currentDate()));
    const auto& filtered = office.controller().expiry().expiryDashboard();
    QTRY_VERIFY(filtered->damageResultCount >= 1 && filtered->damageResultCount < allRecords);
    for (const DamageRecord& record : filtered->recentDamageRecords) {
        QCOMPARE(record.reasonType, DamageReason::expired);
        QCOMPARE(record.recordedAtUtc.toLocalTime().date(), QDate::currentDate());
    }
    QCOMPARE(page->damageList()->rows().size(), filtered->recentDamageRecords.size());
    QVERIFY(office.app->grab().save(renderPath(QStringLiteral("expiry_road_damage_log"))));
}

// The products page's last search found only bread, which tracks no stock: the write-off still
// offers the shop's tracked products, searched on the server, and records one of them.
void ExpiryRoadTest::aFreeWriteOffPicksAnyTrackedProduct() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("stock"), QStringLiteral("stock1234")));
    STEP(office.openDestination(QStringLiteral("المنتجات")));
    auto* products = office.app->findChild<ProductsPage*>();
    QVERIFY(products);
    typeText(products->searchField()->lineEdit(), QStringLiteral("خبز"));
    QTRY_COMPARE_WITH_TIMEOUT(office.controller().catalogue().productSearch(),
                              QStringLiteral("خبز"), 8000);
    QVERIFY(office.settled());
    QCOMPARE(office.controller().catalogue().products().size(), 1);
    QVERIFY(!office.controller().catalogue().products().front().trackStock);

    STEP(openExpiryPage(office));
    ExpiryPage* page = office.page();
    int row = -1;
    QTRY_VERIFY((row = office.batchRow(expiredBatch)) >= 0);
    const StockBatch batch = office.controller().expiry().expiryDashboard()->batches.at(row);
    QVERIFY(clickWhenReady(reveal(page->recordButton())));
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>(8000);
    QVERIFY2(dialog, qPrintable(AppNotice::current(office.app.get())
                                    ? AppNotice::current(office.app.get())->text()
                                    : QString()));
    QVERIFY(dialog->product().trackStock && dialog->product().isActive);

    // The picker searches the server: laban, with its expired batch on the page.
    QVERIFY(clickWhenReady(dialog->productField()));
    QPointer<ProductPickerDialog> picker = waitForModal<ProductPickerDialog>(8000);
    QVERIFY(picker);
    typeText(picker->searchField()->lineEdit(), QStringLiteral("لبن"));
    int laban = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (picker->isLoading() || !picker->currentPage()) {
                return false;
            }
            const QList<Product>& items = picker->currentPage()->items;
            for (int i = 0; i < items.size(); ++i) {
                laban = items.at(i).id == batch.productId ? i : laban;
            }
            return laban >= 0;
        }(),
        8000);
    picker->pickRow(laban);
    QTRY_VERIFY(!picker);
    QTRY_COMPARE(dialog->product().id, batch.productId);
    choose(dialog->batchDropdown(), batch.id);
    QCOMPARE(dialog->reasonType(), DamageReason::expired);
    dialog->reasonField()->setText(QStringLiteral("علبة منتفخة"));
    QVERIFY(clickWhenReady(dialog->confirmButton()));
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(AppNotice::current(office.app.get()) != nullptr &&
                AppNotice::current(office.app.get())->text() ==
                    QStringLiteral("تم تسجيل الكمية وتحديث المخزون بنجاح."));
    QVERIFY(office.settled());
    // One taken off the batch; the products page keeps its search.
    QTRY_VERIFY((row = office.batchRow(expiredBatch)) >= 0 &&
                page->batchList()->rows().at(row)->content().amount == QStringLiteral("1.0"));
    QCOMPARE(office.controller().catalogue().productSearch(), QStringLiteral("خبز"));
}

// The dialog's product comes from the server before the dialog opens. On a slow network a
// second press, on the batch's row or the header's button, opens no second dialog: from the row
// it would come filled in, one click from writing the batch off twice.
void ExpiryRoadTest::aSlowLookUpOpensOneDialogPerPress() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("stock"), QStringLiteral("stock1234")));
    STEP(openExpiryPage(office));
    ExpiryPage* page = office.page();
    int row = -1;
    QTRY_VERIFY((row = office.batchRow(expiredBatch)) >= 0);
    QTRY_VERIFY(page->batchList()->rows().size() > row);
    const qint64 damages = office.controller().expiry().expiryDashboard()->damageResultCount;
    constexpr int slowMs = 1000;
    const auto onlyOne = [] { return shownDialogs<DamageDialog>() <= 1; };

    for (const bool fromRow : {true, false}) {
        QAbstractButton* press =
            fromRow ? static_cast<QAbstractButton*>(page->batchList()->rows().at(row)->actionButton())
                    : page->recordButton();
        QVERIFY(server.setFault(QStringLiteral("GET /api/products/picker"),
                                QStringLiteral("slow:%1").arg(slowMs)));
        QVERIFY(clickWhenReady(reveal(press)));
        // The header's button shows the wait, whichever press started it.
        QVERIFY(!page->recordButton()->isEnabled());
        QTest::mouseClick(press, Qt::LeftButton);
        QPointer<DamageDialog> dialog = waitForModal<DamageDialog>(8000);
        QVERIFY(dialog);
        QCOMPARE(dialog->batch().has_value(), fromRow);
        QVERIFY(nothingHappensWithin(slowMs + 500, onlyOne));
        QVERIFY(clickWhenReady(dialog->cancelButton()));
        QTRY_VERIFY(!dialog);
        QCOMPARE(shownDialogs<DamageDialog>(), 0);
    }

    // After the answer a press opens again, at once.
    QVERIFY(clickWhenReady(reveal(page->recordButton())));
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>(8000);
    QVERIFY(dialog);
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(!dialog);
    QVERIFY(office.settled());
    QCOMPARE(office.controller().expiry().expiryDashboard()->damageResultCount, damages);
}

ORVANE_TEST_MAIN(ExpiryRoadTest)
#include "test_expiry_road.moc"
}  // namespace test_expiry_road
