/*
 * Lists one register's suspended carts by reading the answer as a list of summaries.
 */
#include "core/api_client.h"
#include "core/json_reader.h"

QCoro::Task<QList<SuspendedCartSummary>> ApiClient::getSuspendedCarts(qint64 registerId) {
    const auto answer = co_await request(
        "GET", QStringLiteral("/api/suspended-carts?registerId=%1").arg(registerId));
    co_return JsonReader::readList<SuspendedCartSummary>(*answer);
}
