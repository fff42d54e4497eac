// The stand-in's faults: each plays on the next recorded request of its route, from the
// command line or the test route, and a repeated request identifier finds the first record.
#include <QTest>

#include "api/api_administration.h"
#include "api/api_cash_movements.h"
#include "api/api_session.h"
#include "app/change_outcome.h"
#include "core/api_exception.h"
#include "faults.h"
#include "store_server.h"
#include "support/await.h"
#include "support/scaled_limits.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_faults {

using namespace std::chrono_literals;
using store_server::Fault;
using store_server::FaultKind;

namespace {

// Builds a deposit draft with a fixed category. The request id is what lets a retry of the same
// draft be answered with the first record. An amount of 0 is used below to get a refusal.
CashMovementDraft deposit(double amount, QString requestId) {
    CashMovementDraft draft;
    draft.movementType = CashMovement::deposit;
    draft.amount = amount;
    draft.category = QStringLiteral("إيداع");
    draft.clientRequestId = std::move(requestId);
    return draft;
}

}  // namespace

// Each slot runs on its own server. The data slots feed their rows one at a time to the slot of
// the same name without the suffix.
class StoreFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void faultTexts_data();
    void faultTexts();
    void serverErrorTexts_data();
    void serverErrorTexts();
    void eachFaultPlaysOnTheNextRecordedChange_data();
    void eachFaultPlaysOnTheNextRecordedChange();
    void faultsAreSetWhileTheServerRuns();
    void reloadedLists();
};

// Rows take the form "METHOD /path=kind", with ":milliseconds" allowed only on slow and a second
// part "+reload-fails". The kind and delayMs columns are checked only when valid is true, so
// refused rows carry zeros. Blanks around the text and around '=' are accepted. Refused rows: two
// answer kinds, a doubled reload-fails, milliseconds on a kind other than slow, a missing or
// lower-case method, a missing kind, and a path without a leading slash.
void StoreFaultsTest::faultTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("drop") << "POST /api/cash-movements=drop" << true
                          << static_cast<int>(FaultKind::Drop) << Fault::defaultDelayMs;
    QTest::newRow("blanks around") << "  PUT /api/admin/registers/*/status = cut " << true
                                   << static_cast<int>(FaultKind::Cut) << Fault::defaultDelayMs;
    QTest::newRow("garbage") << "POST /api/purchases=garbage" << true
                             << static_cast<int>(FaultKind::Garbage) << Fault::defaultDelayMs;
    // On its own, reload-fails is a kind of its own. Combined with an answer kind, as in the rows
    // below, the kind stays that answer kind and delayMs keeps its value.
    QTest::newRow("reload") << "DELETE /api/admin/devices/*=reload-fails" << true
                            << static_cast<int>(FaultKind::ReloadFails) << Fault::defaultDelayMs;
    QTest::newRow("slow, default") << "POST /api/sales=slow" << true
                                   << static_cast<int>(FaultKind::Slow) << Fault::defaultDelayMs;
    QTest::newRow("slow, given") << "POST /api/sales=slow:2500" << true
                                 << static_cast<int>(FaultKind::Slow) << 2500;
    QTest::newRow("lost, and the reload fails")
        << "POST /api/suppliers=drop+reload-fails" << true << static_cast<int>(FaultKind::Drop)
        << Fault::defaultDelayMs;
    QTest::newRow("slow, and the reload fails") << "POST /api/sales=slow:2500+reload-fails" << true
                                                << static_cast<int>(FaultKind::Slow) << 2500;
    QTest::newRow("the reload failing twice")
        << "POST /api/sales=reload-fails+reload-fails" << false << 0 << 0;
    QTest::newRow("two answers") << "POST /api/sales=drop+cut" << false << 0 << 0;
    QTest::newRow("milliseconds on another kind") << "POST /api/sales=drop:10" << false << 0 << 0;
    QTest::newRow("unknown kind") << "POST /api/sales=explode" << false << 0 << 0;
    QTest::newRow("no method") << "/api/sales=drop" << false << 0 << 0;
    QTest::newRow("lower-case method") << "post /api/sales=drop" << false << 0 << 0;
    QTest::newRow("no kind") << "POST /api/sales" << false << 0 << 0;
    QTest::newRow("relative path") << "POST api/sales=drop" << false << 0 << 0;
}

