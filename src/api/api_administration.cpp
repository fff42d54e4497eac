/*
 * Wraps the server's administration endpoints for registers, users, devices and pairing codes as
 * coroutines over ApiClient::request, keeping no state between calls. Reads send GET and decode
 * the answer with JsonReader::readList or the model's fromJson. Creations build a JSON body from
 * their arguments and decode the record the server sends back. Status, password and delete calls
 * mark their options ignoringBody and return nothing, so the caller only learns whether the
 * request succeeded or threw.
 */
#include "api/api_administration.h"

#include "api/api_client.h"
#include "core/json_reader.h"

// Request options are named before the request is awaited (the g++ 12 trap,
// docs/architecture.md).

QCoro::Task<QList<ManagedRegister>> ApiAdministration::getManagedRegisters(ApiClient& client) {
    const auto answer = co_await client.request("GET", QStringLiteral("/api/admin/registers"));
    // The answer must be a JSON array of register records; a misshapen answer reaches the awaiting
    // caller as the reader's exception, not as an empty list.
    co_return JsonReader::readList<ManagedRegister>(*answer);
}

QCoro::Task<ManagedRegister> ApiAdministration::createRegister(ApiClient& client, QString name,
                                                               QString deviceCode) {
    // Both texts go through toStd into the body; the answer is the register as the server stored
    // it, so its fields come from the server, not from these arguments.
    const RequestOptions options =
        RequestOptions().withBody(Json{{"name", toStd(name)}, {"deviceCode", toStd(deviceCode)}});
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/admin/registers"), options);
    co_return ManagedRegister::fromJson(*answer);
}

QCoro::Task<void> ApiAdministration::setRegisterStatus(ApiClient& client, qint64 registerId,
                                                       bool isActive) {
    // ignoringBody means no answer record is read, which is why the task yields void.
    const RequestOptions options =
        RequestOptions().withBody(Json{{"isActive", isActive}}).ignoringBody();
    // The id is placed into the path with arg, so registerId 7 gives
    // /api/admin/registers/7/status.
    co_await client.request("PUT", QStringLiteral("/api/admin/registers/%1/status").arg(registerId),
                            options);
}

QCoro::Task<QList<ManagedUser>> ApiAdministration::getUsers(ApiClient& client) {
    const auto answer = co_await client.request("GET", QStringLiteral("/api/users"));
    co_return JsonReader::readList<ManagedUser>(*answer);
}

QCoro::Task<ManagedUser> ApiAdministration::createUser(ApiClient& client, UserDraft user) {
    // The role is sent as its integer value through qint64, so the enum's numbers must match what
    // the server expects.
    const RequestOptions options = RequestOptions().withBody(Json{
        {"username", toStd(user.username)},
        {"password", toStd(user.password)},
        {"displayName", toStd(user.displayName)},
        {"role", qint64(user.role)},
    });
    const auto answer = co_await client.request("POST", QStringLiteral("/api/users"), options);
    co_return ManagedUser::fromJson(*answer);
}

QCoro::Task<void> ApiAdministration::resetUserPassword(ApiClient& client, qint64 userId,
                                                       QString newPassword) {
    // The new password travels only in the body; only the user id appears in the path.
    const RequestOptions options =
        RequestOptions().withBody(Json{{"newPassword", toStd(newPassword)}}).ignoringBody();
    co_await client.request("PUT", QStringLiteral("/api/users/%1/password").arg(userId), options);
}

QCoro::Task<void> ApiAdministration::setUserStatus(ApiClient& client, qint64 userId,
                                                   bool isActive) {
    const RequestOptions options =
        RequestOptions().withBody(Json{{"isActive", isActive}}).ignoringBody();
    co_await client.request("PUT", QStringLiteral("/api/users/%1/status").arg(userId), options);
}

QCoro::Task<QList<RegisteredDevice>> ApiAdministration::getRegisteredDevices(ApiClient& client) {
    const auto answer = co_await client.request("GET", QStringLiteral("/api/admin/devices"));
    co_return JsonReader::readList<RegisteredDevice>(*answer);
}

QCoro::Task<PairingCode> ApiAdministration::createPairingCode(ApiClient& client,
                                                              qint64 registerId) {
    // The answer is read as a PairingCode record for that register.
    const RequestOptions options = RequestOptions().withBody(Json{{"registerId", registerId}});
    const auto answer = co_await client.request(
        "POST", QStringLiteral("/api/admin/devices/pairing-codes"), options);
    co_return PairingCode::fromJson(*answer);
}

QCoro::Task<void> ApiAdministration::setDeviceStatus(ApiClient& client, qint64 deviceId,
                                                     bool isActive) {
    const RequestOptions options =
        RequestOptions().withBody(Json{{"isActive", isActive}}).ignoringBody();
    co_await client.request("PUT", QStringLiteral("/api/admin/devices/%1/status").arg(deviceId),
                            options);
}

QCoro::Task<void> ApiAdministration::deleteRegisteredDevice(ApiClient& client, qint64 deviceId) {
    // A DELETE carries no body, so the options only turn off reading the answer.
    const RequestOptions options = RequestOptions().ignoringBody();
    co_await client.request("DELETE", QStringLiteral("/api/admin/devices/%1").arg(deviceId),
                            options);
}
