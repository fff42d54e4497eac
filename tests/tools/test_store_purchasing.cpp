// The stand-in's suppliers, purchases, supplier payments and the cash movements and batches
// they leave, through the client's own ApiClient.
#include <QtTest>

#include "api/api_cash_movements.h"
#include "api/api_client.h"
#include "api/api_purchases.h"
#include "api/api_session.h"
#include "api/api_suppliers.h"
#include "demo_data.h"
#include "store_server.h"
#include "support/await.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_purchasing {

namespace {

// Demo goods: pasta tracks expiry (60 in stock, cost 70), milk does not (48, cost 100); mixed
// spices are priced per 100 g.
constexpr qint64 pastaId = 8;
constexpr qint64 milkId = 1;
// These ids are fixed positions in the demo data. The stock and cost figures above are what the
// purchase test's expected totals rest on.
constexpr qint64 spicesId = 15;

// Fetches the full supplier list on each call and searches it in order. A missing id throws
// runtime_error instead of failing a comparison.
Supplier supplierById(ApiClient& api, qint64 id) {
    for (const Supplier& s : awaitTask(ApiSuppliers::getSuppliers(api))) {
        if (s.id == id) {
            return s;
        }
    }
    throw std::runtime_error("no such supplier");
}

// Copies the whole Product into the line. Batch and expiry default to absent, which the refusals
// test relies on: the expiry-tracked pasta is refused without a batch.
PurchaseLineDraft purchaseLine(const Product& product, double quantity, double unitCost,
                               std::optional<QString> batch = std::nullopt,
                               std::optional<QDate> expiry = std::nullopt) {
    PurchaseLineDraft line;
    line.product = product;
    line.quantity = quantity;
    line.unitCost = unitCost;
    line.batchNumber = std::move(batch);
    line.expiryDate = expiry;
    return line;
}

}  // namespace

class StorePurchasingTest : public QObject {
    Q_OBJECT

private slots:
    void demoSuppliersOweAndTheirLedgersAgree();
    void suppliersAreSearchedCreatedAndEdited();
    void purchaseRaisesStockOpensBatchesAndChargesTheSupplier();
    void purchaseRefusals();
    void paymentsSettleTheBalance();
    void cashPaymentNeedsTheOpenSessionAndMovesCash();
    void cashiersSeeNoSuppliers();
};

void StorePurchasingTest::demoSuppliersOweAndTheirLedgersAgree() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);

    const QList<Supplier> suppliers = awaitTask(ApiSuppliers::getSuppliers(*api));
    QCOMPARE(suppliers.size(), 4);
    // Counts suppliers whose balance is above zero. The demo is expected to have three owing
    // suppliers out of four.
    int owing = 0;
    for (const Supplier& supplier : suppliers) {
        owing += supplier.balance > 0 ? 1 : 0;
        const SupplierStatement statement =
            awaitTask(ApiSuppliers::getSupplierStatement(*api, supplier.id));
        // Each statement must echo its supplier and balance, and total purchases minus total
        // payments must equal that balance.
        QCOMPARE(statement.supplier, supplier);
        QCOMPARE(statement.balance, supplier.balance);
        QCOMPARE(statement.totalPurchases - statement.totalPayments, statement.balance);
        QVERIFY(!statement.entries.isEmpty());
        // Each entry's balance follows from the one before it, oldest first.
        double running = 0;
        // Purchases add their debitAmount and every other entry subtracts its creditAmount. The
        // running sum is rounded to cents before comparing, because floating sums drift: 0.1 + 0.2
        // gives 0.30000000000000004, which rounds to 0.3.
        for (const SupplierLedgerEntry& entry : statement.entries) {
            running += entry.isPurchase() ? entry.debitAmount : -entry.creditAmount;
            QCOMPARE(entry.balanceAfter, std::round(running * 100) / 100);
            QVERIFY(!entry.createdBy.isEmpty());
        }
        QCOMPARE(statement.entries.last().balanceAfter, statement.balance);
    }
    QCOMPARE(owing, 3);
    // Supplier 2 owing 9100 is also the starting point of the cash payment test. Supplier 4 being
    // inactive is what the refusals test uses for its inactive-supplier case.
    QCOMPARE(supplierById(*api, 2).balance, 9100.0);
    QVERIFY(!supplierById(*api, 4).isActive);

    // Newest purchase first; batches hold what is left of expiry-tracked stock.
    const QList<PurchaseSummary> purchases = awaitTask(ApiPurchases::getPurchases(*api));
    QCOMPARE(purchases.size(), 4);
    // The check uses >=, so two purchases with equal timestamps still count as newest first.
    for (qsizetype i = 1; i < purchases.size(); ++i) {
        QVERIFY(purchases.at(i - 1).purchasedAtUtc >= purchases.at(i).purchasedAtUtc);
    }
    QCOMPARE(purchases.front().supplierInvoice, std::optional<QString>());
    // Batches are read directly from server state. Each must belong to an expiry-tracked product
    // and hold no more than that product's stock.
    for (const store_server::DemoBatch& batch : shop.server->data().batches) {
        const Product product = productById(*api, batch.productId);
        QVERIFY(product.trackExpiry);
        QVERIFY(batch.quantityRemaining <= product.stockQuantity);
    }
}

