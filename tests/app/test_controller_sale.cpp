/*
 * Tests how the controller completes a sale against a fake store, and what it keeps when that
 * fails. SaleDesk stands in for the store's sales route: it records each distinct clientRequestId
 * once, and it answers a repeated identifier with the sale it already holds. Each test logs in
 * through ControllerFixture, seeds a piece product and a weighed product, fills the cart and calls
 * completeSale. The tests check the request body, that the identifier is stored before the request
 * is sent, and which failures keep it for a retry. They also check that a retry records the sale
 * only once, the checks made before any request, the direct reading of sale details, and how
 * closing the cash interacts with a sale still pending.
 */
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "core/api_exception.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "models/sale.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_controller_sale {

namespace {

// After a sale gets no answer or a server failure, this sentence is appended to the stored error
// message. The failure the caller receives stays without it.
const QString kRetry = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.");
// Stored when a line is added to the cart while a sale identifier is still pending. The cart is
// left as it was.
const QString kPendingAdd =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
// Stored and thrown when closeCash is refused because a sale identifier is pending. No request is
// sent.
const QString kPendingClose =
    QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة.");
// Thrown by completeSale when there is no cash session, including when nobody is logged in. The
// check runs before the empty-cart check, so a closed cash with an empty cart still gets this
// text.
const QString kOpenCashFirst = QStringLiteral("افتح الصندوق أولًا.");
const QString kEmptyCart = QStringLiteral("السلة فارغة.");
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
// Stored when completeSale fails with something other than an ApiException, for example an answer
// of the wrong shape.
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
// Transport failures begin with this prefix, and the transport's own text follows it. Tests
// therefore compare only the start of the message.
const QString kTransportPrefix = QStringLiteral("فشل طلب الخادم للمسار /api/sales: ");
const QString kSaleTimeout = QStringLiteral("انتهت مهلة الاتصال بالمسار /api/sales.");

// One cash payment that covers the amount exactly, with no discount. The default of 500 is more
// than the cart filled by fillCart costs.
CheckoutPayment cashPayment(double amount = 500) {
    return CheckoutPayment{.payments = {{SalePaymentMethod::cash, amount}},
                           .cashReceived = amount,
                           .discountAmount = 0};
}

// Reads the identifier from the JSON body of a recorded sale request. The test throws if the key
// is missing or is not a string.
QString requestIdOf(const RecordedRequest& request) {
    return QString::fromStdString(bodyOf(request).at("clientRequestId").get<std::string>());
}

// The store's side of recording sales: a sale is recorded once per request identifier; a
// repeated identifier is answered with the sale already recorded. The first answers can be
// scripted (a lost answer, a refusal); every answer after the script is a success.
class SaleDesk {
public:
    // The handler keeps its own share of the state. The lists stay valid for as long as either the
    // desk or the handler registered on the server exists. A later desk on the same server
    // replaces this handler.
    explicit SaleDesk(FakeStoreServer& server) : state_(std::make_shared<State>()) {
        server.on("POST", "/api/sales", [state = state_](const RecordedRequest& request) {
            const QString id = requestIdOf(request);
            state->received.push_back(id);
            ScriptedResponse answer;
            // Scripted answers are used up in order, one per request. Once they are gone, each
            // request succeeds with sale 41. Its "again" flag is true when this identifier was
            // recorded before.
            if (!state->script.isEmpty()) {
                answer = state->script.takeFirst();
            } else {
                const bool again = state->recorded.contains(id);
                answer = ScriptedResponse::json(200, saleResultJson(41, "S-000041", again));
            }
            // A sale the server refused (4xx) is not recorded; any other answer follows the
            // commit, a server failure's too.
            const bool refused = answer.status >= 400 && answer.status <= 499 &&
                                 answer.behaviour == ScriptedResponse::Behaviour::Normal;
            // Only a 4xx answer sent normally leaves the sale unrecorded. A dropped connection, an
            // answer that never comes, a 5xx or an unreadable 2xx all count as committed. So the
            // first retry with the same identifier receives the "again" answer, and recorded()
            // still holds the identifier only once.
            if (!refused && !state->recorded.contains(id)) {
                state->recorded.push_back(id);
            }
            return answer;
        });
    }

    // Queues an answer for the next request that has none scripted. Call it before the sale
    // request goes out.
    void script(const ScriptedResponse& answer) { state_->script.push_back(answer); }
    const QStringList& received() const { return state_->received; }
    const QStringList& recorded() const { return state_->recorded; }

private:
    struct State {
        QList<ScriptedResponse> script;
        QStringList received;  // every clientRequestId, in arrival order
        QStringList recorded;  // distinct identifiers the store recorded a sale for
    };
    std::shared_ptr<State> state_;
};

// Milk (piece, 120) and cheese (weighed, 1800 per kg) in the catalogue.
void seedCatalogue(FakeStoreServer& server) {
    server.onJson("GET", "/api/products",
                  fixtures::array({fixtures::product(1, "حليب", 120, 10),
                                   fixtures::product(7, "جبن", 1800, 20, R"("measureMode":1)")}));
}

// Adds one piece of milk and 0.3335 kg of cheese, which gives two cart lines. Tests compare
// against this count.
void fillCart(AppController& controller) {
    controller.addToCart(controller.catalogue().products().at(0));
    controller.addMeasuredToCart(controller.catalogue().products().at(1), 0.3335);
}

}  // namespace

class ControllerSaleTest : public QObject {
    Q_OBJECT

private slots:
    void bodyKeysOrderAndRounding();
    void identifierIsStoredBeforeSending();
    void successClearsCartAndReloadsProducts();
    void lostAnswerKeepsTheIdentifier_data();
    void lostAnswerKeepsTheIdentifier();
    void retryAfterLostAnswerRecordsOnce();
    void serverFailureKeepsTheIdentifier_data();
    void serverFailureKeepsTheIdentifier();
    void failureClasses_data();
    void failureClasses();
    void recordedSaleStandsWhenTheReloadFails();
    void preconditionsChangeNothing();
    void saleDetailsAreReadDirectly();
    void saleDetailsWhenLoggedOut();
    void closeCashRefusedWhileSalePending();
    void closeCashWithoutSessionLeavesPendingSale();
    void closeCashLeavesNoPendingSale();
};

void ControllerSaleTest::bodyKeysOrderAndRounding() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    // A third line comes from a scale label. It carries the barcode, profile 3 and an embedded
    // total of 450.0, and the body must leave that total out.
    c.addMeasuredToCart(c.catalogue().products().at(1), 0.25, QStringLiteral("2100007002508"), 3,
                        450.0);
    SaleDesk desk(f.server);

    // The amounts all have a third decimal so the rounding shows in the body. 1000.005 becomes
    // 1000.01, 20.004 becomes 20.0, and both 0.125 and 1500.125 round up to 0.13 and 1500.13.
    const SaleResult result = awaitTask(c.completeSale(CheckoutPayment{
        .payments = {{SalePaymentMethod::cash, 1000.005}, {SalePaymentMethod::card, 20.004}},
        .cashReceived = 1500.125,
        .discountAmount = 0.125}));
    QCOMPARE(result.id, 41);
    QCOMPARE(result.saleNumber, QStringLiteral("S-000041"));
    // These values come from the desk's canned answer, not from the cart. The result reflects what
    // the store returned.
    QCOMPARE(result.total, 300.0);
    QCOMPARE(result.changeDue, 200.0);
    QCOMPARE(result.payments.size(), 1);
    QCOMPARE(result.payments.front().method, SalePaymentMethod::cash);

    const QList<RecordedRequest> sales = f.server.requestsTo("POST", "/api/sales");
    QCOMPARE(sales.size(), 1);
    const QString id = requestIdOf(sales.front());
    // The identifier must be a random (version 4) UUID in lower-case hex. The variant nibble must
    // be 8, 9, a or b.
    QVERIFY(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}$"))
            .match(id)
            .hasMatch());
    // Keys in their fixed order, money with two decimals (halves away from zero), quantities
    // as they are, the label's embedded total left out.
    QCOMPARE(QString::fromUtf8(sales.front().body),
             QStringLiteral(R"({"clientRequestId":")") + id +
                 QStringLiteral(
                     R"(","registerId":1,"cashSessionId":11,"items":[)"
                     R"({"productId":1,"quantity":1.0,"sourceScaleBarcode":null,)"
                     R"("scaleBarcodeProfileId":null},)"
                     R"({"productId":7,"quantity":0.3335,"sourceScaleBarcode":null,)"
                     R"("scaleBarcodeProfileId":null},)"
                     R"({"productId":7,"quantity":0.25,"sourceScaleBarcode":"2100007002508",)"
                     R"("scaleBarcodeProfileId":3}],)"
                     R"("payments":[{"method":1,"amount":1000.01},{"method":2,"amount":20.0}],)"
                     R"("discountAmount":0.13,"cashReceived":1500.13})"));
    QCOMPARE(sales.front().header("content-type"), "application/json; charset=utf-8");
    // The request carries the login's bearer token.
    QVERIFY(sales.front().header("authorization").startsWith("Bearer "));
}

