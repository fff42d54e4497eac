// The whole client against the stand-in store server run as its own program: an administrator
// checks the server, makes a backup, saves an export and a support bundle, and restores the
// backup through the typed confirmation; the shop is then as it was at the backup, and so is
// what the client shows, without logging out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "api/api_client.h"
#include "api/api_products.h"
#include "api/api_sales.h"
#include "api/api_session.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sales_records_feature.h"
#include "models/cart_line.h"
#include "models/session.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/operations/operations_page.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/operations/restore_confirm_dialog.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"

namespace test_operations_road {

using namespace operations_page;

namespace {

constexpr qint64 milkId = 1;
constexpr double milkStockAtStart = 48;

// A temporary home folder from construction to destruction.
struct TemporaryHome {
    QTemporaryDir profile;
    QByteArray savedHome = qgetenv("HOME");

    TemporaryHome() {
        qputenv("HOME", profile.path().toUtf8());
        qunsetenv("USERPROFILE");
    }
    ~TemporaryHome() { qputenv("HOME", savedHome); }
};

// The client at the office PC, its exports going to a temporary profile folder (set before the
// client starts, restored after it has gone).
struct Office : TemporaryHome, ClientUnderTest {
    Office()
        : ClientUnderTest(QStringLiteral("3b1c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f62"),
                          QStringLiteral("Office PC")) {
        app->resize(1400, 1000);
    }

    OperationsPage* page() const { return app->findChild<OperationsPage*>(); }
    QString exportFolder() const {
        return profile.path() + QStringLiteral("/Documents/OrvanePOS Exports");
    }
    QString notice() const {
        AppNotice* shown = AppNotice::current(app.get());
        return shown ? shown->text() : QString();
    }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one file of the folder whose name starts so.
QString savedFile(const QString& folder, const QString& prefix) {
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files);
    return names.size() == 1 ? QDir(folder).filePath(names.front()) : QString();
}

// A sale of one milk at till 2, made by the cashier on a second PC, the cash closed after it.
void sellMilkElsewhere(const QString& serverUrl) {
    auto api = std::shared_ptr<ApiClient>(
        new ApiClient(serverUrl, QStringLiteral("second-till-pc"), QStringLiteral("Till PC 2")),
        [](ApiClient* c) {
            c->close();
            c->deleteLater();
        });
    awaitTask(ApiSession::login(*api, QStringLiteral("cashier"), QStringLiteral("cashier1234")));
    Product milk;
    for (const Product& p : awaitTask(ApiProducts::getProducts(*api))) {
        if (p.id == milkId) {
            milk = p;
        }
    }
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 2, 1000));
    ApiSales::SaleRequest sale;
    sale.clientRequestId = ApiClient::newGuid();
    sale.registerId = 2;
    sale.cashSessionId = cash.id;
    CartLine line;
    line.product = milk;
    line.quantity = 1;
    sale.lines = {line};
    sale.payments = {SalePaymentDraft{SalePaymentMethod::cash, milk.salePrice}};
    sale.cashReceived = milk.salePrice;
    awaitTask(ApiSales::createSale(*api, sale));
    awaitTask(ApiSession::closeCashSession(*api, cash.id, std::nullopt, 1000 + milk.salePrice));
}

std::optional<double> milkStock(const AppController& controller) {
    for (const Product& p : controller.catalogue().products()) {
        if (p.id == milkId) {
            return p.stockQuantity;
        }
    }
    return std::nullopt;
}

}  // namespace

class OperationsRoadTest : public QObject {
    Q_OBJECT

private slots:
    void anAdministratorBacksUpExportsAndRestores();

private:
    void logInAsAdministrator(Office& office, const QString& server);
    void openOperationsPage(Office& office);
};

void OperationsRoadTest::logInAsAdministrator(Office& office, const QString& server) {
    STEP(office.logIn(server, QStringLiteral("admin"), QStringLiteral("admin1234")));
    QCOMPARE(office.controller().session()->role, UserRole::administrator);
}

void OperationsRoadTest::openOperationsPage(Office& office) {
    STEP(office.openDestination(QStringLiteral("صحة النظام والنسخ")));
    QVERIFY(office.page());
    QTRY_VERIFY(office.page()->isVisible());
    // The stand-in's status and its nightly backup.
    QTRY_VERIFY_WITH_TIMEOUT(office.page()->content()->isVisible(), 10000);
    QVERIFY(office.settled());
    QCOMPARE(office.page()->healthCards().at(0)->value(), QStringLiteral("تعمل"));
    QVERIFY(office.page()->healthCards().at(2)->isGood());
    QTRY_VERIFY(!office.page()->backupRows().isEmpty());
    QVERIFY(office.page()->backupRows().front()->name().startsWith(QStringLiteral("orvane_auto_")));
}

