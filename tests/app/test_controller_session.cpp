/*
 * Runs AppController through login, device pairing and logout against a scripted local server and
 * an in-memory settings store, both supplied by SessionRig. It then checks the server's request
 * log, headers and bodies, the controller's state and the stored settings. Each test builds its
 * own rig and scripts answers with on or onJson; a later script for the same route replaces the
 * earlier one, and the relogin tests depend on this. Each test runs a controller task with
 * awaitTask or outcomeOf, then inspects the result. Recorder collects the controller's state
 * notifications, and every operation here is expected to emit exactly two.
 */
#include "api/api_client.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "models/user_role.h"
#include "support/await.h"
#include "support/session_rig.h"
#include "support/test_main.h"

namespace test_controller_session {

namespace {

using Rig = SessionRig;

// Reduce records to their ids in list order, so one QCOMPARE checks both which records the
// controller holds and their order. The three overloads differ only in element type.
QList<qint64> ids(const QList<RegisterInfo>& items) {
    QList<qint64> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}
QList<qint64> ids(const QList<Product>& items) {
    QList<qint64> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}
QList<qint64> ids(const QList<SuspendedCartSummary>& items) {
    QList<qint64> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}

// Cuts one member out of compact JSON text, from the first match of member up to and including the
// next comma. For example, removing "\"storeId\"" from {"a":1,"storeId":3,"b":2} removes storeId's
// key, value and comma, leaving {"a":1,"b":2}. Passing the key with its quotes stops it from
// matching inside a longer key name. The member must occur and be followed by a comma.
QByteArray withoutKey(QByteArray json, const QByteArray& member) {
    const qsizetype at = json.indexOf(member);
    const qsizetype end = json.indexOf(',', at);
    return json.remove(at, end - at + 1);
}

}  // namespace

// QtTest runs each private slot as one test. A slot named X_data fills a table, and X runs once
// per row, reading its columns with QFETCH.
class ControllerSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Login.
    void loginLoadsEverythingInOrder_data();
    void loginLoadsEverythingInOrder();
    void loginTrimsUserKeepsPasswordAndSendsToken();
    void loginChoosesTheSavedTill_data();
    void loginChoosesTheSavedTill();
    void loginWithoutTillsFails();
    void failedReloginLeavesEverything_data();
    void failedReloginLeavesEverything();
    void malformedLoginAnswersAreUnexpected_data();
    void malformedLoginAnswersAreUnexpected();
    void loginRefusesBadAddressWithoutSending_data();
    void loginRefusesBadAddressWithoutSending();
    void loginLeavesCartAndClearsSearch();

    // Pairing.
    void pairingSavesAddressAndTill();
    void failedPairingKeepsSettings_data();
    void failedPairingKeepsSettings();
    void offersPairingOnlyForDeviceRefusals_data();
    void offersPairingOnlyForDeviceRefusals();

    // Logout.
    void logoutWithServerDownResetsSession();
    void logoutTellsServerOnlyWithToken_data();
    void logoutTellsServerOnlyWithToken();
};

// Covers three shapes of the current cash session answer. A 204 and an empty 200 both mean no
// session is open (cashId 0), and a JSON body means session 40 is open.
void ControllerSessionTest::loginLoadsEverythingInOrder_data() {
    QTest::addColumn<ScriptedResponse>("cashAnswer");
    QTest::addColumn<qint64>("cashId");  // 0: no open session
    QTest::newRow("cash closed, 204") << ScriptedResponse::empty(204) << qint64(0);
    QTest::newRow("cash closed, empty 200") << ScriptedResponse::text(200, "") << qint64(0);
    QTest::newRow("cash open") << ScriptedResponse::json(200, fixtures::cashSession(40, 2))
                               << qint64(40);
}

