/*
 * Calls the server's suspended-carts endpoints to list a till's parked carts, read one in full,
 * park a cart or discard one. Each call awaits a single request on the client. The answer is then
 * decoded into the matching model.
 */
#include "api/api_suspended_carts.h"

#include "api/api_client.h"
#include "core/json_reader.h"
#include "core/text.h"

QCoro::Task<QList<SuspendedCartSummary>> ApiSuspendedCarts::getSuspendedCarts(ApiClient& client,
                                                                              qint64 registerId) {
    const auto answer = co_await client.request(
        "GET", QStringLiteral("/api/suspended-carts?registerId=%1").arg(registerId));
    co_return JsonReader::readList<SuspendedCartSummary>(*answer);
}

QCoro::Task<SuspendedCartDetail> ApiSuspendedCarts::getSuspendedCart(ApiClient& client, qint64 id) {
    const auto answer =
        co_await client.request("GET", QStringLiteral("/api/suspended-carts/%1").arg(id));
    co_return SuspendedCartDetail::fromJson(*answer);
}

QCoro::Task<SuspendedCartSummary> ApiSuspendedCarts::suspendCart(
    ApiClient& client, QList<CartLine> lines, qint64 registerId, QString title,
    std::optional<QString> clientRequestId) {
    Json items = Json::array();
    // Lines go out in the order given, each in its wire form.
    for (const CartLine& line : lines) {
        items.push_back(line.toWireJson());
    }
    // A title that is empty after trimming goes out as JSON null rather than an empty string. For
    // example, "  " is sent as null and " Table 4 " as "Table 4".
    const QString trimmed = trimText(title);
    Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(clientRequestId))},
        {"registerId", registerId},
        {"title", trimmed.isEmpty() ? Json() : Json(toStd(trimmed))},
        {"items", items},
    };
    const auto answer = co_await client.request("POST", QStringLiteral("/api/suspended-carts"),
                                                RequestOptions().withBody(body));
    co_return SuspendedCartSummary::fromJson(*answer);
}

QCoro::Task<void> ApiSuspendedCarts::discardSuspendedCart(ApiClient& client, qint64 id) {
    // The task only completes or throws, because the answer is never decoded.
    co_await client.request("DELETE", QStringLiteral("/api/suspended-carts/%1").arg(id),
                            RequestOptions().ignoringBody());
}
