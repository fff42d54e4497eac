// The expiry feature against a fake store server: the remembered query, the damage record with
// its reloads (default query, every product), a recorded damage whose reload fails, and the
// expiry page's background refresh.
#include <QtTest>

#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "app/sale_feature.h"
#include "models/cart_line.h"
#include "models/damage_draft.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_expiry_feature {

namespace {

// Builds a dashboard answer where only expiredBatchCount varies and every other count and list is
// zero or empty. The tests tell stored answers apart by that one number: 1 from the rig's default,
// 2 after a reload, 3 after a refresh.
QByteArray dashboardWith(int expired) {
    return R"({"expiredBatchCount":)" + QByteArray::number(expired) +
           R"(,"expiringSoonBatchCount":0,"expiredStockValue":0,"expiringSoonStockValue":0,)"
           R"("batches":[],"recentDamageRecords":[]})";
}
// The server's answer to the damage POST. lossAmount 160 is quantity 2 times unitCost 80, and
// stockBatchId is null, which matches draft(), since draft() names no batch.
const QByteArray kDamage =
    R"({"id":1,"productId":1,"productName":"حليب","stockBatchId":null,"batchNumber":null,)"
    R"("reasonType":1,"quantity":2,"unitCost":80,"lossAmount":160,"reason":"كسر",)"
    R"("recordedBy":"ياسين","recordedAtUtc":"2026-03-01T11:40:00Z"})";
// The text expected for the fake server's 500 answer. Each test compares both the task's failure
// text and the banner with it.
const QString kServerFailure = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
// The request line for a default ExpiryDashboardQuery: 90 days, every status, and first pages of
// 50. A damage's reload sends exactly this line even when a different query is remembered.
const QString kDefaultDashboard = QStringLiteral(
    "GET /api/inventory/expiry?days=90&batchStatus=all&batchPage=1&batchPageSize=50&"
    "damagePage=1&damagePageSize=50");
const QString kPost = QStringLiteral("POST /api/inventory/damages");
const QString kReloadProducts = QStringLiteral("GET /api/products?search=&limit=200");

// Differs from the default query in two fields, so a log line or a remembered query shows whether
// the caller's query or the default was used. kExpiredOnPage2 is the request line it produces.
ExpiryDashboardQuery expiredOnPage2() {
    ExpiryDashboardQuery q;
    q.batchStatus = QStringLiteral("expired");
    q.batchPage = 2;
    return q;
}
const QString kExpiredOnPage2 = QStringLiteral(
    "GET /api/inventory/expiry?days=90&batchStatus=expired&batchPage=2&batchPageSize=50&"
    "damagePage=1&damagePageSize=50");

// A draft for product 1 with no batch, quantity 2 and reason damaged. The POST's productId 1 and
// null stockBatchId come from here.
DamageDraft draft() {
    return DamageDraft{productFromJson(fixtures::product(1, "حليب")), std::nullopt, 2,
                       DamageReason::damaged, QStringLiteral("كسر")};
}

// Each test starts logged in, with the dashboard GET answering one expired batch and the damage
// POST answering 201 with kDamage. A later onJson for the same method and path replaces that
// answer.
struct Rig : ControllerFixture {
    Rig() {
        server.onJson("GET", "/api/inventory/expiry", dashboardWith(1));
        server.onJson("POST", "/api/inventory/damages", kDamage, 201);
        logIn();
    }
};

}  // namespace

class ExpiryFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void loadRemembersItsQueryEvenWhenItFails();
    void damageReloadsTheDefaultDashboardAndEveryProduct();
    void aRecordedDamageWhoseReloadFailsIsDone_data();
    void aRecordedDamageWhoseReloadFailsIsDone();
    void aRefusedDamageReloadsNothing();
    void refreshRepeatsTheRememberedQuery();
    void logoutForgetsTheDashboard();
};

