/*
 * Drives AppController's administration operations for tills, users and devices against a fake
 * store server through ControllerFixture. It checks the exact requests sent, which lists are
 * reloaded after each change, and what the controller shows afterwards. Most tests log in as an
 * administrator with every route seeded and call f.forget(), so the server log compared next holds
 * only the requests that follow. Each then runs one operation and compares the log, the list ids
 * and the error message. A till change also reloads the point-of-sale tills, the current cash
 * session and the parked carts. A failed reload leaves a section marked stale until a later
 * refresh gets its list. After logout every load and change fails without sending a request.
 */
#include <QTest>
#include <functional>

#include "app/administration_state.h"
#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_controller_administration {

namespace {

// The error text the controller shows for a 500 answer. Here it comes from a failed reload after a
// change that was recorded.
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
// The error every administration call gives once no session is left. It is given before any
// request is made.
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");

// A managed till's JSON, named after its id. For example, tillJson(1, true, true) is an active
// till with an open cash session, and tillJson(3, false) is an inactive till with none.
QByteArray tillJson(int id, bool active = true, bool open = false) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":"كاشير )" + QByteArray::number(id) +
           R"(","deviceCode":"POS-0)" + QByteArray::number(id) + R"(","isActive":)" +
           (active ? "true" : "false") + R"(,"hasOpenCashSession":)" + (open ? "true" : "false") +
           '}';
}

// A managed user's JSON. The role defaults to 3; user 5 is seeded with role 1, the role
// logInAsAdministrator uses by default.
QByteArray userJson(int id, int role = 3, bool active = true) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"username":"user)" + QByteArray::number(id) +
           R"(","displayName":"مستخدم )" + QByteArray::number(id) + R"(","role":)" +
           QByteArray::number(role) + R"(,"isActive":)" + (active ? "true" : "false") + '}';
}

// A registered device's JSON. An empty registerId writes null for both the till id and its name,
// as for device 9, which belongs to no till.
QByteArray deviceJson(int id, std::optional<int> registerId = 1) {
    const QByteArray till = registerId ? QByteArray::number(*registerId) : QByteArray("null");
    const QByteArray name =
        registerId ? QByteArray(R"("كاشير )") + QByteArray::number(*registerId) + R"(")"
                   : QByteArray("null");
    return R"({"id":)" + QByteArray::number(id) + R"(,"deviceName":"PC )" + QByteArray::number(id) +
           R"(","registerId":)" + till + R"(,"registerName":)" + name +
           R"(,"isActive":true,"pairedAtUtc":"2026-12-01T08:00:00Z",)"
           R"("lastSeenAtUtc":"2026-12-15T10:00:00Z"})";
}

// Collects the ids in list order, so each comparison also checks the order the controller keeps.
template <typename T>
QList<qint64> ids(const QList<T>& records) {
    QList<qint64> out;
    for (const T& record : records) {
        out.push_back(record.id);
    }
    return out;
}

// Every administration route answering.
void seedAdministration(ControllerFixture& f) {
    // Till 1, the login's till, has an open cash session and till 3 is inactive. The managed list
    // stays 1, 2, 3 whatever change is sent, so tests see reloads in the log, not in new ids.
    f.server.onJson("GET", "/api/admin/registers",
                    fixtures::array({tillJson(1, true, true), tillJson(2), tillJson(3, false)}));
    f.server.onJson("POST", "/api/admin/registers", tillJson(4));
    f.server.on("PUT", "/api/admin/registers/2/status", ScriptedResponse::empty(204));
    // User 5 is the administrator; user 6 is the one switched off or given a new password.
    f.server.onJson("GET", "/api/users", fixtures::array({userJson(5, 1), userJson(6)}));
    f.server.onJson("POST", "/api/users", userJson(7));
    f.server.on("PUT", "/api/users/6/status", ScriptedResponse::empty(204));
    f.server.on("PUT", "/api/users/6/password", ScriptedResponse::empty(204));
    // Device 9 has no till; device 12 is the one switched off and deleted.
    f.server.onJson("GET", "/api/admin/devices",
                    fixtures::array({deviceJson(9, {}), deviceJson(12)}));
    f.server.on("PUT", "/api/admin/devices/12/status", ScriptedResponse::empty(204));
    f.server.on("DELETE", "/api/admin/devices/12", ScriptedResponse::empty(204));
    // A pairing code for till 2. The leading zero is expected to survive, so the code is kept as
    // text.
    f.server.onJson("POST", "/api/admin/devices/pairing-codes",
                    R"({"code":"04815162","registerId":2,"registerName":"كاشير 2",)"
                    R"("expiresAtUtc":"2026-12-15T10:10:00Z"})");
}

