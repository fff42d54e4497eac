// The administration feature: tills, users, trusted devices and pairing codes, the cash
// movements of the open cash session, their reloads after a change and their refresh.
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/json.h"
#include "core/local_failure.h"
#include "models/cash_movement.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_administration_feature {

namespace {

// Failure text the controller gives for an HTTP 500 answer. The recorded-change tests compare
// reloadFailureOf against it, so it must match the controller's wording exactly.
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
// Text that each administration and cash-movement call fails with while nobody is logged in. The
// logout tests check it both as the outcome's failure text and as the banner's error message.
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");

// Builds one managed-till record as raw JSON, with the name and device code derived from the id.
// For example, tillJson(4) gives deviceCode "POS-04", which matches the create draft in the tests.
// tillJson(3, false) gives an inactive till with no open cash session.
QByteArray tillJson(int id, bool active = true, bool open = false) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":"كاشير )" + QByteArray::number(id) +
           R"(","deviceCode":"POS-0)" + QByteArray::number(id) + R"(","isActive":)" +
           (active ? "true" : "false") + R"(,"hasOpenCashSession":)" + (open ? "true" : "false") +
           '}';
}

// Builds one user record as raw JSON, with the username derived from the id, so userJson(6) has
// username "user6". The role defaults to 3; seedAdministration passes 1 for user 5, the
// administrator.
QByteArray userJson(int id, int role = 3, bool active = true) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"username":"user)" + QByteArray::number(id) +
           R"(","displayName":"مستخدم )" + QByteArray::number(id) + R"(","role":)" +
           QByteArray::number(role) + R"(,"isActive":)" + (active ? "true" : "false") + '}';
}

// With no registerId, both registerId and registerName are written as JSON null, giving a device
// tied to no till. Otherwise the till name is built the same way tillJson builds it, so
// deviceJson(12) points at till 1 under till 1's name.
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

// Collects the id of each record in list order, so a QCOMPARE against an id list checks order as
// well as membership.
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
    // Managed tills: till 1 is active with an open cash session, till 2 is active, and till 3 is
    // inactive. This list is what every reload returns, whatever was created or switched.
    f.server.onJson("GET", "/api/admin/registers",
                    fixtures::array({tillJson(1, true, true), tillJson(2), tillJson(3, false)}));
    // The POST answers with till 4, but the GET above still lists only 1, 2 and 3. That is why the
    // tests expect {1, 2, 3} after a create: the shown list comes from the reload, not from the
    // POST's answer.
    f.server.onJson("POST", "/api/admin/registers", tillJson(4));
    f.server.on("PUT", "/api/admin/registers/2/status", ScriptedResponse::empty(204));
    // User 5 has role 1 and user 6 the default role 3. Only user 6 has status and password routes,
    // so every user change in the tests targets user 6.
    f.server.onJson("GET", "/api/users", fixtures::array({userJson(5, 1), userJson(6)}));
    f.server.onJson("POST", "/api/users", userJson(7));
    f.server.on("PUT", "/api/users/6/status", ScriptedResponse::empty(204));
    f.server.on("PUT", "/api/users/6/password", ScriptedResponse::empty(204));
    // Device 9 is tied to no till and device 12 to till 1. Only device 12 has status and delete
    // routes.
    f.server.onJson("GET", "/api/admin/devices",
                    fixtures::array({deviceJson(9, {}), deviceJson(12)}));
    f.server.on("PUT", "/api/admin/devices/12/status", ScriptedResponse::empty(204));
    f.server.on("DELETE", "/api/admin/devices/12", ScriptedResponse::empty(204));
    // The pairing-code answer is fixed; the tests check that its code and till name reach the
    // returned PairingCode unchanged.
    f.server.onJson("POST", "/api/admin/devices/pairing-codes",
                    R"({"code":"04815162","registerId":2,"registerName":"كاشير 2",)"
                    R"("expiresAtUtc":"2026-12-15T10:10:00Z"})");
}

// An administrator (user 5 on device 9) logged in at till 1 of the tills [1, 2], cash open,
// with every administration route answering.
void logInAsAdministrator(ControllerFixture& f, int role = 1) {
    // The role in the login answer decides what the session may do. Role 2 is used below for the
    // manager row, which must not load devices.
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
    seedAdministration(f);
    // After this call the server log is empty, because tillChangesReloadTheTillsAndTheCurrentTill
    // compares the whole log straight after the change and it starts with the change's own
    // request.
    f.logIn();
}

// Returns nullopt when no record has the id, so a comparison against std::optional<bool> fails
// visibly instead of reading a missing record as inactive.
template <typename T>
std::optional<bool> isActiveOf(const QList<T>& records, qint64 id) {
    for (const T& record : records) {
        if (record.id == id) {
            return record.isActive;
        }
    }
    return std::nullopt;
}

// These records carry only an id. The calls under test need nothing else: till(2) leads to PUT
// /api/admin/registers/2/status, as the logged requests show.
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
// A change the server records, with what it gives back.
using Change = std::function<QCoro::Task<Recorded<NoAnswer>>(AppController&)>;