void ControllerSessionTest::loginLoadsEverythingInOrder() {
    QFETCH(ScriptedResponse, cashAnswer);
    QFETCH(qint64, cashId);

    // The rig starts with saved register 2, so the cash-session and parked-cart queries must carry
    // registerId=2.
    Rig rig(2);
    rig.server.on("GET", "/api/cash-sessions/current", cashAnswer);
    rig.server.onJson("GET", "/api/products",
                      fixtures::array({fixtures::product(1, "شاي"), fixtures::product(2, "قهوة")}));
    rig.server.onJson("GET", "/api/suspended-carts",
                      fixtures::array({fixtures::suspendedCartSummary(11, 2),
                                       fixtures::suspendedCartSummary(12, 2)}));
    Recorder recorder(rig.controller);
    rig.login();

    // The login order is a health check, then credentials, registers, the cash session for the
    // chosen register, and the first page of products with an empty search. Parked carts are
    // fetched only when a cash session is open, which the branch below appends.
    QStringList expected{"GET /api/health", "POST /api/auth/login", "GET /api/registers",
                         "GET /api/cash-sessions/current?registerId=2",
                         "GET /api/products?search=&limit=200"};
    if (cashId != 0) {
        expected.push_back("GET /api/suspended-carts?registerId=2");
    }
    QCOMPARE(rig.log(), expected);

    const AppController& c = rig.controller;
    // The whole login sequence must emit exactly two state notifications, not one per request.
    QCOMPARE(recorder.seen.size(), 2);
    QVERIFY(!c.busy());
    QVERIFY(!c.errorMessage());
    QVERIFY(c.api());
    QVERIFY(c.session());
    QCOMPARE(c.session()->accessToken, QStringLiteral("token-1"));
    // The user id 5, the cashier role and device 9 come from the login answer the rig scripts by
    // default.
    QCOMPARE(c.session()->userId, 5);
    QCOMPARE(c.session()->role, UserRole::cashier);
    QCOMPARE(c.session()->registeredDeviceId, 9);
    QCOMPARE(ids(c.till().registers()), (QList<qint64>{1, 2}));
    QVERIFY(c.till().currentRegister());
    QCOMPARE(c.till().currentRegister()->id, 2);
    QCOMPARE(c.till().cashSession().has_value(), cashId != 0);
    if (cashId != 0) {
        QCOMPARE(c.till().cashSession()->id, cashId);
        QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{11, 12}));
    } else {
        QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());
    }
    QCOMPARE(ids(c.catalogue().products()), (QList<qint64>{1, 2}));
    QCOMPARE(c.catalogue().productSearch(), QString());

    // After login, the settings hold the base URL, the user name, the chosen register, the device
    // id and a device name. The store receives the same values under separate keys.
    const LocalSettings saved(rig.server.baseUrl(), QStringLiteral("cashier"), 2, kDeviceId,
                              QStringLiteral("Till PC"));
    QCOMPARE(c.settings(), saved);
    QCOMPARE(rig.store.values.value(QStringLiteral("serverUrl")),
             SettingValue(rig.server.baseUrl()));
    QCOMPARE(rig.store.values.value(QStringLiteral("username")),
             SettingValue(QStringLiteral("cashier")));
    QCOMPARE(rig.store.values.value(QStringLiteral("registerId")), SettingValue(qint64(2)));
    QCOMPARE(rig.store.values.value(QStringLiteral("deviceId")), SettingValue(kDeviceId));
}

void ControllerSessionTest::loginTrimsUserKeepsPasswordAndSendsToken() {
    Rig rig;
    rig.server.on("GET", "/api/cash-sessions/current",
                  ScriptedResponse::json(200, fixtures::cashSession(40)));
    // The typed address has surrounding spaces and a trailing slash, yet the saved URL must equal
    // the server's base URL.
    const QString typedAddress = QStringLiteral(" 127.0.0.1:%1/ ").arg(rig.server.port());
    // The user name is padded with a no-break space, a tab and a byte order mark, and only the
    // bare name must be sent. The password must go out byte for byte, spaces and tab included.
    awaitTask(rig.controller.login(typedAddress, QStringLiteral("\u00A0 cashier\t\uFEFF"),
                                   QStringLiteral(" p@ss word\t")));

    const auto logins = rig.server.requestsTo("POST", "/api/auth/login");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.at(0).body, QByteArray(R"({"username":"cashier","password":" p@ss word\t"})"));

    const QList<RecordedRequest>& sent = rig.sent();
    // The six requests are health, login, registers, cash session, products and parked carts. Only
    // the first two go without an authorization header, and the other four carry the bearer token
    // from the login answer.
    QCOMPARE(sent.size(), 6);
    for (int i = 0; i < sent.size(); ++i) {
        const QByteArray expected = i < 2 ? QByteArray() : QByteArray("Bearer token-1");
        QCOMPARE(sent.at(i).header("authorization"), expected);
        QCOMPARE(sent.at(i).hasHeader("authorization"), i >= 2);
    }

    QCOMPARE(rig.controller.settings().username(), QStringLiteral("cashier"));
    QCOMPARE(rig.controller.settings().serverUrl(), rig.server.baseUrl());
    // The password is kept nowhere.
    for (const SettingValue& value : rig.store.values) {
        if (const QString* text = std::get_if<QString>(&value)) {
            QVERIFY(!text->contains(QStringLiteral("p@ss")));
        }
    }
}

