// The stand-in's stock counts through the client's own ApiClient: the demo log with its
// filters, figures and pages, and a count that sets the stock and joins the log.
#include <QTest>
#include <memory>

#include "api/api_client.h"
#include "api/api_inventory.h"
#include "api/api_products.h"
#include "api/api_session.h"
#include "core/api_exception.h"
#include "store_server.h"
#include "support/await.h"
#include "support/test_main.h"

namespace test_store_inventory {

using store_server::StoreServer;
using store_server::StoreServerOptions;

namespace {

// Starts a fresh server and one logged-in client per test. Demo passwords are the user name plus
// "1234", so the default user "stock" logs in with "stock1234".
struct DemoShop {
    std::unique_ptr<StoreServer> server;
    std::shared_ptr<ApiClient> api;

    explicit DemoShop(const QString& user = QStringLiteral("stock")) {
        StoreServerOptions options;
        // Port 0 lets the server pick a free port. The client then takes its address from
        // baseUrl().
        options.port = 0;
        server = std::make_unique<StoreServer>(options);
        QString error;
        if (!server->start(&error)) {
            qFatal("the stand-in did not start: %s", qPrintable(error));
        }
        // The custom deleter closes the client and leaves its deletion to the event loop through
        // deleteLater, instead of deleting it on the spot.
        api.reset(new ApiClient(server->baseUrl(), QStringLiteral("office-pc"),
                                QStringLiteral("Office PC")),
                  [](ApiClient* c) {
                      c->close();
                      c->deleteLater();
                  });
        awaitTask(ApiSession::login(*api, user, user + QStringLiteral("1234")));
    }

    InventoryAdjustmentPage search(const InventoryAdjustmentQuery& query) {
        return awaitTask(ApiInventory::getInventoryAdjustmentPage(*api, query));
    }
    // Returns -1 for an unknown id. No compared quantity is -1, so a missing product fails the
    // check.
    double stockOf(qint64 id) {
        for (const Product& p : awaitTask(ApiProducts::getProducts(*api))) {
            if (p.id == id) {
                return p.stockQuantity;
            }
        }
        return -1;
    }
};

// Returns the ApiException the task threw, or nullopt if the task succeeded. Exceptions of other
// types pass through.
template <typename T>
std::optional<ApiException> refusalOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

class StoreInventoryTest : public QObject {
    Q_OBJECT

private slots:
    // The demo log has 12 rows, newest first. Each row's delta is its new quantity minus its
    // previous one. A row is a shortage exactly when it has a loss, and the page's shortage total
    // equals the sum of the row losses.
    void demoLogHasItsFiguresAndChoices() {
        DemoShop shop;
        const InventoryAdjustmentPage page = shop.search({});
        QCOMPARE(page.resultCount, 12);
        QCOMPARE(page.items.size(), 12);
        QCOMPARE(page.increaseCount + page.decreaseCount, 12);
        QCOMPARE(page.categories.size(), 6);
        QCOMPARE(page.adjustedByUsers.size(), 3);  // everyone but the cashier
        for (qsizetype i = 1; i < page.items.size(); ++i) {
            QVERIFY(page.items.at(i - 1).adjustedAtUtc >= page.items.at(i).adjustedAtUtc);
        }
        double losses = 0;
        for (const InventoryAdjustment& row : page.items) {
            QCOMPARE(row.quantityDelta, row.newQuantity - row.previousQuantity);
            QCOMPARE(row.isShortage(), row.lossAmount > 0);
            losses += row.lossAmount;
        }
        QCOMPARE(page.shortageLossAmount, losses);
        // The newest count of water ends on the water's stock today.
        QCOMPARE(page.items.front().productName, QStringLiteral("ماء معدني 1.5 لتر"));
        QCOMPARE(page.items.front().newQuantity, shop.stockOf(7));
    }

