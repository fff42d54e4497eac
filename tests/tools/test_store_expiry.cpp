// The stand-in's expiry dashboard and damage records through the client's own ApiClient: demo
// batches in every state, purchases opening batches, write-offs lowering batch and stock once
// per request, and the damage log's filters and pages.
#include <QtTest>

#include "api/api_client.h"
#include "api/api_expiry.h"
#include "api/api_products.h"
#include "api/api_purchases.h"
#include "demo_data.h"
#include "store_server.h"
#include "support/await.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_expiry {

namespace {

// Demo goods: laban tracks expiry and has a batch expired three days ago; milk does not.
constexpr qint64 labanId = 9;
constexpr qint64 milkId = 1;

// Fetches the dashboard; the tests treat the result of the default query as the unfiltered view
// that filtered queries are checked against.
ExpiryDashboard dashboard(ApiClient& api, ExpiryDashboardQuery query = {}) {
    return awaitTask(ApiExpiry::getExpiryDashboard(api, query));
}

// Finds a batch by number in one dashboard result, giving nullptr when it is not listed, which is
// how an emptied batch shows. The pointer aims into d, so d must outlive its use.
const StockBatch* batchNamed(const ExpiryDashboard& d, const QString& number) {
    for (const StockBatch& b : d.batches) {
        if (b.batchNumber == number) {
            return &b;
        }
    }
    return nullptr;
}

}  // namespace

class StoreExpiryTest : public QObject {
    Q_OBJECT

private slots:
    void demoBatchesInEveryState();
    void statusesRangesAndSearch();
    void purchasesOpenBatchesOnTheDashboard();
    void damageLowersBatchAndStockOnce();
    void damageRefusals();
    void damageLogFiltersAndPages();
    void cashiersSeeNoExpiry();
};

// Checks the demo batches against today's date rather than fixed numbers, so the test holds on
// whatever day it runs.
void StoreExpiryTest::demoBatchesInEveryState() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    const ExpiryDashboard d = dashboard(*api);
    bool expired = false;
    bool soon = false;
    bool later = false;
    double expiredValue = 0;
    for (const StockBatch& b : d.batches) {
        // The three states: below 0 expired, 0 to 30 expiring soon, above 30 later.
        expired |= b.daysUntilExpiry < 0;
        soon |= b.daysUntilExpiry >= 0 && b.daysUntilExpiry <= 30;
        later |= b.daysUntilExpiry > 30;
        QCOMPARE(b.daysUntilExpiry, QDate::currentDate().daysTo(b.expiryDate));
        if (b.daysUntilExpiry < 0) {
            expiredValue += b.stockValue;
        }
    }
    QVERIFY(expired && soon && later);
    // The unfiltered result lists every batch it counts, so the expired value summed from the list
    // can be compared with the server's figure.
    QCOMPARE(d.batchResultCount, d.batches.size());
    QCOMPARE(d.expiredStockValue, expiredValue);
    QVERIFY(d.expiredBatchCount >= 2);
    QVERIFY(d.expiringSoonBatchCount >= 2);
    // Nearest expiry first; the log has something to show and whom to filter by.
    for (qsizetype i = 1; i < d.batches.size(); ++i) {
        QVERIFY(d.batches.at(i - 1).expiryDate <= d.batches.at(i).expiryDate);
    }
    QVERIFY(!d.recentDamageRecords.isEmpty());
    QVERIFY(!d.categories.isEmpty());
    QVERIFY(!d.recordedByUsers.isEmpty());
    // What the batches hold of a product is part of its stock.
    for (const Product& p : awaitTask(ApiProducts::getProducts(*api))) {
        // Sums what the server's own batches hold of this product; the 1e-9 allows for rounding in
        // the double sums.
        double inBatches = 0;
        for (const store_server::DemoBatch& b : shop.server->data().batches) {
            inBatches += b.productId == p.id ? b.quantityRemaining : 0;
        }
        QVERIFY2(inBatches <= p.stockQuantity + 1e-9, qPrintable(p.name));
    }
}

