#pragma once

#include <QList>

#include "app/refresh_load.h"
#include "models/administration.h"

// Tills, users and trusted devices as the administration pages show them. The controller owns
// it, sends every change and decides when a loader's answer is stored.
class AdministrationState {
public:
    const QList<ManagedRegister>& managedRegisters() const { return managedRegisters_; }
    const QList<ManagedUser>& users() const { return users_; }
    const QList<RegisteredDevice>& registeredDevices() const { return registeredDevices_; }

    RefreshLoad loadManagedRegisters(ApiClientPtr client);
    RefreshLoad loadUsers(ApiClientPtr client);
    RefreshLoad loadDevices(ApiClientPtr client);
    void reset() { *this = AdministrationState(); }

    // A switch the server accepted shows its new state at once, before (and whatever) the
    // reload.
    void showRegisterSwitched(qint64 id, bool isActive) {
        showSwitched(managedRegisters_, id, isActive);
    }
    void showUserSwitched(qint64 id, bool isActive) { showSwitched(users_, id, isActive); }
    void showDeviceSwitched(qint64 id, bool isActive) {
        showSwitched(registeredDevices_, id, isActive);
    }

private:
    template <typename Record>
    static void showSwitched(QList<Record>& records, qint64 id, bool isActive) {
        for (Record& record : records) {
            if (record.id == id) {
                record.isActive = isActive;
            }
        }
    }

    QList<ManagedRegister> managedRegisters_;
    QList<ManagedUser> users_;
    QList<RegisteredDevice> registeredDevices_;
};
