/*
 * Checks the damage dialog's input and turns it into a write-off draft, picks how the dialog opens
 * for a given batch, and builds the key that identifies a draft as one request.
 */
#include "models/damage_draft.h"

#include "core/number_text.h"
#include "core/text.h"

const QString damageInputErrorText =
    QStringLiteral("اختر المنتج والدفعة عند الحاجة، ثم أدخل كمية وسببًا صحيحين.");

QList<StockBatch> batchesOfProduct(const QList<StockBatch>& batches, qint64 productId) {
    QList<StockBatch> own;
    for (const StockBatch& batch : batches) {
        if (batch.productId == productId) {
            own.append(batch);
        }
    }
    return own;
}

// Only an expired batch changes the loss type and reason. With no batch, or with a batch still in
// date, the dialog opens as damaged with an empty reason.
DamageDialogStart damageDialogStart(const std::optional<StockBatch>& initialBatch) {
    DamageDialogStart start;
    start.batch = initialBatch;
    if (initialBatch && initialBatch->isExpired()) {
        start.reasonType = DamageReason::expired;
        start.reason = QStringLiteral("انتهاء الصلاحية");
    }
    return start;
}

std::optional<DamageDraft> checkDamageDraft(const Product& product,
                                            const std::optional<StockBatch>& batch,
                                            const QString& quantityText, qint64 reasonType,
                                            const QString& reasonText) {
    const std::optional<double> quantity = parseNumber(quantityText);
    const QString reason = trimText(reasonText);
    // The quantity is held to the batch's remaining quantity when a batch is chosen, else to the
    // product's stock: with 60 left in the batch, 60 passes and 60.5 is refused.
    const double limit = batch ? batch->quantityRemaining : product.stockQuantity;
    if (!quantity || *quantity <= 0 || *quantity > limit || reason.isEmpty() ||
        (product.trackExpiry && !batch)) {
        return std::nullopt;
    }
    return DamageDraft{product, batch, *quantity, reasonType, reason};
}

Json requestKey(const DamageDraft& draft) {
    return Json::array({draft.product.id, draft.batch ? Json(draft.batch->id) : Json(),
                        draft.quantity, draft.reasonType, toStd(draft.reason)});
}