// Each status filter must keep exactly the batches of the unfiltered list whose days fall in its
// range; 7, 30 and 90 include today and leave out expired batches.
void StoreExpiryTest::statusesRangesAndSearch() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    const auto all = dashboard(*api);
    for (const auto& [status, accepts] : QList<std::pair<QString, std::function<bool(qint64)>>>{
             {QStringLiteral("expired"), [](qint64 d) { return d < 0; }},
             {QStringLiteral("today"), [](qint64 d) { return d == 0; }},
             {QStringLiteral("7"), [](qint64 d) { return d >= 0 && d <= 7; }},
             {QStringLiteral("30"), [](qint64 d) { return d >= 0 && d <= 30; }},
             {QStringLiteral("90"), [](qint64 d) { return d >= 0 && d <= 90; }}}) {
        ExpiryDashboardQuery q;
        q.batchStatus = status;
        const ExpiryDashboard d = dashboard(*api, q);
        qsizetype expected = 0;
        for (const StockBatch& b : all.batches) {
            expected += accepts(b.daysUntilExpiry) ? 1 : 0;
        }
        QCOMPARE(d.batchResultCount, expected);
        // The figures do not follow the list's filter.
        QCOMPARE(d.expiredBatchCount, all.expiredBatchCount);
    }
    // Every batch listed for a custom range from today to 30 days on has 0 to 30 days left.
    ExpiryDashboardQuery custom;
    custom.batchStatus = QStringLiteral("custom");
    custom.batchExpiryFrom = QDate::currentDate();
    custom.batchExpiryTo = QDate::currentDate().addDays(30);
    for (const StockBatch& b : dashboard(*api, custom).batches) {
        QVERIFY(b.daysUntilExpiry >= 0 && b.daysUntilExpiry <= 30);
    }
    ExpiryDashboardQuery search;
    // Lower case still finds batch LBN-0298, so the search ignores case; it is laban's expired
    // batch.
    search.batchSearch = QStringLiteral("lbn-0298");
    const ExpiryDashboard found = dashboard(*api, search);
    QCOMPARE(found.batchResultCount, 1);
    QCOMPARE(found.batches.front().productId, labanId);
    ExpiryDashboardQuery paged;
    // Pages count from 1: page 2 of size 2 starts at the unfiltered list's index 2, and the result
    // count stays that of the whole list, not of the page.
    paged.batchPageSize = 2;
    paged.batchPage = 2;
    const ExpiryDashboard second = dashboard(*api, paged);
    QCOMPARE(second.batchPage, 2);
    QCOMPARE(second.batches.front(), all.batches.at(2));
    QCOMPARE(second.batchResultCount, all.batchResultCount);
}

void StoreExpiryTest::purchasesOpenBatchesOnTheDashboard() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    // A purchase line with a batch number and expiry date opens a batch: 12 units at a cost of 80
    // are worth 960, and an expiry 45 days on gives 45 days left.
    PurchaseLineDraft line;
    line.product = productById(*api, labanId);
    line.quantity = 12;
    line.unitCost = 80;
    line.batchNumber = QStringLiteral("LBN-0401");
    line.expiryDate = QDate::currentDate().addDays(45);
    (void)awaitTask(ApiPurchases::createPurchase(*api, {line}, std::nullopt, 2, std::nullopt));
    ExpiryDashboardQuery q;
    q.batchSearch = QStringLiteral("LBN-0401");
    const ExpiryDashboard d = dashboard(*api, q);
    QCOMPARE(d.batches.size(), 1);
    QCOMPARE(d.batches.front().quantityRemaining, 12.0);
    QCOMPARE(d.batches.front().daysUntilExpiry, 45);
    QCOMPARE(d.batches.front().stockValue, 960.0);
}

