/*
 * Declares the administrator's operations on tills, users, registered devices and pairing codes as
 * coroutines over a borrowed ApiClient. Each one returns a QCoro task that the caller awaits, and
 * the client it names by reference must outlive that await.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/administration.h"

// A forward declaration is enough because every operation takes the client only by reference.
class ApiClient;

// Tills, users and trusted devices as the administrator manages them.
namespace ApiAdministration {

QCoro::Task<QList<ManagedRegister>> getManagedRegisters(ApiClient& client);
QCoro::Task<ManagedRegister> createRegister(ApiClient& client, QString name, QString deviceCode);
// Status changes, password resets and deletions yield no value; their tasks complete empty or
// throw.
QCoro::Task<void> setRegisterStatus(ApiClient& client, qint64 registerId, bool isActive);
QCoro::Task<QList<ManagedUser>> getUsers(ApiClient& client);
QCoro::Task<ManagedUser> createUser(ApiClient& client, UserDraft user);
QCoro::Task<void> resetUserPassword(ApiClient& client, qint64 userId, QString newPassword);
QCoro::Task<void> setUserStatus(ApiClient& client, qint64 userId, bool isActive);
QCoro::Task<QList<RegisteredDevice>> getRegisteredDevices(ApiClient& client);
QCoro::Task<PairingCode> createPairingCode(ApiClient& client, qint64 registerId);
QCoro::Task<void> setDeviceStatus(ApiClient& client, qint64 deviceId, bool isActive);
QCoro::Task<void> deleteRegisteredDevice(ApiClient& client, qint64 deviceId);

}  // namespace ApiAdministration