void ControllerSaleTest::identifierIsStoredBeforeSending() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    SaleDesk desk(f.server);
    // Holds the sale answer so the test can inspect the controller while the request is still in
    // flight.
    const auto gate = f.server.hold("POST", "/api/sales");

    QVERIFY(!c.pendingSaleRequestId());
    // The task runs up to its first suspension, so the identifier must already be stored when
    // completeSale returns.
    auto sale = c.completeSale(cashPayment());
    // Stored at once, before the request has even left.
    QVERIFY(c.pendingSaleRequestId());
    const QString stored = *c.pendingSaleRequestId();
    QVERIFY(f.server.waitForRequests(1));
    QCOMPARE(requestIdOf(f.server.requests().front()), stored);
    QVERIFY(c.busy());
    QCOMPARE(c.cart().size(), 2);  // emptied only once the answer is read

    gate->open();
    (void)awaitTask(std::move(sale));
    // A readable successful answer clears the pending identifier and the busy flag.
    QVERIFY(!c.pendingSaleRequestId());
    QVERIFY(!c.busy());
}

void ControllerSaleTest::successClearsCartAndReloadsProducts() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().searchProducts(QStringLiteral("حليب")));
    fillCart(c);
    const Cart* cart = &c.cart();
    // A product with zero stock is refused, which stores an error message. The test then checks
    // that completeSale clears that message when it starts.
    c.addToCart(productFromJson(fixtures::product(1, "حليب", 120, 0)));  // stores a refusal
    QVERIFY(c.errorMessage());
    f.forget();
    SaleDesk desk(f.server);
    f.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 120, 9),
                         fixtures::product(7, "جبن", 1800, 19.6665, R"("measureMode":1)")}));

    (void)awaitTask(c.completeSale(cashPayment()));
    QVERIFY(c.cart().isEmpty());
    // The cart is emptied in place, so references taken earlier stay valid.
    QCOMPARE(&c.cart(), cart);
    QVERIFY(!c.pendingSaleRequestId());
    QVERIFY(!c.errorMessage());  // cleared when the sale started
    // After the sale, the product list is reloaded with an empty search and a limit of 200. The
    // stored search text is still kept, as the check on productSearch shows.
    QCOMPARE(f.server.log(), (QStringList{QStringLiteral("POST /api/sales"),
                                          QStringLiteral("GET /api/products?search=&limit=200")}));
    QCOMPARE(c.catalogue().products().size(), 2);
    QCOMPARE(c.catalogue().products().front().stockQuantity, 9.0);
    QCOMPARE(c.catalogue().productSearch(), QStringLiteral("حليب"));
    // One notification is sent when the controller turns busy and one when it finishes. The sale
    // and the reload do not add any others.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy && !f.seen.at(1).busy);

    // The next sale makes a new identifier.
    fillCart(c);
    (void)awaitTask(c.completeSale(cashPayment()));
    QCOMPARE(desk.received().size(), 2);
    QVERIFY(desk.received().at(0) != desk.received().at(1));
}

