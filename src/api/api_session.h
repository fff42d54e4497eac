#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/session.h"

class ApiClient;

// Session and device: login, pairing, the tills and their cash sessions.
namespace ApiSession {

// Keeps the answer's token on the client.
QCoro::Task<UserSession> login(ApiClient& client, QString username, QString password);
QCoro::Task<void> logout(ApiClient& client);
QCoro::Task<PairDeviceResult> pairDevice(ApiClient& client, QString code);
QCoro::Task<QList<RegisterInfo>> getRegisters(ApiClient& client);
QCoro::Task<std::optional<CashSession>> getCurrentCashSession(ApiClient& client, qint64 registerId);
QCoro::Task<CashSession> openCashSession(ApiClient& client, qint64 registerId,
                                         double openingAmount);
QCoro::Task<void> closeCashSession(ApiClient& client, qint64 cashSessionId,
                                   std::optional<QString> note, double countedAmount);

}  // namespace ApiSession