// An administrator (user 5 on device 9) logged in at till 1 of the tills [1, 2], cash open,
// with every administration route answering.
void logInAsAdministrator(ControllerFixture& f, int role = 1) {
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
    seedAdministration(f);
    f.logIn();
}

// Gives the isActive of the record with that id, or nullopt when the list lacks it, so a missing
// record fails a comparison with true or false.
template <typename T>
std::optional<bool> isActiveOf(const QList<T>& records, qint64 id) {
    for (const T& record : records) {
        if (record.id == id) {
            return record.isActive;
        }
    }
    return std::nullopt;
}

// These helpers build records holding only an id. The operations build their request paths from
// it, as the logged paths show.
ManagedRegister till(qint64 id) {
    ManagedRegister register_;
    register_.id = id;
    return register_;
}
ManagedUser user(qint64 id) {
    ManagedUser account;
    account.id = id;
    return account;
}
RegisteredDevice device(qint64 id) {
    RegisteredDevice trusted;
    trusted.id = id;
    return trusted;
}

using Operation = std::function<QCoro::Task<void>(AppController&)>;

}  // namespace

class ControllerAdministrationTest : public QObject {
    Q_OBJECT

private slots:
    void tillChangesReloadTheTillsAndTheCurrentTill_data();
    void tillChangesReloadTheTillsAndTheCurrentTill();
    void switchingOffTheCurrentTill_data();
    void switchingOffTheCurrentTill();
    void userChangesSendWhatWasTyped();
    void passwordResetReloadsNothing();
    void devicesLoadForTheAdministratorOnly_data();
    void devicesLoadForTheAdministratorOnly();
    void pairingCodeAndDeviceChanges();
    void recordedChangeSurvivesAFailedReload_data();
    void recordedChangeSurvivesAFailedReload();
    void aStaleListIsRefreshedWhileAnActionRuns();
    void refusedChangeLeavesTheList();
    void refreshSections();
    void logoutEmptiesTheListsAndLoadsNeedALogin();
};

void ControllerAdministrationTest::tillChangesReloadTheTillsAndTheCurrentTill_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("body");
    // Each data row carries a different controller call that returns a task, run later in the test
    // body.
    QTest::newRow("create") << Operation([](AppController& c) {
        return c.createRegister(RegisterDraft{QStringLiteral("كاشير 4"), QStringLiteral("POS-04")});
    }) << QStringLiteral("POST /api/admin/registers")
                            << QByteArray(R"({"name":"كاشير 4","deviceCode":"POS-04"})");
    QTest::newRow("switch off") << Operation([](AppController& c) {
        return c.setRegisterStatus(till(2), false);
    }) << QStringLiteral("PUT /api/admin/registers/2/status")
                                << QByteArray(R"({"isActive":false})");
}

void ControllerAdministrationTest::tillChangesReloadTheTillsAndTheCurrentTill() {
    QFETCH(Operation, operation);
    QFETCH(QString, request);
    QFETCH(QByteArray, body);
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(operation(f.controller));
    // The order is fixed: the change, the managed list, the active tills, then till 1's cash
    // session and parked carts. So the current till is checked again after any till change.
    QCOMPARE(f.server.log(), (QStringList{request, "GET /api/admin/registers", "GET /api/registers",
                                          "GET /api/cash-sessions/current?registerId=1",
                                          "GET /api/suspended-carts?registerId=1"}));
    // front() is the change itself, the only request here with a body.
    QCOMPARE(f.server.requests().front().body, body);
    // The server's list does not change, so these ids only show that the reload's answer was
    // taken.
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
    QVERIFY(!f.controller.errorMessage());
}

