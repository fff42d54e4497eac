#include "api/api_client.h"
#include "core/json_reader.h"
#include "core/text.h"

QCoro::Task<QList<SuspendedCartSummary>> ApiClient::getSuspendedCarts(qint64 registerId) {
    const auto answer = co_await request(
        "GET", QStringLiteral("/api/suspended-carts?registerId=%1").arg(registerId));
    co_return JsonReader::readList<SuspendedCartSummary>(*answer);
}

QCoro::Task<SuspendedCartDetail> ApiClient::getSuspendedCart(qint64 id) {
    const auto answer = co_await request("GET", QStringLiteral("/api/suspended-carts/%1").arg(id));
    co_return SuspendedCartDetail::fromJson(*answer);
}

QCoro::Task<SuspendedCartSummary> ApiClient::suspendCart(QList<CartLine> lines, qint64 registerId,
                                                         QString title,
                                                         std::optional<QString> clientRequestId) {
    Json items = Json::array();
    for (const CartLine& line : lines) {
        items.push_back(line.toWireJson());
    }
    const QString trimmed = trimText(title);
    Json body = {
        {"clientRequestId", toStd(requestIdOf(clientRequestId))},
        {"registerId", registerId},
        {"title", trimmed.isEmpty() ? Json() : Json(toStd(trimmed))},
        {"items", items},
    };
    const auto answer = co_await request("POST", QStringLiteral("/api/suspended-carts"),
                                         RequestOptions().withBody(body));
    co_return SuspendedCartSummary::fromJson(*answer);
}

QCoro::Task<void> ApiClient::discardSuspendedCart(qint64 id) {
    co_await request("DELETE", QStringLiteral("/api/suspended-carts/%1").arg(id),
                     RequestOptions().ignoringBody());
}