void ControllerSaleTest::lostAnswerKeepsTheIdentifier_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("message");  // the failure's own text, or its start
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("code");
    // The connection closes partway through a 200 body. The message is compared only by its
    // prefix, and the error code is http_transport_error.
    QTest::newRow("connection dropped mid-answer")
        << ScriptedResponse::closeMidBody(200, saleResultJson(41), 12) << kTransportPrefix << false
        << QStringLiteral("http_transport_error");
    // No answer arrives before the timeout. The message is exact and no error code is stored.
    QTest::newRow("head time-out")
        << ScriptedResponse::neverAnswer() << kSaleTimeout << true << QString();
}

void ControllerSaleTest::lostAnswerKeepsTheIdentifier() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QFETCH(QString, code);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.cart();
    f.forget();
    SaleDesk desk(f.server);
    desk.script(answer);

    const TaskOutcome outcome = outcomeOf(c.completeSale(cashPayment()));
    QVERIFY(outcome.apiFailure);
    // No HTTP status exists when the answer was lost.
    QVERIFY(!outcome.apiFailure->statusCode());
    const QString thrown = outcome.apiFailure->message();
    QVERIFY2(exact ? thrown == message : thrown.startsWith(message), qPrintable(thrown));
    QVERIFY(!thrown.endsWith(kRetry));  // the caller gets the failure as it was

    // The pending identifier equals the one the desk received. A retry would therefore be seen by
    // the store as the same sale.
    QCOMPARE(c.pendingSaleRequestId(), desk.received().front());
    QCOMPARE(c.errorMessage(), thrown + kRetry);
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    QCOMPARE(c.cart(), lines);
    QCOMPARE(c.cart().at(0)->quantity, 1.0);
    QVERIFY(!c.busy());
    // Start, end, and the extended message.
    QCOMPARE(f.notifications(), 3);
    QVERIFY(f.seen.at(0).busy);
    QVERIFY(!f.seen.at(1).busy);
    QCOMPARE(f.seen.at(1).message, thrown);
    QCOMPARE(f.seen.at(2).message, thrown + kRetry);
    // A failed sale reloads nothing.
    QCOMPARE(f.server.requestsTo("GET", "/api/products").size(), 0);

    // While the sale is pending, adding to the cart is refused. The milk quantity stays at 1.
    c.addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.cart().at(0)->quantity, 1.0);
}

