#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<QList<CashMovement>> ApiClient::getCashMovements() {
    const auto answer = co_await request("GET", QStringLiteral("/api/cash-movements?limit=200"));
    co_return JsonReader::readList<CashMovement>(*answer);
}