void StorePurchasingTest::suppliersAreSearchedCreatedAndEdited() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);

    // Each entry pairs a search text with the expected ids, in order. Empty and whitespace-only
    // searches return all four suppliers, inactive 4 included. A text fragment finds supplier 2, a
    // phone fragment with spaces finds 3, and an unmatched term returns nothing.
    const struct {
        QString search;
        QList<qint64> ids;
    } searches[] = {
        {QString(), {1, 2, 3, 4}},      {QStringLiteral("   "), {1, 2, 3, 4}},
        {QStringLiteral("ملبنة"), {2}}, {QStringLiteral("0770 11"), {3}},
        {QStringLiteral("لا أحد"), {}},
    };
    for (const auto& search : searches) {
        QList<qint64> ids;
        for (const Supplier& s : awaitTask(ApiSuppliers::getSuppliers(*api, search.search))) {
            ids.push_back(s.id);
        }
        // The ids are compared as ordered lists, so results must come back sorted by id.
        QCOMPARE(ids, search.ids);
    }

    // A new supplier starts active, with a zero balance and no address.
    const Supplier created = awaitTask(
        ApiSuppliers::createSupplier(*api, QStringLiteral("مخبزة النور"),
                                     QStringLiteral("0550 00 11 22"), std::nullopt, std::nullopt));
    QVERIFY(created.isActive);
    QCOMPARE(created.balance, 0.0);
    QCOMPARE(created.address, std::optional<QString>());
    // Passing nullopt for the phone clears it, so an update replaces every field rather than
    // patching only the ones given. The final false deactivates the supplier.
    const Supplier edited = awaitTask(ApiSuppliers::updateSupplier(
        *api, created.id, QStringLiteral("مخبزة النور الجديدة"), std::nullopt,
        QStringLiteral("البليدة"), QStringLiteral("دفع شهري"), false));
    QCOMPARE(edited.name, QStringLiteral("مخبزة النور الجديدة"));
    QCOMPARE(edited.phone, std::optional<QString>());
    QCOMPARE(edited.address, std::optional<QString>(QStringLiteral("البليدة")));
    QVERIFY(!edited.isActive);
    // The supplier read back from the list must equal the one the update returned.
    QCOMPARE(supplierById(*api, created.id), edited);

    // A whitespace-only name is refused with 400. Updating an id that does not exist is refused
    // with supplier_not_found.
    QCOMPARE(refusalOf(ApiSuppliers::createSupplier(*api, QStringLiteral("  "), std::nullopt,
                                                    std::nullopt, std::nullopt))
                 .statusCode(),
             400);
    QCOMPARE(refusalOf(ApiSuppliers::updateSupplier(*api, 999, QStringLiteral("x"), std::nullopt,
                                                    std::nullopt, std::nullopt, true))
                 .code(),
             QStringLiteral("supplier_not_found"));
}

