#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<QList<PurchaseSummary>> ApiClient::getPurchases() {
    const auto answer = co_await request("GET", QStringLiteral("/api/purchases?limit=200"));
    co_return JsonReader::readList<PurchaseSummary>(*answer);
}

QCoro::Task<PurchaseResult> ApiClient::createPurchase(QList<PurchaseLineDraft> items,
                                                      std::optional<QString> notes,
                                                      qint64 supplierId,
                                                      std::optional<QString> supplierInvoice,
                                                      std::optional<QString> clientRequestId) {
    Json lines = Json::array();
    for (const PurchaseLineDraft& line : items) {
        lines.push_back(line.toWireJson());
    }
    const Json body = {
        {"clientRequestId", toStd(requestIdOf(clientRequestId))},
        {"supplierId", supplierId},
        {"supplierInvoice", supplierInvoice ? Json(toStd(*supplierInvoice)) : Json()},
        {"purchasedAtUtc", toStd(now().toUtcIsoString())},
        {"notes", notes ? Json(toStd(*notes)) : Json()},
        {"items", lines},
    };
    const auto answer =
        co_await request("POST", QStringLiteral("/api/purchases"), RequestOptions().withBody(body));
    co_return PurchaseResult::fromJson(*answer);
}