// Refusal text for a cash movement attempted with no open cash session. It comes back without any
// server status or code.
const QString kOpenCashFirst = QStringLiteral("افتح الصندوق قبل تسجيل حركة مالية.");

// Builds one cash-movement record for cash session 11 at till 1. QByteArray::number writes the
// amount, so 12.35 appears as 12.35 and 800 as 800. The category defaults to a fixed value.
QByteArray movementJson(int id, int type, double amount, const QByteArray& category = "نقل") {
    return R"({"id":)" + QByteArray::number(id) +
           R"(,"cashSessionId":11,"registerId":1,"registerName":"كاشير 1","movementType":)" +
           QByteArray::number(type) + R"(,"amount":)" + QByteArray::number(amount) +
           R"(,"category":")" + category +
           R"(","note":null,"createdBy":"سارة","createdAtUtc":"2026-12-15T09:30:00Z",)"
           R"("wasAlreadyProcessed":false})";
}

// Builds an expense draft with a fixed category. The note defaults to nullopt, which
// amountsAreRoundedToCents shows is sent as JSON null.
CashMovementDraft expense(double amount, std::optional<QString> note = std::nullopt) {
    return CashMovementDraft{.movementType = CashMovement::expense,
                             .amount = amount,
                             .category = QStringLiteral("تنظيف"),
                             .note = std::move(note)};
}

// The server records any movement and lists `listed`.
void seedMovements(ControllerFixture& f, const QList<QByteArray>& listed) {
    // The POST always answers with movement 70 for 12.35, whatever was sent. That is why
    // postsTheMovementThenReloads gets 12.35 back after posting a 500 withdrawal.
    f.server.onJson("POST", "/api/cash-movements", movementJson(70, 1, 12.35, "تنظيف"));
    // The list route answers with exactly the given records, with an empty list giving an empty
    // JSON array.
    f.server.onJson("GET", "/api/cash-movements", fixtures::array(listed));
}

// Collects the amount of each movement in order, so list contents can be compared as plain
// numbers.
QList<double> amounts(const QList<CashMovement>& movements) {
    QList<double> out;
    for (const CashMovement& movement : movements) {
        out.push_back(movement.amount);
    }
    return out;
}

}  // namespace

// Qt Test runs each private slot as one test. A slot whose name ends in _data fills the rows for
// the slot of the same name, and that slot then runs once per row, reading its columns with
// QFETCH.
class AdministrationFeatureTest : public QObject {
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
    void refusedWithoutOpenCash_data();
    void refusedWithoutOpenCash();
    void postsTheMovementThenReloads();
    void amountsAreRoundedToCents_data();
    void amountsAreRoundedToCents();
    void everyMovementHasItsOwnRequestId();
    void anAmountThatIsNotFiniteIsNeverSent_data();
    void anAmountThatIsNotFiniteIsNeverSent();
    void aRecordedMovementSurvivesAFailedReload();
    void aRefusedMovementLeavesTheList();
    void loadKeepsTheErrorAndAnEmptyAnswerKeepsTheList();
    void refreshReplacesTheListQuietly();
};

// Each row pairs a till change with the request line and JSON body the server must receive first.
void AdministrationFeatureTest::tillChangesReloadTheTillsAndTheCurrentTill_data() {
    QTest::addColumn<Change>("operation");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("body");
    // The create body holds just the draft's two fields, name then deviceCode.
    QTest::newRow("create") << Change([](AppController& c) {
        return c.administration().createRegister(
            RegisterDraft{QStringLiteral("كاشير 4"), QStringLiteral("POS-04")});
    }) << QStringLiteral("POST /api/admin/registers")
                            << QByteArray(R"({"name":"كاشير 4","deviceCode":"POS-04"})");
    QTest::newRow("switch off") << Change([](AppController& c) {
        return c.administration().setRegisterStatus(till(2), false);
    }) << QStringLiteral("PUT /api/admin/registers/2/status")
                                << QByteArray(R"({"isActive":false})");
}

// After either change, the administration reloads its managed list. The till side then reloads the
// active tills, the current cash session of till 1, and its parked carts, in that order. The whole
// log is compared, so an added, dropped or reordered request fails the test.
void AdministrationFeatureTest::tillChangesReloadTheTillsAndTheCurrentTill() {
    QFETCH(Change, operation);
    QFETCH(QString, request);
    QFETCH(QByteArray, body);
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(operation(f.controller));
    QCOMPARE(f.server.log(), (QStringList{request, "GET /api/admin/registers", "GET /api/registers",
                                          "GET /api/cash-sessions/current?registerId=1",
                                          "GET /api/suspended-carts?registerId=1"}));
    // The change is the first logged request, so front() is the change itself and not a reload.
    QCOMPARE(f.server.requests().front().body, body);
    // Still 1, 2, 3 after a create, because the reload returns the seeded list and not the POST's
    // answer.
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
    QVERIFY(!f.controller.errorMessage());
}