// A listed saved register is kept, even when it comes last. If the saved register is no longer
// listed, the first listed one is chosen, as in 7 missing from {3, 9}, which gives 3.
void ControllerSessionTest::loginChoosesTheSavedTill_data() {
    QTest::addColumn<qint64>("saved");
    QTest::addColumn<QList<int>>("tills");
    QTest::addColumn<qint64>("chosen");
    QTest::newRow("saved till listed") << qint64(7) << QList<int>{3, 7, 9} << qint64(7);
    QTest::newRow("saved till listed last") << qint64(9) << QList<int>{3, 7, 9} << qint64(9);
    QTest::newRow("saved till gone") << qint64(7) << QList<int>{3, 9} << qint64(3);
}

void ControllerSessionTest::loginChoosesTheSavedTill() {
    QFETCH(qint64, saved);
    QFETCH(QList<int>, tills);
    QFETCH(qint64, chosen);
    Rig rig(saved);
    rig.server.onJson("GET", "/api/registers", fixtures::registers(tills));
    rig.login();
    QCOMPARE(rig.controller.till().currentRegister()->id, chosen);
    // Index 3 is the cash-session request, the fourth step of login, so its query shows which
    // register was chosen before any settings were saved.
    QCOMPARE(rig.log().at(3),
             QStringLiteral("GET /api/cash-sessions/current?registerId=%1").arg(chosen));
    QCOMPARE(rig.controller.settings().registerId(), chosen);
    QCOMPARE(rig.store.values.value(QStringLiteral("registerId")), SettingValue(chosen));
}

void ControllerSessionTest::loginWithoutTillsFails() {
    // The saved register is 7 and the server lists no registers, so login must fail after the
    // registers request.
    Rig rig(7);
    rig.server.onJson("GET", "/api/registers", "[]");
    const LocalSettings before = rig.controller.settings();
    const Outcome outcome = outcomeOf(rig.controller.login(
        rig.server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("secret")));
    QVERIFY(outcome.apiFailure);
    const QString text = QStringLiteral("لا يوجد كاشير مفعل في هذا المتجر.");
    QCOMPARE(outcome.apiFailure->message(), text);
    // There is no status or code, because the registers answer was a valid 200 and the failure
    // comes from the controller itself.
    QVERIFY(!outcome.apiFailure->statusCode());
    QVERIFY(!outcome.apiFailure->code());
    QCOMPARE(rig.controller.errorMessage(), text);
    QVERIFY(!rig.controller.errorCode());
    QVERIFY(!rig.controller.session());
    QVERIFY(!rig.controller.api());
    QVERIFY(rig.controller.till().registers().isEmpty());
    QCOMPARE(rig.controller.settings(), before);
    // No setting is written, since saving happens only after every login step has succeeded.
    QCOMPARE(rig.store.writes, QStringList());
    // Nothing is requested after the empty registers list: no cash session and no products.
    QCOMPARE(rig.log().last(), QStringLiteral("GET /api/registers"));
}

