// The administrator's road against the stand-in store server run as its own program: cash
// movements, tills, users and trusted devices through the real widgets, and a second PC that
// pairs with a code made on the devices page and logs in as the new user.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/till_feature.h"
#include "screens/administration/cash_movement_dialog.h"
#include "screens/administration/cash_movements_page.h"
#include "screens/administration/devices_page.h"
#include "screens/administration/pairing_code_dialog.h"
#include "screens/administration/pairing_till_dialog.h"
#include "screens/administration/password_reset_dialog.h"
#include "screens/administration/register_dialog.h"
#include "screens/administration/registers_page.h"
#include "screens/administration/user_dialog.h"
#include "screens/administration/users_page.h"
#include "screens/shell/login_screen.h"
#include "support/client_under_test.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/option_dropdown.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace test_administration_road {

namespace {

const QString kPrintedCode = QStringLiteral("11223344");

// The row of a record list whose title is `title`, or nullptr.
RecordRow* rowTitled(RecordList* list, const QString& title) {
    for (int i = 0; list && i < list->rowCount(); ++i) {
        if (list->row(i)->title() == title) {
            return list->row(i);
        }
    }
    return nullptr;
}

}  // namespace

class AdministrationRoadTest : public QObject {
    Q_OBJECT

private slots:
    void anAdministratorsDay();

private:
    // Types the address and the account at the login screen, is refused as an unknown device,
    // pairs with `code` and is logged in at once.
    void pairAndLogIn(ClientUnderTest& client, const QString& address, const QString& user,
                      const QString& password, const QString& code);
    void openPage(ClientUnderTest& client, const QString& label);
};

void AdministrationRoadTest::pairAndLogIn(ClientUnderTest& client, const QString& address,
                                          const QString& user, const QString& password,
                                          const QString& code) {
    QVERIFY(
        QTest::qWaitFor([&] { return client.app->route() == OrvanePosApp::Route::Login; }, 10000));
    auto* login = qobject_cast<LoginScreen*>(client.app->screen());
    QVERIFY(login);
    typeInto(editorOf(login, "serverField"), address);
    typeInto(editorOf(login, "usernameField"), user);
    typeInto(editorOf(login, "passwordField"), password);
    QVERIFY(clickWhenReady(child<QPushButton>(login, "loginButton")));
    QVERIFY(QTest::qWaitFor([&] { return client.controller().shouldOfferDevicePairing(); }, 10000));
    QVERIFY(client.settled());

    QVERIFY(clickWhenReady(child<QPushButton>(login, "pairButton")));
    QPointer<QDialog> pairing = waitForModal<QDialog>();
    QVERIFY(pairing);
    typeInto(editorOf(pairing, "pairingCodeField"), code);
    QVERIFY(clickWhenReady(child<QPushButton>(pairing, "pairingConfirmButton")));
    QVERIFY2(
        QTest::qWaitFor([&] { return client.app->route() == OrvanePosApp::Route::Home; }, 10000),
        qPrintable(client.controller().errorMessage().value_or(QString())));
    QVERIFY(client.settled(10000));
}

void AdministrationRoadTest::openPage(ClientUnderTest& client, const QString& label) {
    STEP(client.openDestination(label));
    QVERIFY(client.settled());
}