// Each row gives the till ids the /api/registers reload returns once till 1 is switched off.
void AdministrationFeatureTest::switchingOffTheCurrentTill_data() {
    QTest::addColumn<QList<int>>("activeAfter");
    QTest::newRow("another till is left") << QList<int>{2};
    QTest::newRow("none is left") << QList<int>{};
}

void AdministrationFeatureTest::switchingOffTheCurrentTill() {
    QFETCH(QList<int>, activeAfter);
    ControllerFixture f;
    logInAsAdministrator(f);
    // Parks one cart at till 1 first, so the test can show it is dropped when till 1 stops being
    // current.
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(3, 1)}));
    awaitTask(f.controller.parkedCarts().loadSuspendedCarts());
    QCOMPARE(f.controller.parkedCarts().suspendedCarts().size(), 1);
    f.server.on("PUT", "/api/admin/registers/1/status", ScriptedResponse::empty(204));
    // The reload of the active tills returns only the row's ids. The current-session query then
    // answers 204, which the controller reads as no open session.
    f.server.onJson("GET", "/api/registers", fixtures::registers(activeAfter));
    f.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));

    awaitTask(f.controller.administration().setRegisterStatus(till(1), false));
    // With no active till left there is no current till. With till 2 left, the current till moves
    // to it.
    if (activeAfter.isEmpty()) {
        QVERIFY(!f.controller.till().currentRegister());
    } else {
        QCOMPARE(f.controller.till().currentRegister()->id, 2);
    }
    // Till 2's cash is closed: neither till 1's session nor its parked carts stay.
    QVERIFY(!f.controller.till().cashSession());
    QVERIFY(f.controller.parkedCarts().suspendedCarts().isEmpty());
    // The till feature's list is exactly the reload's answer, here zero or one till.
    QCOMPARE(f.controller.till().registers().size(), activeAfter.size());
}

// A password made only of spaces is sent as typed, neither trimmed nor refused here. The server
// decides whether it is acceptable.
void AdministrationFeatureTest::userChangesSendWhatWasTyped() {
    ControllerFixture f;
    logInAsAdministrator(f);
    const QString blanks = QStringLiteral("        ");
    awaitTask(
        f.controller.administration().createUser(UserDraft{.username = QStringLiteral("karim"),
                                                           .password = blanks,
                                                           .displayName = QStringLiteral("كريم"),
                                                           .role = UserRole::stockManager}));
    // Creating a user is followed by one users reload and nothing else.
    QCOMPARE(f.server.log(), (QStringList{"POST /api/users", "GET /api/users"}));
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body),
             QStringLiteral(R"({"username":"karim","password":"        ","displayName":"كريم",)"
                            R"("role":4})"));
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));

    // Clears what the fixture recorded, so the next log starts with the status change alone.
    f.forget();
    awaitTask(f.controller.administration().setUserStatus(user(6), false));
    QCOMPARE(f.server.log(), (QStringList{"PUT /api/users/6/status", "GET /api/users"}));
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"isActive":false})"));
}

// A password reset changes nothing in the listed users, so the test checks that it sends one
// request and reloads no list.
void AdministrationFeatureTest::passwordResetReloadsNothing() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.administration().loadUsers());
    // From here the users route lists only user 8. Any reload would therefore replace 5 and 6,
    // which the final ids check rules out.
    f.server.onJson("GET", "/api/users", fixtures::array({userJson(8)}));
    f.forget();
    awaitTask(
        f.controller.administration().resetUserPassword(user(6), QStringLiteral(" new pass ")));
    QCOMPARE(f.server.log(), QStringList{"PUT /api/users/6/password"});
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"newPassword":" new pass "})"));
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));
    // Two notifications, the same count as for other calls run through the busy wrapper.
    // postsTheMovementThenReloads shows that the first has busy set and the last has it cleared.
    QCOMPARE(f.notifications(), 2);
}

// A manager (role 2) sends nothing. An administrator loads the devices, and also loads the managed
// tills only when they are not loaded yet.
void AdministrationFeatureTest::devicesLoadForTheAdministratorOnly_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("tillsLoaded");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("manager") << 2 << false << QStringList{};
    QTest::newRow("administrator, tills loaded")
        << 1 << true << QStringList{"GET /api/admin/devices"};
    QTest::newRow("administrator, no tills yet")
        << 1 << false << QStringList{"GET /api/admin/devices", "GET /api/admin/registers"};
}