// Each text is parsed twice, directly and as a --fault command-line option, so the two entries are
// held to the same rules. A refused text must also leave a non-empty error message.
void StoreFaultsTest::faultTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, delayMs);
    QString error;
    const std::optional<Fault> fault = Fault::parse(text, &error);
    QCOMPARE(fault.has_value(), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        // The command line refuses it the same way.
        QVERIFY(!StoreServerOptions::parse({QStringLiteral("--fault"), text}, &error));
        return;
    }
    QCOMPARE(static_cast<int>(fault->kind), kind);
    QCOMPARE(fault->delayMs, delayMs);
    // A valid text given once on the command line yields exactly one fault in the options.
    const auto options = StoreServerOptions::parse({QStringLiteral("--fault"), text}, &error);
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->faults.size(), 1);

    // This check does not depend on the row and runs for every valid row. The star stands in for
    // the id segment only: the method must match, and a path that stops before status or ends in
    // another segment does not match.
    const Fault wildcard = *Fault::parse(QStringLiteral("PUT /api/users/*/status=drop"), &error);
    QVERIFY(wildcard.matches("PUT", "/api/users/12/status"));
    QVERIFY(!wildcard.matches("POST", "/api/users/12/status"));
    QVERIFY(!wildcard.matches("PUT", "/api/users/12"));
    QVERIFY(!wildcard.matches("PUT", "/api/users/12/password"));
}

// A status of 0 marks a text the parser refuses. server-error defaults to 500 and takes a given
// status such as 502 or 503. 409, a refusal, and 200, a success, are refused.
void StoreFaultsTest::serverErrorTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");  // 0: refused
    QTest::addColumn<bool>("alsoFailsReload");
    QTest::newRow("500 by default") << "POST /api/sales=server-error" << 500 << false;
    QTest::newRow("502 given") << "POST /api/sales=server-error:502" << 502 << false;
    QTest::newRow("with a failing reload")
        << "POST /api/sales=server-error:503+reload-fails" << 503 << true;
    QTest::newRow("a refusal is no server error")
        << "POST /api/sales=server-error:409" << 0 << false;
    QTest::newRow("nor a success") << "POST /api/sales=server-error:200" << 0 << false;
}

// alsoFailsReload is a separate flag set by "+reload-fails". It leaves kind as ServerError.
void StoreFaultsTest::serverErrorTexts() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(bool, alsoFailsReload);
    QString error;
    const std::optional<Fault> fault = Fault::parse(text, &error);
    QCOMPARE(fault.has_value(), status != 0);
    if (!fault) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(fault->kind, FaultKind::ServerError);
    QCOMPARE(fault->status, status);
    QCOMPARE(fault->alsoFailsReload, alsoFailsReload);
}

// The outcome is how the client classifies the first attempt, although the server has recorded the
// change in every row. Each answer fault, server errors included, leaves the client Unknown.
// reload-fails alone lets the change answer normally, as Recorded, and breaks only the next list
// read.
void StoreFaultsTest::eachFaultPlaysOnTheNextRecordedChange_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("outcome");  // of the first attempt
    QTest::addColumn<bool>("reloadFails");
    const auto unknown = static_cast<int>(ChangeOutcome::Unknown);
    QTest::newRow("drop") << "drop" << unknown << false;
    QTest::newRow("cut") << "cut" << unknown << false;
    QTest::newRow("garbage") << "garbage" << unknown << false;
    QTest::newRow("slow") << "slow:2000" << unknown << false;
    QTest::newRow("dropped, and the reload fails") << "drop+reload-fails" << unknown << true;
    // A server or proxy that fails its answer after the commit.
    QTest::newRow("server error") << "server-error" << unknown << false;
    QTest::newRow("proxy's 502") << "server-error:502" << unknown << false;
    QTest::newRow("reload fails") << "reload-fails" << static_cast<int>(ChangeOutcome::Recorded)
                                  << true;
}