void ControllerAdministrationTest::switchingOffTheCurrentTill_data() {
    QTest::addColumn<QList<int>>("activeAfter");
    QTest::newRow("another till is left") << QList<int>{2};
    QTest::newRow("none is left") << QList<int>{};
}

void ControllerAdministrationTest::switchingOffTheCurrentTill() {
    QFETCH(QList<int>, activeAfter);
    ControllerFixture f;
    logInAsAdministrator(f);
    // Parked carts are loaded first so that their clearing after the switch-off can be seen.
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(3, 1)}));
    awaitTask(f.controller.parkedCarts().loadSuspendedCarts());
    QCOMPARE(f.controller.parkedCarts().suspendedCarts().size(), 1);
    f.server.on("PUT", "/api/admin/registers/1/status", ScriptedResponse::empty(204));
    // The active tills after till 1 is switched off: till 2, or none at all.
    f.server.onJson("GET", "/api/registers", fixtures::registers(activeAfter));
    // The 204 answer gives no cash session for whichever till becomes current.
    f.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));

    awaitTask(f.controller.setRegisterStatus(till(1), false));
    // With no active till left, the current till is cleared; otherwise the controller moves to
    // till 2.
    if (activeAfter.isEmpty()) {
        QVERIFY(!f.controller.till().currentRegister());
    } else {
        QCOMPARE(f.controller.till().currentRegister()->id, 2);
    }
    // Till 2's cash is closed: neither till 1's session nor its parked carts stay.
    QVERIFY(!f.controller.till().cashSession());
    QVERIFY(f.controller.parkedCarts().suspendedCarts().isEmpty());
    QCOMPARE(f.controller.till().registers().size(), activeAfter.size());
}

void ControllerAdministrationTest::userChangesSendWhatWasTyped() {
    ControllerFixture f;
    logInAsAdministrator(f);
    // Eight spaces: the password is sent as typed, neither trimmed nor refused as blank.
    const QString blanks = QStringLiteral("        ");
    awaitTask(f.controller.createUser(UserDraft{.username = QStringLiteral("karim"),
                                                .password = blanks,
                                                .displayName = QStringLiteral("كريم"),
                                                .role = UserRole::stockManager}));
    QCOMPARE(f.server.log(), (QStringList{"POST /api/users", "GET /api/users"}));
    // The role stockManager goes out as the number 4.
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body),
             QStringLiteral(R"({"username":"karim","password":"        ","displayName":"كريم",)"
                            R"("role":4})"));
    // The server's user list is unchanged, so the reload still gives users 5 and 6.
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));

    f.forget();
    awaitTask(f.controller.setUserStatus(user(6), false));
    QCOMPARE(f.server.log(), (QStringList{"PUT /api/users/6/status", "GET /api/users"}));
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"isActive":false})"));
}

void ControllerAdministrationTest::passwordResetReloadsNothing() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.loadUsers());
    // A different list is set up after the load. Still seeing 5 and 6 below proves that no reload
    // followed the reset.
    f.server.onJson("GET", "/api/users", fixtures::array({userJson(8)}));
    f.forget();
    awaitTask(f.controller.resetUserPassword(user(6), QStringLiteral(" new pass ")));
    QCOMPARE(f.server.log(), QStringList{"PUT /api/users/6/password"});
    // The new password keeps its surrounding spaces.
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"newPassword":" new pass "})"));
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));
    QCOMPARE(f.notifications(), 2);
}

void ControllerAdministrationTest::devicesLoadForTheAdministratorOnly_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("tillsLoaded");
    QTest::addColumn<QStringList>("requests");
    // A manager (role 2) sends nothing and gets empty lists. An administrator loads the devices,
    // and the managed tills too only when they were not loaded yet.
    QTest::newRow("manager") << 2 << false << QStringList{};
    QTest::newRow("administrator, tills loaded")
        << 1 << true << QStringList{"GET /api/admin/devices"};
    QTest::newRow("administrator, no tills yet")
        << 1 << false << QStringList{"GET /api/admin/devices", "GET /api/admin/registers"};
}

