#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "api/api_client.h"
#include "api/stock_stream.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "core/json.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "models/session.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/test_main.h"

namespace test_catalogue_feature_stock_sync {

using namespace std::chrono_literals;

namespace {

constexpr int reconnectMs = 300;
const QByteArray streamPath = "/api/products/stock-events";

QByteArray stockEvent(int id, double quantity) {
    return R"(event: stock
data: {"productId":)" +
           QByteArray::number(id) + R"(,"stockQuantity":)" + QByteArray::number(quantity) +
           R"(,"changedAtUtc":"2026-12-15T10:00:00Z"}

)";
}

const QByteArray readyEvent = "event: ready\ndata:\n\n";

// The raw value of the "search" parameter of a product list request.
QByteArray searchOf(const RecordedRequest& request) {
    for (const QByteArray& pair : request.query().split('&')) {
        if (pair.startsWith("search=")) {
            return pair.mid(7);
        }
    }
    return "(none)";
}

Product productFrom(const QByteArray& json) {
    return Product::fromJson(Json::parse(json.toStdString()));
}

// The controller's reconnect waiting to fire: its own single-shot timer of that delay. It is the
// only way a stream comes back, so with none pending and one stream left, nothing will follow.
QTimer* pendingReconnect(const AppController& controller, int delayMs = reconnectMs) {
    for (QTimer* timer : controller.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->isSingleShot() && timer->interval() == delayMs) {
            return timer;
        }
    }
    return nullptr;
}

// Ended streams are deleted once their end has been handled, a reconnect scheduled or not.
bool oneStreamLeft(const AppController& controller) {
    return QTest::qWaitFor(
        [&] {
            return controller.findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).size() ==
                   1;
        },
        15000);
}

}  // namespace

class CatalogueFeatureStockSyncTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stockEventsPatchListAndCart();
    void readyReloadsForRememberedSearch();
    void endedStreamReconnectsAfterDelay_data();
    void endedStreamReconnectsAfterDelay();
    void logoutWhileReconnectPendingSendsNothing();
    void logoutSilencesTheOldStreamAndReload();
    void newLoginReplacesTheStream();
    void aRefusedSessionStopsTheStreamUntilTheNextLogin();
    void aRefusalThatPassesReconnectsAfterTheNextAnswer();

private:
    // Counted as they arrive, so that clearing the server's log does not forget them.
    int streamRequests() const { return static_cast<int>(streamRequestTimes.size()); }
    void login();

    std::unique_ptr<FakeStoreServer> server;
    std::unique_ptr<MemorySettingsStore> store;
    TemporaryPendingSales pendingSales;
    std::unique_ptr<AppController> controller;
    ScriptedResponse streamAnswer;
    QList<qint64> streamRequestTimes;
    QElapsedTimer clock;
    int notifications = 0;
};

void CatalogueFeatureStockSyncTest::init() {
    server = std::make_unique<FakeStoreServer>();
    QVERIFY(server->listen());
    server->seedStore();
    server->onJson("GET", "/api/products",
                   fixtures::array({fixtures::product(1, "تفاح", 200, 10, R"("measureMode":1)"),
                                    fixtures::product(2, "حليب", 90, 5)}));
    streamAnswer = ScriptedResponse::hold();
    server->on("GET", streamPath, [this](const RecordedRequest&) { return streamAnswer; });
    clock.start();
    streamRequestTimes.clear();
    connect(server.get(), &ScriptedHttpServer::requestReceived, this, [this](int index) {
        if (server->requests().at(index).path() == streamPath) {
            streamRequestTimes.push_back(clock.elapsed());
        }
    });

    store = std::make_unique<MemorySettingsStore>();
    controller = std::make_unique<AppController>(*store, pendingSales.store);
    controller->catalogue().setStockReconnectDelay(std::chrono::milliseconds(reconnectMs));
    awaitTask(controller->initialize());
    login();
    QVERIFY(server->waitForHeld(1));
    notifications = 0;
    connect(controller.get(), &AppController::changed, this, [this] { ++notifications; });
}

void CatalogueFeatureStockSyncTest::login() {
    awaitTask(
        controller->login(server->baseUrl(), QStringLiteral("cashier"), QStringLiteral("pw")));
}

void CatalogueFeatureStockSyncTest::cleanup() {
    controller.reset();
    store.reset();
    server.reset();
}

