/*
 * Checks how a failed cash-movement create is sorted into Recorded, Refused or Unknown, and
 * whether the answer is flagged as unreadable or as the server's own failure. Each data row points
 * an ApiClient at a scripted server, at a refusing port or at a device name that cannot be sent,
 * then runs createCashMovement. The resulting exception is classified both as an exception_ptr
 * and, when it is an ApiException, directly. The row also checks how many requests reached the
 * server. A second slot feeds hand-built exceptions of other kinds through the same functions.
 */
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "api/api_cash_movements.h"
#include "api/api_client.h"
#include "app/change_outcome.h"
#include "core/local_failure.h"
#include "support/await.h"
#include "support/refusing_port.h"
#include "support/scaled_limits.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_change_outcome {

using namespace std::chrono_literals;

namespace {

// The body of a recorded deposit, as the server returns it on 201. Rows that cut or delay it show
// that even a good answer lost on the way stays Unknown.
const QByteArray kMovement =
    R"({"id":70,"cashSessionId":11,"registerId":1,"registerName":"كاشير 1","movementType":2,)"
    R"("amount":1000,"category":"إيداع","note":null,"createdBy":"سارة",)"
    R"("createdAtUtc":"2026-12-15T09:30:00Z","wasAlreadyProcessed":false})";

// A deposit draft of the given amount. An infinite amount is enough for the client to refuse it
// before any request is sent.
CashMovementDraft deposit(double amount = 1000) {
    CashMovementDraft draft;
    draft.movementType = CashMovement::deposit;
    draft.amount = amount;
    draft.category = QStringLiteral("إيداع");
    return draft;
}

// How a row sets the server up; the default records the deposit.
enum class Setup { Scripted, NoServer, UnsafeHeaders };

}  // namespace

class ChangeOutcomeTest : public QObject {
    Q_OBJECT

private slots:
    void sortsEveryFaultOfAChange_data();
    void sortsEveryFaultOfAChange();
    void failuresOfOtherKinds();
};

void ChangeOutcomeTest::sortsEveryFaultOfAChange_data() {
    QTest::addColumn<int>("setup");
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("expected");
    // An answer came but could not be taken, which the user is told apart from no answer.
    QTest::addColumn<bool>("unreadable");
    // The server answered with its own failure: it may have recorded the change first.
    QTest::addColumn<bool>("serverFailed");
    // How many requests the server logged. It is 0 for rows refused on the client or aimed at the
    // refusing port, and 1 otherwise, so a resend would show as 2.
    QTest::addColumn<int>("requestsSeen");

    const auto refused = static_cast<int>(ChangeOutcome::Refused);
    const auto unknown = static_cast<int>(ChangeOutcome::Unknown);
    const auto scripted = static_cast<int>(Setup::Scripted);
    // The answer for rows that never reach this server. It would record the deposit, so a request
    // that slipped through would show in requestsSeen rather than change the outcome.
    const ScriptedResponse none = ScriptedResponse::json(201, kMovement);
    const QByteArray problem = R"({"code":"cash_session_closed","message":"closed"})";

    QTest::newRow("4xx refusal") << scripted << ScriptedResponse::json(409, problem) << 1000.0
                                 << refused << false << false << 1;
    // 400 is sorted with the other 4xx answers: a refusal that is neither unreadable nor a server
    // failure.
    QTest::newRow("400 refusal") << scripted << ScriptedResponse::json(400, problem) << 1000.0
                                 << refused << false << false << 1;
    // A 5xx is Unknown and flagged as the server's own failure, with or without a body.
    QTest::newRow("5xx failure") << scripted << ScriptedResponse::json(500, "{}") << 1000.0
                                 << unknown << false << true << 1;
    QTest::newRow("503 without a body")
        << scripted << ScriptedResponse::empty(503) << 1000.0 << unknown << false << true << 1;
    // A 2xx that cannot be read as a movement is Unknown and unreadable, since the change may well
    // be recorded.
    QTest::newRow("2xx that is not JSON")
        << scripted << ScriptedResponse::text(201, "<html>ok</html>") << 1000.0 << unknown << true
        << false << 1;
    QTest::newRow("2xx of another shape")
        << scripted << ScriptedResponse::json(201, R"({"id":"seventy"})") << 1000.0 << unknown
        << true << false << 1;
    // The redirect is not followed to its Location, so only one request is seen. It is sorted as
    // an unreadable answer, Unknown.
    QTest::newRow("redirect") << scripted
                              << ScriptedResponse::withStatus(
                                     307, {}, {{"Location", "http://127.0.0.1:1/x"}})
                              << 1000.0 << unknown << true << false << 1;
    // The connection drops before or during the answer. The request was sent, so the outcome is
    // Unknown, but no answer was read, so neither flag is set.
    QTest::newRow("closed before the head") << scripted << ScriptedResponse::closeBeforeHead()
                                            << 1000.0 << unknown << false << false << 1;
    QTest::newRow("closed in the body")
        << scripted << ScriptedResponse::closeMidBody(201, kMovement, 10) << 1000.0 << unknown
        << false << false << 1;
    QTest::newRow("head time-out")
        << scripted << ScriptedResponse::json(201, kMovement).withHeadDelay(8000) << 1000.0
        << unknown << false << false << 1;
    // Rows refused before sending are Refused with no request seen.
    QTest::newRow("amount refused before sending")
        << scripted << none << std::numeric_limits<double>::infinity() << refused << false << false
        << 0;
    QTest::newRow("unsafe headers refused before sending")
        << static_cast<int>(Setup::UnsafeHeaders) << none << 1000.0 << refused << false << false
        << 0;
    // Nothing listens at the refusing port, so the connection fails before the request is sent and
    // the change cannot have been recorded.
    QTest::newRow("connection refused")
        << static_cast<int>(Setup::NoServer) << none << 1000.0 << refused << false << false << 0;
}

