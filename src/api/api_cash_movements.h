#pragma once

#include <qcoro/qcorotask.h>
#include <QList>

#include "models/cash_movement.h"

class ApiClient;

// Cash put into or taken from a till. A movement carries its draft's request identifier (a new
// one when it has none); an amount that is not finite is refused before anything is sent.
namespace ApiCashMovements {

QCoro::Task<QList<CashMovement>> getCashMovements(ApiClient& client);
QCoro::Task<CashMovement> createCashMovement(ApiClient& client, qint64 registerId,
                                             qint64 cashSessionId, CashMovementDraft movement);

}  // namespace ApiCashMovements
