// Stock counts in the controller: the log's load and its remembered query, a count and the
// reloads after it, the background refresh of the page and the reset at logout.
#include "app/catalogue_feature.h"
#include "app/inventory_feature.h"
#include "app/sale_feature.h"
#include "support/session_rig.h"
#include "support/test_main.h"

namespace test_controller_inventory {

namespace {

// The search GET and the create POST share this prefix; only the create path has no trailing
// segment.
const QByteArray kSearchPath = "/api/inventory/adjustments/search";
const QByteArray kCreatePath = "/api/inventory/adjustments";

// One adjustment of product 5 from a previous quantity of 10. newQuantity is 10 plus delta: delta
// -2.5 gives 7.5, the actualQuantity posted in the count test.
QByteArray adjustment(const QByteArray& product, double delta) {
    return R"({"id":1,"productId":5,"productName":")" + product +
           R"(","previousQuantity":10,"newQuantity":)" + QByteArray::number(10 + delta) +
           R"(,"quantityDelta":)" + QByteArray::number(delta) +
           R"(,"reason":"جرد","adjustedBy":"ياسين","adjustedAtUtc":"2024-03-05T09:15:00Z"})";
}

// One decrease row. resultCount is the only number the tests vary, and they read it back through
// shownCount.
QByteArray logPage(int resultCount, const QByteArray& product = "حليب") {
    return R"({"items":[)" + adjustment(product, -2) + R"(],"resultCount":)" +
           QByteArray::number(resultCount) + R"(,"decreaseCount":1,"page":1,"pageSize":50})";
}

// The request line puts page and pageSize before categoryId. For example, decreasesOf(3, 2) sends
// direction=decrease&page=2&pageSize=50&categoryId=3.
InventoryAdjustmentQuery decreasesOf(qint64 category, qint64 page = 1) {
    InventoryAdjustmentQuery query;
    query.direction = QStringLiteral("decrease");
    query.categoryId = category;
    query.page = page;
    return query;
}

struct Rig : SessionRig {
    // Logs in as the stock user and then clears the log, so each log check starts after the login
    // requests.
    void login() {
        SessionRig::login(QStringLiteral("stock"));
        server.clearLog();
    }
    // Returns -1 when no page is held, which keeps "nothing loaded" apart from a page whose
    // resultCount is 0.
    qint64 shownCount() const {
        return controller.inventory().inventoryPage()
                   ? controller.inventory().inventoryPage()->resultCount
                   : -1;
    }
};

}  // namespace

class InventoryFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void loadSendsTheQueryAndKeepsTheLastError() {
        Rig rig;
        rig.login();
        // Puts kBadCredentials in the banner. The successful load below must leave it there.
        rig.storeCredentialsError();
        rig.server.clearLog();
        rig.server.onJson("GET", kSearchPath, logPage(7));
        awaitTask(rig.controller.inventory().loadInventoryAdjustments(decreasesOf(3, 2)));
        QCOMPARE(rig.log(), QStringList{"GET /api/inventory/adjustments/search?direction=decrease"
                                        "&page=2&pageSize=50&categoryId=3"});
        QCOMPARE(rig.shownCount(), 7);
        QCOMPARE(rig.controller.inventory().inventoryQuery(), decreasesOf(3, 2));
        QCOMPARE(rig.controller.errorMessage(), kBadCredentials);
    }

    // A failed load keeps the page shown, stores its text and still remembers its query, so
    // the background refresh repeats it.
    void failedLoadRemembersItsQuery_data() {
        // A 500 gives the HTTP text. A row missing its fields and a top-level array are both
        // unreadable answers, so they give the unexpected text.
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << ScriptedResponse::empty(500) << kHttp500;
        QTest::newRow("unreadable row")
            << ScriptedResponse::json(200, R"({"items":[{"id":1}]})") << kUnexpected;
        QTest::newRow("a list") << ScriptedResponse::json(200, "[]") << kUnexpected;
    }

    void failedLoadRemembersItsQuery() {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, message);
        Rig rig;
        rig.login();
        rig.server.onJson("GET", kSearchPath, logPage(7));
        awaitTask(rig.controller.inventory().loadInventoryAdjustments({}));
        // The failing answer replaces the page-7 answer for the same path.
        rig.server.on("GET", kSearchPath, answer);
        const Outcome outcome = outcomeOf(rig.controller.inventory().loadInventoryAdjustments(decreasesOf(4)));
        QVERIFY(!outcome.succeeded);
        QCOMPARE(rig.shownCount(), 7);
        QCOMPARE(rig.controller.errorMessage(), message);
        QCOMPARE(rig.controller.inventory().inventoryQuery(), decreasesOf(4));

        // The refresh sends the failed load's query (category 4, page 1), and its answer replaces
        // the page that still read 7.
        rig.server.onJson("GET", kSearchPath, logPage(9));
        rig.server.clearLog();
        awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::inventory));
        QCOMPARE(rig.log(), QStringList{"GET /api/inventory/adjustments/search?direction=decrease"
                                        "&page=1&pageSize=50&categoryId=4"});
        QCOMPARE(rig.shownCount(), 9);
    }

    void emptyAnswerIsAnEmptyPage() {
        Rig rig;
        rig.login();
        // Unlike the expiry dashboard, an empty 200 body here becomes an empty page with a
        // pageSize of 50 rather than a failure.
        rig.server.on("GET", kSearchPath, ScriptedResponse::json(200, ""));
        awaitTask(rig.controller.inventory().loadInventoryAdjustments({}));
        QVERIFY(rig.controller.inventory().inventoryPage());
        QCOMPARE(rig.controller.inventory().inventoryPage()->items.size(), 0);
        QCOMPARE(rig.controller.inventory().inventoryPage()->pageSize, 50);
    }

    void loggedOutLoadIsRefused() {
        Rig rig;
        // With no login the load is refused, but the query is still remembered.
        const Outcome outcome = outcomeOf(rig.controller.inventory().loadInventoryAdjustments(decreasesOf(2)));
        QCOMPARE(outcome.failureText(), kLoginFirst);
        QCOMPARE(rig.controller.errorMessage(), kLoginFirst);
        QCOMPARE(rig.controller.inventory().inventoryQuery(), decreasesOf(2));
    }

    // The count, then the given page of the log, then the empty search's products; the
    // remembered query, the product search and the cart stay as they were.
    void countRecordsThenReloadsWhatTheUserSees() {
        Rig rig;
        rig.login();
        rig.putLineInCart(5);
        rig.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 12)}));
        // This search gives the cart line the listed record with stock 12.
        awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("حليب")));
        rig.server.onJson("GET", kSearchPath, logPage(3));
        // The remembered query becomes page 4 of category 1's decreases.
        awaitTask(rig.controller.inventory().loadInventoryAdjustments(decreasesOf(1, 4)));
        rig.server.onJson("POST", kCreatePath, adjustment("حليب", -2.5));
        rig.server.onJson("GET", kSearchPath, logPage(4));
        rig.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 7.5),
                                           fixtures::product(6, "شاي", 300, 20)}));
        rig.server.clearLog();
        const Product milk = rig.controller.catalogue().products().at(0);

        // The query given to the count (page 1) drives the log reload, while the remembered page-4
        // query is kept.
        awaitTask(
            rig.controller.inventory().adjustInventory(milk, decreasesOf(1, 1), QStringLiteral("كسر"), 7.5));
        QCOMPARE(rig.log(),
                 (QStringList{"POST /api/inventory/adjustments",
                              "GET /api/inventory/adjustments/search?direction=decrease&page=1"
                              "&pageSize=50&categoryId=1",
                              "GET /api/products?search=&limit=200"}));
        const QList<RecordedRequest> posted = rig.server.requestsTo("POST", kCreatePath);
        // The body holds only the product id, the counted quantity and the reason; the query is
        // not sent.
        QCOMPARE(posted.at(0).body,
                 QByteArray(R"({"productId":5,"actualQuantity":7.5,"reason":"كسر"})"));
        // 4 comes from the reloaded logPage(4), 3 from before the count.
        QCOMPARE(rig.shownCount(), 4);
        QCOMPARE(rig.controller.catalogue().products().size(), 2);
        QCOMPARE(rig.controller.inventory().inventoryQuery(), decreasesOf(1, 4));
        QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("حليب"));
        // The search had given the line the listed record (stock 12); the count's reload does not.
        QCOMPARE(rig.controller.sale().cart().at(0)->product.stockQuantity, 12.0);
        QCOMPARE(rig.controller.errorMessage(), std::nullopt);
        QVERIFY(!rig.controller.busy());
    }

    // Record, then reload: once the server has recorded the count, a failed reload does not
    // make the count fail (the user would count again); its failure comes back beside it.
    void failedReloadAfterACountIsNoFailure_data() {
        // Each row fails one or both reloads. The log reload fails with a 500, and the product
        // reload fails because an object comes back where a list is expected.
        QTest::addColumn<bool>("pageFails");
        QTest::addColumn<bool>("productsFail");
        QTest::newRow("log reload fails") << true << false;
        QTest::newRow("product reload fails") << false << true;
        QTest::newRow("both fail") << true << true;
    }

    void failedReloadAfterACountIsNoFailure() {
        QFETCH(bool, pageFails);
        QFETCH(bool, productsFail);
        Rig rig;
        rig.login();
        rig.server.onJson("GET", kSearchPath, logPage(3));
        awaitTask(rig.controller.inventory().loadInventoryAdjustments({}));
        rig.server.onJson("POST", kCreatePath, adjustment("حليب", -2));
        rig.server.on(
            "GET", kSearchPath,
            pageFails ? ScriptedResponse::empty(500) : ScriptedResponse::json(200, logPage(4)));
        rig.server.on("GET", "/api/products",
                      productsFail ? ScriptedResponse::json(200, "{}")
                                   : ScriptedResponse::json(
                                         200, fixtures::array({fixtures::product(5, "حليب")})));
        // The count is recorded even when its reloads fail, and the reload's failure comes back
        // inside Recorded.
        const Recorded<NoAnswer> recorded = awaitTask(rig.controller.inventory().adjustInventory(
            productFromJson(fixtures::product(5, "حليب")), {}, QStringLiteral("جرد"), 8));
        QCOMPARE(rig.server.requestsTo("POST", kCreatePath).size(), 1);
        // A failed reload is tried once more at once.
        QCOMPARE(rig.server.requestsTo("GET", "/api/products").size(), productsFail ? 2 : 1);
        // A failed log reload leaves the earlier page that reads 3.
        QCOMPARE(rig.shownCount(), pageFails ? 3 : 4);
        // When both reloads fail, the products' failure is the one returned.
        QCOMPARE(reloadFailureOf(recorded), std::optional(productsFail ? kUnexpected : kHttp500));
        QVERIFY(!rig.controller.errorMessage());
        QVERIFY(!rig.controller.busy());
    }

    void refusedCountFailsAndReloadsNothing() {
        Rig rig;
        rig.login();
        rig.storeCredentialsError();
        rig.server.clearLog();
        // A refused count stops before any reload, so the log holds only the POST.
        rig.server.on("POST", kCreatePath,
                      ScriptedResponse::json(
                          409, R"({"code":"validation_failed","message":"الكمية غير صالحة."})"));
        const Outcome outcome = outcomeOf(rig.controller.inventory().adjustInventory(
            productFromJson(fixtures::product(5, "حليب")), {}, QStringLiteral("جرد"), 8));
        QVERIFY(!outcome.succeeded);
        QCOMPARE(rig.log(), QStringList{"POST /api/inventory/adjustments"});
        QVERIFY(rig.controller.errorMessage().has_value());
        QVERIFY(rig.controller.errorMessage() != kBadCredentials);  // cleared, then its own
    }

    void logoutForgetsTheLog() {
        Rig rig;
        rig.login();
        rig.server.onJson("GET", kSearchPath, logPage(3));
        awaitTask(rig.controller.inventory().loadInventoryAdjustments(decreasesOf(2)));
        awaitTask(rig.controller.logout());
        // Logout drops the page and resets the query to the default.
        QCOMPARE(rig.controller.inventory().inventoryPage().has_value(), false);
        QCOMPARE(rig.controller.inventory().inventoryQuery(), InventoryAdjustmentQuery());
    }
};

ORVANE_TEST_MAIN(InventoryFeatureTest)
#include "test_inventory_feature.moc"
}  // namespace test_controller_inventory