void AdministrationFeatureTest::devicesLoadForTheAdministratorOnly() {
    QFETCH(int, role);
    QFETCH(bool, tillsLoaded);
    QFETCH(QStringList, requests);
    ControllerFixture f;
    logInAsAdministrator(f, role);
    // The tills are loaded first and the route is then reseeded with till 8 alone. If loadDevices
    // reloaded the tills, the ids would read {8} instead of {1, 2, 3}.
    if (tillsLoaded) {
        awaitTask(f.controller.administration().loadManagedRegisters());
        f.server.onJson("GET", "/api/admin/registers", fixtures::array({tillJson(8)}));
        f.forget();
    }
    awaitTask(f.controller.administration().loadDevices());
    QCOMPARE(f.server.log(), requests);
    // The manager row gets empty lists, because neither devices nor tills were ever requested.
    const QList<qint64> devices = role == 1 ? QList<qint64>{9, 12} : QList<qint64>{};
    const QList<qint64> tills = role == 1 ? QList<qint64>{1, 2, 3} : QList<qint64>{};
    QCOMPARE(ids(f.controller.administration().registeredDevices()), devices);
    QCOMPARE(ids(f.controller.administration().managedRegisters()), tills);
    // Wrapped all the same.
    QCOMPARE(f.notifications(), 2);

    // The background refresh of the page follows the same rule.
    f.forget();
    // The background refresh of the devices section follows the same role rule as loadDevices: one
    // devices GET for the administrator, and nothing for the manager.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::devices));
    QCOMPARE(f.server.log(), role == 1 ? QStringList{"GET /api/admin/devices"} : QStringList{});
}

void AdministrationFeatureTest::pairingCodeAndDeviceChanges() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.administration().loadDevices());
    // Reseeded to device 9 alone, so a reload after creating the code would visibly drop device
    // 12.
    f.server.onJson("GET", "/api/admin/devices", fixtures::array({deviceJson(9, {})}));
    f.forget();

    // Creating a code sends only the till id, and the answer is returned parsed. The device list
    // is not reloaded.
    const PairingCode code = awaitTask(f.controller.administration().createPairingCode(2));
    QCOMPARE(f.server.log(), QStringList{"POST /api/admin/devices/pairing-codes"});
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"registerId":2})"));
    QCOMPARE(code.code, QStringLiteral("04815162"));
    QCOMPARE(code.registerName, QStringLiteral("كاشير 2"));
    // The new device shows only once it has paired and the list is loaded again.
    QCOMPARE(ids(f.controller.administration().registeredDevices()), (QList<qint64>{9, 12}));

    f.forget();
    awaitTask(f.controller.administration().setDeviceStatus(device(12), false));
    awaitTask(f.controller.administration().deleteRegisteredDevice(device(12)));
    QCOMPARE(f.server.log(),
             (QStringList{"PUT /api/admin/devices/12/status", "GET /api/admin/devices",
                          "DELETE /api/admin/devices/12", "GET /api/admin/devices"}));
    QCOMPARE(f.server.requests().front().body, QByteArray(R"({"isActive":false})"));
    // Index 2 in the log order is the DELETE, which carries no body.
    QVERIFY(f.server.requests().at(2).body.isEmpty());
    // The reload after the delete returns the reseeded list, device 9 alone.
    QCOMPARE(ids(f.controller.administration().registeredDevices()), QList<qint64>{9});
}

// Each row names the change, the list route whose reload will fail with 500, and the section
// expected to be left stale.
void AdministrationFeatureTest::recordedChangeSurvivesAFailedReload_data() {
    QTest::addColumn<Change>("operation");
    QTest::addColumn<QByteArray>("reload");
    QTest::addColumn<int>("section");
    // The switched record (till 2, user 6 or device 12) as the list shows it after: switched
    // off at once, whatever the reload did; -1 for no switch.
    QTest::addColumn<int>("switchedShowsActive");
    // The sections are stored as ints so they fit a plain int column, and are cast back in the
    // test.
    const auto registers = static_cast<int>(DesktopRefreshSection::registers);
    const auto pointOfSale = static_cast<int>(DesktopRefreshSection::pointOfSale);
    const auto users = static_cast<int>(DesktopRefreshSection::users);
    const auto devices = static_cast<int>(DesktopRefreshSection::devices);
    QTest::newRow("new till") << Change([](AppController& c) {
        return c.administration().createRegister(
            RegisterDraft{QStringLiteral("كاشير 4"), QStringLiteral("POS-04")});
    }) << QByteArray("/api/admin/registers")
                              << registers << -1;
    // The managed list came back (as this server keeps it) and is not asked again; the active
    // tills, the sale page's, failed.
    QTest::newRow("till switched") << Change([](AppController& c) {
        return c.administration().setRegisterStatus(till(2), false);
    }) << QByteArray("/api/registers")
                                   << pointOfSale << -1;
    QTest::newRow("new user") << Change([](AppController& c) {
        return c.administration().createUser(UserDraft{.username = QStringLiteral("a"),
                                                       .password = QStringLiteral("12345678"),
                                                       .displayName = QStringLiteral("أ")});
    }) << QByteArray("/api/users")
                              << users << -1;
    // A value of 0 means user 6 must read as inactive afterwards, even though the failed reload
    // never returned the new state.
    QTest::newRow("user switched")
        << Change([](AppController& c) { return c.administration().setUserStatus(user(6), false); })
        << QByteArray("/api/users") << users << 0;
    QTest::newRow("device switched") << Change([](AppController& c) {
        return c.administration().setDeviceStatus(device(12), false);
    }) << QByteArray("/api/admin/devices")
                                     << devices << 0;
    QTest::newRow("device deleted") << Change([](AppController& c) {
        return c.administration().deleteRegisteredDevice(device(12));
    }) << QByteArray("/api/admin/devices")
                                    << devices << -1;
}

