#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<InventoryAdjustmentPage> ApiClient::getInventoryAdjustmentPage(
    InventoryAdjustmentQuery query) {
    const QString path =
        QStringLiteral("/api/inventory/adjustments/search?") + query.toQueryString();
    const auto answer = co_await request("GET", path);
    co_return InventoryAdjustmentPage::fromJson(*answer);
}

QCoro::Task<InventoryAdjustment> ApiClient::createInventoryAdjustment(qint64 productId,
                                                                      QString reason,
                                                                      double actualQuantity) {
    Json body = Json::object();
    body["productId"] = productId;
    body["actualQuantity"] = actualQuantity;
    body["reason"] = toStd(reason);
    const auto answer = co_await request("POST", QStringLiteral("/api/inventory/adjustments"),
                                         RequestOptions().withBody(std::move(body)));
    co_return InventoryAdjustment::fromJson(*answer);
}
