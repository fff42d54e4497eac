/*
 * Checks the till feature: opening cash and then loading the till's suspended carts, closing cash,
 * failure handling, and re-choosing the current register when the active registers are refreshed.
 * Rig extends SessionRig with a QSignalSpy on AppController::changed that counts notifications.
 * Its login scripts the current cash session and suspended carts before logging in, then clears
 * the request log and the spy, so each check sees only the action under test. Data-driven tests
 * feed scripted answers and expected state through QFETCH columns.
 */
#include <QSignalSpy>

#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/session_rig.h"
#include "support/test_main.h"

namespace test_till_feature {

namespace {

struct Rig : SessionRig {
    // Records every changed emission; login clears it so counts cover only the action under test.
    QSignalSpy changes{&controller, &AppController::changed};

    using SessionRigFor::SessionRigFor;

    // Logs in with the cash of the chosen till open as `cashId` (0: closed) and the given
    // suspended carts; the log and the notifications start empty afterwards.
    void login(int cashId, const QList<int>& carts = {}, int registerId = 1) {
        // A 204 with no body means no cash is open on the till; otherwise the session with the
        // given id is served.
        server.on("GET", "/api/cash-sessions/current",
                  cashId == 0 ? ScriptedResponse::empty(204)
                              : ScriptedResponse::json(200, fixtures::cashSession(cashId)));
        // The cart route is set before logging in so that login's cart load finds these summaries.
        routeCarts(carts, registerId);
        SessionRigFor::login();
        server.clearLog();
        changes.clear();
    }
    // Each summary is tied to registerId; calling this again replaces the earlier route.
    void routeCarts(const QList<int>& carts, int registerId) {
        QList<QByteArray> items;
        for (int id : carts) {
            items.push_back(fixtures::suspendedCartSummary(id, registerId));
        }
        server.onJson("GET", "/api/suspended-carts", fixtures::array(items));
    }
};

// Collects the summary ids in list order, so comparisons also check order.
QList<qint64> ids(const QList<SuspendedCartSummary>& items) {
    QList<qint64> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}

}  // namespace

class TillFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void openCashSendsAmountThenLoadsCarts();
    void openCashFailures_data();
    void openCashFailures();
    void closeCashEmptiesCartAndCarts_data();
    void closeCashEmptiesCartAndCarts();
    void failedCloseKeepsEverything();
    void repickTill_data();
    void repickTill();
    void noTillLeftRefusesOpeningCash();
};

// Starting with closed cash, opening sends the POST and then loads carts for register 1, using the
// token from login.
void TillFeatureTest::openCashSendsAmountThenLoadsCarts() {
    Rig rig;
    rig.login(0);
    QVERIFY(!rig.controller.till().cashSession());
    rig.server.on("POST", "/api/cash-sessions/open",
                  ScriptedResponse::json(200, fixtures::cashSession(41)));
    rig.routeCarts({21, 22}, 1);

    awaitTask(rig.controller.till().openCash(1234.567));

    QCOMPARE(rig.log(), (QStringList{"POST /api/cash-sessions/open",
                                     "GET /api/suspended-carts?registerId=1"}));
    // Sent as given, not rounded to cents.
    QCOMPARE(rig.sent().at(0).body, QByteArray(R"({"registerId":1,"openingAmount":1234.567})"));
    QCOMPARE(rig.sent().at(0).header("authorization"), QByteArray("Bearer token-1"));
    QCOMPARE(rig.controller.till().cashSession()->id, 41);
    QCOMPARE(ids(rig.controller.parkedCarts().suspendedCarts()), (QList<qint64>{21, 22}));
    // Two change notifications for the whole open, carts load included.
    QCOMPARE(rig.changes.size(), 2);
    QVERIFY(!rig.controller.errorMessage());
    QVERIFY(!rig.controller.busy());
}