void StorePurchasingTest::purchaseRaisesStockOpensBatchesAndChargesTheSupplier() {
    Shop shop;
    QVERIFY(shop.started);
    // Logs in with the stock account, not the manager, so purchasing must be open to that account.
    auto api = shop.loggedIn(QStringLiteral("stock"), QStringLiteral("stock1234"));
    const Product pasta = productById(*api, pastaId);
    const Product milk = productById(*api, milkId);
    const Product spices = productById(*api, spicesId);
    const double balanceBefore = supplierById(*api, 1).balance;
    const qsizetype batchesBefore = shop.server->data().batches.size();

    // The expiry is set 90 days from today so it is always in the future, whatever day the test
    // runs.
    const QDate expiry = QDate::currentDate().addDays(90);
    // Pasta carries a batch and an expiry. Milk's unit cost of 101.004 tests rounding to two
    // decimals. Spices are bought by a fractional quantity of 0.5.
    const PurchaseResult result = awaitTask(ApiPurchases::createPurchase(
        *api,
        {purchaseLine(pasta, 24, 72.5, QStringLiteral("PAS-2502"), expiry),
         purchaseLine(milk, 12, 101.004), purchaseLine(spices, 0.5, 85)},
        QStringLiteral("تسليم مسائي"), 1, QStringLiteral("MH-2300")));
    // 24 × 72.5 + 12 × 101 (the cost went with two decimals) + 0.5 × 85 ÷ 0.1.
    QCOMPARE(result.totalAmount, 1740 + 1212 + 425.0);
    // Purchase numbers begin with 'P'.
    QVERIFY(result.purchaseNumber.startsWith(u'P'));

    QCOMPARE(productById(*api, pastaId).stockQuantity, pasta.stockQuantity + 24);
    QCOMPARE(productById(*api, milkId).stockQuantity, milk.stockQuantity + 12);
    // Pasta's cost price becomes the latest unit cost, 72.5, replacing its demo cost of 70.
    QCOMPARE(productById(*api, pastaId).costPrice, 72.5);
    const auto& batches = shop.server->data().batches;
    // Exactly one batch is opened, and it is pasta's. It holds the full 24 under the given batch
    // number, with the expiry stored as an ISO date string.
    QCOMPARE(batches.size(), batchesBefore + 1);
    QCOMPARE(batches.last().productId, pastaId);
    QCOMPARE(batches.last().batchNumber, QStringLiteral("PAS-2502"));
    QCOMPARE(batches.last().expiryDate, expiry.toString(Qt::ISODate));
    QCOMPARE(batches.last().quantityRemaining, 24.0);

    // The supplier's balance rises by the purchase total. The purchase then leads the list with
    // three items and its invoice, and it is the statement's last debit, referenced by the
    // purchase number.
    QCOMPARE(supplierById(*api, 1).balance, balanceBefore + result.totalAmount);
    const PurchaseSummary newest = awaitTask(ApiPurchases::getPurchases(*api)).front();
    QCOMPARE(newest.purchaseNumber, result.purchaseNumber);
    QCOMPARE(newest.itemCount, 3);
    QCOMPARE(newest.supplierInvoice, std::optional<QString>(QStringLiteral("MH-2300")));
    const SupplierStatement statement = awaitTask(ApiSuppliers::getSupplierStatement(*api, 1));
    QCOMPARE(statement.entries.last().referenceNumber, result.purchaseNumber);
    QCOMPARE(statement.entries.last().debitAmount, result.totalAmount);

    // The same request again is answered as before and records nothing.
    const Json line = {{"productId", milkId},
                       {"quantity", 2},
                       {"unitCost", 100},
                       {"batchNumber", nullptr},
                       {"expiryDate", nullptr}};
    // The request is posted as raw JSON so that clientRequestId stays fixed. Sending the same id
    // twice is what makes the second post a repeat.
    const Json body = {{"clientRequestId", "9b2f6c1e-0000-4000-8000-000000000001"},
                       {"supplierId", 2},
                       {"supplierInvoice", nullptr},
                       {"purchasedAtUtc", "2026-03-01T08:30:00.123456Z"},
                       {"notes", nullptr},
                       {"items", Json::array({line})}};
    const auto first =
        awaitTask(api->request("POST", "/api/purchases", RequestOptions().withBody(body)));
    const auto again =
        awaitTask(api->request("POST", "/api/purchases", RequestOptions().withBody(body)));
    // The first post reports wasAlreadyProcessed false, and the repeat reports true with the same
    // purchase number. Milk rises by 2 only once. There are six purchases: four demo purchases,
    // the one above and this one.
    QCOMPARE(first->at("wasAlreadyProcessed"), Json(false));
    QCOMPARE(again->at("wasAlreadyProcessed"), Json(true));
    QCOMPARE(again->at("purchaseNumber"), first->at("purchaseNumber"));
    QCOMPARE(productById(*api, milkId).stockQuantity, milk.stockQuantity + 12 + 2);
    QCOMPARE(awaitTask(ApiPurchases::getPurchases(*api)).size(), 6);
}

