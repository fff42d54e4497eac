#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/cart_line.h"
#include "models/suspended_cart.h"

class ApiClient;

// Parked carts of a till.
namespace ApiSuspendedCarts {

QCoro::Task<QList<SuspendedCartSummary>> getSuspendedCarts(ApiClient& client, qint64 registerId);
QCoro::Task<SuspendedCartDetail> getSuspendedCart(ApiClient& client, qint64 id);
// A new request identifier unless one is given: the one a parking whose answer was lost went
// with, which the server answers with the cart it parked then.
QCoro::Task<SuspendedCartSummary> suspendCart(
    ApiClient& client, QList<CartLine> lines, qint64 registerId, QString title,
    std::optional<QString> clientRequestId = std::nullopt);
QCoro::Task<void> discardSuspendedCart(ApiClient& client, qint64 id);

}  // namespace ApiSuspendedCarts
