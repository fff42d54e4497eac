#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "api/api_client.h"
#include "api/stock_stream.h"
#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "app/inventory_feature.h"
#include "app/parked_carts_feature.h"
#include "app/purchasing_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/guarded.h"
#include "models/cart_line.h"
#include "models/scale_barcode.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/test_main.h"

namespace test_controller_refresh {

using Section = DesktopRefreshSection;

namespace {

// A page's data as the store sends it, marked with a number that the controller keeps.
QByteArray supplierList(int mark) {
    return R"([{"id":)" + QByteArray::number(mark) +
           R"(,"name":"مورد","phone":null,"address":null,"notes":null,"isActive":true,)"
           R"("balance":0}])";
}
QByteArray inventoryPage(int mark) {
    return R"({"items":[],"resultCount":)" + QByteArray::number(mark) +
           R"(,"decreaseCount":0,"page":1,"pageSize":50})";
}
QByteArray expiryDashboard(int mark) {
    return R"({"expiredBatchCount":)" + QByteArray::number(mark) +
           R"(,"expiringSoonBatchCount":0,"expiredStockValue":0,"expiringSoonStockValue":0,)"
           R"("batches":[],"recentDamageRecords":[]})";
}
QByteArray user(int id) {
    return R"({"id":)" + QByteArray::number(id) +
           R"(,"username":"sara","displayName":"سارة","role":3,"isActive":true})";
}
QByteArray userList(int mark) {
    return fixtures::array({user(mark)});
}
QByteArray productList(int mark) {
    return fixtures::array({fixtures::product(mark, "خبز")});
}

// A section, the route its refresh and the action both read, and an action that loads the
// section's data anew (for another query, or after a change).
struct OverlapCase {
    const char* name;
    Section section;
    QByteArray path;
    std::function<QByteArray(int)> answer;
    std::function<QCoro::Task<void>(AppController&)> action;
    std::function<qint64(const AppController&)> shownMark;
};

QList<OverlapCase> overlapCases() {
    return {
        {"inventory, another page", Section::inventory, "/api/inventory/adjustments/search",
         inventoryPage,
         [](AppController& c) {
             InventoryAdjustmentQuery query;
             query.page = 2;
             return c.inventory().loadInventoryAdjustments(query);
         },
         [](const AppController& c) {
             return c.inventory().inventoryPage() ? c.inventory().inventoryPage()->resultCount
                                                  : qint64(-1);
         }},
        {"expiry, another filter", Section::expiry, "/api/inventory/expiry", expiryDashboard,
         [](AppController& c) {
             ExpiryDashboardQuery query;
             query.batchStatus = QStringLiteral("expired");
             return c.expiry().loadExpiryDashboard(query);
         },
         [](const AppController& c) {
             return c.expiry().expiryDashboard() ? c.expiry().expiryDashboard()->expiredBatchCount
                                                 : qint64(-1);
         }},
        {"suppliers, a search", Section::suppliers, "/api/suppliers", supplierList,
         [](AppController& c) { return c.purchasing().loadSuppliers(QStringLiteral("مطاحن")); },
         [](const AppController& c) {
             return c.purchasing().suppliers().isEmpty() ? qint64(-1)
                                                         : c.purchasing().suppliers().front().id;
         }},
        {"products, a search", Section::products, "/api/products", productList,
         [](AppController& c) { return c.catalogue().searchProducts(QStringLiteral("خبز")); },
         [](const AppController& c) {
             return c.catalogue().products().isEmpty() ? qint64(-1)
                                                       : c.catalogue().products().front().id;
         }},
        {"users, a change and its reload", Section::users, "/api/users", userList,
         [](AppController& c) {
             return withoutResult(c.administration().createUser(
                 UserDraft{QStringLiteral("nour"), QStringLiteral("password1"),
                           QStringLiteral("نور"), UserRole::cashier}));
         },
         [](const AppController& c) {
             return c.administration().users().isEmpty() ? qint64(-1)
                                                         : c.administration().users().front().id;
         }},
    };
}

}  // namespace

class ControllerRefreshTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeStoreServer> server;
    std::unique_ptr<MemorySettingsStore> store;
    TemporaryPendingSales pendingSales;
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
        controller = std::make_unique<AppController>(*store, pendingSales.store);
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
    void aRefusedSessionIsToldOnceAndStopsTheStream();
    void aRefusalThatPassesStartsTheRefreshAndTheStreamAgain();
    void resultDroppedAfterLogoutOrWhileBusy();
    void sectionsWithoutDataYetDoNothing();
    void controllerGoneBeforeTheAnswer();
    void sectionsAfterLoginLoadInTurnUntilTheLoginEnds();
    void sectionsAfterLoginSkipWhileAnActionRuns();
    void anActionDuringTheRefreshKeepsItsNewerData();
    void aQuickNewLoginRefreshesThePage();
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
    QCOMPARE(controller->parkedCarts().suspendedCarts().size(), 1);
    QVERIFY(!controller->busy());
    QVERIFY(!controller->errorMessage());
    QVERIFY(controller->refreshingSections().isEmpty());
}