// Each row breaks one step of a second login. lastRequest is where the request sequence must stop.
// A 200 health answer whose status is not ok still counts as a failure. In the last row every
// request succeeds and only saving fails, which is reported as an unexpected error.
void ControllerSessionTest::failedReloginLeavesEverything_data() {
    QTest::addColumn<QByteArray>("brokenMethod");
    QTest::addColumn<QByteArray>("brokenPath");  // empty: the settings store fails instead
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lastRequest");

    QTest::newRow("health not ok") << QByteArray("GET") << QByteArray("/api/health")
                                   << ScriptedResponse::json(200, R"({"status":"degraded"})")
                                   << QStringLiteral("الخادم رد بحالة غير متوقعة.") << ""
                                   << "GET /api/health";
    QTest::newRow("login refused")
        << QByteArray("POST") << QByteArray("/api/auth/login") << ScriptedResponse::json(401, "{}")
        << kBadCredentials << "invalid_credentials"
        << "POST /api/auth/login";
    QTest::newRow("tills fail") << QByteArray("GET") << QByteArray("/api/registers")
                                << ScriptedResponse::empty(500) << kHttp500 << ""
                                << "GET /api/registers";
    // The saved register 1 is still listed in the second login's registers, so the later queries
    // use registerId=1.
    QTest::newRow("cash session fails")
        << QByteArray("GET") << QByteArray("/api/cash-sessions/current")
        << ScriptedResponse::empty(500) << kHttp500 << ""
        << "GET /api/cash-sessions/current?registerId=1";
    QTest::newRow("products fail") << QByteArray("GET") << QByteArray("/api/products")
                                   << ScriptedResponse::empty(500) << kHttp500 << ""
                                   << "GET /api/products?search=&limit=200";
    QTest::newRow("suspended carts fail") << QByteArray("GET") << QByteArray("/api/suspended-carts")
                                          << ScriptedResponse::empty(500) << kHttp500 << ""
                                          << "GET /api/suspended-carts?registerId=1";
    QTest::newRow("settings cannot be saved")
        << QByteArray() << QByteArray() << ScriptedResponse() << kUnexpected << ""
        << "GET /api/suspended-carts?registerId=1";
}

// A first login builds a full state. A second login is scripted so that every answer differs, with
// one step broken. Everything from the first login must survive the failure: client object, token,
// register, cash session, products, carts, search text, cart line and settings.
void ControllerSessionTest::failedReloginLeavesEverything() {
    QFETCH(QByteArray, brokenMethod);
    QFETCH(QByteArray, brokenPath);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(QString, lastRequest);

    // A first login gives a state to keep.
    Rig rig(1);
    rig.server.on("GET", "/api/cash-sessions/current",
                  ScriptedResponse::json(200, fixtures::cashSession(40)));
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "شاي")}));
    rig.server.onJson("GET", "/api/suspended-carts",
                      fixtures::array({fixtures::suspendedCartSummary(11)}));
    rig.login();
    // The search text and the cart line are state a successful relogin would treat differently: it
    // clears the search and keeps the cart.
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    rig.putLineInCart(1);
    const ApiClientPtr client = rig.controller.api();
    const LocalSettings settings = rig.controller.settings();
    const auto stored = rig.store.values;

    // The second login would bring a different store in every respect.
    rig.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2, "token-2"));
    rig.server.onJson("GET", "/api/registers", fixtures::registers({1, 6}));
    rig.server.on("GET", "/api/cash-sessions/current",
                  ScriptedResponse::json(200, fixtures::cashSession(77)));
    rig.server.onJson("GET", "/api/products",
                      fixtures::array({fixtures::product(2, "قهوة"), fixtures::product(3, "سكر")}));
    rig.server.onJson("GET", "/api/suspended-carts",
                      fixtures::array({fixtures::suspendedCartSummary(22)}));
    // An empty brokenPath means every request succeeds and the store refuses writes instead.
    if (brokenPath.isEmpty()) {
        rig.store.failWrites = true;
    } else {
        rig.server.on(brokenMethod, brokenPath, answer);
    }
    // The log is cleared so that log().last() reflects only the second login.
    rig.server.clearLog();

    Recorder recorder(rig.controller);
    const Outcome outcome = outcomeOf(rig.controller.login(
        rig.server.baseUrl(), QStringLiteral("manager"), QStringLiteral("other")));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(rig.log().last(), lastRequest);
    // A failed login still emits its two notifications.
    QCOMPARE(recorder.seen.size(), 2);
    QCOMPARE(rig.controller.errorMessage(), message);
    QCOMPARE(rig.controller.errorCode(),
             code.isEmpty() ? std::nullopt : std::optional<QString>(code));

    const AppController& c = rig.controller;
    // The same client object is kept and stays open, because a new client replaces the old one
    // only after the whole login succeeds.
    QCOMPARE(c.api(), client);
    QVERIFY(!client->isClosed());
    QCOMPARE(c.session()->accessToken, QStringLiteral("token-1"));
    QCOMPARE(ids(c.till().registers()), (QList<qint64>{1, 2}));
    QCOMPARE(c.till().currentRegister()->id, 1);
    QCOMPARE(c.till().cashSession()->id, 40);
    QCOMPARE(ids(c.catalogue().products()), (QList<qint64>{1}));
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{11}));
    QCOMPARE(c.catalogue().productSearch(), QStringLiteral("tea"));
    QCOMPARE(c.sale().cart().size(), 1);
    QCOMPARE(c.settings(), settings);
    QCOMPARE(rig.store.values, stored);

    // The kept client still works with its own token.
    rig.store.failWrites = false;
    rig.server.onJson("GET", "/api/products", "[]");
    rig.server.clearLog();
    awaitTask(rig.controller.catalogue().searchProducts(QString()));
    QCOMPARE(rig.sent().at(0).header("authorization"), QByteArray("Bearer token-1"));
}

