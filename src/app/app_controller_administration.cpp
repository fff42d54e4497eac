#include "app/app_controller.h"

// Tills, users and trusted devices. Every change is one request; the list shown is reloaded
// after it under the record-then-reload rule.

namespace {

// A switch the server accepted shows its new state at once, before (and whatever) the reload.
template <typename Record>
void showSwitched(QList<Record>& records, qint64 id, bool isActive) {
    for (Record& record : records) {
        if (record.id == id) {
            record.isActive = isActive;
        }
    }
}

}  // namespace

QCoro::Task<void> AppController::reloadManagedRegisters() {
    managedRegisters_ = co_await requireApi()->getManagedRegisters();
}

QCoro::Task<void> AppController::reloadAfterRegisterChange() {
    co_await reloadManagedRegisters();
    // A till switched off here stops being this client's till at once.
    co_await refreshActiveRegisters();
}

QCoro::Task<void> AppController::loadManagedRegisters() {
    auto action = run<void>([this] { return reloadManagedRegisters(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::createRegister(RegisterDraft till) {
    auto action = run<void>([this, till] { return registerSteps(till); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::registerSteps(RegisterDraft till) {
    auto creating = requireApi()->createRegister(till.name, till.deviceCode);
    (void)co_await std::move(creating);
    auto reload = reloadAfterChange(DesktopRefreshSection::registers, [this] { return reloadAfterRegisterChange(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::setRegisterStatus(ManagedRegister till, bool isActive) {
    const qint64 registerId = till.id;
    auto action = run<void>(
        [this, registerId, isActive] { return registerStatusSteps(registerId, isActive); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::registerStatusSteps(qint64 registerId, bool isActive) {
    co_await requireApi()->setRegisterStatus(registerId, isActive);
    showSwitched(managedRegisters_, registerId, isActive);
    auto reload = reloadAfterChange(DesktopRefreshSection::registers, [this] { return reloadAfterRegisterChange(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::reloadUsers() {
    users_ = co_await requireApi()->getUsers();
}

QCoro::Task<void> AppController::loadUsers() {
    auto action = run<void>([this] { return reloadUsers(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::createUser(UserDraft user) {
    auto action = run<void>([this, user] { return userSteps(user); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::userSteps(UserDraft user) {
    auto creating = requireApi()->createUser(std::move(user));
    (void)co_await std::move(creating);
    auto reload = reloadAfterChange(DesktopRefreshSection::users, [this] { return reloadUsers(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::resetUserPassword(ManagedUser user, QString newPassword) {
    const qint64 userId = user.id;
    auto action = run<void>([this, userId, newPassword] {
        return requireApi()->resetUserPassword(userId, newPassword);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::setUserStatus(ManagedUser user, bool isActive) {
    const qint64 userId = user.id;
    auto action = run<void>([this, userId, isActive] { return userStatusSteps(userId, isActive); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::userStatusSteps(qint64 userId, bool isActive) {
    co_await requireApi()->setUserStatus(userId, isActive);
    showSwitched(users_, userId, isActive);
    auto reload = reloadAfterChange(DesktopRefreshSection::users, [this] { return reloadUsers(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::reloadDevices() {
    registeredDevices_ = co_await requireApi()->getRegisteredDevices();
}

QCoro::Task<void> AppController::loadDevices() {
    auto action = run<void>([this] { return deviceListSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::deviceListSteps() {
    (void)requireApi();
    // Only the system administrator manages devices.
    if (!session_ || !UserRoles::isAdministrator(session_->role)) {
        co_return;
    }
    co_await reloadDevices();
    // The tills offered for pairing codes; a list the tills page loaded already is kept.
    if (managedRegisters_.isEmpty()) {
        co_await reloadManagedRegisters();
    }
}

QCoro::Task<PairingCode> AppController::createPairingCode(qint64 registerId) {
    auto action = run<PairingCode>(
        [this, registerId] { return requireApi()->createPairingCode(registerId); });
    co_return co_await std::move(action);
}

QCoro::Task<void> AppController::setDeviceStatus(RegisteredDevice device, bool isActive) {
    const qint64 deviceId = device.id;
    auto action =
        run<void>([this, deviceId, isActive] { return deviceStatusSteps(deviceId, isActive); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::deviceStatusSteps(qint64 deviceId, bool isActive) {
    co_await requireApi()->setDeviceStatus(deviceId, isActive);
    showSwitched(registeredDevices_, deviceId, isActive);
    auto reload = reloadAfterChange(DesktopRefreshSection::devices, [this] { return reloadDevices(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::deleteRegisteredDevice(RegisteredDevice device) {
    const qint64 deviceId = device.id;
    auto action = run<void>([this, deviceId] { return deviceDeletionSteps(deviceId); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::deviceDeletionSteps(qint64 deviceId) {
    co_await requireApi()->deleteRegisteredDevice(deviceId);
    auto reload = reloadAfterChange(DesktopRefreshSection::devices, [this] { return reloadDevices(); });
    co_await std::move(reload);
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshManagedRegisters(
    ApiClientPtr client) {
    QList<ManagedRegister> managed = co_await client->getManagedRegisters();
    TillState till = co_await loadTillState(client);
    co_return RefreshApply([this, managed = std::move(managed), till = std::move(till)]() mutable {
        managedRegisters_ = std::move(managed);
        applyTillState(std::move(till));
    });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshUsers(
    ApiClientPtr client) {
    QList<ManagedUser> users = co_await client->getUsers();
    co_return RefreshApply(
        [this, users = std::move(users)]() mutable { users_ = std::move(users); });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshDevices(
    ApiClientPtr client) {
    if (!session_ || !UserRoles::isAdministrator(session_->role)) {
        co_return std::nullopt;
    }
    QList<RegisteredDevice> devices = co_await client->getRegisteredDevices();
    co_return RefreshApply([this, devices = std::move(devices)]() mutable {
        registeredDevices_ = std::move(devices);
    });
}
