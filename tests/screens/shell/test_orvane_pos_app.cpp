// The root view through its real widgets: the routes follow the real controller, which logs in
// and out against a fake store server on 127.0.0.1.
#include "screens/shell/orvane_pos_app.h"

#include "app/app_controller.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/test_main.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace test_orvane_pos_app {

namespace {

// A stand-in home screen that counts how often the root builds one.
struct HomeStub {
    int built = 0;
    OrvanePosApp::HomeScreenFactory factory() {
        return [this](AppController&, QWidget* parent) {
            ++built;
            auto* home = new QWidget(parent);
            home->setObjectName(QStringLiteral("homeStub"));
            return home;
        };
    }
};

struct RootFixture {
    FakeStoreServer server;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    HomeStub home;
    std::unique_ptr<OrvanePosApp> app;

    explicit RootFixture(bool realHomeScreen = false) {
        if (!server.listen()) {
            qFatal("no loopback port for the fake store server");
        }
        server.seedStore();
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("serverUrl"), server.baseUrl()},
            {QStringLiteral("username"), QStringLiteral("cashier")},
            {QStringLiteral("deviceId"), QStringLiteral("0b7e3f52-1c4d-4e8a-9f21-5a6b7c8d9e0f")},
            {QStringLiteral("deviceName"), QStringLiteral("Till PC")},
        };
        app = std::make_unique<OrvanePosApp>(
            store, pendingSales.store, realHomeScreen ? OrvanePosApp::HomeScreenFactory() : home.factory());
        app->resize(1280, 800);
        app->show();
    }

    LoginScreen* loginScreen() const { return qobject_cast<LoginScreen*>(app->screen()); }

    bool waitForRoute(OrvanePosApp::Route route) {
        return QTest::qWaitFor([&] { return app->route() == route; }, 10000);
    }

    void logInThroughTheScreen() {
        LoginScreen* login = loginScreen();
        QVERIFY(login != nullptr);
        login->findChild<AppTextField*>(QStringLiteral("passwordField"))
            ->setText(QStringLiteral("secret"));
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("loginButton")),
                          Qt::LeftButton);
        QVERIFY(waitForRoute(OrvanePosApp::Route::Home));
    }
};

}  // namespace