// Writes off 1.5 of laban's expired batch, then repeats a raw milk write-off with a fixed
// clientRequestId, then empties the batch.
void StoreExpiryTest::damageLowersBatchAndStockOnce() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    const StockBatch expired = *batchNamed(dashboard(*api), QStringLiteral("LBN-0298"));
    const Product before = productById(*api, labanId);
    const qsizetype logBefore = dashboard(*api).damageResultCount;

    const DamageRecord record = awaitTask(ApiExpiry::createDamageRecord(
        *api, labanId, 1.5, QStringLiteral("انتهاء الصلاحية"), 2, expired.id));
    QCOMPARE(record.batchNumber, std::optional(expired.batchNumber));
    QCOMPARE(record.recordedBy, QStringLiteral("ياسين مراد"));
    QCOMPARE(record.lossAmount, 120.0);  // 1.5 at the batch's cost of 80
    const ExpiryDashboard after = dashboard(*api);
    // The batch held 2 before, so 0.5 remains, and the product's stock falls by the same 1.5.
    QCOMPARE(batchNamed(after, expired.batchNumber)->quantityRemaining, 0.5);
    QCOMPARE(productById(*api, labanId).stockQuantity, before.stockQuantity - 1.5);
    QCOMPARE(after.damageResultCount, logBefore + 1);
    QCOMPARE(after.recentDamageRecords.front().quantity, 1.5);  // newest first

    // The same request again writes nothing off twice.
    Json body = {{"clientRequestId", "req-1"},
                 {"productId", milkId},
                 {"stockBatchId", nullptr},
                 {"quantity", 2},
                 {"reasonType", 1},
                 {"reason", "كسر"}};
    // Milk tracks no expiry, so a null stockBatchId is accepted; of the two identical posts only
    // the second reply reports wasAlreadyProcessed.
    const double milk = productById(*api, milkId).stockQuantity;
    for (int i = 0; i < 2; ++i) {
        auto task = api->request("POST", QStringLiteral("/api/inventory/damages"),
                                 RequestOptions().withBody(body));
        const Json answer = *awaitTask(std::move(task));
        QCOMPARE(answer.value("wasAlreadyProcessed", false), i == 1);
    }
    // Stock falls by 2 once, and the log has grown by two in all: the laban record and one milk
    // record.
    QCOMPARE(productById(*api, milkId).stockQuantity, milk - 2);
    QCOMPARE(dashboard(*api).damageResultCount, logBefore + 2);

    // The whole of what is left may go; the empty batch leaves the list.
    (void)awaitTask(
        ApiExpiry::createDamageRecord(*api, labanId, 0.5, QStringLiteral("x"), 2, expired.id));
    QVERIFY(!batchNamed(dashboard(*api), expired.batchNumber));
}

// Each refusal leaves the product's stock and the batch untouched, as the last two checks show.
void StoreExpiryTest::damageRefusals() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    const StockBatch expired = *batchNamed(dashboard(*api), QStringLiteral("LBN-0298"));
    const double stock = productById(*api, labanId).stockQuantity;
    // 0.001 over what the batch holds is too much.
    QCOMPARE(
        refusalOf(ApiExpiry::createDamageRecord(*api, labanId, expired.quantityRemaining + 0.001,
                                                QStringLiteral("x"), 2, expired.id))
            .code(),
        std::optional<QString>(QStringLiteral("insufficient_stock")));
    // Laban tracks expiry, so its write-off must name a batch.
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, labanId, 1, QStringLiteral("x"), 2,
                                                     std::nullopt))
                 .code(),
             std::optional<QString>(QStringLiteral("expiry_batch_required")));
    // A batch of another product counts as not found.
    QCOMPARE(refusalOf(
                 ApiExpiry::createDamageRecord(*api, milkId, 1, QStringLiteral("x"), 2, expired.id))
                 .code(),
             std::optional<QString>(QStringLiteral("batch_not_found")));
    // A blank reason, a zero quantity and reason type 4 are each refused with 400.
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, milkId, 1, QStringLiteral("  "), 1,
                                                     std::nullopt))
                 .statusCode(),
             std::optional(400));
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, milkId, 0, QStringLiteral("x"), 1,
                                                     std::nullopt))
                 .statusCode(),
             std::optional(400));
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, milkId, 1, QStringLiteral("x"), 4,
                                                     std::nullopt))
                 .statusCode(),
             std::optional(400));
    // Without a batch, the product's whole stock is the limit.
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, milkId, 1e6, QStringLiteral("x"), 1,
                                                     std::nullopt))
                 .code(),
             std::optional<QString>(QStringLiteral("insufficient_stock")));
    QCOMPARE(productById(*api, labanId).stockQuantity, stock);
    QCOMPARE(batchNamed(dashboard(*api), expired.batchNumber)->quantityRemaining,
             expired.quantityRemaining);
}