    // The query is reset before each filter so filters never combine. The two search checks are
    // the exception: each replaces only the search text.
    void filtersAndPages() {
        DemoShop shop;
        InventoryAdjustmentQuery query;
        query.direction = QStringLiteral("decrease");
        const InventoryAdjustmentPage decreases = shop.search(query);
        QCOMPARE(decreases.resultCount, decreases.decreaseCount);
        for (const InventoryAdjustment& row : decreases.items) {
            QVERIFY(row.isShortage());
        }
        query = {};
        query.categoryId = 3;  // drinks: water, tea, coffee
        QCOMPARE(shop.search(query).resultCount, 4);
        query = {};
        query.adjustedByUserId = 2;
        for (const InventoryAdjustment& row : shop.search(query).items) {
            QCOMPARE(row.adjustedBy, QStringLiteral("كريم حداد"));
        }
        query = {};
        // The padding blanks do not stop the text from matching the single row.
        query.search = QStringLiteral(" مكسورة ");  // a word of a reason
        QCOMPARE(shop.search(query).resultCount, 1);
        query.search = QStringLiteral("OIL-001");
        QCOMPARE(shop.search(query).resultCount, 2);
        query = {};
        query.from = QDate::currentDate().addDays(-100);
        query.to = QDate::currentDate().addDays(-30);
        QCOMPARE(shop.search(query).resultCount, 1);  // the month-end count of water
        query = {};
        // Page 3 of 5 rows over 12 rows holds rows 11 and 12. resultCount still gives the full 12.
        query.pageSize = 5;
        query.page = 3;
        const InventoryAdjustmentPage last = shop.search(query);
        QCOMPARE(last.items.size(), 2);
        QCOMPARE(last.page, 3);
        QCOMPARE(last.resultCount, 12);
    }

    // The count sends the new absolute quantity, not a change. From 48 to 45.5 the delta is -2.5,
    // and at a cost of 100 that is a loss of 250. The log grows from 12 to 13 rows, with the new
    // count first.
    void countSetsTheStockAndJoinsTheLog() {
        DemoShop shop;
        QCOMPARE(shop.stockOf(1), 48.0);
        const InventoryAdjustment row = awaitTask(ApiInventory::createInventoryAdjustment(
            *shop.api, 1, QStringLiteral("جرد أسبوعي"), 45.5));
        QCOMPARE(row.previousQuantity, 48.0);
        QCOMPARE(row.quantityDelta, -2.5);
        QCOMPARE(row.lossAmount, 250.0);  // cost 100 a piece
        QCOMPARE(row.adjustedBy, QStringLiteral("ياسين مراد"));
        QCOMPARE(shop.stockOf(1), 45.5);
        const InventoryAdjustmentPage page = shop.search({});
        QCOMPARE(page.resultCount, 13);
        QCOMPARE(page.items.front().reason, QStringLiteral("جرد أسبوعي"));
        // An increase costs nothing.
        const InventoryAdjustment more = awaitTask(
            ApiInventory::createInventoryAdjustment(*shop.api, 1, QStringLiteral("تصحيح"), 47));
        QCOMPARE(more.lossAmount, 0.0);
    }

    // The demo stock of product 1 is 48, so a count of 48 changes nothing and is refused. All
    // refusals are 400 except an unknown product, which is 404.
    void refusedCounts_data() {
        QTest::addColumn<qint64>("product");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status");
        QTest::newRow("unchanged stock") << 1ll << 48.0 << "جرد" << 400;
        QTest::newRow("negative") << 1ll << -1.0 << "جرد" << 400;
        QTest::newRow("blank reason") << 1ll << 40.0 << "   " << 400;
        QTest::newRow("tracks expiry") << 8ll << 10.0 << "جرد" << 400;
        QTest::newRow("no stock tracking") << 2ll << 10.0 << "جرد" << 400;
        QTest::newRow("inactive") << 10ll << 10.0 << "جرد" << 400;
        QTest::newRow("no such product") << 99ll << 10.0 << "جرد" << 404;
    }

    // A fresh server per row. The log is still at 12 rows afterwards, so a refused count leaves no
    // row.
    void refusedCounts() {
        QFETCH(qint64, product);
        QFETCH(double, quantity);
        QFETCH(QString, reason);
        QFETCH(int, status);
        DemoShop shop;
        const auto refusal = refusalOf(
            ApiInventory::createInventoryAdjustment(*shop.api, product, reason, quantity));
        QVERIFY(refusal);
        QCOMPARE(refusal->statusCode(), std::optional(status));
        QCOMPARE(shop.search({}).resultCount, 12);
    }

    // The cashier is refused even reading the log, with 403.
    void cashierMayNotCount() {
        DemoShop shop(QStringLiteral("cashier"));
        const auto refusal = refusalOf(ApiInventory::getInventoryAdjustmentPage(*shop.api, {}));
        QVERIFY(refusal);
        QCOMPARE(refusal->statusCode(), std::optional(403));
    }
};

ORVANE_TEST_MAIN(StoreInventoryTest)
#include "test_store_inventory.moc"
}  // namespace test_store_inventory