void StorePurchasingTest::purchaseRefusals() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const Product pasta = productById(*api, pastaId);
    const Product milk = productById(*api, milkId);
    const double stockBefore = milk.stockQuantity;

    // Each case gives a name, the lines, the supplier and the expected error code. The inactive
    // supplier 4 is refused exactly like the unknown id 99. The pasta line without a batch comes
    // after a valid milk line.
    const struct {
        const char* name;
        QList<PurchaseLineDraft> lines;
        qint64 supplierId;
        const char* code;
    } refusals[] = {
        {"inactive supplier", {purchaseLine(milk, 1, 100)}, 4, "supplier_not_found"},
        {"unknown supplier", {purchaseLine(milk, 1, 100)}, 99, "supplier_not_found"},
        {"no lines", {}, 1, "validation_failed"},
        {"product twice",
         {purchaseLine(milk, 1, 100), purchaseLine(milk, 2, 100)},
         1,
         "duplicate_purchase_product"},
        {"expiry without batch",
         {purchaseLine(milk, 1, 100), purchaseLine(pasta, 5, 70)},
         1,
         "expiry_batch_required"},
        {"quantity 0", {purchaseLine(milk, 0, 100)}, 1, "validation_failed"},
        {"negative cost", {purchaseLine(milk, 1, -1)}, 1, "validation_failed"},
    };
    // The case name is passed as the failure message, so a failing row can be identified.
    for (const auto& refusal : refusals) {
        const ApiException failure = refusalOf(ApiPurchases::createPurchase(
            *api, refusal.lines, std::nullopt, refusal.supplierId, std::nullopt));
        QVERIFY2(failure.code() == QString::fromLatin1(refusal.code), refusal.name);
    }
    // Nothing of a refused purchase stays, not even its valid first line.
    QCOMPARE(productById(*api, milkId).stockQuantity, stockBefore);
    // The count stays at the four demo purchases, so no refused case recorded a purchase.
    QCOMPARE(awaitTask(ApiPurchases::getPurchases(*api)).size(), 4);

    auto cashier = shop.loggedIn();
    // A cashier trying to purchase gets access_denied rather than a validation error.
    QCOMPARE(refusalOf(ApiPurchases::createPurchase(*cashier, {purchaseLine(milk, 1, 100)},
                                                    std::nullopt, 1, std::nullopt))
                 .code(),
             QStringLiteral("access_denied"));
}