void CatalogueFeatureStockSyncTest::stockEventsPatchListAndCart() {
    QCOMPARE(controller->catalogue().products().size(), 2);
    const Product apples = controller->catalogue().products().at(0);
    const Product milk = controller->catalogue().products().at(1);
    // Two scale labels and a weighed line of one product, a piece product, and a product that
    // is in the cart but no longer in the list.
    controller->sale().addMeasuredToCart(apples, 0.5, QStringLiteral("2000001005001"));
    controller->sale().addMeasuredToCart(apples, 0.25, QStringLiteral("2000001002505"));
    controller->sale().addMeasuredToCart(apples, 1.0);
    controller->sale().addToCart(milk);
    controller->sale().addToCart(productFrom(fixtures::product(3, "خبز", 20, 8)));
    QCOMPARE(controller->sale().cart().size(), 5);
    QVERIFY(!controller->errorMessage());
    notifications = 0;

    server->pushHeld(stockEvent(1, 6.5));
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->catalogue().products().at(0).stockQuantity == 6.5; }));
    QCOMPARE(notifications, 1);
    QCOMPARE(controller->catalogue().products().at(0), apples.copyWith(6.5));
    QCOMPARE(controller->catalogue().products().at(1), milk);
    const Cart& cart = controller->sale().cart();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cart.at(i)->product, apples.copyWith(6.5));
    }
    QCOMPARE(cart.at(0)->quantity, 0.5);
    QCOMPARE(cart.at(0)->sourceScaleBarcode.value_or(QString()), QStringLiteral("2000001005001"));
    QCOMPARE(cart.at(3)->product, milk);

    // Unknown products and quantities already held change nothing and notify nobody; the
    // last event shows that the ones before it have been read.
    server->pushHeld(stockEvent(99, 1) + stockEvent(1, 6.5) + stockEvent(2, 5) +
                     stockEvent(3, 2.5));
    QVERIFY(QTest::qWaitFor([&] { return cart.at(4)->product.stockQuantity == 2.5; }));
    QCOMPARE(notifications, 2);
    QCOMPARE(controller->catalogue().products().size(), 2);
    QCOMPARE(controller->catalogue().products().at(1), milk);
    QCOMPARE(cart.at(4)->product.name, QStringLiteral("خبز"));
    QCOMPARE(server->requestsTo("GET", "/api/products").size(), 1);  // the login's load only
}

void CatalogueFeatureStockSyncTest::readyReloadsForRememberedSearch() {
    const QString search = QStringLiteral("حليب");
    awaitTask(controller->catalogue().searchProducts(search));
    const Product milk = controller->catalogue().products().at(1);
    controller->sale().addToCart(milk);
    server->onJson("GET", "/api/products",
                   fixtures::array({fixtures::product(2, "حليب كامل", 95, 4)}));
    server->clearLog();
    notifications = 0;

    server->pushHeld(readyEvent);
    QVERIFY(QTest::qWaitFor([&] { return controller->catalogue().products().size() == 1; }));
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().at(0).path(), QByteArray("/api/products"));
    QCOMPARE(searchOf(server->requests().at(0)), QUrl::toPercentEncoding(search));
    QCOMPARE(notifications, 1);
    QCOMPARE(controller->catalogue().products().at(0).stockQuantity, 4.0);
    // The cart line takes the fresh record; the remembered search stays.
    QCOMPARE(controller->sale().cart().at(0)->product.name, QStringLiteral("حليب كامل"));
    QCOMPARE(controller->sale().cart().at(0)->product.salePrice, 95.0);
    QCOMPARE(controller->catalogue().productSearch(), search);
    QVERIFY(!controller->busy());

    // A failed reload is not shown and changes nothing.
    server->onJson("GET", "/api/products", R"({"message":"boom"})", 500);
    server->pushHeld(readyEvent);
    QVERIFY(
        QTest::qWaitFor([&] { return server->requestsTo("GET", "/api/products").size() == 2; }));
    QVERIFY(nothingHappensWithin(100, [&] {
        return notifications == 1 && !controller->errorMessage() &&
               controller->catalogue().products().size() == 1;
    }));
    QCOMPARE(notifications, 1);
    QVERIFY(!controller->errorMessage());
    QCOMPARE(controller->catalogue().products().size(), 1);
}

