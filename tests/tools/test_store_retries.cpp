// The controller against the stand-in: a draft retried after a lost answer keeps its request
// identifier and is recorded once; a new draft gets a new identifier.
#include <QTest>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/change_outcome.h"
#include "app/draft_request_id.h"
#include "app/expiry_feature.h"
#include "app/purchasing_feature.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "models/damage_draft.h"
#include "store_server.h"
#include "support/await.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_retries {

using namespace std::chrono_literals;

namespace {

// A manager logged in at the first till with the cash open, against a stand-in of its own.
struct Rig {
    Shop shop;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    // Declared after `store` and `pendingSales` because it is built with references to them, and
    // members are built in declaration order.
    AppController controller{store, pendingSales.store};

    Rig() {
        awaitTask(controller.initialize());
        awaitTask(controller.login(shop.server->baseUrl(), QStringLiteral("manager"),
                                   QStringLiteral("manager1234")));
        awaitTask(controller.till().openCash(0));
    }

    // Takes the first product in the catalogue that is active, tracks stock, does not track
    // expiry, is sold by the piece and has at least 5 in stock. That stock covers a damage of 2
    // and the few units sold. Throws if no product qualifies.
    Product stockedProduct() const {
        for (const Product& product : controller.catalogue().products()) {
            if (product.isActive && product.trackStock && !product.trackExpiry &&
                product.stockQuantity >= 5 && product.measureMode == ProductMeasureMode::piece) {
                return product;
            }
        }
        throw std::runtime_error("no stocked demo product");
    }

    // A purchase from supplier 1 of the stocked product at a unit cost of 50. For example, a
    // quantity of 10 comes to 500.
    PurchaseDraft purchase(double quantity) const {
        PurchaseDraft draft;
        draft.supplier.id = 1;
        draft.lines = {
            PurchaseLineDraft{.product = stockedProduct(), .quantity = quantity, .unitCost = 50}};
        return draft;
    }

    // The first send of `draft` has its answer dropped after the record; its retry and a
    // changed draft follow, each stamped as a dialog's change operation stamps them.
    template <typename Draft, typename Send>
    void retryKeepsItsIdentifier(const QString& route, const Draft& draft, const Draft& changed,
                                 Send send) {
        // Hands out client request identifiers. After an Unknown outcome the same draft is stamped
        // with the same identifier again; after Recorded a changed draft gets a new one.
        DraftRequestId<Draft> ids;
        // The baseline count of identifiers the server has recorded. The supplier-payment case has
        // already recorded a purchase by this point.
        const qsizetype before = shop.server->requestIdsRecorded();
        QString error;
        // A drop fault on this route: the server records the change, but the answer never reaches
        // the client, so the call fails.
        shop.server->addFault(*store_server::Fault::parse(route + QStringLiteral("=drop"), &error));

        const Draft first = ids.stamp(draft);
        const std::exception_ptr lost = failureOf(send(first));
        // A lost answer counts as Unknown, not as a failure, because the change may have been
        // recorded.
        QCOMPARE(changeOutcomeOf(lost), ChangeOutcome::Unknown);
        ids.settle(ChangeOutcome::Unknown);
        // The server did record the first send, adding one identifier.
        QCOMPARE(shop.server->requestIdsRecorded(), before + 1);

        const Draft retry = ids.stamp(draft);
        QCOMPARE(retry.clientRequestId, first.clientRequestId);
        // The retry succeeds, and the count below stays the same, so the server did not record the
        // change a second time.
        QVERIFY(!failureOf(send(retry)));
        ids.settle(ChangeOutcome::Recorded);
        QCOMPARE(shop.server->requestIdsRecorded(), before + 1);

        const Draft next = ids.stamp(changed);
        // The changed draft, stamped after the Recorded outcome, carries a new identifier and is
        // recorded as a second change.
        QVERIFY(next.clientRequestId != first.clientRequestId);
        QVERIFY(!failureOf(send(next)));
        QCOMPARE(shop.server->requestIdsRecorded(), before + 2);
    }
};

}  // namespace

class StoreRetriesTest : public QObject {
    Q_OBJECT

private slots:
    void aRetriedDraftIsRecordedOnce_data();
    void aRetriedDraftIsRecordedOnce();
};