void ControllerAdministrationTest::devicesLoadForTheAdministratorOnly() {
    QFETCH(int, role);
    QFETCH(bool, tillsLoaded);
    QFETCH(QStringList, requests);
    ControllerFixture f;
    logInAsAdministrator(f, role);
    if (tillsLoaded) {
        awaitTask(f.controller.loadManagedRegisters());
        // Changed after the load, so a second fetch of the tills would show up as till 8.
        f.server.onJson("GET", "/api/admin/registers", fixtures::array({tillJson(8)}));
        f.forget();
    }
    awaitTask(f.controller.loadDevices());
    QCOMPARE(f.server.log(), requests);
    const QList<qint64> devices = role == 1 ? QList<qint64>{9, 12} : QList<qint64>{};
    const QList<qint64> tills = role == 1 ? QList<qint64>{1, 2, 3} : QList<qint64>{};
    QCOMPARE(ids(f.controller.administration().registeredDevices()), devices);
    QCOMPARE(ids(f.controller.administration().managedRegisters()), tills);
    // Wrapped all the same.
    QCOMPARE(f.notifications(), 2);

    // The background refresh of the page follows the same rule.
    f.forget();
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::devices));
    QCOMPARE(f.server.log(), role == 1 ? QStringList{"GET /api/admin/devices"} : QStringList{});
}

void ControllerAdministrationTest::pairingCodeAndDeviceChanges() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.loadDevices());
    // From here on only device 9 comes back, so the lists below show which calls reloaded.
    f.server.onJson("GET", "/api/admin/devices", fixtures::array({deviceJson(9, {})}));
    f.forget();

    // The pairing code request sends only the till id and reloads nothing.
    const PairingCode code = awaitTask(f.controller.createPairingCode(2));
    QCOMPARE(f.server.log(), QStringList{"POST /api/admin/devices/pairing-codes"});
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"registerId":2})"));
    QCOMPARE(code.code, QStringLiteral("04815162"));
    QCOMPARE(code.registerName, QStringLiteral("كاشير 2"));
    // The new device shows only once it has paired and the list is loaded again.
    QCOMPARE(ids(f.controller.administration().registeredDevices()), (QList<qint64>{9, 12}));

    f.forget();
    awaitTask(f.controller.setDeviceStatus(device(12), false));
    // Switching off and deleting each reload the devices. The last reload gives only device 9.
    awaitTask(f.controller.deleteRegisteredDevice(device(12)));
    QCOMPARE(f.server.log(),
             (QStringList{"PUT /api/admin/devices/12/status", "GET /api/admin/devices",
                          "DELETE /api/admin/devices/12", "GET /api/admin/devices"}));
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"isActive":false})"));
    // at(2) is the DELETE, which is sent without a body.
    QVERIFY(f.server.requests().at(2).body.isEmpty());
    QCOMPARE(ids(f.controller.administration().registeredDevices()), QList<qint64>{9});
}

void ControllerAdministrationTest::recordedChangeSurvivesAFailedReload_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("reload");
    QTest::addColumn<int>("section");
    // The switched record (till 2, user 6 or device 12) as the list shows it after: switched
    // off at once, whatever the reload did; -1 for no switch.
    QTest::addColumn<int>("switchedShowsActive");
    const auto registers = static_cast<int>(DesktopRefreshSection::registers);
    const auto pointOfSale = static_cast<int>(DesktopRefreshSection::pointOfSale);
    const auto users = static_cast<int>(DesktopRefreshSection::users);
    const auto devices = static_cast<int>(DesktopRefreshSection::devices);
    // In each row the reload path named is answered with 500 while the change itself succeeds. The
    // section column holds the refresh section expected to be marked stale.
    QTest::newRow("new till") << Operation([](AppController& c) {
        return c.createRegister(RegisterDraft{QStringLiteral("كاشير 4"), QStringLiteral("POS-04")});
    }) << QByteArray("/api/admin/registers")
                              << registers << -1;
    // The managed list came back (as this server keeps it) and is not asked again; the active
    // tills, the sale page's, failed.
    QTest::newRow("till switched")
        << Operation([](AppController& c) { return c.setRegisterStatus(till(2), false); })
        << QByteArray("/api/registers") << pointOfSale << -1;
    QTest::newRow("new user") << Operation([](AppController& c) {
        return c.createUser(UserDraft{.username = QStringLiteral("a"),
                                      .password = QStringLiteral("12345678"),
                                      .displayName = QStringLiteral("أ")});
    }) << QByteArray("/api/users")
                              << users << -1;
    QTest::newRow("user switched")
        << Operation([](AppController& c) { return c.setUserStatus(user(6), false); })
        << QByteArray("/api/users") << users << 0;
    QTest::newRow("device switched")
        << Operation([](AppController& c) { return c.setDeviceStatus(device(12), false); })
        << QByteArray("/api/admin/devices") << devices << 0;
    QTest::newRow("device deleted")
        << Operation([](AppController& c) { return c.deleteRegisteredDevice(device(12)); })
        << QByteArray("/api/admin/devices") << devices << -1;
}

