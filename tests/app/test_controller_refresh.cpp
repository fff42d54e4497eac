#include <QSignalSpy>
#include <QTest>

#include "app/app_controller.h"
#include "support/await.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/test_main.h"

namespace test_controller_refresh {

using Section = DesktopRefreshSection;

class ControllerRefreshTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeStoreServer> server;
    std::unique_ptr<MemorySettingsStore> store;
    std::unique_ptr<AppController> controller;

    void loginWithCashOpen() {
        server->onJson("GET", "/api/cash-sessions/current", fixtures::cashSession(40, 1));
        server->onJson("GET", "/api/products",
                       fixtures::array({fixtures::product(1, "خبز", 20, 10)}));
        awaitTask(controller->initialize());
        awaitTask(
            controller->login(server->baseUrl(), QStringLiteral("cashier"), QStringLiteral("pw")));
        QVERIFY(controller->session());
        server->clearLog();
    }

    void refresh(Section section) { awaitTask(controller->refreshDesktopSection(section)); }

    // The live stock stream runs beside every login; these tests look at the other requests.
    QStringList requestLog() const {
        QStringList lines = server->log();
        lines.removeIf([](const QString& line) { return line.contains(u"stock-events"); });
        return lines;
    }

private slots:
    void init() {
        server = std::make_unique<FakeStoreServer>();
        QVERIFY(server->listen());
        server->seedStore();
        store = std::make_unique<MemorySettingsStore>();
        controller = std::make_unique<AppController>(*store);
        controller->setApiTimeouts({.connect = std::chrono::milliseconds(5000),
                                    .opening = std::chrono::milliseconds(8000),
                                    .scale = 0.01});
    }
    void cleanup() {
        controller.reset();
        server.reset();
    }

    void pointOfSaleReloadsInOrderAndNotifiesOnce();
    void productsRefreshKeepsSearchAndSyncsCart();
    void tillDeactivatedElsewhereMovesToFirstActive();
    void noTillLeftClearsTillAndCash();
    void guardSendsNothing();
    void secondRequestForSameSectionReturnsAtOnce();
    void failuresAreSwallowed();
    void resultDroppedAfterLogoutOrWhileBusy();
    void sectionsWithoutDataYetDoNothing();
    void controllerGoneBeforeTheAnswer();
};

void ControllerRefreshTest::pointOfSaleReloadsInOrderAndNotifiesOnce() {
    loginWithCashOpen();
    server->onJson("GET", "/api/suspended-carts",
                   fixtures::array({fixtures::suspendedCartSummary(3, 1)}));
    QSignalSpy changes(controller.get(), &AppController::changed);
    refresh(Section::pointOfSale);
    QCOMPARE(requestLog(), (QStringList{"GET /api/products?search=&limit=200", "GET /api/registers",
                                        "GET /api/cash-sessions/current?registerId=1",
                                        "GET /api/suspended-carts?registerId=1"}));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(controller->suspendedCarts().size(), 1);
    QVERIFY(!controller->busy());
    QVERIFY(!controller->errorMessage());
    QVERIFY(controller->refreshingSections().isEmpty());
}

void ControllerRefreshTest::productsRefreshKeepsSearchAndSyncsCart() {
    loginWithCashOpen();
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 20, 10)}));
    awaitTask(controller->searchProducts(QStringLiteral(" خبز ")));
    controller->addToCart(controller->products().front());
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 25, 4)}));
    server->clearLog();

    refresh(Section::products);
    QCOMPARE(requestLog(), QStringList{"GET /api/products?search=%D8%AE%D8%A8%D8%B2&limit=200"});
    QCOMPARE(controller->productSearch(), QStringLiteral("خبز"));
    QCOMPARE(controller->products().front().salePrice, 25.0);
    QCOMPARE(controller->cart().front()->product.stockQuantity, 4.0);
}

void ControllerRefreshTest::tillDeactivatedElsewhereMovesToFirstActive() {
    server->onJson("GET", "/api/registers", fixtures::registers({3, 7}));
    store->values.insert(QStringLiteral("legacySettingsMigrated"), true);
    store->values.insert(QStringLiteral("registerId"), qint64(7));
    loginWithCashOpen();
    QCOMPARE(controller->currentRegister()->id, 7);

    server->onJson("GET", "/api/registers", fixtures::registers({3}));
    server->on("GET", "/api/cash-sessions/current", [](const RecordedRequest& request) {
        return request.query() == "registerId=3"
                   ? ScriptedResponse::json(200, fixtures::cashSession(55, 3))
                   : ScriptedResponse::empty(204);
    });
    server->onJson("GET", "/api/suspended-carts",
                   fixtures::array({fixtures::suspendedCartSummary(8, 3)}));
    refresh(Section::pointOfSale);
    QCOMPARE(controller->currentRegister()->id, 3);
    QCOMPARE(controller->cashSession()->id, 55);
    QCOMPARE(controller->suspendedCarts().front().id, 8);
    // The saved till is not changed by a re-pick.
    QCOMPARE(controller->settings().registerId(), 7);
}

