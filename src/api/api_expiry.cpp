/*
 * Reads the expiry dashboard and logs a damage write-off through ApiClient::request, turning the
 * JSON answers into ExpiryDashboard and DamageRecord.
 */
#include "api/api_expiry.h"

#include <cmath>

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<ExpiryDashboard> ApiExpiry::getExpiryDashboard(ApiClient& client,
                                                           ExpiryDashboardQuery query) {
    // The query's own text follows the "?", so the path carries a "?" even when that text is
    // empty.
    const QString path = QStringLiteral("/api/inventory/expiry?") + query.toQueryString();
    const auto answer = co_await client.request("GET", path);
    // The answer is always set because request() runs without allowNoContent.
    co_return ExpiryDashboard::fromJson(*answer);
}

QCoro::Task<DamageRecord> ApiExpiry::createDamageRecord(ApiClient& client, qint64 productId,
                                                        double quantity, QString reason,
                                                        qint64 reasonType,
                                                        std::optional<qint64> stockBatchId,
                                                        std::optional<QString> clientRequestId) {
    // JSON has no infinity: such a quantity would go out as null and write off who knows what.
    if (!std::isfinite(quantity)) {
        // The quantity is checked before the body is built, so a refused quantity sends nothing.
        throw ApiException(QStringLiteral("أدخل كمية صحيحة."), std::nullopt,
                           QStringLiteral("invalid_damage_quantity"));
    }
    // stockBatchId goes as JSON null when not given, so the key is always present. The quantity is
    // sent as given, with no rounding, unlike a cash amount.
    const Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(clientRequestId))},
        {"productId", productId},
        {"stockBatchId", stockBatchId ? Json(*stockBatchId) : Json(nullptr)},
        {"quantity", quantity},
        {"reasonType", reasonType},
        {"reason", toStd(reason)},
    };
    const RequestOptions options = RequestOptions().withBody(body);
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/inventory/damages"), options);
    co_return DamageRecord::fromJson(*answer);
}