void ControllerSaleTest::retryAfterLostAnswerRecordsOnce() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    SaleDesk desk(f.server);
    desk.script(ScriptedResponse::closeMidBody(200, saleResultJson(41), 12));

    // The scripted mid-body close counts as committed on the desk, so the identifier is recorded
    // on this first attempt.
    QVERIFY(!outcomeOf(c.completeSale(cashPayment())).succeeded);
    const QString pending = *c.pendingSaleRequestId();

    // The network is back: the same checkout is repeated with the same identifier, and the
    // store answers with the sale it already recorded.
    f.forget();
    // The retry sends the same identifier. The desk has no script left and finds the identifier
    // recorded, so it answers with the existing sale instead of recording a new one.
    const SaleResult result = awaitTask(c.completeSale(cashPayment()));
    QCOMPARE(result.id, 41);
    QCOMPARE(desk.received(), (QStringList{pending, pending}));
    QCOMPARE(desk.recorded(), QStringList{pending});
    QVERIFY(!c.pendingSaleRequestId());
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.errorMessage());
    QCOMPARE(f.server.log().back(), QStringLiteral("GET /api/products?search=&limit=200"));
    // Only the retry's busy-on and busy-off notifications are counted, because forget() dropped
    // those from the first attempt.
    QCOMPARE(f.notifications(), 2);
}

// A server or a proxy in front of it may fail its answer after the sale was committed: the sale
// is kept pending as after a lost answer, and checking out again repeats it instead of selling
// the goods a second time.
void ControllerSaleTest::serverFailureKeepsTheIdentifier_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("500 with a problem body")
        << ScriptedResponse::json(500, R"({"code":"server_error","message":"boom"})") << 500;
    QTest::newRow("a proxy's 502 page")
        << ScriptedResponse::text(502, "<html>Bad Gateway</html>", "text/html") << 502;
    QTest::newRow("503 without a body") << ScriptedResponse::empty(503) << 503;
}