void StoreRetriesTest::aRetriedDraftIsRecordedOnce_data() {
    // One row per kind of change. Each row runs against its own Rig.
    QTest::addColumn<QString>("change");
    for (const char* change :
         {"cash movement", "damage", "purchase", "supplier payment", "sale return"}) {
        QTest::newRow(change) << QString::fromLatin1(change);
    }
}

void StoreRetriesTest::aRetriedDraftIsRecordedOnce() {
    QFETCH(QString, change);
    Rig rig;
    QVERIFY(rig.shop.started);
    AppController& c = rig.controller;

    // Each branch builds a draft and a copy that differs in one field. It hands both, the route to
    // fault and the matching controller call to retryKeepsItsIdentifier.
    if (change == u"cash movement") {
        CashMovementDraft deposit;
        deposit.movementType = CashMovement::deposit;
        deposit.amount = 1000;
        deposit.category = QStringLiteral("إيداع");
        CashMovementDraft larger = deposit;
        larger.amount = 1500;
        rig.retryKeepsItsIdentifier(
            QStringLiteral("POST /api/cash-movements"), deposit, larger,
            [&](CashMovementDraft d) { return c.administration().createCashMovement(d); });
    } else if (change == u"damage") {
        DamageDraft damage;
        damage.product = rig.stockedProduct();
        damage.quantity = 1;
        damage.reason = QStringLiteral("كسر");
        DamageDraft another = damage;
        another.quantity = 2;
        rig.retryKeepsItsIdentifier(QStringLiteral("POST /api/inventory/damages"), damage, another,
                                    [&](DamageDraft d) { return c.expiry().recordDamage(d); });
    } else if (change == u"purchase") {
        rig.retryKeepsItsIdentifier(
            QStringLiteral("POST /api/purchases"), rig.purchase(3), rig.purchase(4),
            [&](PurchaseDraft d) { return c.purchasing().createPurchase(d); });
    } else if (change == u"supplier payment") {
        // A debt to pay first.
        awaitTask(c.purchasing().createPurchase(rig.purchase(10)));
        // A purchase of 10 was made just before, so supplier 1 should now owe at least the 100
        // paid below. The list is reloaded to read that balance.
        awaitTask(c.purchasing().loadSuppliers());
        Supplier supplier;
        for (const Supplier& listed : c.purchasing().suppliers()) {
            if (listed.id == 1) {
                supplier = listed;
            }
        }
        QVERIFY(supplier.balance >= 100);
        SupplierPaymentDraft payment;
        payment.method = SupplierPaymentMethod::bank;
        payment.amount = 100;
        payment.supplierId = supplier.id;
        SupplierPaymentDraft another = payment;
        // Only the reference differs from the first payment.
        another.reference = QStringLiteral("virement 2");
        // The `*` in the route stands for any supplier id.
        rig.retryKeepsItsIdentifier(QStringLiteral("POST /api/suppliers/*/payments"), payment,
                                    another, [&](SupplierPaymentDraft d) {
                                        return c.purchasing().createSupplierPayment(supplier, d);
                                    });
    } else {
        // The first and the changed draft each return one unit of the first line, so the sale
        // needs two units of it.
        c.sale().addToCart(rig.stockedProduct());
        c.sale().addToCart(rig.stockedProduct());
        CheckoutPayment cash;
        // Paid in full in cash: the subtotal is both the payment and the cash received.
        cash.payments = {
            SalePaymentDraft{.method = SalePaymentMethod::cash, .amount = c.sale().subtotal()}};
        cash.cashReceived = c.sale().subtotal();
        const SaleResult sale = awaitTask(c.sale().completeSale(cash));
        const SaleDetails details = awaitTask(c.sale().getSaleDetails(sale.id));
        const qint64 item = details.items.front().saleItemId;
        // Both drafts return one unit of the same line; they differ only in the reason.
        const SaleReturnDraft one{QStringLiteral("تالف"), {{item, 1}}, details.id};
        const SaleReturnDraft other{QStringLiteral("منتهي"), {{item, 1}}, details.id};
        rig.retryKeepsItsIdentifier(
            QStringLiteral("POST /api/sales/*/returns"), one, other,
            [&](SaleReturnDraft d) { return c.salesRecords().returnSale(details, d); });
    }
}

ORVANE_TEST_MAIN(StoreRetriesTest)
#include "test_store_retries.moc"
}  // namespace test_store_retries
