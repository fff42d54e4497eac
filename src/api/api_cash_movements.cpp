/*
 * Lists the recorded cash movements and records a new one, both through ApiClient::request, and
 * turns the JSON answers into CashMovement values.
 */
#include "api/api_cash_movements.h"

#include <cmath>

#include "api/api_client.h"
#include "core/json_reader.h"
#include "core/problem_messages.h"
#include "core/text.h"

QCoro::Task<QList<CashMovement>> ApiCashMovements::getCashMovements(ApiClient& client) {
    const auto answer =
        co_await client.request("GET", QStringLiteral("/api/cash-movements?limit=200"));
    // The query caps the list at 200 entries. The answer is always set here because request() is
    // called without allowNoContent, so an empty success arrives as an empty object.
    co_return JsonReader::readList<CashMovement>(*answer);
}

QCoro::Task<CashMovement> ApiCashMovements::createCashMovement(ApiClient& client, qint64 registerId,
                                                               qint64 cashSessionId,
                                                               CashMovementDraft movement) {
    // A number that is not finite would go out as JSON null, which no server reads as money.
    if (!std::isfinite(movement.amount)) {
        const QString code = QStringLiteral("invalid_cash_movement");
        // The same code serves as the failure's code and as the key friendlyMessage turns into
        // user text, and no request goes out.
        throw ApiException(friendlyMessage(code, {}), std::nullopt, code);
    }
    // The amount is rounded by roundMoney before sending. An absent note goes as JSON null, so
    // every key is always present in the body.
    const Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(movement.clientRequestId))},
        {"registerId", registerId},
        {"cashSessionId", cashSessionId},
        {"movementType", movement.movementType},
        {"amount", roundMoney(movement.amount)},
        {"category", toStd(movement.category)},
        {"note", movement.note ? Json(toStd(*movement.note)) : Json(nullptr)},
    };
    const RequestOptions options = RequestOptions().withBody(body);
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/cash-movements"), options);
    co_return CashMovement::fromJson(*answer);
}
