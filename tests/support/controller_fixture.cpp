/*
 * Builds a controller against a fake store server on a loopback port, with settings that already
 * name a device and register 1, and records the busy flag and error texts at every change
 * notification. logIn() logs in for real, waits for the stock stream it opens, then empties the
 * request log and those records, so a test sees only its own traffic. The other helpers fill the
 * cart, leave a sale pending, and build or parse JSON bodies.
 */
#include "support/controller_fixture.h"

#include <QTest>
#include "api/api_client.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "models/cart_line.h"
#include "models/sale.h"
#include "models/session.h"
#include "support/scaled_limits.h"

ControllerFixture::ControllerFixture(const ApiTimeouts& timeouts) {
    // A listen failure is fatal, since the login's base URL comes from this server.
    if (!server.listen()) {
        qFatal("no loopback port for the fake store server");
    }
    server.seedStore();
    // The live stock stream stays open and silent, so it neither reloads products nor
    // reconnects while a test runs.
    server.on("GET", "/api/products/stock-events", ScriptedResponse::hold());
    // Written before initialize() so the controller starts from these settings.
    store.values = {
        {QStringLiteral("legacySettingsMigrated"), true},
        {QStringLiteral("deviceId"), QStringLiteral("0b7e3f52-1c4d-4e8a-9f21-5a6b7c8d9e0f")},
        {QStringLiteral("deviceName"), QStringLiteral("Till PC")},
        {QStringLiteral("registerId"), qint64(registerId)},
    };
    controller.setApiTimeouts(timeouts);
    awaitTask(controller.initialize());
    // Connected after initialize(), so the start-up notifications are not recorded.
    connection_ = QObject::connect(&controller, &AppController::changed, [this] {
        seen.push_back({controller.busy(), controller.errorMessage(), controller.errorCode()});
    });
}

ControllerFixture::~ControllerFixture() {
    // Members are destroyed in reverse order, so seen goes before controller; without the
    // disconnect, a notification during the controller's teardown would write into it.
    QObject::disconnect(connection_);
}

void ControllerFixture::shortenLimits() {
    // Set on the controller and on its current client alike.
    const ApiTimeouts tenth = answerLimitsScaled(0.1);
    controller.setApiTimeouts(tenth);
    controller.requireApi()->setTimeouts(tenth);
}

void ControllerFixture::logIn(bool cashOpen) {
    if (cashOpen) {
        server.onJson("GET", "/api/cash-sessions/current",
                      fixtures::cashSession(cashSessionId, registerId));
    } else {
        server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    }
    const auto streams = [this] {
        return server.requestsTo("GET", "/api/products/stock-events").size();
    };
    // Counted before the login so the wait below can tell the stream this login opens from earlier
    // ones.
    const qsizetype streamsBefore = streams();
    const TaskOutcome outcome = outcomeOf(
        controller.login(server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("secret")));
    if (!outcome.succeeded) {
        qFatal("the fixture's login failed: %s", qPrintable(outcome.failureText()));
    }
    // Guards that the cash route scripted above is the one the login read.
    if (cashOpen != controller.till().cashSession().has_value()) {
        qFatal("the fixture's login did not see the cash as asked");
    }
    // The stream the login starts connects on its own time, however late a loaded machine lets
    // it; its request must not show up in the test's log.
    if (!QTest::qWaitFor([&] { return streams() > streamsBefore; }, 30000)) {
        qFatal("the stock stream of the fixture's login did not connect");
    }
    forget();
}

void ControllerFixture::forget() {
    server.clearLog();
    seen.clear();
}

void ControllerFixture::cartHoldsSearchedMilk() {
    server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "حليب")}));
    awaitTask(controller.catalogue().searchProducts(QStringLiteral("حليب")));
    // The cart is not under test: the line goes in directly.
    auto line = std::make_shared<CartLine>();
    line->product = controller.catalogue().products().front();
    line->quantity = 1;
    // const_cast writes into the cart, which the controller only exposes read-only.
    const_cast<Cart&>(controller.sale().cart()).push_back(line);
}

QString ControllerFixture::leaveSalePending() {
    // One cash payment of 100 goes against the cut-off answer; the fixture fails unless the
    // checkout fails and a request identifier is kept.
    server.on("POST", "/api/sales", ScriptedResponse::closeMidBody(200, saleResultJson(900), 10));
    const TaskOutcome outcome = outcomeOf(controller.sale().completeSale(
        CheckoutPayment{.payments = {{SalePaymentMethod::cash, 100}}, .cashReceived = 100}));
    if (outcome.succeeded || !controller.sale().pendingSaleRequestId()) {
        qFatal("the fixture could not leave a sale pending");
    }
    return *controller.sale().pendingSaleRequestId();
}

Product productFromJson(const QByteArray& json) {
    return Product::fromJson(Json::parse(json.toStdString()));
}

Json bodyOf(const RecordedRequest& request) {
    return Json::parse(request.body.toStdString());
}

// The fixed amounts agree with each other: a total of 300 paid in cash, with 500 received, gives
// change of 200.
QByteArray saleResultJson(qint64 id, const QByteArray& saleNumber, bool wasAlreadyProcessed) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"saleNumber":")" + saleNumber +
           R"(","soldAtUtc":"2026-12-15T10:15:00.250Z","subtotal":300,"discountAmount":0,)"
           R"("total":300,"payments":[{"method":1,"amount":300}],"cashReceived":500,)"
           R"("changeDue":200,"wasAlreadyProcessed":)" +
           (wasAlreadyProcessed ? QByteArray("true") : QByteArray("false")) + '}';
}
