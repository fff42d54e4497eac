// What the supplier, purchase and payment requests send: paths, key order, rounding, nulls and
// the time of recording, read from a fake store server.
#include <QtTest>

#include "api/api_client.h"
#include "api/api_purchases.h"
#include "api/api_suppliers.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/test_main.h"

namespace test_api_purchasing {

namespace {

// 2026-03-01T08:30:00.123Z, and the same instant with 456 further microseconds.
constexpr qint64 kMillisInstant = 1772353800123000;
// Both values are microseconds since the epoch, the unit Timestamp takes. They differ by 456
// microseconds, which shows whether the client writes three or six fractional digits.
constexpr qint64 kMicrosInstant = 1772353800123456;

// Served by the list route, wrapped in an array, and by the create and update routes.
const QByteArray kSupplier =
    R"({"id":2,"name":"ملبنة","phone":null,"address":null,"notes":null,"isActive":true,)"
    R"("balance":0})";
// The answer for every payment POST to supplier 2.
const QByteArray kPayment =
    R"({"id":4,"supplierId":2,"supplierName":"ملبنة","paymentNumber":"SP-4","paymentMethod":2,)"
    R"("amount":100,"reference":null,"note":null,"paidAtUtc":"2026-03-01T10:00:00Z",)"
    R"("createdBy":"كريم","wasAlreadyProcessed":false})";
// The answer for every purchase POST. purchaseBody reads its purchaseNumber back.
const QByteArray kPurchaseResult =
    R"({"id":7,"purchaseNumber":"P-7","totalAmount":4200.5,"wasAlreadyProcessed":false})";

// Key order as the object iterates it, so comparing lists checks the order of the body's keys.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) {
        keys.push_back(QString::fromStdString(item.key()));
    }
    return keys;
}

// Builds a Product through productFromJson from the shared fixture. extra is raw key text passed
// to the fixture; below it sets trackExpiry or measureMode.
Product product(int id, const QByteArray& extra = {}) {
    return productFromJson(fixtures::product(id, "منتج", 100, 10, extra));
}

}  // namespace

// Each test gets its own server, client and fixed clock from init, so server_->requests() holds
// only that test's traffic.
class ApiPurchasingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void supplierListAlwaysNamesItsSearch();
    void supplierBodies();
    void purchaseBody();
    void recordingTimesInUtc_data();
    void recordingTimesInUtc();
    void paymentBodyAndRounding();
    void everyRecordingHasItsOwnRequestId();

private:
    std::unique_ptr<FakeStoreServer> server_;
    std::unique_ptr<ApiClient> client_;
};

// Every route the tests call is registered with a canned answer before the client is built.
void ApiPurchasingTest::init() {
    server_ = std::make_unique<FakeStoreServer>();
    QVERIFY(server_->listen());
    server_->onJson("GET", "/api/suppliers", "[" + kSupplier + "]");
    server_->onJson("POST", "/api/suppliers", kSupplier, 201);
    server_->onJson("PUT", "/api/suppliers/2", kSupplier);
    server_->onJson("POST", "/api/suppliers/2/payments", kPayment, 201);
    server_->onJson("POST", "/api/purchases", kPurchaseResult, 201);
    client_ = std::make_unique<ApiClient>(server_->baseUrl(), QStringLiteral("device-1"),
                                          QStringLiteral("Back office"));
    client_->setAccessToken(QStringLiteral("token-1"));
    // A fixed clock makes the times in bodies predictable. recordingTimesInUtc replaces it with
    // one clock per data row.
    client_->setClock([] { return Timestamp(kMillisInstant); });
}

void ApiPurchasingTest::cleanup() {
    client_->close();
    client_.reset();
    server_.reset();
}

// The search parameter is always sent, even when empty: a null search and a blank search both give
// search=. Text is trimmed, an inner space becomes +, a tilde stays as it is, and & and = are
// percent-encoded, so they cannot end the parameter or start a new one.
void ApiPurchasingTest::supplierListAlwaysNamesItsSearch() {
    for (const auto& [search, target] :
         QList<std::pair<QString, QByteArray>>{
             {QString(), "/api/suppliers?search="},
             {QStringLiteral("   "), "/api/suppliers?search="},
             {QStringLiteral(" ab c~ "), "/api/suppliers?search=ab+c~"},
             {QStringLiteral("ملبنة"), "/api/suppliers?search=%D9%85%D9%84%D8%A8%D9%86%D8%A9"},
             {QStringLiteral("a&b=c"), "/api/suppliers?search=a%26b%3Dc"}}) {
        // Clearing the log each round makes front() the request of this round.
        server_->clearLog();
        const QList<Supplier> list = awaitTask(ApiSuppliers::getSuppliers(*client_, search));
        QCOMPARE(list.size(), 1);
        QCOMPARE(server_->requests().front().target, target);
    }
}