void ControllerSaleTest::serverFailureKeepsTheIdentifier() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(int, status);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.cart();
    SaleDesk desk(f.server);
    desk.script(answer);

    const TaskOutcome outcome = outcomeOf(c.completeSale(cashPayment()));
    QVERIFY(outcome.apiFailure);
    // Unlike a lost answer, the failure here carries the HTTP status.
    QCOMPARE(outcome.apiFailure->statusCode(), status);
    const QString thrown = outcome.apiFailure->message();
    const QString pending = desk.received().front();
    QCOMPARE(c.pendingSaleRequestId(), pending);
    QCOMPARE(c.errorMessage(), thrown + kRetry);
    QCOMPARE(c.cart(), lines);
    // The cart waits for the sale, as after a lost answer.
    c.addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.cart().at(0)->quantity, 1.0);

    // The retry repeats the pending identifier, and the desk records it only once.
    const SaleResult result = awaitTask(c.completeSale(cashPayment()));
    QCOMPARE(result.id, 41);
    QCOMPARE(desk.received(), (QStringList{pending, pending}));
    QCOMPARE(desk.recorded(), QStringList{pending});
    QVERIFY(!c.pendingSaleRequestId());
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.errorMessage());
}

void ControllerSaleTest::failureClasses_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("keepsIdentifier");
    QTest::addColumn<QString>("message");  // exact text stored and thrown
    QTest::addColumn<QString>("code");
    // A status of -1 marks a row whose failure is not an ApiException, so the message and status
    // are not checked on the thrown object.
    QTest::addColumn<int>("status");  // 0: none, -1: not an ApiException

    const QString unreadable = QStringLiteral(
        "وصل التطبيق إلى الخادم، لكن استجابة المسار /api/sales ليست بصيغة JSON المتوقعة. تحقق "
        "من توافق إصدار الخادم.");
    // A 4xx that reports a known code is translated into its own message and is not recorded. The
    // identifier is dropped, so the next checkout sends a new one.
    QTest::newRow("409 insufficient stock")
        << ScriptedResponse::json(409, R"({"code":"insufficient_stock","message":"short"})")
        << false << QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون.")
        << QStringLiteral("insufficient_stock") << 409;
    QTest::newRow("400 without a problem body")
        << ScriptedResponse::text(400, "Bad Request") << false
        << QStringLiteral("رفض الخادم البيانات المرسلة.") << QString() << 400;
    QTest::newRow("400 cash session required")
        << ScriptedResponse::json(400, R"({"code":"cash_session_required"})") << false
        << QStringLiteral("يجب فتح الصندوق قبل تنفيذ البيع.")
        << QStringLiteral("cash_session_required") << 400;
    // The store answered 2xx but the body cannot be read, so the sale may be committed. The
    // identifier is kept, but no retry sentence is appended.
    QTest::newRow("200 with an unreadable body")
        << ScriptedResponse::text(200, "<html>done</html>", "text/html") << true << unreadable
        << QStringLiteral("invalid_server_response") << 200;
    QTest::newRow("201 with an unreadable body")
        << ScriptedResponse::text(201, "saved") << true << unreadable
        << QStringLiteral("invalid_server_response") << 201;
    // Well-formed JSON that lacks the result's fields, an array and an empty 204 all fail outside
    // ApiException. The identifier is still kept.
    QTest::newRow("200 of the wrong shape")
        << ScriptedResponse::json(200, R"({"id":41,"saleNumber":"S-000041"})") << true
        << kUnexpected << QString() << -1;
    QTest::newRow("200 with an array")
        << ScriptedResponse::json(200, "[]") << true << kUnexpected << QString() << -1;
    QTest::newRow("204 without a body")
        << ScriptedResponse::empty(204) << true << kUnexpected << QString() << -1;
}

void ControllerSaleTest::failureClasses() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, keepsIdentifier);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(int, status);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.cart();
    f.forget();
    SaleDesk desk(f.server);
    desk.script(answer);

    const TaskOutcome outcome = outcomeOf(c.completeSale(cashPayment()));
    QVERIFY(!outcome.succeeded);
    if (status < 0) {
        QVERIFY(outcome.otherFailure);
    } else {
        QVERIFY(outcome.apiFailure);
        QCOMPARE(outcome.apiFailure->message(), message);
        QCOMPARE(outcome.apiFailure->statusCode(), status);
    }
    // The stored text is the wrapper's alone: only a sale without any answer, or answered with
    // a server failure, gets the retry sentence.
    QCOMPARE(c.errorMessage(), message);
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    QCOMPARE(f.notifications(), 2);
    QCOMPARE(c.cart(), lines);
    // Four rows drop the identifier and four keep it: the 4xx rows drop it, and every readable or
    // unreadable 2xx row keeps it.
    QCOMPARE(c.pendingSaleRequestId().has_value(), keepsIdentifier);
    if (keepsIdentifier) {
        QCOMPARE(c.pendingSaleRequestId(), desk.received().front());
    }

    // The next checkout repeats the identifier only when it was kept.
    (void)awaitTask(c.completeSale(cashPayment()));
    QCOMPARE(desk.received().size(), 2);
    QCOMPARE(desk.received().at(0) == desk.received().at(1), keepsIdentifier);
    QVERIFY(c.cart().isEmpty());
}