void ControllerRefreshTest::productsRefreshKeepsSearchAndSyncsCart() {
    loginWithCashOpen();
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 20, 10)}));
    awaitTask(controller->catalogue().searchProducts(QStringLiteral(" خبز ")));
    controller->sale().addToCart(controller->catalogue().products().front());
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 25, 4)}));
    server->clearLog();

    refresh(Section::products);
    QCOMPARE(requestLog(), QStringList{"GET /api/products?search=%D8%AE%D8%A8%D8%B2&limit=200"});
    QCOMPARE(controller->catalogue().productSearch(), QStringLiteral("خبز"));
    QCOMPARE(controller->catalogue().products().front().salePrice, 25.0);
    QCOMPARE(controller->sale().cart().front()->product.stockQuantity, 4.0);
}

void ControllerRefreshTest::tillDeactivatedElsewhereMovesToFirstActive() {
    server->onJson("GET", "/api/registers", fixtures::registers({3, 7}));
    store->values.insert(QStringLiteral("legacySettingsMigrated"), true);
    store->values.insert(QStringLiteral("registerId"), qint64(7));
    loginWithCashOpen();
    QCOMPARE(controller->till().currentRegister()->id, 7);

    server->onJson("GET", "/api/registers", fixtures::registers({3}));
    server->on("GET", "/api/cash-sessions/current", [](const RecordedRequest& request) {
        return request.query() == "registerId=3"
                   ? ScriptedResponse::json(200, fixtures::cashSession(55, 3))
                   : ScriptedResponse::empty(204);
    });
    server->onJson("GET", "/api/suspended-carts",
                   fixtures::array({fixtures::suspendedCartSummary(8, 3)}));
    refresh(Section::pointOfSale);
    QCOMPARE(controller->till().currentRegister()->id, 3);
    QCOMPARE(controller->till().cashSession()->id, 55);
    QCOMPARE(controller->parkedCarts().suspendedCarts().front().id, 8);
    // The saved till is not changed by a re-pick.
    QCOMPARE(controller->settings().registerId(), 7);
}

void ControllerRefreshTest::noTillLeftClearsTillAndCash() {
    loginWithCashOpen();
    server->onJson("GET", "/api/registers", "[]");
    refresh(Section::pointOfSale);
    QVERIFY(!controller->till().currentRegister());
    QVERIFY(!controller->till().cashSession());
    QVERIFY(controller->parkedCarts().suspendedCarts().isEmpty());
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
    auto resolving = controller->catalogue().resolveScaleBarcode(QStringLiteral("1"));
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
    const QList<Product> before = controller->catalogue().products();
    server->onJson("GET", "/api/products", R"({"not":"a list"})");
    QSignalSpy changes(controller.get(), &AppController::changed);
    refresh(Section::products);
    server->stopListening();
    server->closeAllConnections();
    refresh(Section::pointOfSale);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!controller->errorMessage());
    QCOMPARE(controller->catalogue().products(), before);
    QVERIFY(controller->refreshingSections().isEmpty());
}