// The fault is set on POST /api/cash-movements before the server starts. The order matters: a
// refused deposit, then the real draft that records and meets the fault, then the reload, then a
// retry of the same draft, then a fresh draft. Each step shows the fault played exactly once.
void StoreFaultsTest::eachFaultPlaysOnTheNextRecordedChange() {
    QFETCH(QString, kind);
    QFETCH(int, outcome);
    QFETCH(bool, reloadFails);
    QString error;
    StoreServerOptions options;
    // The dereference assumes the text parses, which holds for every kind in the data rows.
    options.faults = {*Fault::parse(QStringLiteral("POST /api/cash-movements=") + kind, &error)};
    Shop shop(options);
    QVERIFY(shop.started);
    // Cash movements are the managers' to book.
    auto api = shop.loggedIn(kManager, kManagerPassword);
    // Opens a cash session on register 1 with an opening amount of 0. Cash movements need this
    // session id.
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    // Counts records on the server directly, so the count does not depend on what the client was
    // answered.
    const auto recorded = [&] { return shop.server->cashMovements().size(); };

    // A refusal is no record: the fault waits for one.
    QVERIFY(failureOf(
        ApiCashMovements::createCashMovement(*api, 1, cash.id, deposit(0, QStringLiteral("r-0")))));
    // Still 0 after the refusal, so the fault is still armed for the first change that is actually
    // recorded.
    QCOMPARE(recorded(), 0);

    const CashMovementDraft draft = deposit(1000, QStringLiteral("r-1"));
    // The late answer waits past a limit well below the slow fault's pause; every other request
    // keeps the client's own.
    if (kind.startsWith(u"slow")) {
        api->setTimeouts(answerLimitsScaled(0.02));
    }
    const std::exception_ptr first =
        failureOf(ApiCashMovements::createCashMovement(*api, 1, cash.id, draft));
    // Restores the default timeouts right after the first attempt, so the reload and the retry are
    // not cut short.
    api->setTimeouts(ApiTimeouts{});
    QCOMPARE(static_cast<int>(changeOutcomeOf(first)), outcome);
    // 1 in every row: the fault spoils only the answer, never the record itself.
    QCOMPARE(recorded(), 1);

    // The reload the page makes next fails once; the one after it is served.
    const std::exception_ptr reload = failureOf(ApiCashMovements::getCashMovements(*api));
    // Only reload-fails rows make the first list read throw. Its failure is classed Unknown like a
    // lost answer.
    QCOMPARE(bool(reload), reloadFails);
    if (reloadFails) {
        QCOMPARE(changeOutcomeOf(reload), ChangeOutcome::Unknown);
    }
    QCOMPARE(awaitTask(ApiCashMovements::getCashMovements(*api)).size(), 1);

    // The retry of the same draft is answered with the first record; the fault is spent.
    const CashMovement again =
        awaitTask(ApiCashMovements::createCashMovement(*api, 1, cash.id, draft));
    QCOMPARE(again.amount, 1000.0);
    QCOMPARE(recorded(), 1);
    // A new request id books a second record normally, so the fault does not play again.
    awaitTask(
        ApiCashMovements::createCashMovement(*api, 1, cash.id, deposit(5, QStringLiteral("r-2"))));
    QCOMPARE(recorded(), 2);
}