void ControllerRefreshTest::noTillLeftClearsTillAndCash() {
    loginWithCashOpen();
    server->onJson("GET", "/api/registers", "[]");
    refresh(Section::pointOfSale);
    QVERIFY(!controller->currentRegister());
    QVERIFY(!controller->cashSession());
    QVERIFY(controller->suspendedCarts().isEmpty());
    QCOMPARE(requestLog().size(), 2);
}

void ControllerRefreshTest::guardSendsNothing() {
    // Logged out.
    refresh(Section::pointOfSale);
    QCOMPARE(requestLog().size(), 0);

    // An action is running.
    loginWithCashOpen();
    auto gate = server->hold("POST", "/api/scale-barcodes/resolve");
    server->onJson("POST", "/api/scale-barcodes/resolve",
                   R"({"matched":false,"isScaleBarcode":false,"barcode":"1"})");
    auto resolving = controller->resolveScaleBarcode(QStringLiteral("1"));
    QVERIFY(QTest::qWaitFor([&] { return !requestLog().isEmpty(); }));
    QVERIFY(controller->busy());
    QSignalSpy changes(controller.get(), &AppController::changed);
    refresh(Section::products);
    QCOMPARE(requestLog().size(), 1);
    QCOMPARE(changes.count(), 0);
    gate->open();
    awaitTask(std::move(resolving));
}

void ControllerRefreshTest::secondRequestForSameSectionReturnsAtOnce() {
    loginWithCashOpen();
    auto gate = server->hold("GET", "/api/products");
    auto first = controller->refreshDesktopSection(Section::products);
    QVERIFY(QTest::qWaitFor([&] { return !requestLog().isEmpty(); }));
    QVERIFY(controller->refreshingSections().contains(Section::products));
    refresh(Section::products);  // returns at once
    // A different section runs beside it.
    refresh(Section::scaleBarcodeProfiles);
    QCOMPARE(requestLog(), (QStringList{"GET /api/products?search=&limit=200",
                                        "GET /api/scale-barcode-profiles"}));
    gate->open();
    awaitTask(std::move(first));
    QVERIFY(controller->refreshingSections().isEmpty());
    server->clearLog();
    refresh(Section::products);
    QCOMPARE(requestLog().size(), 1);
}

void ControllerRefreshTest::failuresAreSwallowed() {
    loginWithCashOpen();
    const QList<Product> before = controller->products();
    server->onJson("GET", "/api/products", R"({"not":"a list"})");
    QSignalSpy changes(controller.get(), &AppController::changed);
    refresh(Section::products);
    server->stopListening();
    server->closeAllConnections();
    refresh(Section::pointOfSale);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!controller->errorMessage());
    QCOMPARE(controller->products(), before);
    QVERIFY(controller->refreshingSections().isEmpty());
}

void ControllerRefreshTest::resultDroppedAfterLogoutOrWhileBusy() {
    loginWithCashOpen();
    {
        auto gate = server->hold("GET", "/api/products");
        server->onJson("GET", "/api/products",
                       fixtures::array({fixtures::product(2, "حليب", 80, 3)}));
        auto loading = controller->refreshDesktopSection(Section::products);
        QVERIFY(QTest::qWaitFor([&] { return !requestLog().isEmpty(); }));
        awaitTask(controller->logout());
        QSignalSpy changes(controller.get(), &AppController::changed);
        gate->open();
        awaitTask(std::move(loading));
        QCOMPARE(changes.count(), 0);
        QVERIFY(controller->products().isEmpty());
    }
}

void ControllerRefreshTest::sectionsWithoutDataYetDoNothing() {
    loginWithCashOpen();
    for (Section section : {Section::salesHistory, Section::reports, Section::devices}) {
        refresh(section);
    }
    QCOMPARE(requestLog().size(), 0);
}

void ControllerRefreshTest::controllerGoneBeforeTheAnswer() {
    // A page's timer starts a refresh and the controller goes (a test ends, the window
    // closes) before the answer: the closed client's failure resumes the refresh later, and
    // it must not touch the controller then. The controller lives in storage that is spoiled
    // once it is destroyed, so a refresh that still reads it fails at once.
    loginWithCashOpen();
    controller.reset();
    alignas(AppController) std::array<std::byte, sizeof(AppController)> storage;
    auto* doomed = new (storage.data()) AppController(*store);
    doomed->setApiTimeouts(
        {.connect = std::chrono::milliseconds(5000), .opening = std::chrono::milliseconds(8000)});
    awaitTask(doomed->initialize());
    awaitTask(doomed->login(server->baseUrl(), QStringLiteral("cashier"), QStringLiteral("pw")));
    server->clearLog();
    auto gate = server->hold("GET", "/api/products");
    auto loading = doomed->refreshDesktopSection(Section::products);
    QVERIFY(QTest::qWaitFor([&] { return !requestLog().isEmpty(); }));
    doomed->~AppController();
    storage.fill(std::byte{0xA5});
    awaitTask(std::move(loading));
    gate->open();
}

ORVANE_TEST_MAIN(ControllerRefreshTest)
#include "test_controller_refresh.moc"
}  // namespace test_controller_refresh
