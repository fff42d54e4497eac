#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "models/expiry.h"

class ApiClient;

// Batches by expiry and the damage log, over one request. A damage record carries the given
// request identifier (a new one when none is given); a quantity that is not finite is refused
// before anything is sent.
namespace ApiExpiry {

QCoro::Task<ExpiryDashboard> getExpiryDashboard(ApiClient& client, ExpiryDashboardQuery query = {});
QCoro::Task<DamageRecord> createDamageRecord(ApiClient& client, qint64 productId, double quantity,
                                             QString reason, qint64 reasonType,
                                             std::optional<qint64> stockBatchId,
                                             std::optional<QString> clientRequestId = std::nullopt);

}  // namespace ApiExpiry