void ControllerAdministrationTest::recordedChangeSurvivesAFailedReload() {
    QFETCH(Operation, operation);
    QFETCH(QByteArray, reload);
    QFETCH(int, section);
    QFETCH(int, switchedShowsActive);
    const auto stale = static_cast<DesktopRefreshSection>(section);
    ControllerFixture f;
    logInAsAdministrator(f);
    // All three lists are loaded first, so a reload that fails can be told apart from one that was
    // never needed.
    awaitTask(f.controller.loadManagedRegisters());
    awaitTask(f.controller.loadUsers());
    awaitTask(f.controller.loadDevices());
    // Only the reload path fails; the change itself keeps its seeded answer.
    f.server.onJson("GET", reload, "{}", 500);
    f.forget();

    // The operation succeeds because the change was recorded; the failed reload only sets the
    // error message.
    const TaskOutcome outcome = outcomeOf(operation(f.controller));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.controller.errorMessage(), kHttp500);
    QVERIFY(!f.controller.busy());
    // The lists keep what they held before the change; the failed reload does not empty them.
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));
    QCOMPARE(ids(f.controller.administration().registeredDevices()), (QList<qint64>{9, 12}));
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
    // Tried again at once, then left marked for the page and the background refresh; a list
    // that came back is not asked again.
    QCOMPARE(f.server.requestsTo("GET", reload).size(), 2);
    // Every other list is fetched at most once, so only the failing one is retried.
    for (const QByteArray& list : {QByteArray("/api/admin/registers"), QByteArray("/api/users"),
                                   QByteArray("/api/admin/devices")}) {
        QVERIFY2(list == reload || f.server.requestsTo("GET", list).size() <= 1,
                 qPrintable(f.server.log().join(" | ")));
    }
    QVERIFY(f.controller.isSectionStale(stale));
    // Only the section whose reload failed is marked stale.
    QCOMPARE(f.controller.staleSections().size(), 1);
    if (switchedShowsActive >= 0) {
        const std::optional<bool> shown =
            stale == DesktopRefreshSection::registers
                ? isActiveOf(f.controller.administration().managedRegisters(), 2)
            : stale == DesktopRefreshSection::users
                ? isActiveOf(f.controller.administration().users(), 6)
                : isActiveOf(f.controller.administration().registeredDevices(), 12);
        QCOMPARE(shown, std::optional<bool>(switchedShowsActive == 1));
    }

    // The first refresh that gets the list clears the mark.
    f.server.seedStore();
    seedAdministration(f);
    awaitTask(f.controller.refreshDesktopSection(stale));
    QVERIFY(!f.controller.isSectionStale(stale));
}

void ControllerAdministrationTest::aStaleListIsRefreshedWhileAnActionRuns() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.loadUsers());
    // The reload after the user change fails, which marks the users section stale. The routes are
    // then seeded again.
    f.server.onJson("GET", "/api/users", "{}", 500);
    awaitTask(f.controller.setUserStatus(user(6), false));
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::users));
    seedAdministration(f);

    // A devices load holds the busy flag.
    const auto gate = f.server.hold("GET", "/api/admin/devices");
    // The load is started but not awaited. The held answer keeps it, and the busy flag, in flight.
    auto loading = f.controller.loadDevices();
    QTRY_COMPARE(f.server.requestsTo("GET", "/api/admin/devices").size(), 1);
    QVERIFY(f.controller.busy());
    f.forget();
    // A list that may lack the recorded change does not wait for it; another list does.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::users));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::users));
    // User 6 shows as active again, because the seeded list replaces the local switch-off.
    QCOMPARE(isActiveOf(f.controller.administration().users(), 6), std::optional<bool>(true));
    // No registers request appears while the devices load is held; the log holds only the users
    // request.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::registers));
    QCOMPARE(f.server.log(), QStringList{"GET /api/users"});
    gate->open();
    // The held load completes once the gate opens, and busy is cleared.
    awaitTask(std::move(loading));
    QVERIFY(!f.controller.busy());
}

