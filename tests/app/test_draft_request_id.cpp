// A draft keeps its request identifier while it is retried after an unknown end, and only then.
#include <QtTest>

#include "app/draft_request_id.h"
#include "models/models.h"
#include "support/test_main.h"

namespace test_draft_request_id {

namespace {

// Returns product 7 with the given stock, so drafts can differ only in stock.
Product milk(double stock) {
    Product product;
    product.id = 7;
    product.name = QStringLiteral("حليب");
    product.stockQuantity = stock;
    return product;
}

// Builds a write-off draft; the stock defaults to 10 so callers change only what they test.
DamageDraft damage(double quantity, double stock = 10) {
    DamageDraft draft;
    draft.product = milk(stock);
    draft.quantity = quantity;
    draft.reason = QStringLiteral("كسر");
    return draft;
}

}  // namespace

class DraftRequestIdTest : public QObject {
    Q_OBJECT

private slots:
    void keptOnlyForTheSameDraftAfterAnUnknownEnd();
    void eachDraftSaysWhatMakesItAnother();
};

// One DraftRequestId goes through the steps in order; each step first settles how the previous
// send ended, then stamps the next draft.
void DraftRequestIdTest::keptOnlyForTheSameDraftAfterAnUnknownEnd() {
    struct Step {
        const char* name;
        DamageDraft draft;
        // nullopt means settle is not called before this step.
        std::optional<ChangeOutcome> before;  // how the send before this one ended
        bool sameIdAsBefore;
        // The context is passed to stamp alongside the draft; changing it from Json() to Json(12)
        // counts as another request.
        Json sentWith = Json();  // what travels beside the draft: the cash session
    };
    // The same id is kept only after an Unknown end, or with no settle at all, and only while the
    // draft's key and the context are unchanged; stock is not part of the key, but quantity is.
    const QList<Step> steps = {
        {"first send", damage(2), std::nullopt, false},
        {"retry after a lost answer", damage(2), ChangeOutcome::Unknown, true},
        {"the product's stock came back changed", damage(2, 8), ChangeOutcome::Unknown, true},
        {"a changed quantity is another write-off", damage(3), ChangeOutcome::Unknown, false},
        {"sent with another cash session", damage(3), ChangeOutcome::Unknown, false, Json(12)},
        {"retried in that session", damage(3), ChangeOutcome::Unknown, true, Json(12)},
        {"recorded: the same values again are a new write-off", damage(3), ChangeOutcome::Recorded,
         false},
        {"refused: the corrected draft is new", damage(3), ChangeOutcome::Refused, false},
        {"no end reported yet", damage(3), std::nullopt, true},
    };
    DraftRequestId<DamageDraft> ids;
    std::optional<QString> previous;
    for (const Step& step : steps) {
        if (step.before) {
            ids.settle(*step.before);
        }
        DamageDraft given = step.draft;
        // A preset identifier is ignored; stamp always puts its own in place of it.
        given.clientRequestId = QStringLiteral("typed-by-no-one");
        const DamageDraft stamped = ids.stamp(given, step.sentWith);
        QVERIFY2(stamped.clientRequestId && stamped.clientRequestId->size() == 36, step.name);
        QVERIFY2(stamped.clientRequestId != given.clientRequestId, step.name);
        if (previous) {
            QVERIFY2((stamped.clientRequestId == previous) == step.sameIdAsBefore, step.name);
        }
        // kept() reports the identifier just stamped.
        QCOMPARE(ids.kept(), stamped.clientRequestId);
        previous = stamped.clientRequestId;
    }
    // A Recorded end leaves nothing kept.
    ids.settle(ChangeOutcome::Recorded);
    QVERIFY(!ids.kept());
}

// requestKey compares only what is sent: supplier, movement type, sale and unit cost change it,
// while an amount off by 0.001, a set clientRequestId and product stock do not.
void DraftRequestIdTest::eachDraftSaysWhatMakesItAnother() {
    // Two drafts that differ in what travels are two requests; the identifier never counts.
    SupplierPaymentDraft payment;
    payment.amount = 100;
    payment.supplierId = 1;
    SupplierPaymentDraft otherSupplier = payment;
    otherSupplier.supplierId = 2;
    SupplierPaymentDraft sameCents = payment;
    sameCents.amount = 100.001;
    sameCents.clientRequestId = QStringLiteral("x");
    QVERIFY(requestKey(payment) != requestKey(otherSupplier));
    QCOMPARE(requestKey(payment), requestKey(sameCents));

    CashMovementDraft deposit;
    deposit.amount = 1000;
    deposit.category = QStringLiteral("إيداع");
    CashMovementDraft withdrawal = deposit;
    withdrawal.movementType = CashMovement::withdrawal;
    QVERIFY(requestKey(deposit) != requestKey(withdrawal));

    SaleReturnDraft saleReturn{QStringLiteral("تالف"), {{301, 1}}, 41};
    SaleReturnDraft otherSale = saleReturn;
    otherSale.saleId = 42;
    QVERIFY(requestKey(saleReturn) != requestKey(otherSale));

    PurchaseDraft purchase;
    purchase.supplier.id = 1;
    purchase.lines = {PurchaseLineDraft{.product = milk(10), .quantity = 2, .unitCost = 80}};
    PurchaseDraft restocked = purchase;
    restocked.lines.front().product.stockQuantity = 12;
    PurchaseDraft dearer = purchase;
    dearer.lines.front().unitCost = 81;
    QCOMPARE(requestKey(purchase), requestKey(restocked));
    QVERIFY(requestKey(purchase) != requestKey(dearer));
}

ORVANE_TEST_MAIN(DraftRequestIdTest)
#include "test_draft_request_id.moc"
}  // namespace test_draft_request_id
