/*
 * Declares the purchase calls; createPurchase takes the supplier, the lines, optional notes and
 * invoice, and an optional request identifier that defaults to none.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/purchase.h"

class ApiClient;

// Purchases from suppliers; a purchase carries the client's time.
namespace ApiPurchases {

QCoro::Task<QList<PurchaseSummary>> getPurchases(ApiClient& client);
// When no clientRequestId is passed, ApiClient::requestIdOf decides the identifier that is sent.
QCoro::Task<PurchaseResult> createPurchase(ApiClient& client, QList<PurchaseLineDraft> items,
                                           std::optional<QString> notes, qint64 supplierId,
                                           std::optional<QString> supplierInvoice,
                                           std::optional<QString> clientRequestId = std::nullopt);

}  // namespace ApiPurchases