// A refresh refused for the session (the server restarted and knows the token no more) is the
// one failure it tells: in the session's words, once, with the stock stream and the refresh
// itself stopped until the next login. Nothing logs out, and nothing the refresh held is
// dropped.
void ControllerRefreshTest::aRefusedSessionIsToldOnceAndStopsTheStream() {
    loginWithCashOpen();
    QVERIFY(QTest::qWaitFor([&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).size() == 1;
    }));
    const QList<Product> before = controller->catalogue().products();
    server->on("GET", "/api/products", ScriptedResponse::empty(401));
    QSignalSpy changes(controller.get(), &AppController::changed);
    refresh(Section::products);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(controller->errorMessage(), QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد."));
    QCOMPARE(controller->errorCode(), QStringLiteral("authentication_required"));
    QVERIFY(controller->session());
    QCOMPARE(controller->catalogue().products(), before);
    QVERIFY(QTest::qWaitFor([&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).isEmpty();
    }));

    // Nothing asks again: closed by the cashier, it stays closed.
    controller->clearError();
    server->clearLog();
    for (const Section section : {Section::pointOfSale, Section::products, Section::suppliers}) {
        refresh(section);
    }
    QCOMPARE(requestLog(), QStringList());
    QVERIFY(!controller->errorMessage());
    QCOMPARE(changes.count(), 2);

    // The next login refreshes again.
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 20, 9)}));
    awaitTask(
        controller->login(server->baseUrl(), QStringLiteral("cashier"), QStringLiteral("pw")));
    server->clearLog();
    refresh(Section::products);
    QCOMPARE(requestLog(), QStringList{"GET /api/products?search=&limit=200"});
    QCOMPARE(controller->catalogue().products().front().stockQuantity, 9.0);
}

// A 401 that passes (a proxy's, a server that found its sessions again) stops the refresh and
// the stream only until the next request of the same login that the server answers: then both
// start again, once, and the session's words go. An answer to a request sent before the
// refusal, or another 401, tells nothing of the session since, and they stay stopped.
void ControllerRefreshTest::aRefusalThatPassesStartsTheRefreshAndTheStreamAgain() {
    loginWithCashOpen();
    const auto streams = [&] {
        return controller->findChildren<StockEventStream*>(Qt::FindDirectChildrenOnly).size();
    };
    QVERIFY(QTest::qWaitFor([&] { return streams() == 1; }));
    const auto health = [&] {
        return outcomeOf(controller->api()->request("GET", QStringLiteral("/api/health")));
    };

    // A request on its way when the session was refused is answered after the refusal.
    auto gate = server->hold("GET", "/api/health");
    auto earlier = controller->api()->request("GET", QStringLiteral("/api/health"));
    QVERIFY(QTest::qWaitFor([&] { return !server->requestsTo("GET", "/api/health").isEmpty(); }));
    server->on("GET", "/api/products", ScriptedResponse::empty(401));
    refresh(Section::products);
    QCOMPARE(controller->errorCode(), QStringLiteral("authentication_required"));
    QVERIFY(QTest::qWaitFor([&] { return streams() == 0; }));
    gate->open();
    awaitTask(std::move(earlier));
    server->on("GET", "/api/health", ScriptedResponse::empty(401));
    QVERIFY(!health().succeeded);
    server->clearLog();
    refresh(Section::products);
    QCOMPARE(requestLog(), QStringList());
    QCOMPARE(streams(), 0);
    QCOMPARE(controller->errorCode(), QStringLiteral("authentication_required"));

    // The next request answered otherwise starts both again.
    server->onJson("GET", "/api/health", R"({"status":"ok"})");
    QVERIFY(health().succeeded);
    QVERIFY(!controller->errorMessage());
    QVERIFY(QTest::qWaitFor([&] { return streams() == 1; }));
    server->onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "خبز", 20, 7)}));
    server->clearLog();
    refresh(Section::products);
    QCOMPARE(requestLog(), QStringList{"GET /api/products?search=&limit=200"});
    QCOMPARE(controller->catalogue().products().front().stockQuantity, 7.0);

    // Refused once more: stopped again, however often the refresh ticks.
    server->on("GET", "/api/products", ScriptedResponse::empty(401));
    refresh(Section::products);
    QCOMPARE(controller->errorCode(), QStringLiteral("authentication_required"));
    QVERIFY(QTest::qWaitFor([&] { return streams() == 0; }));
    server->clearLog();
    refresh(Section::products);
    refresh(Section::pointOfSale);
    QCOMPARE(requestLog(), QStringList());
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
        QVERIFY(controller->catalogue().products().isEmpty());
    }
}