// Runs each recorded change with its reload failing. It checks that the change still counts as
// done, that the lists keep their earlier content, and that exactly one section is marked stale
// until a refresh succeeds.
void AdministrationFeatureTest::recordedChangeSurvivesAFailedReload() {
    QFETCH(Change, operation);
    QFETCH(QByteArray, reload);
    QFETCH(int, section);
    QFETCH(int, switchedShowsActive);
    const auto stale = static_cast<DesktopRefreshSection>(section);
    ControllerFixture f;
    logInAsAdministrator(f);
    // All three lists are loaded first, so each holds the seeded ids that the later checks expect
    // to survive.
    awaitTask(f.controller.administration().loadManagedRegisters());
    awaitTask(f.controller.administration().loadUsers());
    awaitTask(f.controller.administration().loadDevices());
    // Only this row's reload route fails. Its answer body is an empty object with status 500.
    f.server.onJson("GET", reload, "{}", 500);
    f.forget();

    // Recorded: the reload's failure comes back with it, for the change to tell beside the
    // record, and nothing reads as a failure in the banner.
    const Recorded<NoAnswer> recorded = awaitTask(operation(f.controller));
    // The change returns normally. The reload's failure text travels inside the Recorded result
    // rather than as an error.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kHttp500));
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.busy());
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));
    QCOMPARE(ids(f.controller.administration().registeredDevices()), (QList<qint64>{9, 12}));
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
    // Tried again at once, then left marked for the page and the background refresh; a list
    // that came back is not asked again.
    QCOMPARE(f.server.requestsTo("GET", reload).size(), 2);
    // Every other list was asked at most once. A list whose reload came back is not fetched again.
    for (const QByteArray& list : {QByteArray("/api/admin/registers"), QByteArray("/api/users"),
                                   QByteArray("/api/admin/devices")}) {
        QVERIFY2(list == reload || f.server.requestsTo("GET", list).size() <= 1,
                 qPrintable(f.server.log().join(" | ")));
    }
    QVERIFY(f.controller.isSectionStale(stale));
    // Exactly one section is stale, the one whose reload failed.
    QCOMPARE(f.controller.staleSections().size(), 1);
    // For the switch rows, the record is shown switched off even though its list reload failed.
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
    // Reinstalls answering routes over the failing one, so the refresh below gets a list and
    // clears the stale mark.
    seedAdministration(f);
    awaitTask(f.controller.refreshDesktopSection(stale));
    QVERIFY(!f.controller.isSectionStale(stale));
}

void AdministrationFeatureTest::aStaleListIsRefreshedWhileAnActionRuns() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.administration().loadUsers());
    // Makes the users reload after the switch fail, leaving the users section stale.
    f.server.onJson("GET", "/api/users", "{}", 500);
    awaitTask(f.controller.administration().setUserStatus(user(6), false));
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::users));
    // Reinstalls the answering routes before the devices load that will hold the busy flag.
    seedAdministration(f);

    // A devices load holds the busy flag.
    const auto gate = f.server.hold("GET", "/api/admin/devices");
    auto loading = f.controller.administration().loadDevices();
    // Waits until the held request has reached the server. Only then is the busy flag known to be
    // set.
    QTRY_COMPARE(f.server.requestsTo("GET", "/api/admin/devices").size(), 1);
    QVERIFY(f.controller.busy());
    f.forget();
    // A list that may lack the recorded change does not wait for it; another list does.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::users));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::users));
    // The refresh replaces the list with the seeded one, in which user 6 is active, overriding the
    // switched-off state shown before.
    QCOMPARE(isActiveOf(f.controller.administration().users(), 6), std::optional<bool>(true));
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::registers));
    QCOMPARE(f.server.log(), QStringList{"GET /api/users"});
    // Opening the gate lets the held devices load finish, and the busy flag is cleared.
    gate->open();
    awaitTask(std::move(loading));
    QVERIFY(!f.controller.busy());
}

void AdministrationFeatureTest::refusedChangeLeavesTheList() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.administration().loadManagedRegisters());
    // The server refuses with 409 and a code. The banner shows the controller's own text for that
    // code, not the server's message.
    f.server.onJson("PUT", "/api/admin/registers/1/status",
                    R"({"code":"register_has_open_cash_session","message":"x"})", 409);
    f.forget();
    const TaskOutcome outcome =
        outcomeOf(f.controller.administration().setRegisterStatus(till(1), false));
    QVERIFY(outcome.apiFailure);
    // A refused change triggers no reload, and the current till and the managed list stay as they
    // were.
    QCOMPARE(f.server.log(), QStringList{"PUT /api/admin/registers/1/status"});
    QCOMPARE(f.controller.errorMessage(), QStringLiteral("أغلق صندوق الكاشية قبل تعطيلها."));
    QCOMPARE(f.controller.till().currentRegister()->id, 1);
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2, 3}));
}

