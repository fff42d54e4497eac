/*
 * Lists recent purchases and records a new one. The purchase body is built from the caller's lines
 * and stamped with the client's current time in UTC.
 */
#include "api/api_purchases.h"

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<QList<PurchaseSummary>> ApiPurchases::getPurchases(ApiClient& client) {
    // At most 200 purchases are asked for.
    const auto answer = co_await client.request("GET", QStringLiteral("/api/purchases?limit=200"));
    co_return JsonReader::readList<PurchaseSummary>(*answer);
}

QCoro::Task<PurchaseResult> ApiPurchases::createPurchase(ApiClient& client,
                                                         QList<PurchaseLineDraft> items,
                                                         std::optional<QString> notes,
                                                         qint64 supplierId,
                                                         std::optional<QString> supplierInvoice,
                                                         std::optional<QString> clientRequestId) {
    // Each draft line is converted by its own toWireJson, keeping the caller's order.
    Json lines = Json::array();
    for (const PurchaseLineDraft& line : items) {
        lines.push_back(line.toWireJson());
    }
    // An absent invoice or note is sent as JSON null, so its key is still present in the body.
    const Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(clientRequestId))},
        {"supplierId", supplierId},
        {"supplierInvoice", supplierInvoice ? Json(toStd(*supplierInvoice)) : Json()},
        {"purchasedAtUtc", toStd(client.now().toUtcIsoString())},
        {"notes", notes ? Json(toStd(*notes)) : Json()},
        {"items", lines},
    };
    const auto answer = co_await client.request("POST", QStringLiteral("/api/purchases"),
                                                RequestOptions().withBody(body));
    co_return PurchaseResult::fromJson(*answer);
}
