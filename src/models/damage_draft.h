#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/expiry.h"
#include "models/product.h"

// What the damage dialog returns: one write-off to record.
struct DamageDraft {
    Product product;
    std::optional<StockBatch> batch;
    double quantity = 0;  // above 0, finite, within what is left
    qint64 reasonType = DamageReason::damaged;
    QString reason;                          // trimmed, never empty
    std::optional<QString> clientRequestId;  // kept while the draft is retried
};

// The product, batch, quantity and reason: the product's other fields (its stock after a
// reload) do not make another request.
Json requestKey(const DamageDraft& draft);
// A write-off is no cash session's (see CashMovementDraft).
inline bool sentWithCashSession(const DamageDraft&) {
    return false;
}

// The one refusal of the damage dialog.
extern const QString damageInputErrorText;

// The given batches of one product, in the given order.
QList<StockBatch> batchesOfProduct(const QList<StockBatch>& batches, qint64 productId);

// How the dialog opens: for a batch, the batch selected; an expired batch brings the loss type
// "expired" and its reason text.
struct DamageDialogStart {
    std::optional<StockBatch> batch;
    qint64 reasonType = DamageReason::damaged;
    QString reason;
};
DamageDialogStart damageDialogStart(const std::optional<StockBatch>& initialBatch);

// The draft when the input is acceptable: a number (a "," read as the decimal point, finite)
// above 0 and not above what is left (the batch's remaining quantity, else the product's
// stock), a reason that is not blank, and a batch for a product that tracks expiry.
std::optional<DamageDraft> checkDamageDraft(const Product& product,
                                            const std::optional<StockBatch>& batch,
                                            const QString& quantityText, qint64 reasonType,
                                            const QString& reasonText);