void TillFeatureTest::openCashFailures_data() {
    QTest::addColumn<ScriptedResponse>("openAnswer");
    QTest::addColumn<ScriptedResponse>("cartsAnswer");
    // requests counts every request sent after login; opened tells whether the server accepted the
    // opening.
    QTest::addColumn<qint64>("cashAfter");  // 0: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("opened");

    // A 409 sends only the POST, leaves no session, shows the text mapped from the code and keeps
    // the code itself as errorCode.
    QTest::newRow("already open at the server")
        << ScriptedResponse::json(409, R"({"code":"cash_session_already_open"})")
        << ScriptedResponse::json(200, "[]") << qint64(0)
        << QStringLiteral("يوجد صندوق مفتوح على هذا الكاشير.") << "cash_session_already_open" << 1
        << false;
    // A session without its full fields fails to parse: no session is kept and the carts are never
    // requested.
    QTest::newRow("session answer malformed")
        << ScriptedResponse::json(200, R"({"id":41,"registerId":1})")
        << ScriptedResponse::json(200, "[]") << qint64(0) << kUnexpected << "" << 1 << false;
    // The server opened the cash: the opening stands although its carts did not load (tried
    // twice), and why their list is empty comes back with it to be told beside it.
    QTest::newRow("suspended carts fail")
        << ScriptedResponse::json(200, fixtures::cashSession(41)) << ScriptedResponse::empty(500)
        << qint64(41) << kHttp500 << "" << 3 << true;
}

void TillFeatureTest::openCashFailures() {
    QFETCH(ScriptedResponse, openAnswer);
    QFETCH(ScriptedResponse, cartsAnswer);
    QFETCH(qint64, cashAfter);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(int, requests);
    QFETCH(bool, opened);

    Rig rig;
    rig.login(0);
    rig.server.on("POST", "/api/cash-sessions/open", openAnswer);
    rig.server.on("GET", "/api/suspended-carts", cartsAnswer);
    // Where it failed, the banner tells why; where it opened, what went wrong after it comes
    // back with it, and the banner holds nothing.
    std::optional<QString> told;
    // An accepted opening returns its reload failure with the result; a refused one leaves its
    // text in errorMessage.
    if (opened) {
        told = reloadFailureOf(awaitTask(rig.controller.till().openCash(500)));
        QVERIFY(!rig.controller.errorMessage());
    } else {
        QVERIFY(!outcomeOf(rig.controller.till().openCash(500)).succeeded);
        told = rig.controller.errorMessage();
    }
    QCOMPARE(rig.sent().size(), requests);
    QCOMPARE(rig.controller.till().cashSession().has_value(), cashAfter != 0);
    if (cashAfter != 0) {
        QCOMPARE(rig.controller.till().cashSession()->id, cashAfter);
    }
    QVERIFY(rig.controller.parkedCarts().suspendedCarts().isEmpty());
    QCOMPARE(told, std::optional(message));
    QCOMPARE(rig.controller.errorCode(),
             code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    // Every row, success or failure, gives exactly two change notifications.
    QCOMPARE(rig.changes.size(), 2);
}

void TillFeatureTest::closeCashEmptiesCartAndCarts_data() {
    QTest::addColumn<bool>("hasNote");
    QTest::addColumn<QString>("note");
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QByteArray>("body");
    // Without a note the body sends "note":null, and the counted amount goes out unrounded as
    // 999.995.
    QTest::newRow("no note, 204") << false << QString() << ScriptedResponse::empty(204)
                                  << QByteArray(R"({"countedAmount":999.995,"note":null})");
    // A 200 with any body is treated like a 204: the answer's content is not read.
    QTest::newRow("note, answer body ignored")
        << true << QStringLiteral("نقص 5 دج") << ScriptedResponse::json(200, R"({"anything":1})")
        << QString(R"({"countedAmount":999.995,"note":"نقص 5 دج"})").toUtf8();
    // An empty note is sent as "" rather than null, so having a note and its text are kept apart.
    QTest::newRow("empty note is still a note, empty 200")
        << true << QString() << ScriptedResponse::text(200, "")
        << QByteArray(R"({"countedAmount":999.995,"note":""})");
}

// Closing clears the cash session, the current cart and the parked carts, but keeps the chosen
// register and the register list.
void TillFeatureTest::closeCashEmptiesCartAndCarts() {
    QFETCH(bool, hasNote);
    QFETCH(QString, note);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QByteArray, body);

    Rig rig;
    rig.login(40, {11, 12});
    rig.putLineInCart();
    QCOMPARE(ids(rig.controller.parkedCarts().suspendedCarts()), (QList<qint64>{11, 12}));
    rig.server.on("POST", "/api/cash-sessions/40/close", answer);

    awaitTask(
        rig.controller.till().closeCash(999.995, hasNote ? std::optional(note) : std::nullopt));

    QCOMPARE(rig.log(), QStringList{"POST /api/cash-sessions/40/close"});
    QCOMPARE(rig.sent().at(0).body, body);
    QVERIFY(!rig.controller.till().cashSession());
    QVERIFY(rig.controller.sale().cart().isEmpty());
    QVERIFY(rig.controller.parkedCarts().suspendedCarts().isEmpty());
    QCOMPARE(rig.controller.till().currentRegister()->id, 1);
    QCOMPARE(rig.controller.till().registers().size(), 2);
    QCOMPARE(rig.changes.size(), 2);
    QVERIFY(!rig.controller.errorMessage());
}

