/*
 * Tests how the app controller records and lists cash movements against a scripted fake server,
 * using the shared controller fixture. Each test logs in with the cash open or closed, scripts the
 * POST and GET answers, and then drives createCashMovement, loadCashMovements or
 * refreshDesktopSection. It checks the requests sent, the error banner, the stored list, busy
 * notifications and the stale-section mark. A refusal before the request wrapper leaves the banner
 * untouched, while a refusal inside it sets the banner. A movement the server has recorded counts
 * as done even if the list reload after it fails.
 */
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <limits>

#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "core/json.h"
#include "models/cash_movement.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_controller_cash_movements {

namespace {

const QString kOpenCashFirst = QStringLiteral("افتح الصندوق قبل تسجيل حركة مالية.");
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");

// Builds one movement row as the server returns it. The session, register, author and time are
// fixed; only the id, the type, the amount (written by QByteArray::number, so 12.35 stays "12.35")
// and the category change.
QByteArray movementJson(int id, int type, double amount, const QByteArray& category = "نقل") {
    return R"({"id":)" + QByteArray::number(id) +
           R"(,"cashSessionId":11,"registerId":1,"registerName":"كاشير 1","movementType":)" +
           QByteArray::number(type) + R"(,"amount":)" + QByteArray::number(amount) +
           R"(,"category":")" + category +
           R"(","note":null,"createdBy":"سارة","createdAtUtc":"2026-12-15T09:30:00Z",)"
           R"("wasAlreadyProcessed":false})";
}

// An expense draft with a fixed category, so each test varies only the amount and the optional
// note.
CashMovementDraft expense(double amount, std::optional<QString> note = std::nullopt) {
    return CashMovementDraft{.movementType = CashMovement::expense,
                             .amount = amount,
                             .category = QStringLiteral("تنظيف"),
                             .note = std::move(note)};
}

// The server records any movement and lists `listed`.
void seedMovements(ControllerFixture& f, const QList<QByteArray>& listed) {
    // The POST always answers with movement 70 of 12.35, whatever draft was sent, so a returned
    // amount of 12.35 proves the POST answer was used rather than the draft.
    f.server.onJson("POST", "/api/cash-movements", movementJson(70, 1, 12.35, "تنظيف"));
    f.server.onJson("GET", "/api/cash-movements", fixtures::array(listed));
}

// Projects a list to its amounts in order, so one QCOMPARE checks both the contents and the order
// of a list.
QList<double> amounts(const QList<CashMovement>& movements) {
    QList<double> out;
    for (const CashMovement& movement : movements) {
        out.push_back(movement.amount);
    }
    return out;
}

}  // namespace

class ControllerCashMovementsTest : public QObject {
    Q_OBJECT

private slots:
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

// Covers both ways of having no open till: logged in with the cash closed, and never logged in.
void ControllerCashMovementsTest::refusedWithoutOpenCash_data() {
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("cash closed") << true;
    QTest::newRow("logged out, no till") << false;
}

void ControllerCashMovementsTest::refusedWithoutOpenCash() {
    QFETCH(bool, loggedIn);
    ControllerFixture f;
    if (loggedIn) {
        f.logIn(/*cashOpen=*/false);
    }
    seedMovements(f, {});
    // Clears what the fixture has recorded so far, so the checks below see only the create call.
    f.forget();
    const TaskOutcome outcome = outcomeOf(f.controller.createCashMovement(expense(50)));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.failureText(), kOpenCashFirst);
    // Neither a status code nor a server code is set, which shows the failure was made on the
    // client and not received from the server.
    QVERIFY(!outcome.apiFailure->statusCode());
    QVERIFY(!outcome.apiFailure->code());
    // Before the wrapper: nothing sent, no busy flag, nothing stored.
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 0);
    QVERIFY(!f.controller.errorMessage());
}

void ControllerCashMovementsTest::postsTheMovementThenReloads() {
    ControllerFixture f;
    f.logIn();
    // The reload lists two rows, so the stored list can be told apart from the POST answer.
    seedMovements(f, {movementJson(70, 1, 12.35, "تنظيف"), movementJson(69, 4, 800)});
    const CashMovement recorded = awaitTask(f.controller.createCashMovement(CashMovementDraft{
        .movementType = CashMovement::withdrawal,
        .amount = 500,
        .category = QStringLiteral("بنك"),
        .note = QStringLiteral("إيداع بنكي"),
    }));

    // Exactly one POST followed by one reload; the reload asks for at most 200 rows.
    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/cash-movements", "GET /api/cash-movements?limit=200"}));
    const Json body = bodyOf(f.server.requests().front());
    QStringList keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(QString::fromStdString(key));
    }
    // The check covers the order of the body keys as well as their names; any key added or dropped
    // fails it.
    QCOMPARE(keys, (QStringList{"clientRequestId", "registerId", "cashSessionId", "movementType",
                                "amount", "category", "note"}));
    QCOMPARE(body["registerId"], ControllerFixture::registerId);
    QCOMPARE(body["cashSessionId"], ControllerFixture::cashSessionId);
    // The withdrawal type travels as 3 on the wire.
    QCOMPARE(body["movementType"], 3);
    QCOMPARE(body["amount"], 500.0);
    QCOMPARE(body["category"], "بنك");
    QCOMPARE(body["note"], "إيداع بنكي");

    // The answer of the POST is returned; the list is the reload's.
    QCOMPARE(recorded.amount, 12.35);
    QCOMPARE(amounts(f.controller.cashMovements()), (QList<double>{12.35, 800}));
    // Two notifications, busy on and then busy off, with no others in between.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.front().busy && !f.seen.back().busy);
    QVERIFY(!f.controller.errorMessage());
}

