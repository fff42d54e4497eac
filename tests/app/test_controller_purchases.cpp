// The controller's purchase operations against a fake store server: recording, then reloading
// the purchases and the whole product list, and the purchases page's background refresh.
#include <QtTest>

#include "app/catalogue_feature.h"
#include "app/purchasing_state.h"
#include "models/cart_line.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_controller_purchases {

namespace {

// One purchase row for purchase 7, carrying supplier invoice MH-1, which the reload check later
// compares.
const QByteArray kPurchaseRow =
    R"({"id":7,"purchaseNumber":"P-7","supplierName":"مطاحن","supplierInvoice":"MH-1",)"
    R"("purchasedAtUtc":"2026-03-01T08:30:00Z","totalAmount":4200.5,"itemCount":2})";
// The POST answer; as aRefusedPurchaseReloadsNothing shows, wasAlreadyProcessed has to be present
// for the answer to be accepted.
const QByteArray kPurchaseResult =
    R"({"id":7,"purchaseNumber":"P-7","totalAmount":4200.5,"wasAlreadyProcessed":false})";
// Supplier 1, used for the supplier list and to build the draft's supplier, so the POST body must
// carry supplierId 1.
const QByteArray kSupplier =
    R"({"id":1,"name":"مطاحن","phone":null,"address":null,"notes":null,"isActive":true,)"
    R"("balance":4200.5})";
const QString kServerFailure = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
const QString kPost = QStringLiteral("POST /api/purchases");
const QString kReloadPurchases = QStringLiteral("GET /api/purchases?limit=200");
// The reload after a purchase searches with an empty term, so it fetches every product whatever
// search the page remembers.
const QString kReloadProducts = QStringLiteral("GET /api/products?search=&limit=200");

Supplier supplier() {
    return Supplier::fromJson(Json::parse(kSupplier.toStdString()));
}

PurchaseDraft purchaseDraft(QList<PurchaseLineDraft> lines, std::optional<QString> notes,
                            Supplier supplier, std::optional<QString> invoice) {
    return PurchaseDraft{.supplier = std::move(supplier),
                         .supplierInvoice = std::move(invoice),
                         .notes = std::move(notes),
                         .lines = std::move(lines)};
}

QList<PurchaseLineDraft> oneLine() {
    // The 101.004 is the line's unit cost, and it must be sent rounded to cents as 101.0.
    return {PurchaseLineDraft{productFromJson(fixtures::product(1, "حليب")), 12, 101.004, {}, {}}};
}

// Sets default answers before logIn so that any request from then on has a reply: an empty
// purchase list, an accepted 201 POST and one supplier. Tests replace single answers afterwards.
struct Rig : ControllerFixture {
    Rig() {
        server.onJson("GET", "/api/purchases", "[]");
        server.onJson("POST", "/api/purchases", kPurchaseResult, 201);
        server.onJson("GET", "/api/suppliers", "[" + kSupplier + "]");
        logIn();
    }
};

}  // namespace

class ControllerPurchasesTest : public QObject {
    Q_OBJECT

private slots:
    void recordingReloadsPurchasesAndEveryProduct();
    void aRecordedPurchaseWhoseReloadFailsIsDone_data();
    void aRecordedPurchaseWhoseReloadFailsIsDone();
    void aRefusedPurchaseReloadsNothing();
    void loadKeepsTheLastError();
    void refreshReloadsPurchasesAndEverySupplier();
};

void ControllerPurchasesTest::recordingReloadsPurchasesAndEveryProduct() {
    Rig rig;
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "حليب")}));
    // Loads product 1 through a search, so the catalogue remembers the search term and the cart
    // can hold that product's record.
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("حليب")));
    auto line = std::make_shared<CartLine>();
    line->product = rig.controller.catalogue().products().front();
    line->quantity = 1;
    const_cast<Cart&>(rig.controller.cart()).push_back(line);
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    // The reload answers differ from the search: product 1 with different figures, plus a second
    // product, so a replaced catalogue can be told apart from the old one.
    rig.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 100, 22), fixtures::product(2, "شاي")}));
    rig.forget();

    const PurchaseResult result = awaitTask(rig.controller.createPurchase(
        purchaseDraft(oneLine(), QStringLiteral("مساء"), supplier(), QStringLiteral("MH-1"))));
    QCOMPARE(result.purchaseNumber, QStringLiteral("P-7"));
    QCOMPARE(result.totalAmount, 4200.5);
    // The POST first, then the purchases reload, then the products reload, each sent once.
    QCOMPARE(rig.server.log(), (QStringList{kPost, kReloadPurchases, kReloadProducts}));
    const Json body = bodyOf(rig.server.requestsTo("POST", "/api/purchases").front());
    QCOMPARE(body.at("supplierId"), Json(1));
    QCOMPARE(body.at("items").at(0).at("unitCost").get<double>(), 101.0);
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.purchasing().purchases().front().supplierInvoice,
             std::optional<QString>(QStringLiteral("MH-1")));
    // Every product, for the stock the purchase raised; the remembered search and the cart
    // lines' records stay as they were.
    QCOMPARE(rig.controller.catalogue().products().size(), 2);
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    // The cart line keeps the stock it had from the search, not the figures from the reload.
    QCOMPARE(rig.controller.cart().front()->product.stockQuantity, 10.0);
    QCOMPARE(rig.notifications(), 2);
    QVERIFY(!rig.controller.errorMessage());
}