void OperationsRoadTest::anAdministratorBacksUpExportsAndRestores() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    Office office;
    STEP(logInAsAdministrator(office, server.baseUrl()));
    STEP(openOperationsPage(office));
    OperationsPage* page = office.page();

    // A manual backup comes first in the list.
    QVERIFY(clickWhenReady(page->backupButton()));
    QTRY_VERIFY_WITH_TIMEOUT(office.notice().startsWith(QStringLiteral("تم إنشاء النسخة: ")),
                             10000);
    // The name reads left to right inside the Arabic notice.
    QString backupName = office.notice().mid(QStringLiteral("تم إنشاء النسخة: ").size());
    QVERIFY(backupName.startsWith(QChar(0x2066)) && backupName.endsWith(QChar(0x2069)));
    backupName = backupName.mid(1, backupName.size() - 2);
    QVERIFY(backupName.startsWith(QStringLiteral("orvane_manual_")));
    QTRY_COMPARE(page->backupRows().front()->name(), backupName);
    QVERIFY(office.settled());

    // The products export and the support bundle land in the export folder.
    QVERIFY(clickWhenReady(page->exportButtons().at(0)));
    QTRY_VERIFY_WITH_TIMEOUT(office.notice().startsWith(QStringLiteral("تم تصدير المنتجات إلى:")),
                             10000);
    const QString csv = savedFile(office.exportFolder(), QStringLiteral("orvane_products_"));
    QVERIFY2(!csv.isEmpty(), qPrintable(office.notice()));
    QVERIFY(office.notice().endsWith(QChar(0x2066) + csv + QChar(0x2069)));
    QVERIFY(QString::fromUtf8(fileBytes(csv)).contains(QStringLiteral("حليب كامل الدسم 1 لتر")));
    QVERIFY(office.settled());
    QVERIFY(clickWhenReady(page->supportButton()));
    QTRY_VERIFY_WITH_TIMEOUT(office.notice().startsWith(QStringLiteral("تم حفظ حزمة الدعم في:")),
                             10000);
    const QString bundle = savedFile(office.exportFolder(), QStringLiteral("orvane_support_"));
    QVERIFY(fileBytes(bundle).startsWith("PK\x03\x04"));
    QVERIFY(office.settled());

    // After the backup the shop moves on: a sale at the other till, which the sales history
    // lists.
    sellMilkElsewhere(server.baseUrl());
    QCOMPARE(server.salesCount(), 1);
    STEP(office.openDestination(QStringLiteral("سجل البيع")));
    QTRY_COMPARE_WITH_TIMEOUT(office.controller().salesRecords().salesPage().totalCount, 1, 10000);
    QVERIFY(office.settled());
    STEP(office.openDestination(QStringLiteral("صحة النظام والنسخ")));
    QTRY_VERIFY(page->isVisible());

    // The safe restore of the backup, through the typed confirmation.
    BackupRow* row = nullptr;
    QTRY_VERIFY(!page->backupRows().isEmpty());
    for (BackupRow* shown : page->backupRows()) {
        if (shown->name() == backupName) {
            row = shown;
        }
    }
    QVERIFY(row);
    QVERIFY(clickWhenReady(row->restoreButton()));
    QPointer<RestoreConfirmDialog> dialog = waitForModal<RestoreConfirmDialog>();
    QVERIFY(dialog);
    QVERIFY(!dialog->startButton()->isEnabled());
    typeText(dialog->field()->lineEdit(), QStringLiteral(" استعادة "));
    QVERIFY(clickWhenReady(dialog->startButton()));
    QTRY_VERIFY_WITH_TIMEOUT(
        office.notice().startsWith(QStringLiteral("بدأ التحقق والاستعادة الآمنة (")), 10000);
    // The card runs, and the restore buttons wait for it.
    QTRY_VERIFY(page->restoreCard()->isVisible());
    QVERIFY(page->restoreCard()->showsSpinner());
    QVERIFY(!page->backupRows().front()->restoreButton()->isEnabled());

    // It ends: the page reloads as the administrator asks.
    const bool ended = QTest::qWaitFor(
        [&] {
            if (page->refreshButton()->isEnabled()) {
                page->refreshButton()->click();
            }
            return page->restoreCard()->title() == QStringLiteral("اكتملت الاستعادة");
        },
        30000);
    QVERIFY2(ended, qPrintable(page->restoreCard()->title()));
    QVERIFY(!page->restoreCard()->showsSpinner());
    QVERIFY(office.settled());
    QTRY_VERIFY(page->backupRows().front()->restoreButton()->isEnabled());

    // The shop is as it was at the backup: the sale is gone and the milk is back, also in the
    // sales history, which was not shown again, and the administrator is still logged in.
    QCOMPARE(server.salesCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(milkStock(office.controller()), std::optional(milkStockAtStart),
                              10000);
    QTRY_COMPARE_WITH_TIMEOUT(office.controller().salesRecords().salesPage().totalCount, 0, 10000);
    QVERIFY(page->isVisible());
    QVERIFY(office.controller().session());
}

ORVANE_TEST_MAIN(OperationsRoadTest)
#include "test_operations_road.moc"
}  // namespace test_operations_road