// A 500 on close leaves the session, the cart line and the parked carts untouched, and stores the
// HTTP 500 text.
void TillFeatureTest::failedCloseKeepsEverything() {
    Rig rig;
    rig.login(40, {11});
    rig.putLineInCart();
    rig.server.on("POST", "/api/cash-sessions/40/close", ScriptedResponse::empty(500));
    const Outcome outcome = outcomeOf(rig.controller.till().closeCash(10, std::nullopt));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(rig.controller.till().cashSession()->id, 40);
    QCOMPARE(rig.controller.sale().cart().size(), 1);
    QCOMPARE(ids(rig.controller.parkedCarts().suspendedCarts()), (QList<qint64>{11}));
    QCOMPARE(rig.controller.errorMessage(), kHttp500);
    QCOMPARE(rig.changes.size(), 2);
}

void TillFeatureTest::repickTill_data() {
    // tills lists the active register ids served on refresh; current and cash use 0 for none; log
    // is the exact request sequence expected.
    QTest::addColumn<QList<int>>("tills");
    QTest::addColumn<ScriptedResponse>("cashAnswer");
    QTest::addColumn<ScriptedResponse>("cartsAnswer");
    QTest::addColumn<qint64>("current");  // 0: none
    QTest::addColumn<qint64>("cash");     // 0: none
    QTest::addColumn<QList<qint64>>("carts");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("log");

    const auto session = [](int id) {
        return ScriptedResponse::json(200, fixtures::cashSession(id));
    };
    const auto carts = [](QList<QByteArray> items) {
        return ScriptedResponse::json(200, fixtures::array(items));
    };
    const QString registers = QStringLiteral("GET /api/registers");
    const auto cashOf = [](int id) {
        return QStringLiteral("GET /api/cash-sessions/current?registerId=%1").arg(id);
    };
    const auto cartsOf = [](int id) {
        return QStringLiteral("GET /api/suspended-carts?registerId=%1").arg(id);
    };

    // Before each row: tills [3, 7], current till 7 with cash session 70 and cart 701.
    QTest::newRow("current till still active")
        << QList<int>{3, 7} << session(71) << carts({fixtures::suspendedCartSummary(702, 7)})
        << qint64(7) << qint64(71) << QList<qint64>{702} << false
        << QStringList{registers, cashOf(7), cartsOf(7)};
    // With 7 gone, the only remaining till, 3, becomes current and its cash and carts load.
    QTest::newRow("current till deactivated")
        << QList<int>{3} << session(30) << carts({fixtures::suspendedCartSummary(301, 3)})
        << qint64(3) << qint64(30) << QList<qint64>{301} << false
        << QStringList{registers, cashOf(3), cartsOf(3)};
    // A 204 means no cash is open on till 3, so its carts are not requested at all.
    QTest::newRow("new till with its cash closed")
        << QList<int>{3} << ScriptedResponse::empty(204) << carts({}) << qint64(3) << qint64(0)
        << QList<qint64>{} << false << QStringList{registers, cashOf(3)};
    // With no active tills, only the register list is fetched, and the current till, session and
    // carts all end empty.
    QTest::newRow("no active till left")
        << QList<int>{} << session(30) << carts({}) << qint64(0) << qint64(0) << QList<qint64>{}
        << false << QStringList{registers};
    // The old till's session and carts never stay attached to another till.
    QTest::newRow("new till, its cash session fails")
        << QList<int>{3} << ScriptedResponse::empty(500) << carts({}) << qint64(3) << qint64(0)
        << QList<qint64>{} << true << QStringList{registers, cashOf(3)};
    // Session 30 is kept, but the failing cart load leaves the carts empty.
    QTest::newRow("new till, its carts fail")
        << QList<int>{3} << session(30) << ScriptedResponse::empty(500) << qint64(3) << qint64(30)
        << QList<qint64>{} << true << QStringList{registers, cashOf(3), cartsOf(3)};
    // Fields stored before the failing request stay as they were.
    QTest::newRow("same till, its cash session fails")
        << QList<int>{3, 7} << ScriptedResponse::empty(500) << carts({}) << qint64(7) << qint64(70)
        << QList<qint64>{701} << true << QStringList{registers, cashOf(7)};
}