// The bodies are compared as exact text, which fixes key order, null for each missing optional,
// and the isActive flag. createSupplier takes name, phone, address and notes; updateSupplier takes
// the id, those four fields and the active flag.
void ApiPurchasingTest::supplierBodies() {
    (void)awaitTask(ApiSuppliers::createSupplier(*client_, QStringLiteral("ملبنة"), std::nullopt,
                                                 QStringLiteral("بجاية"), std::nullopt));
    (void)awaitTask(ApiSuppliers::updateSupplier(*client_, 2, QStringLiteral("ملبنة"),
                                                 QStringLiteral("0661"), std::nullopt,
                                                 QStringLiteral("شهري"), false));
    const QList<RecordedRequest> sent = server_->requests();
    QCOMPARE(sent.size(), 2);
    // A new supplier is always active.
    QCOMPARE(QString::fromUtf8(sent.at(0).body),
             QStringLiteral(R"({"name":"ملبنة","phone":null,"address":"بجاية","notes":null,)"
                            R"("isActive":true})"));
    QCOMPARE(sent.at(1).method, QByteArray("PUT"));
    QCOMPARE(sent.at(1).target, QByteArray("/api/suppliers/2"));
    QCOMPARE(QString::fromUtf8(sent.at(1).body),
             QStringLiteral(R"({"name":"ملبنة","phone":"0661","address":null,"notes":"شهري",)"
                            R"("isActive":false})"));
}

// Two lines: a tracked one with a batch number and an expiry date, and a weighed one with a
// fractional quantity and no batch.
void ApiPurchasingTest::purchaseBody() {
    PurchaseLineDraft tracked;
    tracked.product = product(8, R"("trackExpiry":true)");
    tracked.quantity = 24;
    // The expected values match rounding the cost times 100 to a whole number. 12.345 × 100 comes
    // out as exactly 1234.5 in doubles and rounds up to 12.35. 1.005 × 100 stays just under 100.5,
    // so it gives 1.0. Quantities such as 1.2345 are not rounded.
    tracked.unitCost = 12.345;
    tracked.batchNumber = QStringLiteral("PAS-1");
    tracked.expiryDate = QDate(2027, 3, 5);
    PurchaseLineDraft weighed;
    weighed.product = product(11, R"("measureMode":1)");
    weighed.quantity = 1.2345;
    weighed.unitCost = 1.005;
    const PurchaseResult result = awaitTask(
        ApiPurchases::createPurchase(*client_, {tracked, weighed}, std::nullopt, 3, std::nullopt));
    QCOMPARE(result.purchaseNumber, QStringLiteral("P-7"));

    const RecordedRequest sent = server_->requests().front();
    QCOMPARE(sent.target, QByteArray("/api/purchases"));
    const Json body = bodyOf(sent);
    // clientRequestId leads, and purchasedAtUtc is filled from the client's clock between the
    // invoice and the notes.
    QCOMPARE(keysOf(body), (QStringList{"clientRequestId", "supplierId", "supplierInvoice",
                                        "purchasedAtUtc", "notes", "items"}));
    QCOMPARE(body.at("supplierId"), Json(3));
    QVERIFY(body.at("supplierInvoice").is_null());
    QVERIFY(body.at("notes").is_null());
    // Missing batch numbers and expiry dates go out as null, the expiry date is written as
    // year-month-day, and the whole quantity 24 is dumped as 24.0 because it is held as a double.
    QCOMPARE(QString::fromStdString(body.at("items").dump()),
             QStringLiteral(R"([{"productId":8,"quantity":24.0,"unitCost":12.35,)"
                            R"("batchNumber":"PAS-1","expiryDate":"2027-03-05"},)"
                            R"({"productId":11,"quantity":1.2345,"unitCost":1.0,)"
                            R"("batchNumber":null,"expiryDate":null}])"));

    // A second purchase, this time with notes and an invoice, shows which argument ends up in
    // which key.
    server_->clearLog();
    (void)awaitTask(ApiPurchases::createPurchase(*client_, {weighed}, QStringLiteral("مساء"), 3,
                                                 QStringLiteral("MH-1")));
    const Json named = bodyOf(server_->requests().front());
    QCOMPARE(named.at("supplierInvoice"), Json("MH-1"));
    QCOMPARE(named.at("notes"), Json("مساء"));
}

// Three instants for the clock: one with milliseconds only, one with extra microseconds, and one
// exactly on a second.
void ApiPurchasingTest::recordingTimesInUtc_data() {
    QTest::addColumn<qint64>("instant");
    QTest::addColumn<QString>("sent");
    QTest::newRow("milliseconds only") << kMillisInstant << "2026-03-01T08:30:00.123Z";
    QTest::newRow("with microseconds") << kMicrosInstant << "2026-03-01T08:30:00.123456Z";
    // On a whole second the fraction is still written with three digits. A non-zero microsecond
    // part raises it to six, as the second row shows.
    QTest::newRow("on the second") << qint64(1772353800000000) << "2026-03-01T08:30:00.000Z";
}

