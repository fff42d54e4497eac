/*
 * Exercises how AppController reports its state to a Recorder and keeps the last error around
 * wrapped operations. Initialization loads stored settings and sends one notification. clearError
 * sends one notification and leaves no error. A wrapped login, openCash or search sends a busy
 * start notification and a non-busy end notification, and the end one already shows the stored
 * error. Failed preconditions return or throw without notifying, without touching the error and
 * without sending a request, and dispose silences everything that is still in flight.
 */
#include "app/catalogue_feature.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "support/session_rig.h"
#include "support/test_main.h"

namespace test_controller_wrapper {

namespace {

using Rig = SessionRig;

// Cuts the first occurrence of member through the next comma, inclusive, so `{"a":1,"k":2,"b":3}`
// without `"k"` becomes `{"a":1,"b":3}`; it assumes the member is present and is not the last one.
QByteArray withoutKey(QByteArray json, const QByteArray& member) {
    const qsizetype at = json.indexOf(member);
    const qsizetype end = json.indexOf(',', at);
    return json.remove(at, end - at + 1);
}

}  // namespace

// Each `_data` slot feeds rows to the slot of the same name without the suffix; the other slots
// run once.
class ControllerWrapperTest : public QObject {
    Q_OBJECT

private slots:
    void initializeLoadsSettingsAndNotifiesOnce();
    void clearErrorNotifiesOnce_data();
    void clearErrorNotifiesOnce();
    void wrapperClearsOrKeepsTheLastError_data();
    void wrapperClearsOrKeepsTheLastError();
    void preconditionsChangeNothing_data();
    void preconditionsChangeNothing();
    void loggedOutActionFailsAndIsStored();
    void disposeStopsNotifying();
};

// The settings store is filled before construction, so initialize has values to load.
void ControllerWrapperTest::initializeLoadsSettingsAndNotifiesOnce() {
    FakeStoreServer unused;
    MemorySettingsStore store;
    store.values = {{QStringLiteral("legacySettingsMigrated"), true},
                    {QStringLiteral("deviceId"), kDeviceId},
                    {QStringLiteral("serverUrl"), QStringLiteral("http://10.0.0.5:5088")},
                    {QStringLiteral("username"), QStringLiteral("sara")},
                    {QStringLiteral("registerId"), qint64(4)},
                    {QStringLiteral("deviceName"), QStringLiteral("Till PC")}};
    TemporaryPendingSales pendingSales;
    AppController controller(store, pendingSales.store);
    // Before initialize completes, the controller reports that it is initializing and holds
    // placeholder settings.
    QVERIFY(controller.initializing());
    QCOMPARE(controller.settings(), LocalSettings::placeholder());
    // The recorder is attached after construction, so only the notifications from initialize are
    // counted.
    Recorder recorder(controller);
    awaitTask(controller.initialize());
    // The whole load produces exactly one notification.
    QCOMPARE(recorder.seen.size(), 1);
    QVERIFY(!controller.initializing());
    QVERIFY(!controller.busy());
    QCOMPARE(controller.settings(),
             LocalSettings(QStringLiteral("http://10.0.0.5:5088"), QStringLiteral("sara"), 4,
                           kDeviceId, QStringLiteral("Till PC")));
    // A stored username does not create a session; only a login does.
    QVERIFY(!controller.session());
}

// The first row shows that clearError notifies even when there is nothing to clear.
void ControllerWrapperTest::clearErrorNotifiesOnce_data() {
    QTest::addColumn<bool>("errorStored");
    QTest::newRow("nothing stored") << false;
    QTest::newRow("error with code stored") << true;
}

void ControllerWrapperTest::clearErrorNotifiesOnce() {
    QFETCH(bool, errorStored);
    Rig rig;
    if (errorStored) {
        // Logging in and then storing the credentials error leaves both a message and the code
        // checked below.
        rig.login();
        rig.storeCredentialsError();
        QCOMPARE(rig.controller.errorCode(), QStringLiteral("invalid_credentials"));
    }
    Recorder recorder(rig.controller);
    rig.controller.clearError();
    QCOMPARE(recorder.seen.size(), 1);
    QVERIFY(!rig.controller.errorMessage());
    QVERIFY(!rig.controller.errorCode());
}

// failure "" means success, "api" means the server answers with an error status, and "other" means
// the answer cannot be read; clearsAtStart says whether the start notification already shows no
// error.
void ControllerWrapperTest::wrapperClearsOrKeepsTheLastError_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("failure");  // "", "api" or "other"
    QTest::addColumn<bool>("clearsAtStart");
    QTest::addColumn<QString>("message");  // "" = absent
    QTest::addColumn<QString>("code");     // "" = absent