// testEndpoints opens the /api/_test/faults route. A separate client named test-control posts
// {"fault": text} to set a fault and sends DELETE to clear them. setFault returns a null exception
// pointer when the server accepts the text.
void StoreFaultsTest::faultsAreSetWhileTheServerRuns() {
    StoreServerOptions options;
    options.testEndpoints = true;
    Shop shop(options);
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(QStringLiteral("admin"), QStringLiteral("admin1234"));
    auto control = shop.client(QStringLiteral("test-control"));
    const auto setFault = [&](const QString& text) {
        return failureOf(control->request(
            "POST", QStringLiteral("/api/_test/faults"),
            RequestOptions().withBody(Json{{"fault", toStd(text)}}).allowingNoContent()));
    };

    QVERIFY(!setFault(QStringLiteral("PUT /api/admin/registers/*/status=drop")));
    // Register 2 is switched off. The server records the change, but the drop fault loses its
    // answer, so the client cannot tell and reports Unknown.
    const std::exception_ptr lost =
        failureOf(ApiAdministration::setRegisterStatus(*admin, 2, false));
    QCOMPARE(changeOutcomeOf(lost), ChangeOutcome::Unknown);
    // Recorded: the list shows the till switched off, and the next switch is answered.
    const auto tillActive = [&](qint64 id) {
        for (const ManagedRegister& till :
             awaitTask(ApiAdministration::getManagedRegisters(*admin))) {
            if (till.id == id) {
                return till.isActive;
            }
        }
        return true;
    };
    QVERIFY(!tillActive(2));
    // Succeeds normally, so the drop fault played only once.
    awaitTask(ApiAdministration::setRegisterStatus(*admin, 2, true));
    QVERIFY(tillActive(2));

    // Cleared faults never play; a fault that cannot be read is refused.
    QVERIFY(!setFault(QStringLiteral("PUT /api/admin/registers/*/status=garbage")));
    QVERIFY(!failureOf(control->request("DELETE", QStringLiteral("/api/_test/faults"),
                                        RequestOptions().allowingNoContent())));
    // awaitTask would throw had the garbage fault played. It was cleared before this switch.
    awaitTask(ApiAdministration::setRegisterStatus(*admin, 2, false));
    // The path has no leading slash and cannot be read. Unlike a lost answer, this is an outright
    // refusal.
    const std::exception_ptr unreadable = setFault(QStringLiteral("PUT registers=drop"));
    QVERIFY(unreadable);
    QCOMPARE(changeOutcomeOf(unreadable), ChangeOutcome::Refused);

    // Without --test-endpoints there is no such route.
    Shop plain;
    QVERIFY(plain.started);
    const ApiException absent = refusalOf(plain.client()->request(
        "POST", QStringLiteral("/api/_test/faults"),
        RequestOptions().withBody(Json{{"fault", "POST /api/sales=drop"}})));
    // The request comes from a client that is not logged in, and the missing route is answered
    // 401.
    QCOMPARE(absent.statusCode(), 401);
}

// Each change path maps to the list path that is read after it. Ids in the change path do not
// appear in the result. For example, /api/sales/41/returns maps to /api/sales/search, and several
// different changes share /api/products.
void StoreFaultsTest::reloadedLists() {
    const QList<std::pair<QByteArray, QByteArray>> table = {
        {"/api/cash-movements", "/api/cash-movements"},
        {"/api/sales/41/returns", "/api/sales/search"},
        {"/api/sales", "/api/products"},
        {"/api/products/7/image", "/api/products"},
        {"/api/product-import/commit", "/api/products"},
        {"/api/scale-barcode-profiles/3", "/api/scale-barcode-profiles"},
        {"/api/inventory/adjustments", "/api/inventory/adjustments/search"},
        {"/api/inventory/damages", "/api/inventory/expiry"},
        {"/api/suppliers/2/payments", "/api/suppliers"},
        {"/api/admin/devices/pairing-codes", "/api/admin/devices"},
        {"/api/admin/operations/backups", "/api/admin/operations/backups"},
        {"/api/users/5/status", "/api/users"},
        {"/api/cash-sessions/open", "/api/suspended-carts"},
        {"/api/cash-sessions/12/close", "/api/cash-sessions/current"},
    };
    for (const auto& [change, list] : table) {
        QCOMPARE(store_server::reloadedListOf(change), list);
    }
}

ORVANE_TEST_MAIN(StoreFaultsTest)
#include "test_store_faults.moc"
}  // namespace test_store_faults