void ControllerSaleTest::recordedSaleStandsWhenTheReloadFails() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    f.forget();
    SaleDesk desk(f.server);
    // The sale succeeds, but the product reload after it never gets an answer.
    f.server.on("GET", "/api/products", ScriptedResponse::neverAnswer());

    // The sale is recorded: the cashier gets its result (a failure would have the goods rung up
    // again), and the banner tells why the list did not reload.
    std::optional<SaleResult> result;
    try {
        result = awaitTask(c.completeSale(cashPayment()));
    } catch (const ApiException& error) {
        QFAIL(qPrintable(error.message()));
    }
    QVERIFY(result);
    QCOMPARE(result->saleNumber, QStringLiteral("S-000041"));
    const QString timeout = QStringLiteral("انتهت مهلة الاتصال بالمسار /api/products.");
    // Nothing to repeat, nothing appended.
    QVERIFY(!c.pendingSaleRequestId());
    QVERIFY(c.cart().isEmpty());
    QCOMPARE(c.errorMessage(), timeout);
    // Still only the busy-on and busy-off notifications, even though the reload failed.
    QCOMPARE(f.notifications(), 2);
    QCOMPARE(desk.recorded().size(), 1);

    // The cart is open again.
    c.addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.cart().size(), 1);
}

void ControllerSaleTest::preconditionsChangeNothing() {
    // Not logged in at all: no till.
    {
        MemorySettingsStore store;
        // A controller built only on a settings store has no till and no session.
        AppController bare(store);
        const TaskOutcome outcome = outcomeOf(bare.completeSale(cashPayment()));
        QCOMPARE(outcome.failureText(), kOpenCashFirst);
        QVERIFY(!bare.pendingSaleRequestId());
    }

    struct Case {
        const char* name;
        bool cashOpen;
        bool withLine;
        QString text;
    };
    // Cash is checked before the cart, so both closed-cash cases get the same text. Only an open
    // cash with an empty cart reaches the empty-cart text.
    for (const Case& test : {Case{"cash closed, cart full", false, true, kOpenCashFirst},
                             Case{"cash closed, cart empty", false, false, kOpenCashFirst},
                             Case{"cash open, cart empty", true, false, kEmptyCart}}) {
        ControllerFixture f;
        seedCatalogue(f.server);
        f.logIn(test.cashOpen);
        AppController& c = f.controller;
        if (test.withLine) {
            c.addToCart(c.catalogue().products().at(0));
        }
        // A refusal stored beforehand lets the test show that a failed precondition leaves the
        // stored message untouched.
        c.addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));  // a stored refusal
        const std::optional<QString> before = c.errorMessage();
        f.forget();

        const TaskOutcome outcome = outcomeOf(c.completeSale(cashPayment()));
        QVERIFY2(outcome.apiFailure, test.name);
        QVERIFY2(outcome.failureText() == test.text, test.name);
        // A local refusal carries neither an HTTP status nor an error code.
        QVERIFY2(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code(), test.name);
        QVERIFY2(!c.pendingSaleRequestId(), test.name);
        QVERIFY2(c.errorMessage() == before, test.name);
        QVERIFY2(!c.busy(), test.name);
        QVERIFY2(f.notifications() == 0, test.name);
        // No request is sent, no notification is raised and the cart is unchanged.
        QVERIFY2(f.server.log().isEmpty(), test.name);
        QVERIFY2(c.cart().size() == (test.withLine ? 1 : 0), test.name);
    }
}