void ExpiryFeatureTest::loadRemembersItsQueryEvenWhenItFails() {
    Rig rig;
    // Before any load, the remembered query is the default and no dashboard is held.
    QCOMPARE(rig.controller.expiry().expiryQuery(), ExpiryDashboardQuery());
    QVERIFY(!rig.controller.expiry().expiryDashboard());
    awaitTask(rig.controller.expiry().loadExpiryDashboard({}));
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 1);

    rig.server.onJson("GET", "/api/inventory/expiry", "{}", 500);
    // After forget, the log check below sees only the failing request.
    rig.forget();
    QCOMPARE(outcomeOf(rig.controller.expiry().loadExpiryDashboard(expiredOnPage2())).failureText(),
             kServerFailure);
    // The query is stored although the load failed, so a later background refresh repeats it
    // rather than the earlier default.
    QCOMPARE(rig.controller.expiry().expiryQuery(), expiredOnPage2());
    // The last answer stays on screen, the failure goes to the banner.
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 1);
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
    QCOMPARE(rig.server.log(), QStringList{kExpiredOnPage2});

    // A load keeps the last error; an answer that breaks the reading rules stores the
    // unexpected text.
    rig.server.onJson("GET", "/api/inventory/expiry", "");
    // An empty 200 body is not a readable dashboard. It counts as otherFailure rather than an API
    // failure, and the banner gets the generic unexpectedErrorText instead of kServerFailure.
    const TaskOutcome empty = outcomeOf(rig.controller.expiry().loadExpiryDashboard({}));
    QVERIFY(empty.otherFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(AppController::unexpectedErrorText));
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 1);
}

void ExpiryFeatureTest::damageReloadsTheDefaultDashboardAndEveryProduct() {
    Rig rig;
    // The cart line and a product search are set up first. This lets the test check that the
    // damage's product reload leaves the search text and the line's stock as they were.
    rig.cartHoldsSearchedMilk();
    (void)outcomeOf(rig.controller.expiry().loadExpiryDashboard(expiredOnPage2()));
    // From here the dashboard answers 2 expired batches, so reading 2 afterwards proves the reload
    // happened.
    rig.server.onJson("GET", "/api/inventory/expiry", dashboardWith(2));
    rig.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 100, 8), fixtures::product(2, "شاي")}));
    rig.forget();

    awaitTask(rig.controller.expiry().recordDamage(draft()));
    // Order matters: the POST first, then the default dashboard query (not the remembered
    // expiredOnPage2), then every product with an empty search and limit 200.
    QCOMPARE(rig.server.log(), (QStringList{kPost, kDefaultDashboard, kReloadProducts}));
    const Json body = bodyOf(rig.server.requestsTo("POST", "/api/inventory/damages").front());
    QCOMPARE(body.at("productId"), Json(1));
    QVERIFY(body.at("stockBatchId").is_null());
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 2);
    // The reload used the default query, yet the remembered query is left untouched.
    QCOMPARE(rig.controller.expiry().expiryQuery(), expiredOnPage2());
    QCOMPARE(rig.controller.catalogue().products().size(), 2);
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    // The reload listed product 1 with stock 8, but the cart line keeps the 10 it already had.
    QCOMPARE(rig.controller.sale().cart().front()->product.stockQuantity, 10.0);
    // Two notifications, the first of them busy, as the next line checks.
    QCOMPARE(rig.notifications(), 2);
    QVERIFY(rig.seen.front().busy);
    QVERIFY(!rig.controller.errorMessage());

    // The batch's id goes with a batch.
    DamageDraft withBatch = draft();
    // Setting a batch changes the POST so its stockBatchId carries that batch's id, 5 here,
    // instead of null.
    withBatch.batch = StockBatch{};
    withBatch.batch->id = 5;
    awaitTask(rig.controller.expiry().recordDamage(withBatch));
    QCOMPARE(
        bodyOf(rig.server.requestsTo("POST", "/api/inventory/damages").last()).at("stockBatchId"),
        Json(5));
}

// Each row makes one of the two reloads answer 500, while the other reload still runs and stores
// its answer. With the dashboard failing, expired stays at the first load's 1 and products become
// 2. With products failing, expired becomes 2 and no products are held.
void ExpiryFeatureTest::aRecordedDamageWhoseReloadFailsIsDone_data() {
    QTest::addColumn<QByteArray>("failingPath");
    QTest::addColumn<int>("expiredAfter");
    QTest::addColumn<int>("productsAfter");
    QTest::addColumn<QStringList>("log");  // a failed reload is tried once more at once
    QTest::newRow("dashboard reload fails")
        << QByteArray("/api/inventory/expiry") << 1 << 2
        << QStringList{kPost, kDefaultDashboard, kDefaultDashboard, kReloadProducts};
    QTest::newRow("products reload fails")
        << QByteArray("/api/products") << 2 << 0
        << QStringList{kPost, kDefaultDashboard, kReloadProducts, kReloadProducts};
}