// Each row sends a structurally wrong answer to one login step. Every one must be reported as an
// unexpected failure with no code, and no state may change.
void ControllerSessionTest::malformedLoginAnswersAreUnexpected_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    const QByteArray login = fixtures::loginAnswer();
    QTest::newRow("no expiry") << QByteArray("/api/auth/login")
                               << withoutKey(login, "\"expiresAtUtc\"");
    QTest::newRow("unreadable expiry")
        << QByteArray("/api/auth/login")
        << QByteArray(login).replace("2030-01-01T00:00:00Z", "next year");
    QTest::newRow("no store id") << QByteArray("/api/auth/login")
                                 << withoutKey(login, "\"storeId\"");
    // The register id changes from null to a string, so the JSON is valid but the field has the
    // wrong type.
    QTest::newRow("till id of another type")
        << QByteArray("/api/auth/login")
        << QByteArray(login).replace(R"("registerId":null)", R"("registerId":"1")");
    // The register object has only an id and a name.
    QTest::newRow("till without device code")
        << QByteArray("/api/registers") << QByteArray(R"([{"id":1,"name":"كاشير"}])");
    QTest::newRow("tills not objects") << QByteArray("/api/registers") << QByteArray("[1]");
    QTest::newRow("cash session without status")
        << QByteArray("/api/cash-sessions/current")
        << QByteArray(R"({"id":4,"registerId":1,"userId":5,"openedAtUtc":"2026-12-15T08:00:00Z",)"
                      R"("openingAmount":1000})");
}

void ControllerSessionTest::malformedLoginAnswersAreUnexpected() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    Rig rig;
    // Only the login route is a POST; the registers and cash-session routes are GETs.
    rig.server.onJson(path == "/api/auth/login" ? "POST" : "GET", path, body);
    const Outcome outcome = outcomeOf(rig.controller.login(
        rig.server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("secret")));
    // A parsing error is reported as otherFailure, not apiFailure, with the generic message and no
    // code.
    QVERIFY(outcome.otherFailure);
    QCOMPARE(rig.controller.errorMessage(), kUnexpected);
    QVERIFY(!rig.controller.errorCode());
    QVERIFY(!rig.controller.session());
    QVERIFY(!rig.controller.api());
    QCOMPARE(rig.store.writes, QStringList());
}

// An address with a non-http scheme and an address that is blank after trimming, including a
// zero-width space, each get their own message.
void ControllerSessionTest::loginRefusesBadAddressWithoutSending_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("other scheme") << "ftp://shop" << QStringLiteral("عنوان الخادم غير صحيح.");
    QTest::newRow("blank") << QStringLiteral(" \u200B ")
                           << QStringLiteral("أدخل عنوان الخادم المحلي.");
}

void ControllerSessionTest::loginRefusesBadAddressWithoutSending() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    Rig rig;
    Recorder recorder(rig.controller);
    const Outcome outcome =
        outcomeOf(rig.controller.login(address, QStringLiteral("cashier"), QStringLiteral("x")));
    // The address check reports an apiFailure even though no request was made.
    QVERIFY(outcome.apiFailure);
    QCOMPARE(rig.controller.errorMessage(), message);
    QCOMPARE(recorder.seen.size(), 2);
    QVERIFY(!rig.controller.session());
    // Waits a short while to confirm that no request reaches the server late, then checks the log
    // is still empty.
    QVERIFY(nothingHappensWithin(20, [&] { return rig.log().isEmpty(); }));
    QCOMPARE(rig.log(), QStringList());
    QCOMPARE(rig.store.writes, QStringList());
}

