// What the expiry requests send and accept: the dashboard's path and query, the damage body's
// keys in order with its null batch and fresh request identifiers, and refusals before sending.
#include <QtTest>

#include "api/api_client.h"
#include "api/api_expiry.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/test_main.h"

namespace test_api_expiry {

namespace {

// A dashboard with zero counts and empty lists. init serves it for every GET of the expiry path,
// and answersThatAreNoDashboard removes its batches key to build an answer that must not read as a
// dashboard.
const QByteArray kDashboard =
    R"({"expiredBatchCount":0,"expiringSoonBatchCount":0,"expiredStockValue":0,)"
    R"("expiringSoonStockValue":0,"batches":[],"recentDamageRecords":[]})";
// The created record that the fake server returns, with status 201, for every damage POST.
// damageBodyInOrder reads its batchNumber back to show that the answer is parsed into a
// DamageRecord.
const QByteArray kDamage =
    R"({"id":1,"productId":9,"productName":"لبن","stockBatchId":5,"batchNumber":"B-5",)"
    R"("reasonType":2,"quantity":1.25,"unitCost":80,"lossAmount":100,"reason":"انتهاء",)"
    R"("recordedBy":"ياسين","recordedAtUtc":"2026-03-01T11:40:00Z"})";

// Collects the keys in the order the Json object iterates them. Comparing this list pins down the
// order in which the client wrote the body's keys, not only which keys it wrote.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) {
        keys.push_back(QString::fromStdString(item.key()));
    }
    return keys;
}

}  // namespace

// init gives each test a fresh fake server and client, so the request log a test reads holds only
// that test's requests.
class ApiExpiryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dashboardPathAndQuery();
    void answersThatAreNoDashboard_data();
    void answersThatAreNoDashboard();
    void damageBodyInOrder();
    void everyDamageHasItsOwnRequestId();
    void anInfiniteQuantityIsNeverSent();

private:
    std::unique_ptr<FakeStoreServer> server_;
    std::unique_ptr<ApiClient> client_;
};

// The routes are registered before the client exists. The client carries a device id, a device
// name and an access token for every request the tests make.
void ApiExpiryTest::init() {
    server_ = std::make_unique<FakeStoreServer>();
    QVERIFY(server_->listen());
    server_->onJson("GET", "/api/inventory/expiry", kDashboard);
    server_->onJson("POST", "/api/inventory/damages", kDamage, 201);
    client_ = std::make_unique<ApiClient>(server_->baseUrl(), QStringLiteral("device-1"),
                                          QStringLiteral("Back office"));
    client_->setAccessToken(QStringLiteral("token-1"));
}

// The client is closed and destroyed before the server it talks to.
void ApiExpiryTest::cleanup() {
    client_->close();
    client_.reset();
    server_.reset();
}

// Without a query the client still sends every default: 90 days, all batch statuses, and page 1 of
// 50 for both lists. With a query, the damage search loses its surrounding spaces, is
// percent-encoded as UTF-8 and follows the defaults, and the reason type comes last.
void ApiExpiryTest::dashboardPathAndQuery() {
    (void)awaitTask(ApiExpiry::getExpiryDashboard(*client_));
    ExpiryDashboardQuery q;
    q.damageSearch = QStringLiteral(" تالف ");
    q.damageReasonType = 1;
    (void)awaitTask(ApiExpiry::getExpiryDashboard(*client_, q));
    const QList<RecordedRequest> sent = server_->requests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).method, QByteArray("GET"));
    QCOMPARE(sent.at(0).target,
             QByteArray("/api/inventory/expiry?days=90&batchStatus=all&batchPage=1&"
                        "batchPageSize=50&damagePage=1&damagePageSize=50"));
    QCOMPARE(sent.at(1).target,
             QByteArray("/api/inventory/expiry?days=90&batchStatus=all&batchPage=1&"
                        "batchPageSize=50&damagePage=1&damagePageSize=50&"
                        "damageSearch=%D8%AA%D8%A7%D9%84%D9%81&damageReasonType=1"));
}

// Three answers a 200 can carry that are not a dashboard: no body at all, a JSON array, and an
// object with no batches key.
void ApiExpiryTest::answersThatAreNoDashboard_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("without batches")
        << QByteArray(kDashboard).replace(R"("batches":[],)", "");
}

