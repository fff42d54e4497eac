/*
 * Runs the administration pages: tills, users and trusted devices. Each public change wraps its
 * steps in run, which raises the busy flag and stores and rethrows a failure. The steps send one
 * request with the current login's client, sometimes mark the switched status in the
 * administration state at once, and then reload through reloadAfterChange. The load methods pass
 * clearLastError=false, so opening a page leaves the error already shown. refreshManagedRegisters
 * and refreshDevices build the background refresh's loads for the same lists.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"
#include "app/till_feature.h"

#include "app/administration_state.h"

// Tills, users and trusted devices. Every change is one request; the list shown is reloaded
// after it under the record-then-reload rule.

QCoro::Task<void> AppController::reloadManagedRegisters() {
    // requireApi is called before anything loads, so a logged-out call gets the logged-out text
    // and sends nothing.
    auto loading = administration_->loadManagedRegisters(requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AppController::reloadAfterRegisterChange() {
    // Each list is tried again on its own: a failed till of the sale page does not fetch the
    // tills page's list a second time.
    auto managed = reloadAfterChange(DesktopRefreshSection::registers,
                                     [this] { return reloadManagedRegisters(); });
    // Each Reloaded is dropped here, and the second reload still runs after the first reports a
    // failure.
    co_await std::move(managed);
    // A till switched off here stops being this client's till at once.
    auto active = reloadAfterChange(DesktopRefreshSection::pointOfSale,
                                    [this] { return till_->refreshActiveRegisters(); });
    co_await std::move(active);
}

QCoro::Task<void> AppController::loadManagedRegisters() {
    // clearLastError=false: a page that reloads its list keeps showing the message of a change
    // that failed just before.
    auto action = run<void>([this] { return reloadManagedRegisters(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::createRegister(RegisterDraft till) {
    // The draft is captured by value because run calls the lambda later, after this call's
    // argument could be gone.
    auto action = run<void>([this, till] { return registerSteps(till); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::registerSteps(RegisterDraft till) {
    auto creating = requireApi()->createRegister(till.name, till.deviceCode);
    (void)co_await std::move(creating);
    co_await reloadAfterRegisterChange();
}

QCoro::Task<void> AppController::setRegisterStatus(ManagedRegister till, bool isActive) {
    // Only the id is kept, so the lambda holds neither the whole row nor a reference into a list a
    // refresh may replace.
    const qint64 registerId = till.id;
    auto action = run<void>(
        [this, registerId, isActive] { return registerStatusSteps(registerId, isActive); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::registerStatusSteps(qint64 registerId, bool isActive) {
    co_await requireApi()->setRegisterStatus(registerId, isActive);
    // The new status shows at once, so the recorded change is visible even when the reload that
    // follows fails and only marks the list stale.
    administration_->showRegisterSwitched(registerId, isActive);
    co_await reloadAfterRegisterChange();
}

QCoro::Task<void> AppController::reloadUsers() {
    auto loading = administration_->loadUsers(requireApi());
    co_await applyWhenLoaded(std::move(loading));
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
        // Only the request is sent: no list is reloaded after a password reset.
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
    administration_->showUserSwitched(userId, isActive);
    auto reload = reloadAfterChange(DesktopRefreshSection::users, [this] { return reloadUsers(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::reloadDevices() {
    auto loading = administration_->loadDevices(requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AppController::loadDevices() {
    auto action = run<void>([this] { return deviceListSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

// Loads the device list for an administrator and makes sure the tills offered for pairing codes
// are there.
QCoro::Task<void> AppController::deviceListSteps() {
    (void)requireApi();
    // Only the system administrator manages devices.
    if (!records_->session || !UserRoles::isAdministrator(records_->session->role)) {
        co_return;
    }
    co_await reloadDevices();
    // The tills offered for pairing codes; a list the tills page loaded already is kept.
    if (administration_->managedRegisters().isEmpty()) {
        co_await reloadManagedRegisters();
    }
}

QCoro::Task<PairingCode> AppController::createPairingCode(qint64 registerId) {
    auto action = run<PairingCode>(
        [this, registerId] { return requireApi()->createPairingCode(registerId); });
    // run<PairingCode> keeps the code in its own frame until the action ends, then hands it back
    // here.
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
    administration_->showDeviceSwitched(deviceId, isActive);
    auto reload =
        reloadAfterChange(DesktopRefreshSection::devices, [this] { return reloadDevices(); });
    co_await std::move(reload);
}

QCoro::Task<void> AppController::deleteRegisteredDevice(RegisteredDevice device) {
    const qint64 deviceId = device.id;
    auto action = run<void>([this, deviceId] { return deviceDeletionSteps(deviceId); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::deviceDeletionSteps(qint64 deviceId) {
    // No local mark comes first: the device leaves the list only through the reload.
    co_await requireApi()->deleteRegisteredDevice(deviceId);
    auto reload =
        reloadAfterChange(DesktopRefreshSection::devices, [this] { return reloadDevices(); });
    co_await std::move(reload);
}

// The background load for the tills page: the managed list and the till state are both fetched
// with the same client before anything applies. If either fetch fails, the coroutine ends before
// co_return, so neither is applied.
RefreshLoad AppController::refreshManagedRegisters(ApiClientPtr client) {
    auto loading = administration_->loadManagedRegisters(client);
    std::optional<RefreshApply> managed = co_await std::move(loading);
    TillFeature::TillState till = co_await till_->loadTillState(client);
    co_return RefreshApply([this, managed = std::move(managed), till = std::move(till)]() mutable {
        (*managed)();
        till_->applyTillState(std::move(till));
    });
}

RefreshLoad AppController::refreshDevices(ApiClientPtr client) {
    if (!records_->session || !UserRoles::isAdministrator(records_->session->role)) {
        // The same role rule as deviceListSteps: for anyone but the administrator the refresh has
        // nothing to load.
        return nothingToLoad();
    }
    return administration_->loadDevices(std::move(client));
}

const AdministrationState& AppController::administration() const {
    return *administration_;
}