void ExpiryFeatureTest::aRecordedDamageWhoseReloadFailsIsDone() {
    QFETCH(QByteArray, failingPath);
    QFETCH(int, expiredAfter);
    QFETCH(int, productsAfter);
    QFETCH(QStringList, log);
    Rig rig;
    awaitTask(rig.controller.expiry().loadExpiryDashboard({}));
    rig.server.onJson("GET", "/api/inventory/expiry", dashboardWith(2));
    rig.server.onJson("GET", "/api/products",
                      fixtures::array({fixtures::product(1, "حليب"), fixtures::product(2, "شاي")}));
    // Given after the two answers above, this 500 replaces whichever one matches failingPath.
    rig.server.onJson("GET", failingPath, "{}", 500);
    rig.forget();

    // recordDamage still completes. The Recorded value carries the reload's failure instead of the
    // task failing.
    const Recorded<NoAnswer> recorded = awaitTask(rig.controller.expiry().recordDamage(draft()));
    // The loss is written off: the dialog's flow goes on, the reload's failure comes back
    // beside it, and nothing reads as a failure in the banner.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kServerFailure));
    QCOMPARE(rig.controller.errorMessage(), std::optional<QString>());
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, expiredAfter);
    QCOMPARE(rig.controller.catalogue().products().size(), productsAfter);
    QCOMPARE(rig.server.log(), log);
    // The last notified state is no longer busy, even though a reload failed.
    QVERIFY(!rig.seen.last().busy);
    // Only the reload is tried a second time; the damage itself is posted once.
    QCOMPARE(rig.server.requestsTo("POST", "/api/inventory/damages").size(), 1);
}

void ExpiryFeatureTest::aRefusedDamageReloadsNothing() {
    Rig rig;
    // A 409 refusal with a code is turned into the Arabic text checked below, which also lands in
    // the banner. Since the record failed, nothing is reloaded.
    rig.server.onJson("POST", "/api/inventory/damages",
                      R"({"code":"insufficient_stock","message":"x"})", 409);
    const TaskOutcome refused = outcomeOf(rig.controller.expiry().recordDamage(draft()));
    QCOMPARE(refused.failureText(), QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون."));
    QCOMPARE(rig.controller.errorMessage(), std::optional(refused.failureText()));
    QCOMPARE(rig.server.log(), QStringList{kPost});

    rig.forget();
    DamageDraft infinite = draft();
    // An infinite quantity is refused before any request is sent, so the log stays empty.
    infinite.quantity = std::numeric_limits<double>::infinity();
    QVERIFY(!outcomeOf(rig.controller.expiry().recordDamage(infinite)).succeeded);
    QVERIFY(rig.server.log().isEmpty());
}

void ExpiryFeatureTest::refreshRepeatsTheRememberedQuery() {
    Rig rig;
    (void)outcomeOf(rig.controller.expiry().loadExpiryDashboard(expiredOnPage2()));
    rig.server.onJson("GET", "/api/inventory/expiry", dashboardWith(3));
    rig.forget();
    // The background refresh sends the remembered expiredOnPage2 query, not the default, and
    // notifies once.
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::expiry));
    QCOMPARE(rig.server.log(), QStringList{kExpiredOnPage2});
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 3);
    QCOMPARE(rig.notifications(), 1);

    // A failed refresh shows nothing and keeps the answer.
    rig.server.onJson("GET", "/api/inventory/expiry", "{}", 500);
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::expiry));
    QCOMPARE(rig.controller.expiry().expiryDashboard()->expiredBatchCount, 3);
    QCOMPARE(rig.notifications(), 0);
    QVERIFY(!rig.controller.errorMessage());
}

void ExpiryFeatureTest::logoutForgetsTheDashboard() {
    Rig rig;
    awaitTask(rig.controller.expiry().loadExpiryDashboard(expiredOnPage2()));
    rig.server.onJson("POST", "/api/auth/logout", "{}");
    // Logout drops the held dashboard and resets the remembered query to the default.
    awaitTask(rig.controller.logout());
    QVERIFY(!rig.controller.expiry().expiryDashboard());
    QCOMPARE(rig.controller.expiry().expiryQuery(), ExpiryDashboardQuery());
    // Logged out, the load still remembers its query, then fails inside the wrapper.
    const TaskOutcome outcome =
        outcomeOf(rig.controller.expiry().loadExpiryDashboard(expiredOnPage2()));
    // The logged-out load fails with the login-first text in both the outcome and the banner. Even
    // so, it has already stored its query, as the next check shows.
    QCOMPARE(outcome.failureText(), QStringLiteral("سجل الدخول أولًا."));
    QCOMPARE(rig.controller.errorMessage(), std::optional(outcome.failureText()));
    QCOMPARE(rig.controller.expiry().expiryQuery(), expiredOnPage2());
}

ORVANE_TEST_MAIN(ExpiryFeatureTest)
#include "test_expiry_feature.moc"
}  // namespace test_expiry_feature