void CatalogueFeatureStockSyncTest::endedStreamReconnectsAfterDelay_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("server ends the answer") << "clean";
    QTest::newRow("event that is no JSON") << "malformed";
    QTest::newRow("stock event without its members") << "shape";
    QTest::newRow("no endpoint") << "404";
}

void CatalogueFeatureStockSyncTest::endedStreamReconnectsAfterDelay() {
    QFETCH(QString, ending);
    qint64 endedAt = clock.elapsed();
    if (ending == u"clean") {
        server->pushHeld(":\n\n");
        endedAt = clock.elapsed();
        server->closeHeld();
    } else if (ending == u"malformed") {
        endedAt = clock.elapsed();
        server->pushHeld("event: stock\ndata: {nope\n\n");
    } else if (ending == u"shape") {
        endedAt = clock.elapsed();
        server->pushHeld("event: stock\ndata: {\"productId\":1}\n\n");
    } else {
        streamAnswer = ScriptedResponse::empty(404);
        server->pushHeld(":\n\n");
        server->closeHeld();
        // Refusals follow each other one delay apart, for as long as the login lasts.
        QVERIFY(QTest::qWaitFor([&] { return streamRequests() >= 4; }, 5 * reconnectMs + 3000));
        for (int i = 2; i < 4; ++i) {
            const qint64 gap = streamRequestTimes.at(i) - streamRequestTimes.at(i - 1);
            QVERIFY2(gap >= reconnectMs * 95 / 100, qPrintable(QString::number(gap)));
        }
        QVERIFY(!controller->errorMessage());
        QCOMPARE(notifications, 0);
        return;
    }

    QVERIFY(QTest::qWaitFor([&] { return streamRequests() == 2; }, reconnectMs + 3000));
    const qint64 gap = streamRequestTimes.at(1) - endedAt;
    QVERIFY2(gap >= reconnectMs * 95 / 100, qPrintable(QString::number(gap)));
    QVERIFY(server->waitForHeld(1));
    QVERIFY(!controller->errorMessage());
    QCOMPARE(notifications, 0);

    // The new connection works like the first: its "ready" reloads the list.
    server->clearLog();
    server->pushHeld(readyEvent);
    QVERIFY(QTest::qWaitFor([&] { return notifications == 1; }));
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().at(0).path(), QByteArray("/api/products"));
    QCOMPARE(searchOf(server->requests().at(0)), QByteArray());
    QVERIFY(oneStreamLeft(*controller));
    QVERIFY(!pendingReconnect(*controller));
    QCOMPARE(streamRequests(), 2);
}

void CatalogueFeatureStockSyncTest::logoutWhileReconnectPendingSendsNothing() {
    // A pause no loaded machine outlasts before the logout below.
    constexpr int longPauseMs = 60000;
    controller->catalogue().setStockReconnectDelay(std::chrono::milliseconds(longPauseMs));
    server->pushHeld(":\n\n");
    server->closeHeld();
    // The end has been read; the reconnect is waiting.
    QVERIFY(QTest::qWaitFor([&] { return pendingReconnect(*controller, longPauseMs); }, 15000));
    const QPointer<QTimer> pending = pendingReconnect(*controller, longPauseMs);
    QCOMPARE(streamRequests(), 1);
    server->clearLog();
    awaitTask(controller->logout());
    QVERIFY(QTest::qWaitFor([&] { return pending.isNull(); }, 15000));
    QVERIFY(!pendingReconnect(*controller, longPauseMs));
    QVERIFY(controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).isEmpty());
    QCOMPARE(server->log(), QStringList{"POST /api/auth/logout"});
}

void CatalogueFeatureStockSyncTest::logoutSilencesTheOldStreamAndReload() {
    // A "ready" reload still on its way when the user logs out.
    const auto gate = server->hold("GET", "/api/products");
    server->pushHeld(readyEvent);
    QVERIFY(
        QTest::qWaitFor([&] { return server->requestsTo("GET", "/api/products").size() == 2; }));

    awaitTask(controller->logout());
    QVERIFY(!controller->session());
    QVERIFY(QTest::qWaitFor([&] { return server->heldCount() == 0; }));  // the client hung up
    notifications = 0;
    gate->open();
    QVERIFY(nothingHappensWithin(reconnectMs * 2, [&] {
        return notifications == 0 && controller->catalogue().products().isEmpty() &&
               streamRequests() == 1;
    }));
    QCOMPARE(notifications, 0);
    QVERIFY(controller->catalogue().products().isEmpty());
    QCOMPARE(streamRequests(), 1);
}