void StorePurchasingTest::paymentsSettleTheBalance() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const double balance = supplierById(*api, 1).balance;  // 1700

    // Paying 0.01 more than the balance is refused with 409 and supplier_payment_exceeds_balance.
    // A zero amount has its own code, invalid_supplier_payment.
    const ApiException above = refusalOf(ApiSuppliers::createSupplierPayment(
        *api, 1, SupplierPaymentMethod::bank, balance + 0.01, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt));
    QCOMPARE(above.statusCode(), 409);
    QCOMPARE(above.code(), QStringLiteral("supplier_payment_exceeds_balance"));
    QCOMPARE(refusalOf(ApiSuppliers::createSupplierPayment(*api, 1, SupplierPaymentMethod::bank, 0,
                                                           std::nullopt, std::nullopt, std::nullopt,
                                                           std::nullopt))
                 .code(),
             QStringLiteral("invalid_supplier_payment"));

    // Payments of 700 and 1000 make up the 1700 owed. The two optionals after the amount stay
    // empty, because neither a bank payment nor an other payment uses a cash session.
    awaitTask(ApiSuppliers::createSupplierPayment(*api, 1, SupplierPaymentMethod::bank, 700,
                                                  std::nullopt, std::nullopt,
                                                  QStringLiteral("VIR-1"), std::nullopt));
    awaitTask(ApiSuppliers::createSupplierPayment(*api, 1, SupplierPaymentMethod::other, 1000,
                                                  std::nullopt, std::nullopt, std::nullopt,
                                                  QStringLiteral("مقاصة")));
    const SupplierStatement statement = awaitTask(ApiSuppliers::getSupplierStatement(*api, 1));
    QCOMPARE(statement.balance, 0.0);
    // The last entry is the 1000 payment, recorded as a credit with entryType 2, and it brings the
    // running balance to zero.
    QCOMPARE(statement.entries.last().creditAmount, 1000.0);
    QCOMPARE(statement.entries.last().balanceAfter, 0.0);
    QCOMPARE(statement.entries.last().entryType, 2);
    // Nothing left to pay; no cash moved for these methods.
    QCOMPARE(refusalOf(ApiSuppliers::createSupplierPayment(*api, 1, SupplierPaymentMethod::bank,
                                                           0.01, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt))
                 .code(),
             QStringLiteral("supplier_payment_exceeds_balance"));
    // Bank and other payments must leave no cash movement on the server.
    QVERIFY(shop.server->cashMovements().isEmpty());
}

void StorePurchasingTest::cashPaymentNeedsTheOpenSessionAndMovesCash() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(kManager, kManagerPassword);

    // With no open session, a cash payment is refused. After a session is opened, giving the wrong
    // session id (cash.id + 1) is refused the same way. Neither refusal records a movement.
    QCOMPARE(refusalOf(ApiSuppliers::createSupplierPayment(*api, 2, SupplierPaymentMethod::cash,
                                                           100, 1, 1, std::nullopt, std::nullopt))
                 .code(),
             QStringLiteral("open_cash_session_required"));
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 5000));
    QCOMPARE(
        refusalOf(ApiSuppliers::createSupplierPayment(*api, 2, SupplierPaymentMethod::cash, 100, 1,
                                                      cash.id + 1, std::nullopt, std::nullopt))
            .code(),
        QStringLiteral("open_cash_session_required"));
    QVERIFY(shop.server->cashMovements().isEmpty());

    // The payment of 350.5 against the open session must record exactly one movement of type 4.
    // The movement carries the amount and the register name, notes the supplier's name and is tied
    // to that session. The supplier's 9100 balance drops by the same amount.
    awaitTask(ApiSuppliers::createSupplierPayment(*api, 2, SupplierPaymentMethod::cash, 350.5, 1,
                                                  cash.id, std::nullopt, std::nullopt));
    const QList<CashMovement> movements = awaitTask(ApiCashMovements::getCashMovements(*api));
    QCOMPARE(movements.size(), 1);
    QCOMPARE(movements.front().movementType, 4);
    QCOMPARE(movements.front().amount, 350.5);
    QCOMPARE(movements.front().registerName, QStringLiteral("الكاشير الرئيسي"));
    QVERIFY(movements.front().note->contains(QStringLiteral("ملبنة الصومام")));
    QCOMPARE(shop.server->cashMovements().front().cashSessionId, cash.id);
    QCOMPARE(supplierById(*api, 2).balance, 9100 - 350.5);
}

void StorePurchasingTest::cashiersSeeNoSuppliers() {
    Shop shop;
    QVERIFY(shop.started);
    auto cashier = shop.loggedIn();
    // A cashier must get 403 for the supplier list, a supplier statement and the purchase list
    // alike.
    for (const ApiException& refusal : {refusalOf(ApiSuppliers::getSuppliers(*cashier)),
                                        refusalOf(ApiSuppliers::getSupplierStatement(*cashier, 1)),
                                        refusalOf(ApiPurchases::getPurchases(*cashier))}) {
        QCOMPARE(refusal.statusCode(), 403);
    }
}

ORVANE_TEST_MAIN(StorePurchasingTest)
#include "test_store_purchasing.moc"
}  // namespace test_store_purchasing