// Adds one milk record whose reason holds the searched word, then checks each damage filter
// against the unfiltered log, which relies on the whole log fitting on its first page.
void StoreExpiryTest::damageLogFiltersAndPages() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kStock, kStockPassword);
    (void)awaitTask(ApiExpiry::createDamageRecord(*api, milkId, 1, QStringLiteral("غطاء مكسور"), 1,
                                                  std::nullopt));
    const ExpiryDashboard all = dashboard(*api);
    for (const auto& [name, query, accepts] :
         QList<std::tuple<QString, ExpiryDashboardQuery, std::function<bool(const DamageRecord&)>>>{
             {QStringLiteral("type"),
              [] {
                  ExpiryDashboardQuery q;
                  q.damageReasonType = 2;
                  return q;
              }(),
              [](const DamageRecord& r) { return r.reasonType == 2; }},
             {QStringLiteral("today"),
              [] {
                  ExpiryDashboardQuery q;
                  q.damageFrom = QDate::currentDate();
                  q.damageTo = QDate::currentDate();
                  return q;
              }(),
              [](const DamageRecord& r) {
                  // The today filter goes by the local date of the UTC timestamp.
                  return r.recordedAtUtc.toLocalTime().date() == QDate::currentDate();
              }},
             {QStringLiteral("search"),
              [] {
                  ExpiryDashboardQuery q;
                  q.damageSearch = QStringLiteral("مكسور");
                  return q;
              }(),
              [](const DamageRecord& r) { return r.reason.contains(QStringLiteral("مكسور")); }},
             {QStringLiteral("user"),
              [] {
                  ExpiryDashboardQuery q;
                  q.damageUserId = 2;
                  return q;
              }(),
              [](const DamageRecord& r) { return r.recordedBy == QStringLiteral("كريم حداد"); }}}) {
        const ExpiryDashboard d = dashboard(*api, query);
        qsizetype expected = 0;
        double loss = 0;
        for (const DamageRecord& r : all.recentDamageRecords) {
            if (accepts(r)) {
                ++expected;
                loss += r.lossAmount;
            }
        }
        // Each filter must keep at least one record, or the comparisons below would pass with
        // nothing to compare.
        QVERIFY2(expected > 0, qPrintable(name));
        QCOMPARE(d.damageResultCount, expected);
        // The loss total follows the filter as the count does.
        QCOMPARE(d.damageResultLossAmount, loss);
        // The batch list is filtered on its own.
        QCOMPARE(d.batchResultCount, all.batchResultCount);
    }
    ExpiryDashboardQuery paged;
    // With pages of one record, page 2 holds the second newest, and the page count equals the
    // record count.
    paged.damagePageSize = 1;
    paged.damagePage = 2;
    const ExpiryDashboard second = dashboard(*api, paged);
    QCOMPARE(second.recentDamageRecords.size(), 1);
    QCOMPARE(second.recentDamageRecords.front().reason, all.recentDamageRecords.at(1).reason);
    QCOMPARE(second.damageSpan().pageCount, all.damageResultCount);
    // A page past the end comes back empty rather than refused.
    paged.damagePage = 99;
    QVERIFY(dashboard(*api, paged).recentDamageRecords.isEmpty());
}

void StoreExpiryTest::cashiersSeeNoExpiry() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    // The default login is the cashier, refused with 403 both reading the dashboard and writing
    // off.
    auto api = shop.loggedIn();
    QCOMPARE(refusalOf(ApiExpiry::getExpiryDashboard(*api)).statusCode(), std::optional(403));
    QCOMPARE(refusalOf(ApiExpiry::createDamageRecord(*api, milkId, 1, QStringLiteral("x"), 1,
                                                     std::nullopt))
                 .statusCode(),
             std::optional(403));
}

ORVANE_TEST_MAIN(StoreExpiryTest)
#include "test_store_expiry.moc"
}  // namespace test_store_expiry