void ControllerSaleTest::saleDetailsAreReadDirectly() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    // An earlier refusal that getSaleDetails must leave in place, since reading details never
    // touches the stored error.
    c.addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));  // a stored refusal
    const std::optional<QString> before = c.errorMessage();
    f.forget();
    f.server.onJson(
        "GET", "/api/sales/41",
        R"({"id":41,"saleNumber":"S-000041","soldAtUtc":"2026-12-15T10:15:00.123456Z",)"
        R"("cashierName":"سارة","registerName":"كاشير 1","status":1,"subtotal":390.3,)"
        R"("discountAmount":0.3,"total":390,"returnedAmount":0,"netTotal":390,"items":[)"
        R"({"saleItemId":301,"productId":1,"productName":"حليب","sku":"SKU1","quantity":2,)"
        R"("returnedQuantity":0,"unitPrice":120,"lineTotal":240},)"
        R"({"saleItemId":302.9,"productId":7,"productName":"جبن","sku":"SKU7","quantity":0.0835,)"
        R"("returnedQuantity":0,"unitPrice":1800,"lineTotal":150.3,"measureMode":1,)"
        R"("unitName":"كغ","priceBasisQuantity":0.5,"sourceScaleBarcode":"2100007000835",)"
        R"("scaleBarcodeProfileId":3,"embeddedTotal":150.3}],)"
        R"("payments":[{"method":1,"amount":300},{"method":2,"amount":90},{"method":3,"amount":0}],)"
        R"("cashReceived":400,"changeDue":10})");

    const SaleDetails details = awaitTask(c.getSaleDetails(41));
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/sales/41")});
    QCOMPARE(f.notifications(), 0);
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(details.id, 41);
    QCOMPARE(details.saleNumber, QStringLiteral("S-000041"));
    QCOMPARE(details.soldAtUtc.toUtcIsoString(), QStringLiteral("2026-12-15T10:15:00.123456Z"));
    QCOMPARE(details.cashierName, QStringLiteral("سارة"));
    QCOMPARE(details.registerName, QStringLiteral("كاشير 1"));
    QCOMPARE(details.subtotal, 390.3);
    QCOMPARE(details.discountAmount, 0.3);
    QCOMPARE(details.total, 390.0);
    QCOMPARE(details.netTotal, 390.0);
    QCOMPARE(details.cashReceived, 400.0);
    QCOMPARE(details.changeDue, 10.0);
    QCOMPARE(details.items.size(), 2);
    const SaleDetailLine& piece = details.items.at(0);
    // The piece line omits the measure fields, so it defaults to piece mode, the piece unit name
    // and a price basis of 1.0.
    QCOMPARE(piece.saleItemId, 301);
    QCOMPARE(piece.measureMode, ProductMeasureMode::piece);
    QCOMPARE(piece.unitName, QStringLiteral("قطعة"));
    QCOMPARE(piece.priceBasisQuantity, 1.0);
    QVERIFY(!piece.sourceScaleBarcode);
    const SaleDetailLine& label = details.items.at(1);
    // The fractional identifier 302.9 is read as 302.
    QCOMPARE(label.saleItemId, 302);
    QCOMPARE(label.measureMode, ProductMeasureMode::weight);
    QCOMPARE(label.unitName, QStringLiteral("كغ"));
    QCOMPARE(label.priceBasisQuantity, 0.5);
    QCOMPARE(label.quantity, 0.0835);
    QCOMPARE(label.sourceScaleBarcode, QStringLiteral("2100007000835"));
    QCOMPARE(details.payments.size(), 3);
    QCOMPARE(details.payments.at(1).method, SalePaymentMethod::card);
    // An unknown payment method code is read as cash.
    QCOMPARE(details.payments.at(2).method, SalePaymentMethod::cash);  // unknown code 3

    // A failure reaches only the caller.
    f.forget();
    f.server.onJson("GET", "/api/sales/42", R"({"code":"resource_not_found"})", 404);
    const TaskOutcome missing = outcomeOf(c.getSaleDetails(42));
    // A 404 problem body is turned into its own message for the caller only. Nothing is stored and
    // nothing is notified.
    QCOMPARE(missing.failureText(), QStringLiteral("المسار المطلوب غير موجود على الخادم."));
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(f.notifications(), 0);
    f.server.onJson("GET", "/api/sales/43", R"({"id":43})");
    // A body missing required fields fails outside ApiException and is also left unstored.
    QVERIFY(outcomeOf(c.getSaleDetails(43)).otherFailure);
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(f.notifications(), 0);
}