void AdministrationFeatureTest::refreshSections() {
    ControllerFixture f;
    logInAsAdministrator(f);

    // A refresh of one section sends only that section's GET.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::users));
    QCOMPARE(f.server.log(), QStringList{"GET /api/users"});
    QCOMPARE(ids(f.controller.administration().users()), (QList<qint64>{5, 6}));

    // Till 1 was switched off on another PC: the managed list and the current till follow.
    f.forget();
    // Till 1 now reads as inactive and only till 2 is active, as if it had been switched off
    // elsewhere.
    f.server.onJson("GET", "/api/admin/registers",
                    fixtures::array({tillJson(1, false), tillJson(2)}));
    f.server.onJson("GET", "/api/registers", fixtures::registers({2}));
    f.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::registers));
    // No parked-carts request follows here. The session query answered 204, whereas in the earlier
    // till test an open session was followed by a carts request.
    QCOMPARE(f.server.log(), (QStringList{"GET /api/admin/registers", "GET /api/registers",
                                          "GET /api/cash-sessions/current?registerId=2"}));
    QCOMPARE(ids(f.controller.administration().managedRegisters()), (QList<qint64>{1, 2}));
    QCOMPARE(f.controller.till().currentRegister()->id, 2);
    QVERIFY(!f.controller.till().cashSession());
    // A background refresh notifies once and never sets busy or an error.
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!f.controller.busy() && !f.controller.errorMessage());
}

void AdministrationFeatureTest::logoutEmptiesTheListsAndLoadsNeedALogin() {
    ControllerFixture f;
    logInAsAdministrator(f);
    awaitTask(f.controller.administration().loadUsers());
    awaitTask(f.controller.administration().loadDevices());
    // Logging out empties all three administration lists.
    awaitTask(f.controller.logout());
    QVERIFY(f.controller.administration().users().isEmpty());
    QVERIFY(f.controller.administration().registeredDevices().isEmpty());
    QVERIFY(f.controller.administration().managedRegisters().isEmpty());

    f.forget();
    // deleteRegisteredDevice returns a Recorded result, so withoutResult adapts it to the void
    // Operation type.
    const QList<Operation> operations = {
        [](AppController& c) { return c.administration().loadManagedRegisters(); },
        [](AppController& c) { return c.administration().loadUsers(); },
        [](AppController& c) { return c.administration().loadDevices(); },
        [](AppController& c) {
            return c.administration().resetUserPassword(user(6), QStringLiteral("12345678"));
        },
        [](AppController& c) {
            return withoutResult(c.administration().deleteRegisteredDevice(device(12)));
        },
    };
    // Each operation fails with the login text, both in its outcome and in the banner.
    for (const Operation& operation : operations) {
        const TaskOutcome outcome = outcomeOf(operation(f.controller));
        QCOMPARE(outcome.failureText(), kLoginFirst);
        QCOMPARE(f.controller.errorMessage(), kLoginFirst);
    }
    // Nothing reaches the server for any of them.
    QVERIFY(f.server.log().isEmpty());
}

// With the cash closed, or logged out with no till at all, the movement is refused with the same
// text.
void AdministrationFeatureTest::refusedWithoutOpenCash_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("cash closed") << true;
    QTest::newRow("logged out, no till") << false;
}

void AdministrationFeatureTest::refusedWithoutOpenCash() {
    QFETCH(bool, loggedIn);
    ControllerFixture f;
    if (loggedIn) {
        // Logs in with the cash session closed.
        f.logIn(/*cashOpen=*/false);
    }
    seedMovements(f, {});
    f.forget();
    const TaskOutcome outcome =
        outcomeOf(f.controller.administration().createCashMovement(expense(50)));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.failureText(), kOpenCashFirst);
    // No status code and no error code: the refusal is made locally and never came from the
    // server.
    QVERIFY(!outcome.apiFailure->statusCode());
    QVERIFY(!outcome.apiFailure->code());
    // Before the wrapper: nothing sent, no busy flag, nothing stored.
    QVERIFY(f.server.log().isEmpty());
    // Zero notifications, so the busy flag was never set.
    QCOMPARE(f.notifications(), 0);
    QVERIFY(!f.controller.errorMessage());
}

