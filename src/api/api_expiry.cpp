#include <cmath>

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<ExpiryDashboard> ApiClient::getExpiryDashboard(ExpiryDashboardQuery query) {
    const QString path = QStringLiteral("/api/inventory/expiry?") + query.toQueryString();
    const auto answer = co_await request("GET", path);
    co_return ExpiryDashboard::fromJson(*answer);
}

QCoro::Task<DamageRecord> ApiClient::createDamageRecord(qint64 productId, double quantity,
                                                        QString reason, qint64 reasonType,
                                                        std::optional<qint64> stockBatchId,
                                                        std::optional<QString> clientRequestId) {
    // JSON has no infinity: such a quantity would go out as null and write off who knows what.
    if (!std::isfinite(quantity)) {
        throw ApiException(QStringLiteral("أدخل كمية صحيحة."), std::nullopt,
                           QStringLiteral("invalid_damage_quantity"));
    }
    const Json body = {
        {"clientRequestId", toStd(requestIdOf(clientRequestId))},
        {"productId", productId},
        {"stockBatchId", stockBatchId ? Json(*stockBatchId) : Json(nullptr)},
        {"quantity", quantity},
        {"reasonType", reasonType},
        {"reason", toStd(reason)},
    };
    const RequestOptions options = RequestOptions().withBody(body);
    const auto answer = co_await request("POST", QStringLiteral("/api/inventory/damages"), options);
    co_return DamageRecord::fromJson(*answer);
}