    // This is the code left by storeCredentialsError, which search keeps when it succeeds or fails
    // without an API error.
    const QString earlierCode = QStringLiteral("invalid_credentials");
    QTest::newRow("login succeeds") << "login"
                                    << "" << true << ""
                                    << "";
    // Login clears the old error at start, so a refusal leaves only the new message and no code.
    QTest::newRow("login refused by the server") << "login"
                                                 << "api" << true << kHttp500 << "";
    QTest::newRow("login answer malformed") << "login"
                                            << "other" << true << kUnexpected << "";
    QTest::newRow("openCash succeeds") << "openCash"
                                       << "" << true << ""
                                       << "";
    QTest::newRow("search succeeds") << "search"
                                     << "" << false << kBadCredentials << earlierCode;
    // An ApiException without a code replaces the earlier code with none.
    QTest::newRow("search refused without code")
        << "search"
        << "api" << false << QStringLiteral("الخادم أو قاعدة البيانات غير متاحين مؤقتًا.") << "";
    // A malformed search answer replaces the message but keeps the earlier code.
    QTest::newRow("search answer malformed") << "search"
                                             << "other" << false << kUnexpected << earlierCode;
}

void ControllerWrapperTest::wrapperClearsOrKeepsTheLastError() {
    QFETCH(QString, operation);
    QFETCH(QString, failure);
    QFETCH(bool, clearsAtStart);
    QFETCH(QString, message);
    QFETCH(QString, code);

    // Every row starts logged in with an error stored, so keeping it can be told apart from
    // clearing it.
    Rig rig;
    rig.login();
    rig.storeCredentialsError();
    // This open-cash answer is scripted for every row, but only the openCash row uses it.
    rig.server.on("POST", "/api/cash-sessions/open",
                  ScriptedResponse::json(200, fixtures::cashSession(41)));
    if (failure == u"api") {
        // For login the failing request is GET /api/registers, answered with 500; for search it is
        // GET /api/products, answered with 503.
        rig.server.on("GET", operation == u"login" ? "/api/registers" : "/api/products",
                      ScriptedResponse::empty(operation == u"login" ? 500 : 503));
    } else if (failure == u"other") {
        if (operation == u"login") {
            // Dropping expiresAtUtc makes the login answer unusable without an HTTP error.
            rig.server.onJson("POST", "/api/auth/login",
                              withoutKey(fixtures::loginAnswer(), "\"expiresAtUtc\""));
        } else {
            rig.server.onJson("GET", "/api/products", "{}");
        }
    }

    Recorder recorder(rig.controller);
    Outcome outcome;
    if (operation == u"login") {
        outcome = outcomeOf(rig.controller.login(rig.server.baseUrl(), QStringLiteral("cashier"),
                                                 QStringLiteral("secret")));
    } else if (operation == u"openCash") {
        outcome = outcomeOf(rig.controller.till().openCash(10));
    } else {
        outcome = outcomeOf(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    }

    // The failure reaches the caller unchanged.
    QCOMPARE(outcome.succeeded, failure.isEmpty());
    QCOMPARE(outcome.apiFailure.has_value(), failure == u"api");
    QCOMPARE(outcome.otherFailure, failure == u"other");

    // One notification comes when the operation starts and one when it ends.
    QCOMPARE(recorder.seen.size(), 2);
    const Seen& start = recorder.seen.at(0);
    QVERIFY(start.busy);
    if (clearsAtStart) {
        QVERIFY(!start.message);
        QVERIFY(!start.code);
    } else {
        QCOMPARE(start.message, kBadCredentials);
        QCOMPARE(start.code, QStringLiteral("invalid_credentials"));
    }
    // The end notification already shows what was stored.
    const Seen& end = recorder.seen.at(1);
    QVERIFY(!end.busy);
    // An empty row value stands for an absent message or code.
    const std::optional<QString> expectedMessage =
        message.isEmpty() ? std::nullopt : std::optional(message);
    const std::optional<QString> expectedCode = code.isEmpty() ? std::nullopt : std::optional(code);
    QCOMPARE(end.message, expectedMessage);
    QCOMPARE(end.code, expectedCode);
    // The controller's getters agree with what the end notification carried.
    QCOMPARE(rig.controller.errorMessage(), expectedMessage);
    QCOMPARE(rig.controller.errorCode(), expectedCode);
    QVERIFY(!rig.controller.busy());
}

// thrown "" means the call returns quietly; otherwise it throws an API failure with this message.
void ControllerWrapperTest::preconditionsChangeNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("thrown");  // "" = returns quietly
    QTest::newRow("openCash without a till")
        << "openCash" << false << QStringLiteral("اختر الكاشير أولًا.");
    QTest::newRow("closeCash while logged out") << "closeCash" << false << "";
    QTest::newRow("closeCash with the cash closed") << "closeCash" << true << "";
    QTest::newRow("picker page while logged out") << "picker" << false << kLoginFirst;
}