// Both the purchase time and the supplier payment time come from the client's clock and are
// written in the same way, ending in Z.
void ApiPurchasingTest::recordingTimesInUtc() {
    QFETCH(qint64, instant);
    QFETCH(QString, sent);
    client_->setClock([instant] { return Timestamp(instant); });
    (void)awaitTask(ApiPurchases::createPurchase(
        *client_, {PurchaseLineDraft{product(1), 1, 1, {}, {}}}, std::nullopt, 3, std::nullopt));
    (void)awaitTask(ApiSuppliers::createSupplierPayment(*client_, 2, SupplierPaymentMethod::bank, 1,
                                                        std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt));
    const QList<RecordedRequest> requests = server_->requests();
    QCOMPARE(QString::fromStdString(bodyOf(requests.at(0)).at("purchasedAtUtc").get<std::string>()),
             sent);
    QCOMPARE(QString::fromStdString(bodyOf(requests.at(1)).at("paidAtUtc").get<std::string>()),
             sent);
}

// createSupplierPayment takes the supplier id, method, amount, register id, cash session id,
// reference and note. The cash call fills the till fields with 1 and 11.
void ApiPurchasingTest::paymentBodyAndRounding() {
    (void)awaitTask(ApiSuppliers::createSupplierPayment(*client_, 2, SupplierPaymentMethod::cash,
                                                        99.995, 1, 11, QStringLiteral("وصل 7"),
                                                        std::nullopt));
    const Json cash = bodyOf(server_->requests().front());
    QCOMPARE(keysOf(cash), (QStringList{"clientRequestId", "paymentMethod", "amount", "registerId",
                                        "cashSessionId", "paidAtUtc", "reference", "note"}));
    QCOMPARE(server_->requests().front().target, QByteArray("/api/suppliers/2/payments"));
    // The enum is sent as a number: cash as 1 here, bank as 2 below.
    QCOMPARE(cash.at("paymentMethod"), Json(1));
    // 99.995 is stored as slightly less than 99.995, yet times 100 it rounds to 9999.5 in doubles,
    // and then to 10000, so 100.0 is sent.
    QCOMPARE(cash.at("amount").get<double>(), 100.0);
    QCOMPARE(cash.at("registerId"), Json(1));
    QCOMPARE(cash.at("cashSessionId"), Json(11));
    QCOMPARE(cash.at("reference"), Json("وصل 7"));
    QVERIFY(cash.at("note").is_null());

    // 0.015 becomes 0.02 in the same way, 250.5 already has two places and is kept, and 12.344
    // goes down to 12.34.
    for (const auto& [amount, sent] : QList<std::pair<double, double>>{
             {0.015, 0.02}, {250.5, 250.5}, {12.344, 12.34}}) {
        server_->clearLog();
        (void)awaitTask(ApiSuppliers::createSupplierPayment(
            *client_, 2, SupplierPaymentMethod::bank, amount, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt));
        const Json bank = bodyOf(server_->requests().front());
        QCOMPARE(bank.at("amount").get<double>(), sent);
        QCOMPARE(bank.at("paymentMethod"), Json(2));
        // The keys are there, null, for methods that need no till.
        QVERIFY(bank.contains("registerId") && bank.at("registerId").is_null());
        QVERIFY(bank.contains("cashSessionId") && bank.at("cashSessionId").is_null());
    }
}

// Two purchases and two payments are sent. Four distinct ids across both routes means no id
// repeats between calls or between kinds of recording.
void ApiPurchasingTest::everyRecordingHasItsOwnRequestId() {
    const PurchaseLineDraft line{product(1), 1, 1, {}, {}};
    for (int i = 0; i < 2; ++i) {
        (void)awaitTask(
            ApiPurchases::createPurchase(*client_, {line}, std::nullopt, 3, std::nullopt));
        (void)awaitTask(ApiSuppliers::createSupplierPayment(
            *client_, 2, SupplierPaymentMethod::bank, 1, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt));
    }
    QSet<std::string> ids;
    for (const RecordedRequest& request : server_->requests()) {
        const std::string id = bodyOf(request).at("clientRequestId").get<std::string>();
        // Every id must also parse as a version 4, random, UUID.
        QVERIFY(QUuid::fromString(QString::fromStdString(id)).version() == QUuid::Random);
        ids.insert(id);
    }
    QCOMPARE(ids.size(), 4);
}

ORVANE_TEST_MAIN(ApiPurchasingTest)
#include "test_api_purchasing.moc"
}  // namespace test_api_purchasing