void CatalogueFeatureStockSyncTest::newLoginReplacesTheStream() {
    login();
    QVERIFY(QTest::qWaitFor([&] { return streamRequests() == 2 && server->heldCount() == 1; }));
    QCOMPARE(server->requestsTo("GET", streamPath).at(1).header("authorization"),
             QByteArray("Bearer token-1"));
    notifications = 0;
    server->pushHeld(stockEvent(2, 1));
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->catalogue().products().at(1).stockQuantity == 1.0; }));
    QCOMPARE(notifications, 1);
    // The first login's stream was ended on purpose: no reconnect follows.
    QVERIFY(oneStreamLeft(*controller));
    QVERIFY(!pendingReconnect(*controller));
    QCOMPARE(streamRequests(), 2);
}

// The server restarted and no longer knows the token: the cashier is told in the session's own
// words, once, and the stream asks nothing more until the next login. Nothing logs out.
void CatalogueFeatureStockSyncTest::aRefusedSessionStopsTheStreamUntilTheNextLogin() {
    streamAnswer = ScriptedResponse::empty(401);
    server->pushHeld(":\n\n");
    server->closeHeld();
    QVERIFY(QTest::qWaitFor([&] { return controller->errorMessage().has_value(); }, 15000));
    QCOMPARE(*controller->errorMessage(), QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد."));
    QCOMPARE(controller->errorCode(), QStringLiteral("authentication_required"));
    QCOMPARE(notifications, 1);
    QVERIFY(controller->session());
    // No stream left and no reconnect waiting: nothing will ask again.
    QVERIFY(QTest::qWaitFor([&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).isEmpty();
    }));
    QVERIFY(!pendingReconnect(*controller));
    QCOMPARE(streamRequests(), 2);

    streamAnswer = ScriptedResponse::hold();
    login();
    QVERIFY(QTest::qWaitFor([&] { return streamRequests() == 3 && server->heldCount() == 1; }));
    QVERIFY(!controller->errorMessage());
}

// A 401 that passes (a proxy's, a server that found its sessions again): the stream waits for
// the next request of the login that the server answers, then connects once and patches the
// list again. A 401 to that request, or to the stream again, keeps it stopped: no storm of
// connections.
void CatalogueFeatureStockSyncTest::aRefusalThatPassesReconnectsAfterTheNextAnswer() {
    streamAnswer = ScriptedResponse::empty(401);
    server->pushHeld(":\n\n");
    server->closeHeld();
    QVERIFY(QTest::qWaitFor([&] { return controller->errorMessage().has_value(); }, 15000));
    QVERIFY(QTest::qWaitFor([&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).isEmpty();
    }));
    QCOMPARE(streamRequests(), 2);

    // Refused again: nothing starts.
    server->on("GET", "/api/health", ScriptedResponse::empty(401));
    QVERIFY(!outcomeOf(controller->api()->request("GET", QStringLiteral("/api/health"))).succeeded);
    QVERIFY(!pendingReconnect(*controller));
    QCOMPARE(streamRequests(), 2);

    // Answered: the stream comes back at once, and the session's words go.
    streamAnswer = ScriptedResponse::hold();
    server->onJson("GET", "/api/health", R"({"status":"ok"})");
    awaitTask(controller->api()->request("GET", QStringLiteral("/api/health")));
    QVERIFY(QTest::qWaitFor([&] { return streamRequests() == 3 && server->heldCount() == 1; }));
    QVERIFY(!controller->errorMessage());
    server->pushHeld(stockEvent(2, 1));
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->catalogue().products().at(1).stockQuantity == 1.0; }));

    // The stream refused once more stops again, until another answer.
    streamAnswer = ScriptedResponse::empty(401);
    server->closeHeld();
    QVERIFY(QTest::qWaitFor([&] { return controller->errorMessage().has_value(); }, 15000));
    QVERIFY(QTest::qWaitFor([&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).isEmpty();
    }));
    QVERIFY(!pendingReconnect(*controller));
    QCOMPARE(streamRequests(), 4);
}

ORVANE_TEST_MAIN(CatalogueFeatureStockSyncTest)
#include "test_catalogue_feature_stock_sync.moc"
}  // namespace test_catalogue_feature_stock_sync