void ControllerWrapperTest::preconditionsChangeNothing() {
    QFETCH(QString, operation);
    QFETCH(bool, loggedIn);
    QFETCH(QString, thrown);

    Rig rig;
    // When logged out, a search fails locally and leaves its own error, so every row starts with a
    // message stored.
    if (loggedIn) {
        rig.login();
        rig.storeCredentialsError();
    } else {
        // Leaves an error of its own to prove it is kept.
        (void)outcomeOf(rig.controller.catalogue().searchProducts(QStringLiteral("x")));
    }
    const auto message = rig.controller.errorMessage();
    const auto code = rig.controller.errorCode();
    // A message must exist, or "unchanged" below would prove nothing.
    QVERIFY(message);
    // The log is cleared so only requests made by the operation under test are seen.
    rig.server.clearLog();

    Recorder recorder(rig.controller);
    Outcome outcome;
    if (operation == u"openCash") {
        outcome = outcomeOf(rig.controller.till().openCash(100));
    } else if (operation == u"closeCash") {
        outcome = outcomeOf(rig.controller.till().closeCash(100, QStringLiteral("n")));
    } else {
        outcome = outcomeOf(rig.controller.catalogue().loadProductPickerPage(1, 50));
    }

    if (thrown.isEmpty()) {
        QVERIFY(outcome.succeeded);
    } else {
        QVERIFY(outcome.apiFailure);
        QCOMPARE(outcome.apiFailure->message(), thrown);
        // No code and no status show the failure was raised locally, not by the server.
        QVERIFY(!outcome.apiFailure->code());
        QVERIFY(!outcome.apiFailure->statusCode());
    }
    // A precondition failure sends no notification at all.
    QCOMPARE(recorder.seen.size(), 0);
    QVERIFY(!rig.controller.busy());
    QCOMPARE(rig.controller.errorMessage(), message);
    QCOMPARE(rig.controller.errorCode(), code);
    // The test waits 20 ms so a late request would have reached the log before it is checked.
    QTest::qWait(20);
    QCOMPARE(rig.log(), QStringList());
}

// A logged-out search fails before any request, notifies start and end, and stores the message
// without a code.
void ControllerWrapperTest::loggedOutActionFailsAndIsStored() {
    Rig rig;
    Recorder recorder(rig.controller);
    const Outcome outcome =
        outcomeOf(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.apiFailure->message(), kLoginFirst);
    QCOMPARE(recorder.seen.size(), 2);
    QCOMPARE(rig.controller.errorMessage(), kLoginFirst);
    QVERIFY(!rig.controller.errorCode());
    // The search text is not recorded when the search fails this way.
    QCOMPARE(rig.controller.catalogue().productSearch(), QString());
    QCOMPARE(rig.log(), QStringList());
}

void ControllerWrapperTest::disposeStopsNotifying() {
    Rig rig;
    rig.login();
    rig.server.clearLog();
    // The products request is held, so dispose happens while it is still in flight.
    auto gate = rig.server.hold("GET", "/api/products");
    auto search = rig.controller.catalogue().searchProducts(QStringLiteral("tea"));
    QVERIFY(
        QTest::qWaitFor([&] { return !rig.server.requestsTo("GET", "/api/products").isEmpty(); }));
    // The recorder is attached after the search started, so its start notification is not counted.
    Recorder recorder(rig.controller);
    rig.controller.dispose();
    // The request in flight ends with the closed client, but nobody hears of it any more.
    const Outcome outcome = outcomeOf(std::move(search));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(recorder.seen.size(), 0);
    // The gate is opened at the end to release the held request.
    gate->open();
}

ORVANE_TEST_MAIN(ControllerWrapperTest)
#include "test_controller_wrapper.moc"
}  // namespace test_controller_wrapper
