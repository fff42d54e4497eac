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

private:
    QList<ManagedRegister> managedRegisters_;
    QList<ManagedUser> users_;
    QList<RegisteredDevice> registeredDevices_;
};
