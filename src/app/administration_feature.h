#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/administration.h"
#include "models/cash_movement.h"

class AppController;

// Tills, users and trusted devices as the administration pages show them, and the cash
// movements of the open cash session. Every change is one request; the list shown is reloaded
// after it under the record-then-reload rule: once the server has recorded a change, a failed
// reload afterwards does not make the change look failed, and comes back beside the record.
class AdministrationFeature {
public:
    explicit AdministrationFeature(AppController& controller) : controller_(controller) {}

    const QList<ManagedRegister>& managedRegisters() const { return managedRegisters_; }
    const QList<ManagedUser>& users() const { return users_; }
    const QList<RegisteredDevice>& registeredDevices() const { return registeredDevices_; }
    const QList<CashMovement>& cashMovements() const { return cashMovements_; }
    // How often each list has been read from the server, by any load: a page tells by it that
    // a list was read since a moment (a switch in doubt until then).
    quint64 registersRead() const { return registersRead_; }
    quint64 usersRead() const { return usersRead_; }
    quint64 devicesRead() const { return devicesRead_; }

    // The loads keep the last error.
    QCoro::Task<void> loadManagedRegisters();
    // A till change reloads the managed tills, then the active tills with the current till
    // picked again.
    QCoro::Task<Recorded<NoAnswer>> createRegister(RegisterDraft till);
    QCoro::Task<Recorded<NoAnswer>> setRegisterStatus(ManagedRegister till, bool isActive);
    QCoro::Task<void> loadUsers();
    QCoro::Task<Recorded<NoAnswer>> createUser(UserDraft user);
    QCoro::Task<void> resetUserPassword(ManagedUser user, QString newPassword);
    QCoro::Task<Recorded<NoAnswer>> setUserStatus(ManagedUser user, bool isActive);
    // Loads nothing unless the session is an administrator's.
    QCoro::Task<void> loadDevices();
    QCoro::Task<PairingCode> createPairingCode(qint64 registerId);
    QCoro::Task<Recorded<NoAnswer>> setDeviceStatus(RegisteredDevice device, bool isActive);
    QCoro::Task<Recorded<NoAnswer>> deleteRegisteredDevice(RegisteredDevice device);
    QCoro::Task<void> loadCashMovements();
    // Refused before anything is sent while no till or no open cash session is current. The
    // movement goes with its draft's request identifier (a new one when it has none).
    QCoro::Task<Recorded<CashMovement>> createCashMovement(CashMovementDraft movement);

    // A till, an account and a device as their changes and their rows' controls name them:
    // "الكاشية «POS-2»", "حساب «أمينة سعدي»", "الجهاز «PC-1»".
    static QString tillName(const ManagedRegister& till);
    static QString accountName(const ManagedUser& user);
    static QString deviceName(const RegisteredDevice& device);

    // The changes as every page names them and finds them in the lists, each list read again
    // after a lost answer.
    ChangeDescription<RegisterDraft, NoAnswer> registerChange();
    ChangeDescription<StatusChange<ManagedRegister>, NoAnswer> registerSwitchChange();
    ChangeDescription<UserDraft, NoAnswer> userChange();
    // No list shows a password.
    ChangeDescription<QString, NoAnswer> passwordChange(ManagedUser user);
    ChangeDescription<StatusChange<ManagedUser>, NoAnswer> userSwitchChange();
    // A code for one of the `offered` tills; no list shows a code.
    ChangeDescription<qint64, PairingCode> pairingCodeChange(QList<ManagedRegister> offered);
    ChangeDescription<StatusChange<RegisteredDevice>, NoAnswer> deviceSwitchChange();
    ChangeDescription<RegisteredDevice, NoAnswer> deviceDeletionChange();
    ChangeDescription<CashMovementDraft, CashMovement> cashMovementChange();

    // The loaders of the background refresh. The managed tills come with the till state, as a
    // till switched elsewhere changes both. The devices load nothing unless the session is an
    // administrator's.
    RefreshLoad refreshRegisters(ApiClientPtr client);
    // The managed tills alone, for a refresh that has just fetched the till state.
    RefreshLoad loadRegisterList(ApiClientPtr client);
    RefreshLoad refreshUsers(ApiClientPtr client);
    RefreshLoad refreshDevices(ApiClientPtr client);
    RefreshLoad refreshCashMovements(ApiClientPtr client);
    void reset();

private:
    RefreshLoad loadDeviceList(ApiClientPtr client);
    QCoro::Task<void> reloadManagedRegisters();
    // After a recorded till change: the managed tills, then the active tills with the current
    // till picked again, each reloaded (and tried again) on its own section.
    QCoro::Task<Reloaded> reloadAfterRegisterChange();
    QCoro::Task<void> reloadUsers();
    QCoro::Task<void> reloadDevices();
    QCoro::Task<void> reloadCashMovements();
    QCoro::Task<Recorded<NoAnswer>> registerSteps(RegisterDraft till);
    QCoro::Task<Recorded<NoAnswer>> registerStatusSteps(qint64 registerId, bool isActive);
    QCoro::Task<Recorded<NoAnswer>> userSteps(UserDraft user);
    QCoro::Task<Recorded<NoAnswer>> userStatusSteps(qint64 userId, bool isActive);
    QCoro::Task<void> deviceListSteps();
    QCoro::Task<Recorded<NoAnswer>> deviceStatusSteps(qint64 deviceId, bool isActive);
    QCoro::Task<Recorded<NoAnswer>> deviceDeletionSteps(qint64 deviceId);
    QCoro::Task<Recorded<CashMovement>> cashMovementSteps(CashMovementDraft movement,
                                                          qint64 registerId, qint64 cashSessionId);
    bool sessionIsAdministrator() const;

    // A switch the server accepted shows its new state at once, before (and whatever) the
    // reload.
    template <typename Record>
    static void showSwitched(QList<Record>& records, qint64 id, bool isActive) {
        for (Record& record : records) {
            if (record.id == id) {
                record.isActive = isActive;
            }
        }
    }

    AppController& controller_;
    QList<ManagedRegister> managedRegisters_;
    QList<ManagedUser> users_;
    QList<RegisteredDevice> registeredDevices_;
    // They go on growing across logouts: a page shown before one is redrawn.
    quint64 registersRead_ = 0;
    quint64 usersRead_ = 0;
    quint64 devicesRead_ = 0;
    QList<CashMovement> cashMovements_;
};
