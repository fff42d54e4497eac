#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "models/inventory.h"

class ApiClient;

// Stock counts.
namespace ApiInventory {

QCoro::Task<InventoryAdjustmentPage> getInventoryAdjustmentPage(ApiClient& client,
                                                                InventoryAdjustmentQuery query);
// A stock count records a stock movement and carries no request identifier.
QCoro::Task<InventoryAdjustment> createInventoryAdjustment(ApiClient& client, qint64 productId,
                                                           QString reason, double actualQuantity);

}  // namespace ApiInventory