// 0.125 is exact in binary, so its row pins halves being rounded up to 0.13; 12.5 shows that an
// amount already at whole cents is sent unchanged.
void ControllerCashMovementsTest::amountsAreRoundedToCents_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("sent");
    QTest::addColumn<bool>("withNote");
    QTest::newRow("12.345") << 12.345 << 12.35 << false;
    QTest::newRow("0.125") << 0.125 << 0.13 << true;
    QTest::newRow("12.5 kept") << 12.5 << 12.5 << false;
}

void ControllerCashMovementsTest::amountsAreRoundedToCents() {
    QFETCH(double, amount);
    QFETCH(double, sent);
    QFETCH(bool, withNote);
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {});
    awaitTask(f.controller.createCashMovement(
        expense(amount, withNote ? std::optional(QStringLiteral("بدون فاتورة")) : std::nullopt)));
    // Only the POST body is checked; the reload after it does not matter here.
    const Json body = bodyOf(f.server.requestsTo("POST", "/api/cash-movements").front());
    QCOMPARE(body["amount"].get<double>(), sent);
    // An absent note travels as JSON null.
    QCOMPARE(body["note"].is_null(), !withNote);
}

void ControllerCashMovementsTest::everyMovementHasItsOwnRequestId() {
    ControllerFixture f;
    f.logIn();
    // The same expense is sent twice, so any difference between the two bodies can only come from
    // the request id.
    seedMovements(f, {});
    awaitTask(f.controller.createCashMovement(expense(40)));
    awaitTask(f.controller.createCashMovement(expense(40)));
    const QList<RecordedRequest> posts = f.server.requestsTo("POST", "/api/cash-movements");
    QCOMPARE(posts.size(), 2);
    const QString first = QString::fromStdString(bodyOf(posts.at(0))["clientRequestId"]);
    const QString second = QString::fromStdString(bodyOf(posts.at(1))["clientRequestId"]);
    QVERIFY(first != second);
    // A lowercase version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(uuid4.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(uuid4.match(second).hasMatch(), qPrintable(second));
}

void ControllerCashMovementsTest::anAmountThatIsNotFiniteIsNeverSent_data() {
    QTest::addColumn<double>("amount");
    // Both infinity and NaN must be refused before any request; a NaN would also fail any
    // comparison-based range check.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void ControllerCashMovementsTest::anAmountThatIsNotFiniteIsNeverSent() {
    QFETCH(double, amount);
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {});
    const TaskOutcome outcome = outcomeOf(f.controller.createCashMovement(expense(amount)));
    QVERIFY(outcome.apiFailure);
    // The code matches the one the server gives for a bad movement, although nothing reached the
    // server.
    QCOMPARE(outcome.apiFailure->code(), QStringLiteral("invalid_cash_movement"));
    QVERIFY(f.server.log().isEmpty());
    // Refused inside the wrapper: the banner shows why.
    QCOMPARE(f.controller.errorMessage(), outcome.failureText());
}