// The new route replaces the dashboard that init serves. Reading must fail with an exception that
// is not an ApiException, because that type stands for a refusal by the server. ApiException is
// caught first, so it cannot fall into the catch-all.
void ApiExpiryTest::answersThatAreNoDashboard() {
    QFETCH(QByteArray, body);
    server_->onJson("GET", "/api/inventory/expiry", body);
    bool failed = false;
    try {
        (void)awaitTask(ApiExpiry::getExpiryDashboard(*client_));
    } catch (const ApiException&) {
        QFAIL("an unreadable answer is no refusal of the server");
    } catch (...) {
        failed = true;
    }
    QVERIFY(failed);
}

// The arguments after the client are the product, quantity, reason, reason type and batch. The
// first call passes batch 5 and reason type 2, and the second passes no batch.
void ApiExpiryTest::damageBodyInOrder() {
    const DamageRecord record =
        awaitTask(ApiExpiry::createDamageRecord(*client_, 9, 1.25, QStringLiteral("انتهاء"), 2, 5));
    QCOMPARE(record.batchNumber, std::optional<QString>(QStringLiteral("B-5")));
    (void)awaitTask(ApiExpiry::createDamageRecord(*client_, 1, 0.1 + 0.2, QStringLiteral(" كسر "),
                                                  1, std::nullopt));
    // requestsTo keeps only the POSTs to the damage route, so the two creations sit at positions 0
    // and 1.
    const QList<RecordedRequest> sent = server_->requestsTo("POST", "/api/inventory/damages");
    QCOMPARE(sent.size(), 2);
    const Json first = bodyOf(sent.at(0));
    // clientRequestId comes first, and stockBatchId comes before quantity even though the call
    // takes the batch last.
    QCOMPARE(keysOf(first), (QStringList{"clientRequestId", "productId", "stockBatchId",
                                         "quantity", "reasonType", "reason"}));
    QCOMPARE(first.at("stockBatchId"), Json(5));
    QCOMPARE(first.at("reasonType"), Json(2));
    const Json second = bodyOf(sent.at(1));
    // No batch is sent as null, the quantity and reason as they were given.
    QCOMPARE(keysOf(second), keysOf(first));
    QVERIFY(second.at("stockBatchId").is_null());
    // 0.1 + 0.2 is 0.30000000000000004 as a double. An exact match with the same sum shows that
    // the quantity goes out unrounded, and the reason keeps its spaces.
    QCOMPARE(second.at("quantity").get<double>(), 0.1 + 0.2);
    QCOMPARE(QString::fromStdString(second.at("reason").get<std::string>()),
             QStringLiteral(" كسر "));
}

// Two identical calls must still carry different clientRequestId values, and each value must parse
// as a random, version 4, UUID.
void ApiExpiryTest::everyDamageHasItsOwnRequestId() {
    for (int i = 0; i < 2; ++i) {
        (void)awaitTask(ApiExpiry::createDamageRecord(*client_, 9, 1, QStringLiteral("x"), 1, 5));
    }
    const QList<RecordedRequest> sent = server_->requestsTo("POST", "/api/inventory/damages");
    const QString a = QString::fromStdString(bodyOf(sent.at(0)).at("clientRequestId"));
    const QString b = QString::fromStdString(bodyOf(sent.at(1)).at("clientRequestId"));
    QVERIFY(a != b);
    QCOMPARE(QUuid::fromString(a).version(), QUuid::Random);
}

// Infinity and NaN must both be refused with the code invalid_damage_quantity before anything is
// sent. Any other exception, or a different code, leaves refused false. The empty log at the end
// shows that neither value reached the server.
void ApiExpiryTest::anInfiniteQuantityIsNeverSent() {
    for (const double quantity : {std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()}) {
        bool refused = false;
        try {
            (void)awaitTask(
                ApiExpiry::createDamageRecord(*client_, 9, quantity, QStringLiteral("x"), 1, 5));
        } catch (const ApiException& e) {
            refused = e.code() == std::optional<QString>(QStringLiteral("invalid_damage_quantity"));
        }
        QVERIFY(refused);
    }
    QVERIFY(server_->requests().isEmpty());
}

ORVANE_TEST_MAIN(ApiExpiryTest)
#include "test_api_expiry.moc"
}  // namespace test_api_expiry