void ControllerSaleTest::saleDetailsWhenLoggedOut() {
    MemorySettingsStore store;
    AppController c(store);
    int notifications = 0;
    QObject::connect(&c, &AppController::changed, [&] { ++notifications; });
    const TaskOutcome outcome = outcomeOf(c.getSaleDetails(41));
    QVERIFY(outcome.apiFailure);
    // Logged out, the call is refused locally without a status or code, stores nothing and
    // notifies no one.
    QCOMPARE(outcome.failureText(), kLoginFirst);
    QVERIFY(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code());
    QVERIFY(!c.errorMessage());
    QCOMPARE(notifications, 0);
}

void ControllerSaleTest::closeCashRefusedWhileSalePending() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    // The fixture leaves a sale pending and returns its identifier. It also leaves a stored
    // message, and the refusal must replace that message.
    const QString pending = f.leaveSalePending();
    const std::optional<QString> message = c.errorMessage();
    const Cart lines = c.cart();
    f.forget();

    const TaskOutcome outcome = outcomeOf(c.closeCash(1000, QStringLiteral("نهاية اليوم")));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.failureText(), kPendingClose);
    QVERIFY(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code());
    QVERIFY(f.server.log().isEmpty());
    // Not silent: the banner shows the refusal; the earlier message gives way to it.
    QVERIFY(message != kPendingClose);
    // Unlike the sale preconditions, this refusal is stored and notified once, without turning
    // busy.
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!c.busy());
    QCOMPARE(c.errorMessage(), kPendingClose);
    // The cash session stays open, and the cart and the pending identifier are kept.
    QCOMPARE(c.cashSession(), CashSession{ControllerFixture::cashSessionId});
    QCOMPARE(c.cart(), lines);
    QCOMPARE(c.pendingSaleRequestId(), pending);

    // Once the sale is settled the cash closes as usual.
    f.server.onJson("POST", "/api/sales", saleResultJson(41));
    (void)awaitTask(c.completeSale(cashPayment()));
    f.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    f.forget();
    // Once the pending sale is settled, closing posts to session 11's close route and clears the
    // session.
    awaitTask(c.closeCash(1000));
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("POST /api/cash-sessions/11/close")});
    QVERIFY(!c.cashSession());
}

void ControllerSaleTest::closeCashWithoutSessionLeavesPendingSale() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const QString pending = f.leaveSalePending();

    // Logging in again where the cash has been closed keeps the pending sale and the cart.
    f.logIn(/*cashOpen=*/false);
    QVERIFY(!c.cashSession());
    QCOMPARE(c.pendingSaleRequestId(), pending);
    QCOMPARE(c.cart().size(), 2);

    // With no cash session, closeCash returns without a request or a notification, and the pending
    // sale stays.
    awaitTask(c.closeCash(500));
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 0);
    QCOMPARE(c.pendingSaleRequestId(), pending);
    QCOMPARE(c.cart().size(), 2);
    // A checkout with no cash open fails locally and still keeps the pending identifier.
    QCOMPARE(outcomeOf(c.completeSale(cashPayment())).failureText(), kOpenCashFirst);
    QCOMPARE(c.pendingSaleRequestId(), pending);
}

void ControllerSaleTest::closeCashLeavesNoPendingSale() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(5)}));
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    QCOMPARE(c.suspendedCarts().size(), 1);
    f.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));

    // A successful close empties the cart and the suspended carts and leaves no pending
    // identifier. The current register stays as it was.
    awaitTask(c.closeCash(1000));
    QVERIFY(!c.cashSession());
    QVERIFY(c.cart().isEmpty());
    QVERIFY(c.suspendedCarts().isEmpty());
    QVERIFY(!c.pendingSaleRequestId());
    QCOMPARE(c.currentRegister()->id, 1);
}

ORVANE_TEST_GUILESS_MAIN(ControllerSaleTest)
#include "test_controller_sale.moc"
}  // namespace test_controller_sale