void AdministrationRoadTest::anAdministratorsDay() {
    StandInServer server(
        QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
        {QStringLiteral("--require-pairing"), QStringLiteral("--pairing-code"), kPrintedCode});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    // The owner's PC pairs with the printed code, and the administrator logs in.
    ClientUnderTest owner(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000000a"),
                          QStringLiteral("Owner PC"));
    STEP(pairAndLogIn(owner, server.baseUrl(), QStringLiteral("admin"), QStringLiteral("admin1234"),
                      kPrintedCode));
    AppController& admin = owner.controller();
    QCOMPARE(admin.session()->role, UserRole::administrator);

    // The cash is opened at the sale page, then an expense is recorded and listed.
    STEP(owner.openCash(QStringLiteral("5000")));

    STEP(openPage(owner, QStringLiteral("حركات الصندوق")));
    auto* movements = owner.find<CashMovementsPage>(QStringLiteral("cashMovementsPage"));
    QVERIFY(movements);
    QVERIFY(clickWhenReady(movements->newButton()));
    QPointer<CashMovementDialog> movement = waitForModal<CashMovementDialog>();
    QVERIFY(movement);
    typeInto(movement->amountField()->lineEdit(), QStringLiteral("350,5"));
    movement->categoryField()->lineEdit()->setText(QStringLiteral("تنظيف"));
    QVERIFY(clickWhenReady(movement->saveButton()));
    QTRY_COMPARE_WITH_TIMEOUT(movements->list()->rowCount(), 1, 8000);
    QVERIFY(owner.settled());
    owner.app->grab().save(renderPath(QStringLiteral("e2e_cash_movements")));
    QCOMPARE(movements->list()->row(0)->lead(), QStringLiteral("مصروف"));
    QCOMPARE(movements->list()->row(0)->title(), QStringLiteral("تنظيف"));
    QCOMPARE(
        movements->list()->row(0)->findChild<QLabel*>(QStringLiteral("cashMovementAmount"))->text(),
        QStringLiteral("350.50 دج"));
    QVERIFY(!admin.errorMessage());

    // A till is created, then switched off.
    STEP(openPage(owner, QStringLiteral("الكاشيات")));
    auto* tills = owner.find<RegistersPage>(QStringLiteral("registersPage"));
    QVERIFY(tills);
    QVERIFY(clickWhenReady(tills->newButton()));
    QPointer<RegisterDialog> creating = waitForModal<RegisterDialog>();
    QVERIFY(creating);
    creating->nameField()->lineEdit()->setText(QStringLiteral("الكاشير 4"));
    typeInto(creating->codeField()->lineEdit(), QStringLiteral(" pos-04 "));
    QVERIFY(clickWhenReady(creating->createButton()));
    QTRY_VERIFY_WITH_TIMEOUT(rowTitled(tills->list(), QStringLiteral("الكاشير 4")) != nullptr,
                             8000);
    QVERIFY(owner.settled());
    RecordRow* fourth = rowTitled(tills->list(), QStringLiteral("الكاشير 4"));
    QCOMPARE(fourth->subtitle(), QStringLiteral("POS-04"));
    QVERIFY(RegistersPage::switchOf(fourth)->isOn());
    QVERIFY(clickWhenReady(RegistersPage::switchOf(fourth)));
    QTRY_VERIFY_WITH_TIMEOUT(
        !RegistersPage::switchOf(rowTitled(tills->list(), QStringLiteral("الكاشير 4")))->isOn(),
        8000);
    QVERIFY(owner.settled());
    // This client still sells on its own till.
    QCOMPARE(admin.till().currentRegister()->id, 1);

    // A user is created and given a new password.
    STEP(openPage(owner, QStringLiteral("المستخدمون")));
    auto* users = owner.find<UsersPage>(QStringLiteral("usersPage"));
    QVERIFY(users);
    QVERIFY(clickWhenReady(users->newButton()));
    QPointer<UserDialog> account = waitForModal<UserDialog>();
    QVERIFY(account);
    account->displayNameField()->lineEdit()->setText(QStringLiteral("سمير"));
    typeInto(account->usernameField()->lineEdit(), QStringLiteral("samir"));
    typeInto(account->passwordField()->lineEdit(), QStringLiteral("first-pass-1"));
    QVERIFY(clickWhenReady(account->createButton()));
    QTRY_VERIFY_WITH_TIMEOUT(rowTitled(users->list(), QStringLiteral("سمير")) != nullptr, 8000);
    QVERIFY(owner.settled());
    RecordRow* samir = rowTitled(users->list(), QStringLiteral("سمير"));
    QCOMPARE(samir->subtitle(), QStringLiteral("samir • كاشير"));
    QVERIFY(clickWhenReady(UsersPage::passwordButtonOf(samir)));
    QPointer<PasswordResetDialog> reset = waitForModal<PasswordResetDialog>();
    QVERIFY(reset);
    typeInto(reset->passwordField()->lineEdit(), QStringLiteral("nouveau-2026"));
    QTest::keyClick(reset->passwordField()->lineEdit(), Qt::Key_Return);
    // The account's own notice may still be up: the password's replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(AppNotice::current(owner.app.get()) != nullptr &&
                                 AppNotice::current(owner.app.get())->text() ==
                                     QStringLiteral("تم تغيير كلمة مرور سمير."),
                             8000);
    QVERIFY(owner.settled());

    // A pairing code for the second till.
    STEP(openPage(owner, QStringLiteral("الأجهزة الموثوقة")));
    auto* devices = owner.find<DevicesPage>(QStringLiteral("devicesPage"));
    QVERIFY(devices);
    QCOMPARE(devices->list()->rowCount(), 1);
    QCOMPARE(devices->list()->row(0)->title(), QStringLiteral("Owner PC — هذا الجهاز"));
    QVERIFY(clickWhenReady(devices->addButton()));
    QPointer<PairingTillDialog> chooser = waitForModal<PairingTillDialog>();
    QVERIFY(chooser);
    chooser->tillField()->setValue(2);
    QVERIFY(clickWhenReady(chooser->createButton()));
    QPointer<PairingCodeDialog> shown = waitForModal<PairingCodeDialog>(8000);
    QVERIFY(shown);
    const QString code = shown->codeLabel()->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}$")).match(code).hasMatch(),
             qPrintable(code));
    QVERIFY(clickWhenReady(shown->copyButton()));
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QVERIFY(clickWhenReady(shown->doneButton()));
    QTRY_VERIFY(!shown || !shown->isVisible());

    // A second PC with a fresh identity pairs with that code and the new user logs in with the
    // new password, at the till the code was made for.
    ClientUnderTest second(QStringLiteral("b2c3d4e5-1111-4111-8111-00000000000b"),
                           QStringLiteral("Till PC 2"));
    STEP(pairAndLogIn(second, server.baseUrl(), QStringLiteral("samir"),
                      QStringLiteral("nouveau-2026"), code));
    QCOMPARE(second.controller().session()->displayName, QStringLiteral("سمير"));
    QCOMPARE(second.controller().till().currentRegister()->id, 2);

    // The administrator sees the new device and switches it off.
    QVERIFY(clickWhenReady(devices->refreshButton()));
    QTRY_VERIFY_WITH_TIMEOUT(rowTitled(devices->list(), QStringLiteral("Till PC 2")) != nullptr,
                             8000);
    QVERIFY(owner.settled());
    RecordRow* paired = rowTitled(devices->list(), QStringLiteral("Till PC 2"));
    QCOMPARE(paired->subtitle(), QStringLiteral("الكاشير: الكاشير الثاني"));
    QVERIFY(DevicesPage::switchOf(paired)->isOn());
    QVERIFY(clickWhenReady(DevicesPage::switchOf(paired)));
    QTRY_VERIFY_WITH_TIMEOUT(
        !DevicesPage::switchOf(rowTitled(devices->list(), QStringLiteral("Till PC 2")))->isOn(),
        8000);
    QVERIFY(!admin.errorMessage());
    owner.app->grab().save(renderPath(QStringLiteral("e2e_devices")));

    // Neither PC keeps a password or the pairing code among its settings.
    for (const ClientUnderTest* client : {&owner, &second}) {
        for (const SettingValue& value : client->store.values) {
            for (const QString& secret :
                 {QStringLiteral("admin1234"), QStringLiteral("first-pass-1"),
                  QStringLiteral("nouveau-2026"), code, kPrintedCode}) {
                QVERIFY(value != SettingValue(secret));
            }
        }
    }

    // Switched off, its session is over.
    QVERIFY(second.settled());
    const TaskOutcome refused = outcomeOf(second.controller().parkedCarts().loadSuspendedCarts());
    QVERIFY(refused.apiFailure);
    QCOMPARE(refused.apiFailure->statusCode(), std::optional<int>(401));
}

ORVANE_TEST_MAIN(AdministrationRoadTest)
#include "test_administration_road.moc"
}  // namespace test_administration_road