void AdministrationFeatureTest::postsTheMovementThenReloads() {
    ControllerFixture f;
    f.logIn();
    // The reload will list movements 70 and 69, which replace whatever the list held before.
    seedMovements(f, {movementJson(70, 1, 12.35, "تنظيف"), movementJson(69, 4, 800)});
    const CashMovement recorded =
        awaitTask(f.controller.administration().createCashMovement(CashMovementDraft{
                      .movementType = CashMovement::withdrawal,
                      .amount = 500,
                      .category = QStringLiteral("بنك"),
                      .note = QStringLiteral("إيداع بنكي"),
                  }))
            .answer;

    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/cash-movements", "GET /api/cash-movements?limit=200"}));
    // bodyOf parses the request body as JSON. The key loop below checks the key order as well as
    // the key set.
    const Json body = bodyOf(f.server.requests().front());
    QStringList keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(QString::fromStdString(key));
    }
    QCOMPARE(keys, (QStringList{"clientRequestId", "registerId", "cashSessionId", "movementType",
                                "amount", "category", "note"}));
    QCOMPARE(body["registerId"], ControllerFixture::registerId);
    QCOMPARE(body["cashSessionId"], ControllerFixture::cashSessionId);
    // A withdrawal is sent as movementType 3.
    QCOMPARE(body["movementType"], 3);
    QCOMPARE(body["amount"], 500.0);
    QCOMPARE(body["category"], "بنك");
    QCOMPARE(body["note"], "إيداع بنكي");

    // The answer of the POST is returned; the list is the reload's.
    QCOMPARE(recorded.amount, 12.35);
    QCOMPARE(amounts(f.controller.administration().cashMovements()), (QList<double>{12.35, 800}));
    QCOMPARE(f.notifications(), 2);
    // The first notification has busy set and the last has it cleared.
    QVERIFY(f.seen.front().busy && !f.seen.back().busy);
    QVERIFY(!f.controller.errorMessage());
}

// Amounts are sent rounded to cents, with a half cent going up: 12.345 is sent as 12.35, 0.125 as
// 0.13, and 12.5 unchanged. The value 0.125 is exact in binary, so that row tests a true half
// cent.
void AdministrationFeatureTest::amountsAreRoundedToCents_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("sent");
    QTest::addColumn<bool>("withNote");
    QTest::newRow("12.345") << 12.345 << 12.35 << false;
    QTest::newRow("0.125") << 0.125 << 0.13 << true;
    QTest::newRow("12.5 kept") << 12.5 << 12.5 << false;
}

void AdministrationFeatureTest::amountsAreRoundedToCents() {
    QFETCH(double, amount);
    QFETCH(double, sent);
    QFETCH(bool, withNote);
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {});
    awaitTask(f.controller.administration().createCashMovement(
        expense(amount, withNote ? std::optional(QStringLiteral("بدون فاتورة")) : std::nullopt)));
    // requestsTo keeps only the POST, leaving out the reload GET that follows it.
    const Json body = bodyOf(f.server.requestsTo("POST", "/api/cash-movements").front());
    QCOMPARE(body["amount"].get<double>(), sent);
    // An absent note travels as JSON null.
    QCOMPARE(body["note"].is_null(), !withNote);
}

// Two identical drafts must still carry different clientRequestId values, each a lowercase
// version-4 UUID.
void AdministrationFeatureTest::everyMovementHasItsOwnRequestId() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {});
    awaitTask(f.controller.administration().createCashMovement(expense(40)));
    awaitTask(f.controller.administration().createCashMovement(expense(40)));
    const QList<RecordedRequest> posts = f.server.requestsTo("POST", "/api/cash-movements");
    QCOMPARE(posts.size(), 2);
    const QString first = QString::fromStdString(bodyOf(posts.at(0))["clientRequestId"]);
    const QString second = QString::fromStdString(bodyOf(posts.at(1))["clientRequestId"]);
    QVERIFY(first != second);
    // The pattern demands lowercase hex in the 8-4-4-4-12 layout, a version digit of 4, and a
    // variant digit of 8, 9, a or b.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(uuid4.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(uuid4.match(second).hasMatch(), qPrintable(second));
}

// Infinity and NaN rows, neither of which may reach the server.
void AdministrationFeatureTest::anAmountThatIsNotFiniteIsNeverSent_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void AdministrationFeatureTest::anAmountThatIsNotFiniteIsNeverSent() {
    QFETCH(double, amount);
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {});
    const TaskOutcome outcome =
        outcomeOf(f.controller.administration().createCashMovement(expense(amount)));
    QVERIFY(outcome.apiFailure);
    // The refusal carries the same code the server uses for a bad movement, but it is made
    // locally, so nothing is logged.
    QCOMPARE(outcome.apiFailure->code(), QStringLiteral("invalid_cash_movement"));
    QVERIFY(f.server.log().isEmpty());
    // Refused inside the wrapper: the banner shows why.
    QCOMPARE(f.controller.errorMessage(), outcome.failureText());
}