void ControllerAdministrationTest::refusedChangeLeavesTheList() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.loadManagedRegisters());
    // The server refuses to switch off till 1 with the code for an open cash session. The
    // controller shows that refusal in its own words.
    f.server.onJson("PUT", "/api/admin/registers/1/status",
                    R"({"code":"register_has_open_cash_session","message":"x"})", 409);
    f.forget();
    const TaskOutcome outcome = outcomeOf(f.controller.setRegisterStatus(till(1), false));
    QVERIFY(outcome.apiFailure);
    // A refused change reloads nothing.
    QCOMPARE(f.server.log(), QStringList{"PUT /api/admin/registers/1/status"});
    QCOMPARE(f.controller.errorMessage(), QStringLiteral("أغلق صندوق الكاشية قبل تعطيلها."));
    // The current till stays till 1.
    QCOMPARE(f.controller.till().currentRegister()->id, 1);
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
}

void ControllerAdministrationTest::refreshSections() {
    ControllerFixture f;
    logInAsAdministrator(f);

    // A users refresh fetches only the users.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::users));
    QCOMPARE(f.server.log(), QStringList{"GET /api/users"});
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));

    // Till 1 was switched off on another PC: the managed list and the current till follow.
    f.forget();
    f.server.onJson("GET", "/api/admin/registers",
                    fixtures::array({tillJson(1, false), tillJson(2)}));
    f.server.onJson("GET", "/api/registers", fixtures::registers({2}));
    f.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::registers));
    // The current till moves to till 2 and its cash session is asked for; the 204 answer leaves
    // none.
    QCOMPARE(f.server.log(), (QStringList{"GET /api/admin/registers", "GET /api/registers",
                                          "GET /api/cash-sessions/current?registerId=2"}));
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2}));
    QCOMPARE(f.controller.till().currentRegister()->id, 2);
    QVERIFY(!f.controller.till().cashSession());
    // The whole refresh gives one notification and leaves neither busy nor an error.
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!f.controller.busy() && !f.controller.errorMessage());
}

void ControllerAdministrationTest::logoutEmptiesTheListsAndLoadsNeedALogin() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.loadUsers());
    awaitTask(f.controller.loadDevices());
    // Logout clears all three administration lists.
    awaitTask(f.controller.logout());
    QVERIFY(f.controller.administration().users().isEmpty());
    QVERIFY(f.controller.administration().registeredDevices().isEmpty());
    QVERIFY(f.controller.administration().managedRegisters().isEmpty());

    f.forget();
    // Loads and changes alike are refused with the same text once no session is left.
    const QList<Operation> operations = {
        [](AppController& c) { return c.loadManagedRegisters(); },
        [](AppController& c) { return c.loadUsers(); },
        [](AppController& c) { return c.loadDevices(); },
        [](AppController& c) { return c.resetUserPassword(user(6), QStringLiteral("12345678")); },
        [](AppController& c) { return c.deleteRegisteredDevice(device(12)); },
    };
    for (const Operation& operation : operations) {
        const TaskOutcome outcome = outcomeOf(operation(f.controller));
        QCOMPARE(outcome.failureText(), kLoginFirst);
        QCOMPARE(f.controller.errorMessage(), kLoginFirst);
    }
    // Nothing reached the server: each refusal happens before any request is sent.
    QVERIFY(f.server.log().isEmpty());
}

ORVANE_TEST_MAIN(ControllerAdministrationTest)
#include "test_controller_administration.moc"
}  // namespace test_controller_administration