// A successful relogin clears the search text but keeps the cart line. It adopts a new client and
// token and closes the previous client.
void ControllerSessionTest::loginLeavesCartAndClearsSearch() {
    Rig rig;
    rig.login();
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("tea"));
    rig.putLineInCart(1);
    const ApiClientPtr first = rig.controller.api();

    rig.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(3, "token-2"));
    rig.login();
    QCOMPARE(rig.controller.catalogue().productSearch(), QString());
    QCOMPARE(rig.controller.sale().cart().size(), 1);
    QVERIFY(rig.controller.api() != first);
    // The previous login's client is closed once the new one is current.
    QVERIFY(first->isClosed());
    QCOMPARE(rig.controller.session()->accessToken, QStringLiteral("token-2"));
}

void ControllerSessionTest::pairingSavesAddressAndTill() {
    Rig rig;
    // A 403 with device_not_registered turns on the pairing offer that pairThisDevice follows.
    rig.server.onJson("POST", "/api/auth/login", R"({"code":"device_not_registered"})", 403);
    (void)outcomeOf(rig.controller.login(rig.server.baseUrl(), QStringLiteral("cashier"),
                                         QStringLiteral("secret")));
    QVERIFY(rig.controller.shouldOfferDevicePairing());
    rig.server.clearLog();
    // The log and the write list are cleared so that only the pairing's requests and writes are
    // checked.
    rig.store.writes.clear();

    rig.server.onJson(
        "POST", "/api/devices/pair",
        R"({"deviceId":12,"deviceName":"Till PC","registerId":7,"registerName":"كاشير 7"})");
    Recorder recorder(rig.controller);
    const QString typedAddress = QStringLiteral(" 127.0.0.1:%1/ ").arg(rig.server.port());
    // The pairing code is padded with whitespace, and the address with spaces and a trailing
    // slash.
    const PairDeviceResult result =
        awaitTask(rig.controller.pairThisDevice(QStringLiteral(" \t12345\n"), typedAddress));

    QCOMPARE(result.registerId, 7);
    QCOMPARE(result.registerName, QStringLiteral("كاشير 7"));
    // Pairing makes only a health check and the pair request; it never logs in.
    QCOMPARE(rig.log(), (QStringList{"GET /api/health", "POST /api/devices/pair"}));
    const RecordedRequest pair = rig.server.requestsTo("POST", "/api/devices/pair").at(0);
    QCOMPARE(pair.body, QByteArray(R"({"code":"12345"})"));
    // The pair request carries no bearer token and identifies the machine through the x-device-id
    // header.
    QVERIFY(!pair.hasHeader("authorization"));
    QCOMPARE(pair.header("x-device-id"), kDeviceId.toUtf8());

    // After pairing, the settings hold the new base URL, register 7 from the answer and the user
    // name admin, with the device id unchanged.
    const LocalSettings paired(rig.server.baseUrl(), QStringLiteral("admin"), 7, kDeviceId,
                               QStringLiteral("Till PC"));
    QCOMPARE(rig.controller.settings(), paired);
    QCOMPARE(rig.store.values.value(QStringLiteral("serverUrl")),
             SettingValue(rig.server.baseUrl()));
    QCOMPARE(rig.store.values.value(QStringLiteral("registerId")), SettingValue(qint64(7)));
    QCOMPARE(rig.store.values.value(QStringLiteral("username")),
             SettingValue(QStringLiteral("admin")));
    QVERIFY(!rig.controller.errorMessage());
    QVERIFY(!rig.controller.errorCode());
    QVERIFY(!rig.controller.shouldOfferDevicePairing());
    // Pairing leaves the controller logged out, with no session or client, and clears the pairing
    // offer.
    QVERIFY(!rig.controller.session());
    QVERIFY(!rig.controller.api());
    QCOMPARE(recorder.seen.size(), 2);

    // The next login picks the paired till.
    rig.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer());
    rig.server.onJson("GET", "/api/registers", fixtures::registers({3, 7}));
    rig.login();
    QCOMPARE(rig.controller.till().currentRegister()->id, 7);
}