// The list holds movement 60 before the change, so the test can show that it survives a failed
// reload.
void AdministrationFeatureTest::aRecordedMovementSurvivesAFailedReload() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000)});
    awaitTask(f.controller.administration().loadCashMovements());
    // Every later list GET now fails with 500.
    f.server.onJson("GET", "/api/cash-movements", R"({"title":"boom"})", 500);
    f.forget();

    const Recorded<CashMovement> recorded =
        awaitTask(f.controller.administration().createCashMovement(expense(12.345)));
    // The server recorded it: the call succeeds, so nobody records it twice, the reload is
    // tried once more, and its failure comes back beside the record, not in the banner.
    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/cash-movements", "GET /api/cash-movements?limit=200",
                          "GET /api/cash-movements?limit=200"}));
    QCOMPARE(reloadFailureOf(recorded), std::optional(kHttp500));
    QVERIFY(!f.controller.errorMessage());
    // The list keeps its content from before the change. The recorded movement appears only after
    // a reload succeeds.
    QCOMPARE(amounts(f.controller.administration().cashMovements()), QList<double>{2000});
    QVERIFY(!f.controller.busy());
    // The page marks its list until a reload succeeds.
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    // Reseeds a list that includes the new movement, so the section refresh can succeed and clear
    // the stale mark.
    seedMovements(f, {movementJson(60, 2, 2000), movementJson(70, 1, 12.35)});
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.administration().cashMovements()), (QList<double>{2000, 12.35}));

    // A reload that fails once and then succeeds leaves nothing to tell.
    int reloads = 0;
    // The first reload answers 500 and every later one returns movement 71. The retry therefore
    // succeeds, and reloads ends at 2.
    f.server.on("GET", "/api/cash-movements", [&reloads](const RecordedRequest&) {
        return ++reloads == 1
                   ? ScriptedResponse::json(500, "{}")
                   : ScriptedResponse::json(200, fixtures::array({movementJson(71, 1, 5)}));
    });
    // Because the retry succeeded, there is no reload failure to report, and the section is not
    // left stale.
    QCOMPARE(
        reloadFailureOf(awaitTask(f.controller.administration().createCashMovement(expense(5)))),
        std::nullopt);
    QCOMPARE(reloads, 2);
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.administration().cashMovements()), QList<double>{5});
}

void AdministrationFeatureTest::aRefusedMovementLeavesTheList() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000)});
    awaitTask(f.controller.administration().loadCashMovements());
    // The server refuses the POST with 400 and a code. The banner then shows the controller's text
    // for that code.
    f.server.onJson("POST", "/api/cash-movements",
                    R"({"code":"invalid_cash_movement","message":"x"})", 400);
    f.forget();
    const TaskOutcome outcome =
        outcomeOf(f.controller.administration().createCashMovement(expense(5)));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(f.server.log(), QStringList{"POST /api/cash-movements"});
    QCOMPARE(f.controller.errorMessage(),
             QStringLiteral("تحقق من نوع حركة الصندوق ومبلغها وتصنيفها."));
    // errorCode keeps the server's code beside the shown text.
    QCOMPARE(f.controller.errorCode(), QStringLiteral("invalid_cash_movement"));
    QCOMPARE(amounts(f.controller.administration().cashMovements()), QList<double>{2000});
}

void AdministrationFeatureTest::loadKeepsTheErrorAndAnEmptyAnswerKeepsTheList() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000), movementJson(61, 3, 500)});
    // Adding this product to the cart sets an error message, as the check below shows. The
    // successful load afterwards leaves that message in place.
    f.controller.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
    const std::optional<QString> earlier = f.controller.errorMessage();
    QVERIFY(earlier);
    awaitTask(f.controller.administration().loadCashMovements());
    QCOMPARE(f.controller.errorMessage(), earlier);
    QCOMPARE(amounts(f.controller.administration().cashMovements()), (QList<double>{2000, 500}));

    // An empty body reads as an empty object, which is no list.
    f.server.on("GET", "/api/cash-movements", ScriptedResponse::empty(200));
    QVERIFY(outcomeOf(f.controller.administration().loadCashMovements()).otherFailure);
    QCOMPARE(f.controller.errorMessage(), AppController::unexpectedErrorText);
    QCOMPARE(amounts(f.controller.administration().cashMovements()), (QList<double>{2000, 500}));

    // Logging out empties the list.
    awaitTask(f.controller.logout());
    QVERIFY(f.controller.administration().cashMovements().isEmpty());
    const TaskOutcome loggedOut = outcomeOf(f.controller.administration().loadCashMovements());
    // After logout the list is empty, and loading needs a login again.
    QCOMPARE(loggedOut.failureText(), QStringLiteral("سجل الدخول أولًا."));
}

// The movement list loads and refreshes quietly even with the cash closed. A failed refresh keeps
// the list and shows no error.
void AdministrationFeatureTest::refreshReplacesTheListQuietly() {
    ControllerFixture f;
    f.logIn(/*cashOpen=*/false);
    // The list loads and refreshes with the cash closed too.
    seedMovements(f, {movementJson(61, 3, 500)});
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QCOMPARE(f.server.log(), QStringList{"GET /api/cash-movements?limit=200"});
    QCOMPARE(amounts(f.controller.administration().cashMovements()), QList<double>{500});
    QCOMPARE(f.notifications(), 1);
    // One notification with busy never set.
    QVERIFY(!f.seen.front().busy);

    // The failing refresh below keeps the earlier list and puts nothing in the banner.
    f.server.onJson("GET", "/api/cash-movements", "{}", 500);
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.administration().cashMovements()), QList<double>{500});
    QVERIFY(!f.controller.errorMessage());
}

ORVANE_TEST_MAIN(AdministrationFeatureTest)
#include "test_administration_feature.moc"
}  // namespace test_administration_feature
