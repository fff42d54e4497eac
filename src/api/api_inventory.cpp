/*
 * Searches recorded stock counts and records a new one through ApiClient::request, turning the
 * JSON answers into InventoryAdjustment values.
 */
#include "api/api_inventory.h"

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<InventoryAdjustmentPage> ApiInventory::getInventoryAdjustmentPage(
    ApiClient& client, InventoryAdjustmentQuery query) {
    const QString path =
        QStringLiteral("/api/inventory/adjustments/search?") + query.toQueryString();
    const auto answer = co_await client.request("GET", path);
    co_return InventoryAdjustmentPage::fromJson(*answer);
}

QCoro::Task<InventoryAdjustment> ApiInventory::createInventoryAdjustment(ApiClient& client,
                                                                         qint64 productId,
                                                                         QString reason,
                                                                         double actualQuantity) {
    // The body is built key by key, and no request identifier is added.
    Json body = Json::object();
    body["productId"] = productId;
    body["actualQuantity"] = actualQuantity;
    body["reason"] = toStd(reason);
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/inventory/adjustments"),
                                RequestOptions().withBody(std::move(body)));
    co_return InventoryAdjustment::fromJson(*answer);
}