// Only the refused code carries a server error code. An unhealthy server, an answer without
// deviceName and a store write failure all end without one.
void ControllerSessionTest::failedPairingKeepsSettings_data() {
    QTest::addColumn<QByteArray>("path");  // empty: the settings store fails
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::newRow("code refused") << QByteArray("/api/devices/pair")
                                  << ScriptedResponse::json(400,
                                                            R"({"code":"invalid_pairing_code"})")
                                  << QStringLiteral("رمز الاقتران غير صالح أو منتهي أو مستعمل.")
                                  << "invalid_pairing_code";
    QTest::newRow("health not ok")
        << QByteArray("/api/health") << ScriptedResponse::json(200, R"({"status":"down"})")
        << QStringLiteral("الخادم رد بحالة غير متوقعة.") << "";
    QTest::newRow("answer without device name")
        << QByteArray("/api/devices/pair")
        << ScriptedResponse::json(200, R"({"deviceId":12,"registerId":7,"registerName":"x"})")
        << kUnexpected << "";
    QTest::newRow("settings cannot be saved")
        << QByteArray() << ScriptedResponse() << kUnexpected << "";
}

void ControllerSessionTest::failedPairingKeepsSettings() {
    QFETCH(QByteArray, path);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    QFETCH(QString, code);
    Rig rig;
    // A valid pair answer is scripted first, so each row's single break is the only reason pairing
    // fails.
    rig.server.onJson(
        "POST", "/api/devices/pair",
        R"({"deviceId":12,"deviceName":"Till PC","registerId":7,"registerName":"كاشير 7"})");
    if (path.isEmpty()) {
        rig.store.failWrites = true;
    } else {
        // The health route is a GET and the pair route is a POST.
        rig.server.on(path == "/api/health" ? "GET" : "POST", path, answer);
    }
    const LocalSettings before = rig.controller.settings();
    const auto stored = rig.store.values;

    const QString typedAddress = QStringLiteral("127.0.0.1:%1").arg(rig.server.port());
    const Outcome outcome =
        outcomeOf(rig.controller.pairThisDevice(QStringLiteral("12345"), typedAddress));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(rig.controller.errorMessage(), message);
    QCOMPARE(rig.controller.errorCode(),
             code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    QCOMPARE(rig.controller.settings(), before);
    // The rig starts with a different saved server URL, which must survive even though a new
    // address was typed.
    QCOMPARE(rig.controller.settings().serverUrl(), QStringLiteral("http://old.example:5088"));
    QCOMPARE(rig.store.values, stored);
    QVERIFY(!rig.controller.session());
    QVERIFY(!rig.controller.busy());
}

// A 403 without a code is mapped to login_forbidden, and it offers pairing just as
// device_not_registered does. A 401 gets invalid_credentials and offers nothing. A 500 has no code
// and offers nothing.
void ControllerSessionTest::offersPairingOnlyForDeviceRefusals_data() {
    QTest::addColumn<ScriptedResponse>("loginAnswer");
    QTest::addColumn<QString>("code");  // "" = absent
    QTest::addColumn<bool>("offered");
    QTest::newRow("device not registered")
        << ScriptedResponse::json(403, R"({"code":"device_not_registered"})")
        << "device_not_registered" << true;
    QTest::newRow("login forbidden")
        << ScriptedResponse::json(403, "{}") << "login_forbidden" << true;
    QTest::newRow("wrong password")
        << ScriptedResponse::json(401, "{}") << "invalid_credentials" << false;
    QTest::newRow("no code") << ScriptedResponse::empty(500) << "" << false;
}

void ControllerSessionTest::offersPairingOnlyForDeviceRefusals() {
    QFETCH(ScriptedResponse, loginAnswer);
    QFETCH(QString, code);
    QFETCH(bool, offered);
    Rig rig;
    // The offer must be off before any login attempt.
    QVERIFY(!rig.controller.shouldOfferDevicePairing());
    rig.server.on("POST", "/api/auth/login", loginAnswer);
    (void)outcomeOf(rig.controller.login(rig.server.baseUrl(), QStringLiteral("cashier"),
                                         QStringLiteral("secret")));
    QCOMPARE(rig.controller.errorCode(),
             code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    QCOMPARE(rig.controller.shouldOfferDevicePairing(), offered);
    // device_not_registered also gets its own message, which is checked only in that row.
    if (code == u"device_not_registered") {
        QCOMPARE(rig.controller.errorMessage(),
                 QStringLiteral("هذا الجهاز غير مقترن. أدخل رمز الاقتران من جهاز المالك."));
    }
}

// Logout must reset the whole session even when the logout request cannot reach the server.
void ControllerSessionTest::logoutWithServerDownResetsSession() {
    Rig rig;
    rig.server.on("GET", "/api/cash-sessions/current",
                  ScriptedResponse::json(200, fixtures::cashSession(40)));
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "شاي")}));
    rig.server.onJson("GET", "/api/suspended-carts",
                      fixtures::array({fixtures::suspendedCartSummary(11)}));
    rig.login();
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    rig.putLineInCart(1);
    // Leaves an invalid_credentials error on the controller, so the test can show that logout
    // keeps the last error.
    rig.storeCredentialsError();
    const LocalSettings settings = rig.controller.settings();
    const ApiClientPtr client = rig.controller.api();

    // Stops listening and drops open connections, so the logout request cannot reach the server.
    rig.server.stopListening();
    rig.server.closeAllConnections();
    Recorder recorder(rig.controller);
    awaitTask(rig.controller.logout());

    QCOMPARE(recorder.seen.size(), 2);
    // The first notification reports busy and the second reports idle.
    QVERIFY(recorder.seen.at(0).busy);
    QVERIFY(!recorder.seen.at(1).busy);
    const AppController& c = rig.controller;
    QVERIFY(!c.busy());
    QVERIFY(!c.api());
    QVERIFY(client->isClosed());
    QVERIFY(!c.session());
    QVERIFY(c.till().registers().isEmpty());
    QVERIFY(!c.till().currentRegister());
    QVERIFY(!c.till().cashSession());
    QVERIFY(c.catalogue().products().isEmpty());
    QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());
    QVERIFY(c.sale().cart().isEmpty());
    // No sale request stays pending after logout.
    QVERIFY(!c.sale().pendingSaleRequestId());
    QCOMPARE(c.catalogue().productSearch(), QString());
    // Kept: the settings, the last error and the finished start-up.
    QCOMPARE(c.settings(), settings);
    QCOMPARE(c.errorMessage(), kBadCredentials);
    QCOMPARE(c.errorCode(), QStringLiteral("invalid_credentials"));
    QVERIFY(!c.initializing());
    QVERIFY(!c.shouldOfferDevicePairing());
}