void ChangeOutcomeTest::sortsEveryFaultOfAChange() {
    QFETCH(int, setup);
    QFETCH(ScriptedResponse, answer);
    QFETCH(double, amount);
    QFETCH(int, expected);
    QFETCH(bool, unreadable);
    QFETCH(bool, serverFailed);
    QFETCH(int, requestsSeen);

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Every attempt takes the same answer, so a resend could not hide behind a good one.
    server.setFallback(answer);
    const RefusingPort nobody;
    const QString base =
        static_cast<Setup>(setup) == Setup::NoServer ? nobody.baseUrl() : server.baseUrl();
    // A device name holding CR LF cannot go into a header line; this row expects the client to
    // refuse it before sending.
    const QString device =
        static_cast<Setup>(setup) == Setup::UnsafeHeaders ? "dev\r\nX-Evil: 1" : "dev";
    ApiClient client(base, device, QStringLiteral("PC"));
    // Only the late answer's row has a short head limit (a tenth: 1.5 s); the others keep the
    // client's own, which a loaded machine's stall never turns into a time-out.
    if (answer.headDelayMs > 0) {
        client.setTimeouts(answerLimitsScaled(0.1));
    }

    const std::exception_ptr failure =
        failureOf(ApiCashMovements::createCashMovement(client, 1, 11, deposit(amount)));
    QVERIFY(failure);
    QCOMPARE(static_cast<int>(changeOutcomeOf(failure)), expected);
    QCOMPARE(answerWasUnreadable(failure), unreadable);
    QCOMPARE(answerWasServerFailure(failure), serverFailed);
    // The ApiException overload must agree with the exception_ptr one. Other exception types have
    // no such overload to check and are let through.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        QCOMPARE(static_cast<int>(changeOutcomeOf(error)), expected);
    } catch (...) {
    }
    QCOMPARE(server.requests().size(), requestsSeen);
}

void ChangeOutcomeTest::failuresOfOtherKinds() {
    // A null exception_ptr means the call succeeded, so the change counts as Recorded.
    QCOMPARE(changeOutcomeOf(std::exception_ptr()), ChangeOutcome::Recorded);
    QCOMPARE(changeOutcomeOf(std::make_exception_ptr(FormatException(QStringLiteral("صورة")))),
             ChangeOutcome::Refused);
    // A socket failure marked BeforeSending is Refused. A protocol failure with no reach given is
    // Unknown, because the request may have arrived.
    QCOMPARE(
        changeOutcomeOf(std::make_exception_ptr(TransportException(
            TransportFailureKind::Socket, QStringLiteral("refused"), RequestReach::BeforeSending))),
        ChangeOutcome::Refused);
    QCOMPARE(changeOutcomeOf(std::make_exception_ptr(
                 TransportException(TransportFailureKind::Protocol, QStringLiteral("closed")))),
             ChangeOutcome::Unknown);
    // An exception of no known kind is Unknown.
    QCOMPARE(changeOutcomeOf(std::make_exception_ptr(std::runtime_error("?"))),
             ChangeOutcome::Unknown);
    // A record's reader refusing the answer read it; an unknown failure is not said to be one.
    QVERIFY(answerWasUnreadable(std::make_exception_ptr(JsonShapeException("no id"))));
    QVERIFY(!answerWasUnreadable(std::make_exception_ptr(std::runtime_error("?"))));
    // A failure with a status is an answer; without one it is a refusal of the client's own
    // unless marked as lost on the way.
    QCOMPARE(changeOutcomeOf(ApiException(QStringLiteral("x"), 422)), ChangeOutcome::Refused);
    QCOMPARE(changeOutcomeOf(ApiException(QStringLiteral("x"))), ChangeOutcome::Refused);
    QCOMPARE(changeOutcomeOf(ApiException(QStringLiteral("x")).reaching(RequestReach::Unanswered)),
             ChangeOutcome::Unknown);
}

ORVANE_TEST_MAIN(ChangeOutcomeTest)
#include "test_change_outcome.moc"
}  // namespace test_change_outcome