void TillFeatureTest::repickTill() {
    QFETCH(QList<int>, tills);
    QFETCH(ScriptedResponse, cashAnswer);
    QFETCH(ScriptedResponse, cartsAnswer);
    QFETCH(qint64, current);
    QFETCH(qint64, cash);
    QFETCH(QList<qint64>, carts);
    QFETCH(bool, fails);
    QFETCH(QStringList, log);

    Rig rig(7);
    // Registers 3 and 7 are served before login, so login can select till 7, as the next check
    // confirms.
    rig.server.onJson("GET", "/api/registers", fixtures::registers({3, 7}));
    rig.login(70, {701}, 7);
    QCOMPARE(rig.controller.till().currentRegister()->id, 7);
    // Snapshot of the stored settings, to show the refresh writes nothing to storage.
    const auto stored = rig.store.values;

    rig.server.onJson("GET", "/api/registers", fixtures::registers(tills));
    rig.server.on("GET", "/api/cash-sessions/current", cashAnswer);
    rig.server.on("GET", "/api/suspended-carts", cartsAnswer);
    const Outcome outcome = outcomeOf(rig.controller.till().refreshActiveRegisters());

    QCOMPARE(!outcome.succeeded, fails);
    QCOMPARE(rig.log(), log);
    QList<qint64> registerIds;
    for (const RegisterInfo& info : rig.controller.till().registers()) {
        registerIds.push_back(info.id);
    }
    // The register list ends up equal to the served ids, in the same order.
    QCOMPARE(registerIds, QList<qint64>(tills.begin(), tills.end()));
    QCOMPARE(
        rig.controller.till().currentRegister() ? rig.controller.till().currentRegister()->id : 0,
        current);
    QCOMPARE(rig.controller.till().cashSession() ? rig.controller.till().cashSession()->id : 0,
             cash);
    QCOMPARE(ids(rig.controller.parkedCarts().suspendedCarts()), carts);
    // It runs inside its caller's action: no notification, no stored error of its own.
    QCOMPARE(rig.changes.size(), 0);
    QVERIFY(!rig.controller.errorMessage());
    // The saved till is the login's business.
    QCOMPARE(rig.controller.settings().registerId(), 7);
    QCOMPARE(rig.store.values, stored);
}

// After a refresh leaves no till, openCash is refused locally with the choose-a-till text as
// apiFailure, without a notification or a stored error.
void TillFeatureTest::noTillLeftRefusesOpeningCash() {
    Rig rig;
    rig.login(0);
    rig.server.onJson("GET", "/api/registers", "[]");
    awaitTask(rig.controller.till().refreshActiveRegisters());
    rig.server.clearLog();
    const Outcome outcome = outcomeOf(rig.controller.till().openCash(100));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.apiFailure->message(), QStringLiteral("اختر الكاشير أولًا."));
    QCOMPARE(rig.changes.size(), 0);
    QVERIFY(!rig.controller.errorMessage());
    // A short wait gives any stray request time to reach the server before the log is checked
    // empty.
    QTest::qWait(20);
    QCOMPARE(rig.log(), QStringList());
}

ORVANE_TEST_MAIN(TillFeatureTest)
#include "test_till_feature.moc"
}  // namespace test_till_feature