void ControllerCashMovementsTest::aRecordedMovementSurvivesAFailedReload() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000)});
    awaitTask(f.controller.loadCashMovements());
    // From here the GET fails with 500 while the POST scripted by seedMovements still succeeds;
    // the list already holds the 2000 row from the load above.
    f.server.onJson("GET", "/api/cash-movements", R"({"title":"boom"})", 500);
    f.forget();

    const TaskOutcome outcome = outcomeOf(f.controller.createCashMovement(expense(12.345)));
    // The server recorded it: the call succeeds, so nobody records it twice, the reload is
    // tried once more, and the banner says the list could not be reloaded.
    QVERIFY(outcome.succeeded);
    // One POST, then two GETs: the failed reload is retried once and fails again.
    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/cash-movements", "GET /api/cash-movements?limit=200",
                          "GET /api/cash-movements?limit=200"}));
    QCOMPARE(f.controller.errorMessage(), kHttp500);
    // The failed reload keeps the earlier list instead of clearing it.
    QCOMPARE(amounts(f.controller.cashMovements()), QList<double>{2000});
    QVERIFY(!f.controller.busy());
    // The page marks its list until a reload succeeds.
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    // Serving the new row lets the refresh below succeed and clear the stale mark.
    seedMovements(f, {movementJson(60, 2, 2000), movementJson(70, 1, 12.35)});
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.cashMovements()), (QList<double>{2000, 12.35}));

    // A reload that fails once and then succeeds leaves nothing to tell.
    int reloads = 0;
    // The first reload after this POST gets 500 and the retry gets one row of 5, so the retry
    // alone decides the outcome.
    f.server.on("GET", "/api/cash-movements", [&reloads](const RecordedRequest&) {
        return ++reloads == 1
                   ? ScriptedResponse::json(500, "{}")
                   : ScriptedResponse::json(200, fixtures::array({movementJson(71, 1, 5)}));
    });
    QVERIFY(outcomeOf(f.controller.createCashMovement(expense(5))).succeeded);
    // Exactly two GETs: one failure and the successful retry.
    QCOMPARE(reloads, 2);
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.cashMovements()), QList<double>{5});
}

void ControllerCashMovementsTest::aRefusedMovementLeavesTheList() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000)});
    awaitTask(f.controller.loadCashMovements());
    // The POST is now refused with a server code; the earlier list must survive.
    f.server.onJson("POST", "/api/cash-movements",
                    R"({"code":"invalid_cash_movement","message":"x"})", 400);
    f.forget();
    const TaskOutcome outcome = outcomeOf(f.controller.createCashMovement(expense(5)));
    QVERIFY(outcome.apiFailure);
    // A refused POST triggers no reload.
    QCOMPARE(f.server.log(), QStringList{"POST /api/cash-movements"});
    QCOMPARE(f.controller.errorMessage(),
             QStringLiteral("تحقق من نوع حركة الصندوق ومبلغها وتصنيفها."));
    // The server code is kept beside the local message that is shown for it.
    QCOMPARE(f.controller.errorCode(), QStringLiteral("invalid_cash_movement"));
    QCOMPARE(amounts(f.controller.cashMovements()), QList<double>{2000});
}

void ControllerCashMovementsTest::loadKeepsTheErrorAndAnEmptyAnswerKeepsTheList() {
    ControllerFixture f;
    f.logIn();
    seedMovements(f, {movementJson(60, 2, 2000), movementJson(61, 3, 500)});
    // Adding this product leaves an error message, checked just below; the successful load must
    // not clear it.
    f.controller.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
    const std::optional<QString> earlier = f.controller.errorMessage();
    QVERIFY(earlier);
    awaitTask(f.controller.loadCashMovements());
    QCOMPARE(f.controller.errorMessage(), earlier);
    QCOMPARE(amounts(f.controller.cashMovements()), (QList<double>{2000, 500}));

    // An empty body reads as an empty object, which is no list.
    f.server.on("GET", "/api/cash-movements", ScriptedResponse::empty(200));
    // This failure is reported as otherFailure rather than apiFailure, and the banner gets the
    // generic unexpected-error text.
    QVERIFY(outcomeOf(f.controller.loadCashMovements()).otherFailure);
    QCOMPARE(f.controller.errorMessage(), AppController::unexpectedErrorText);
    QCOMPARE(amounts(f.controller.cashMovements()), (QList<double>{2000, 500}));

    // Logging out empties the list.
    awaitTask(f.controller.logout());
    QVERIFY(f.controller.cashMovements().isEmpty());
    // Once logged out, loading fails on the client with the sign-in message.
    const TaskOutcome loggedOut = outcomeOf(f.controller.loadCashMovements());
    QCOMPARE(loggedOut.failureText(), QStringLiteral("سجل الدخول أولًا."));
}

void ControllerCashMovementsTest::refreshReplacesTheListQuietly() {
    ControllerFixture f;
    // The cash is closed here, but unlike creating a movement, listing is still allowed.
    f.logIn(/*cashOpen=*/false);
    // The list loads and refreshes with the cash closed too.
    seedMovements(f, {movementJson(61, 3, 500)});
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QCOMPARE(f.server.log(), QStringList{"GET /api/cash-movements?limit=200"});
    QCOMPARE(amounts(f.controller.cashMovements()), QList<double>{500});
    // A quiet refresh sends a single notification and never sets busy.
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!f.seen.front().busy);

    // A failed refresh keeps the list and leaves no banner.
    f.server.onJson("GET", "/api/cash-movements", "{}", 500);
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::cashMovements));
    QCOMPARE(amounts(f.controller.cashMovements()), QList<double>{500});
    QVERIFY(!f.controller.errorMessage());
}

ORVANE_TEST_MAIN(ControllerCashMovementsTest)
#include "test_controller_cash_movements.moc"
}  // namespace test_controller_cash_movements