// Before its page has asked for anything, a section loads what the page asks for first: today's
// sales and today's report. The devices are the administrator's alone.
void ControllerRefreshTest::sectionsWithoutDataYetDoNothing() {
    loginWithCashOpen();
    refresh(Section::devices);
    QCOMPARE(requestLog().size(), 0);
    refresh(Section::salesHistory);
    refresh(Section::reports);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QStringList log = requestLog();
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.at(0).startsWith(QStringLiteral("GET /api/sales/search?")) &&
                 log.at(0).count(today) == 2,
             qPrintable(log.at(0)));
    QVERIFY2(log.at(1).startsWith(QStringLiteral("GET /api/reports/period?")) &&
                 log.at(1).count(today) == 2,
             qPrintable(log.at(1)));
}

// The loads after login go one after the other, not all at once, and stop with the login: a
// logout while one is out applies nothing and starts no other.
void ControllerRefreshTest::sectionsAfterLoginLoadInTurnUntilTheLoginEnds() {
    loginWithCashOpen();
    server->onJson("GET", "/api/scale-barcode-profiles", "[]");
    server->onJson("GET", "/api/suppliers", "[]");
    server->onJson("GET", "/api/cash-movements", "[]");
    auto gate = server->hold("GET", "/api/suppliers");
    RunningTask<> loading(controller->loadSectionsAfterLogin(
        {Section::pointOfSale, Section::products, Section::scaleBarcodeProfiles, Section::suppliers,
         Section::cashMovements}));
    QVERIFY(QTest::qWaitFor([&] { return requestLog().size() == 2; }));
    // The till's and the products' lists came with the login.
    QCOMPARE(requestLog(),
             (QStringList{"GET /api/scale-barcode-profiles", "GET /api/suppliers?search="}));
    QVERIFY(!controller->busy());
    awaitTask(controller->logout());
    server->clearLog();
    gate->open();
    QTRY_VERIFY(loading.done);
    QVERIFY(!loading.failure);
    QVERIFY(requestLog().filter(QStringLiteral("cash-movements")).isEmpty());
    QVERIFY(controller->purchasing().suppliers().isEmpty());
}

// A section whose turn comes while an action runs is skipped: the action may bring newer data,
// and the page's first load asks for it when it is opened.
void ControllerRefreshTest::sectionsAfterLoginSkipWhileAnActionRuns() {
    loginWithCashOpen();
    server->onJson("GET", "/api/suppliers", "[]");
    auto gate = server->hold("GET", "/api/products");
    RunningTask<> searching(controller->catalogue().searchProducts(QStringLiteral("خبز")));
    QVERIFY(controller->busy());
    awaitTask(controller->loadSectionsAfterLogin({Section::suppliers}));
    gate->open();
    QTRY_VERIFY(searching.done);
    QVERIFY(requestLog().filter(QStringLiteral("suppliers")).isEmpty());
    QVERIFY(!controller->errorMessage());
}