void ControllerSessionTest::logoutTellsServerOnlyWithToken_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::newRow("server accepts") << true << ScriptedResponse::empty(204);
    QTest::newRow("server refuses the token")
        << true << ScriptedResponse::json(401, R"({"code":"authentication_required"})");
    QTest::newRow("not logged in") << false << ScriptedResponse::empty(204);
}

// The logout request is sent only when there is a token. Whatever the server answers, a 401
// included, logout clears the session and client and sets no error.
void ControllerSessionTest::logoutTellsServerOnlyWithToken() {
    QFETCH(bool, loggedIn);
    QFETCH(ScriptedResponse, answer);
    Rig rig;
    if (loggedIn) {
        rig.login();
    }
    rig.server.on("POST", "/api/auth/logout", answer);
    rig.server.clearLog();
    Recorder recorder(rig.controller);
    awaitTask(rig.controller.logout());
    QCOMPARE(recorder.seen.size(), 2);
    QVERIFY(!rig.controller.session());
    QVERIFY(!rig.controller.api());
    QVERIFY(!rig.controller.errorMessage());
    if (loggedIn) {
        // Polls until the log matches, allowing for the request to reach the server after the
        // logout task has finished.
        QTRY_COMPARE(rig.log(), QStringList{"POST /api/auth/logout"});
        const RecordedRequest& sent = rig.sent().at(0);
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer token-1"));
        // The token goes only in the header, and the body stays empty.
        QVERIFY(sent.body.isEmpty());
    } else {
        // Without a login there is no token, so nothing may be sent, not even late.
        QVERIFY(nothingHappensWithin(20, [&] { return rig.log().isEmpty(); }));
        QCOMPARE(rig.log(), QStringList());
    }
}

ORVANE_TEST_MAIN(ControllerSessionTest)
#include "test_controller_session.moc"
}  // namespace test_controller_session