class OrvanePosAppTest : public QObject {
    Q_OBJECT

private slots:
    void theRoutesFollowTheController() {
        RootFixture f;
        QCOMPARE(f.app->windowTitle(), OrvanePosApp::title);
        QCOMPARE(f.app->layoutDirection(), Qt::RightToLeft);

        // The first frame shows the spinner, although the settings load at once; a
        // notification while initialising keeps it.
        QCOMPARE(f.app->route(), OrvanePosApp::Route::Initializing);
        QWidget* spinnerPage = f.app->screen();
        QVERIFY(spinnerPage->findChild<QWidget*>(QStringLiteral("initializingSpinner")) != nullptr);
        f.app->controller().clearError();
        QCOMPARE(f.app->route(), OrvanePosApp::Route::Initializing);
        QCOMPARE(f.app->screen(), spinnerPage);
        QDir().mkpath(QStringLiteral("renders"));
        QVERIFY(f.app->grab().save(QStringLiteral("renders/root_initializing.png")));
        QCOMPARE(f.app->route(), OrvanePosApp::Route::Initializing);
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));

        QVERIFY(f.waitForRoute(OrvanePosApp::Route::Login));
        QPointer<LoginScreen> firstLogin = f.loginScreen();
        QVERIFY(firstLogin != nullptr);
        QVERIFY(firstLogin->isVisible());
        QCOMPARE(firstLogin->findChild<AppTextField*>(QStringLiteral("serverField"))->text(),
                 f.server.baseUrl());

        f.logInThroughTheScreen();
        QCOMPARE(f.app->screen()->objectName(), QStringLiteral("homeStub"));
        QVERIFY(f.app->screen()->isVisible());
        // Built once, although the login notified several times.
        QCOMPARE(f.home.built, 1);
        QVERIFY(QTest::qWaitFor([&] { return firstLogin.isNull(); }, 3000));

        // Notifications on the same route keep the same home screen.
        QWidget* home = f.app->screen();
        f.app->controller().clearError();
        f.app->controller().clearError();
        QCOMPARE(f.app->screen(), home);
        QCOMPARE(f.home.built, 1);

        awaitTask(f.app->controller().logout());
        QCOMPARE(f.app->route(), OrvanePosApp::Route::Login);
        LoginScreen* second = f.loginScreen();
        QVERIFY(second != nullptr);
        QVERIFY(second->isVisible());
        // A fresh screen, filled from the settings of the last login; no password kept.
        QCOMPARE(second->findChild<AppTextField*>(QStringLiteral("usernameField"))->text(),
                 QStringLiteral("cashier"));
        QCOMPARE(second->findChild<AppTextField*>(QStringLiteral("passwordField"))->text(),
                 QString());
        QVERIFY(!f.store.values.contains(QStringLiteral("password")));
    }

    void theLoginScreenSurvivesNotifications() {
        RootFixture f;
        QVERIFY(f.waitForRoute(OrvanePosApp::Route::Login));
        LoginScreen* login = f.loginScreen();
        auto* password = login->findChild<AppTextField*>(QStringLiteral("passwordField"));
        password->setText(QStringLiteral("typed"));

        // A failed login notifies twice (busy up, busy down) and stays on the same screen.
        f.server.onJson("POST", "/api/auth/login", "{}", 401);
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("loginButton")),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !f.server.requestsTo("POST", "/api/auth/login").isEmpty() &&
                       !f.app->controller().busy();
            },
            10000));
        QCOMPARE(f.loginScreen(), login);
        QCOMPARE(password->text(), QStringLiteral("typed"));
        QCOMPARE(f.home.built, 0);
    }

    void theRealHomeScreenComesAndGoes() {
        RootFixture f(true);
        QVERIFY(f.waitForRoute(OrvanePosApp::Route::Login));
        f.logInThroughTheScreen();
        QPointer<HomeScreen> home = qobject_cast<HomeScreen*>(f.app->screen());
        QVERIFY(home != nullptr);
        QVERIFY(home->isVisible());

        awaitTask(f.app->controller().logout());
        QVERIFY(f.loginScreen() != nullptr);
        // The home screen, with its refresh timer, is gone once the event loop has run.
        QVERIFY(QTest::qWaitFor([&] { return home.isNull(); }, 3000));
        f.server.clearLog();
        QVERIFY(nothingHappensWithin(200, [&] { return f.server.log().isEmpty(); }));
        QVERIFY(f.server.log().isEmpty());
    }

    // What one user did is neither shown nor read to the next: the notice on screen and the
    // status line that keeps the last notice for screen readers are emptied at logout, and a
    // failed login's error at the login that follows.
    void aLogoutLeavesNothingOfTheNoticesToTheNextUser() {
        RootFixture f(true);
        QVERIFY(f.waitForRoute(OrvanePosApp::Route::Login));
        const QString failed = QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");
        f.app->controller().showError(failed);
        NoticeAnnouncement* line = NoticeAnnouncement::of(f.app.get());
        QCOMPARE(line->text(), failed);
        f.logInThroughTheScreen();
        QCOMPARE(line->text(), QString());
        const QString sold = QStringLiteral("تم تسجيل البيع S-0041 بقيمة 350.00 دج.");
        AppNotice::show(f.app->screen(), sold, 60000);
        QCOMPARE(NoticeAnnouncement::of(f.app.get()), line);
        QCOMPARE(line->text(), sold);
        // The banner is told the same way, once the event loop has run, and kept the same way.
        const QString refused = QStringLiteral("الكمية المطلوبة أكبر من المخزون.");
        f.app->controller().showError(refused);
        QTRY_COMPARE(line->text(), refused);

        awaitTask(f.app->controller().logout());
        QVERIFY(f.loginScreen() != nullptr);
        QCOMPARE(AppNotice::current(f.app.get()), nullptr);
        QCOMPARE(NoticeAnnouncement::of(f.app.get()), line);
        QCOMPARE(line->text(), QString());
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), QString());
    }

    void closingTheWindowDisposesTheController() {
        RootFixture f;
        QVERIFY(f.waitForRoute(OrvanePosApp::Route::Login));
        f.logInThroughTheScreen();
        // The live stock stream is open while logged in.
        QVERIFY(f.server.waitForHeld(1));

        f.app->close();
        QVERIFY(QTest::qWaitFor([&] { return f.server.heldCount() == 0; }, 5000));
        QSignalSpy changed(&f.app->controller(), &AppController::changed);
        f.app->controller().clearError();
        QCOMPARE(changed.count(), 0);
    }
};

ORVANE_TEST_MAIN(OrvanePosAppTest)
#include "test_orvane_pos_app.moc"
}  // namespace test_orvane_pos_app