void ControllerRefreshTest::controllerGoneBeforeTheAnswer() {
    // A page's timer starts a refresh and the controller goes (a test ends, the window
    // closes) before the answer: the closed client's failure resumes the refresh later, and
    // it must not touch the controller then. The controller lives in storage that is spoiled
    // once it is destroyed, so a refresh that still reads it fails at once.
    loginWithCashOpen();
    controller.reset();
    alignas(AppController) std::array<std::byte, sizeof(AppController)> storage;
    auto* doomed = new (storage.data()) AppController(*store, pendingSales.store);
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
    // It ends as a coroutine of a gone object does, before it reads anything of the controller.
    QVERIFY_THROWS_EXCEPTION(ObjectGone, awaitTask(std::move(loading)));
    gate->open();
}

// An action that starts and ends while a refresh is loading stores newer data than the
// refresh's answer: that answer is dropped, and the next refresh applies again.
void ControllerRefreshTest::anActionDuringTheRefreshKeepsItsNewerData() {
    for (const OverlapCase& overlap : overlapCases()) {
        qInfo("%s", overlap.name);
        ControllerFixture f;
        f.server.onJson("POST", "/api/users", user(99), 201);
        f.logIn();
        // The n-th answer of the route carries mark n; the first one waits for the gate.
        auto gate = std::make_shared<ResponseGate>();
        int answered = 0;
        f.server.on("GET", overlap.path, [&](const RecordedRequest&) {
            ScriptedResponse response = ScriptedResponse::json(200, overlap.answer(++answered));
            if (answered == 1) {
                response.gate = gate;
            }
            return response;
        });
        RunningTask<void> refresh(f.controller.refreshDesktopSection(overlap.section));
        QTRY_COMPARE(answered, 1);
        awaitTask(overlap.action(f.controller));
        QCOMPARE(overlap.shownMark(f.controller), 2);
        f.forget();
        gate->open();
        QTRY_VERIFY(refresh.done);
        QCOMPARE(overlap.shownMark(f.controller), 2);
        QCOMPARE(f.notifications(), 0);
        QVERIFY(f.controller.refreshingSections().isEmpty());

        awaitTask(f.controller.refreshDesktopSection(overlap.section));
        QCOMPARE(overlap.shownMark(f.controller), 3);
        QCOMPARE(f.notifications(), 1);
    }
}

// A logout while a page's refresh is still loading forgets that refresh: the next login's
// refresh of the same page goes out at once, and the old answer, when it comes, changes nothing.
void ControllerRefreshTest::aQuickNewLoginRefreshesThePage() {
    ControllerFixture f;
    f.logIn();
    auto gate = std::make_shared<ResponseGate>();
    int answered = 0;
    f.server.on("GET", "/api/suppliers", [&](const RecordedRequest&) {
        ScriptedResponse response = ScriptedResponse::json(200, supplierList(++answered));
        if (answered == 1) {
            response.gate = gate;
        }
        return response;
    });
    RunningTask<void> old(f.controller.refreshDesktopSection(Section::suppliers));
    QTRY_COMPARE(answered, 1);
    awaitTask(f.controller.logout());
    QVERIFY(f.controller.refreshingSections().isEmpty());

    f.logIn();
    RunningTask<void> fresh(f.controller.refreshDesktopSection(Section::suppliers));
    QTRY_VERIFY(fresh.done);
    QCOMPARE(answered, 2);
    QCOMPARE(f.controller.purchasing().suppliers().front().id, 2);
    gate->open();
    QTRY_VERIFY(old.done);
    QCOMPARE(f.controller.purchasing().suppliers().front().id, 2);
    QVERIFY(f.controller.refreshingSections().isEmpty());
    // The section is free for the next refresh.
    awaitTask(f.controller.refreshDesktopSection(Section::suppliers));
    QCOMPARE(answered, 3);
}

ORVANE_TEST_MAIN(ControllerRefreshTest)
#include "test_controller_refresh.moc"
}  // namespace test_controller_refresh