void ControllerPurchasesTest::aRecordedPurchaseWhoseReloadFailsIsDone_data() {
    QTest::addColumn<QByteArray>("failingPath");
    QTest::addColumn<int>("purchasesAfter");
    QTest::addColumn<bool>("productsReplaced");
    QTest::addColumn<QStringList>("log");  // a failed reload is tried once more at once
    QTest::addColumn<int>("staleSection");
    QTest::newRow("purchases reload fails")
        << QByteArray("/api/purchases") << 0 << true
        << QStringList{kPost, kReloadPurchases, kReloadPurchases, kReloadProducts}
        << static_cast<int>(DesktopRefreshSection::purchases);
    QTest::newRow("products reload fails")
        << QByteArray("/api/products") << 1 << false
        << QStringList{kPost, kReloadPurchases, kReloadProducts, kReloadProducts}
        << static_cast<int>(DesktopRefreshSection::products);
}

void ControllerPurchasesTest::aRecordedPurchaseWhoseReloadFailsIsDone() {
    QFETCH(QByteArray, failingPath);
    QFETCH(int, purchasesAfter);
    QFETCH(bool, productsReplaced);
    QFETCH(QStringList, log);
    QFETCH(int, staleSection);
    Rig rig;
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(2, "شاي")}));
    // Registered after the two success answers for the same path, so this 500 replaces whichever
    // reload the row names.
    rig.server.onJson("GET", failingPath, "{}", 500);

    const TaskOutcome outcome = outcomeOf(rig.controller.createPurchase(
        purchaseDraft(oneLine(), std::nullopt, supplier(), std::nullopt)));
    // The server has the purchase: the page shows its number, the banner the reload's failure.
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
    // When the purchases reload fails, the list stays as the Rig's empty answer left it, so 0;
    // when the products reload fails, the catalogue was never loaded, so 0 products.
    QCOMPARE(rig.controller.purchasing().purchases().size(), purchasesAfter);
    QCOMPARE(rig.controller.catalogue().products().size(), productsReplaced ? 1 : 0);
    QCOMPARE(rig.server.log(), log);
    // Only the section whose reload failed is marked stale.
    QCOMPARE(rig.controller.staleSections(),
             QSet<DesktopRefreshSection>{static_cast<DesktopRefreshSection>(staleSection)});
    // The last notification carries the failure text with busy off.
    QCOMPARE(rig.seen.last().message, std::optional(kServerFailure));
    QVERIFY(!rig.seen.last().busy);
}

void ControllerPurchasesTest::aRefusedPurchaseReloadsNothing() {
    Rig rig;
    rig.server.onJson("POST", "/api/purchases",
                      R"({"code":"duplicate_purchase_product","message":"x"})", 400);
    const TaskOutcome refused = outcomeOf(rig.controller.createPurchase(
        purchaseDraft(oneLine(), std::nullopt, supplier(), std::nullopt)));
    // The server code is shown as a local message.
    QCOMPARE(refused.failureText(), QStringLiteral("لا تكرر المنتج داخل فاتورة الشراء."));
    QCOMPARE(rig.controller.errorMessage(), std::optional(refused.failureText()));
    // A refused purchase triggers no reload.
    QCOMPARE(rig.server.log(), QStringList{kPost});

    // An answer without "wasAlreadyProcessed" is no answer the client can trust.
    rig.forget();
    rig.server.onJson("POST", "/api/purchases",
                      R"({"id":7,"purchaseNumber":"P-7","totalAmount":1})", 201);
    const TaskOutcome malformed = outcomeOf(rig.controller.createPurchase(
        purchaseDraft(oneLine(), std::nullopt, supplier(), std::nullopt)));
    // The missing field is reported as otherFailure, not as a server refusal, and the banner gets
    // the generic text.
    QVERIFY(malformed.otherFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(AppController::unexpectedErrorText));
    QCOMPARE(rig.server.log(), QStringList{kPost});
}

void ControllerPurchasesTest::loadKeepsTheLastError() {
    Rig rig;
    rig.server.onJson("GET", "/api/purchases", "{}", 500);
    // The first load fails and sets the banner.
    QCOMPARE(outcomeOf(rig.controller.loadPurchases()).failureText(), kServerFailure);
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.forget();
    awaitTask(rig.controller.loadPurchases());
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
    // The second load's first notification still carries the earlier message while busy, so a
    // successful load does not clear it.
    QCOMPARE(rig.seen.front().message, std::optional(kServerFailure));
    QVERIFY(rig.seen.front().busy);
}

void ControllerPurchasesTest::refreshReloadsPurchasesAndEverySupplier() {
    Rig rig;
    rig.server.onJson("GET", "/api/suppliers", "[]");
    // Remembers a supplier search term that matches nothing, so the refresh below can be checked
    // to ignore it.
    awaitTask(rig.controller.loadSuppliers(QStringLiteral("لا أحد")));
    rig.server.onJson("GET", "/api/suppliers", "[" + kSupplier + "]");
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::purchases));
    // The refresh asks for purchases first and then suppliers with an empty search, yet the
    // remembered term is kept.
    QCOMPARE(rig.server.log(), (QStringList{kReloadPurchases, "GET /api/suppliers?search="}));
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.purchasing().suppliers().size(), 1);
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("لا أحد"));
    // A successful refresh sends one notification.
    QCOMPARE(rig.notifications(), 1);

    // A refresh that fails half way applies nothing.
    rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    // The purchases answer would empty the list, but because the supplier request fails nothing is
    // applied, there is no notification and the banner stays clear.
    rig.server.onJson("GET", "/api/purchases", "[]");
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::purchases));
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.notifications(), 0);
    QVERIFY(!rig.controller.errorMessage());
}

ORVANE_TEST_MAIN(ControllerPurchasesTest)
#include "test_controller_purchases.moc"
}  // namespace test_controller_purchases
