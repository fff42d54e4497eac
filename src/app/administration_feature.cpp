/*
 * Keeps the administration lists (managed tills, users, registered devices) and the cash movements
 * of the open cash session, and sends every change to them. Background loaders are RefreshLoad
 * coroutines. Each fetches one list and returns a RefreshApply closure, and the stored list
 * changes only when that closure is run. Page actions go through controller_.run and a private
 * *Steps coroutine. That coroutine sends one request, reloads the affected section through
 * controller_.reloadAfterChange, and returns any reload failure beside the answer in a Recorded
 * instead of throwing it. The *Change methods wrap these actions as ChangeDescription values for
 * the pages.
 */
#include "app/administration_feature.h"

#include "api/api_administration.h"
#include "api/api_cash_movements.h"
#include "app/app_controller.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "models/session.h"

// Tills, users and trusted devices.

RefreshLoad AdministrationFeature::loadRegisterList(ApiClientPtr client) {
    // The fetch runs now, but the list is replaced only when the returned closure is called. A
    // caller that discards the closure leaves the list untouched.
    QList<ManagedRegister> managed = co_await ApiAdministration::getManagedRegisters(*client);
    co_return RefreshApply([this, managed = std::move(managed)]() mutable {
        managedRegisters_ = std::move(managed);
        // Counts applied reads only. A fetch that throws, or whose closure is never run, leaves
        // the counter as it was.
        ++registersRead_;
    });
}

// Both the managed list and the till state are fetched before anything is applied. The returned
// closure then updates both in one step, so pages never see one updated without the other.
RefreshLoad AdministrationFeature::refreshRegisters(ApiClientPtr client) {
    auto loading = loadRegisterList(client);
    // The shown loadRegisterList always co_returns a closure, so the optional dereferenced below
    // is engaged. If this fetch throws, the till state is never requested.
    std::optional<RefreshApply> managed = co_await std::move(loading);
    // If this second fetch throws, the managed list already fetched is dropped with it, and
    // nothing is applied.
    TillFeature::TillState till = co_await controller_.till().loadTillState(client);
    co_return RefreshApply([this, managed = std::move(managed), till = std::move(till)]() mutable {
        (*managed)();
        controller_.till().applyTillState(std::move(till));
    });
}

// Unlike refreshDevices, this loads for any session, with no administrator check.
RefreshLoad AdministrationFeature::refreshUsers(ApiClientPtr client) {
    QList<ManagedUser> users = co_await ApiAdministration::getUsers(*client);
    co_return RefreshApply([this, users = std::move(users)]() mutable {
        users_ = std::move(users);
        ++usersRead_;
    });
}

RefreshLoad AdministrationFeature::loadDeviceList(ApiClientPtr client) {
    QList<RegisteredDevice> devices = co_await ApiAdministration::getRegisteredDevices(*client);
    co_return RefreshApply([this, devices = std::move(devices)]() mutable {
        registeredDevices_ = std::move(devices);
        ++devicesRead_;
    });
}

// Not a coroutine: the administrator check runs when the loader is created, not when it is
// awaited.
RefreshLoad AdministrationFeature::refreshDevices(ApiClientPtr client) {
    if (!sessionIsAdministrator()) {
        return nothingToLoad();
    }
    return loadDeviceList(std::move(client));
}

// The read counters are left as they are. A count a page noted before a logout therefore still
// differs after the next read.
void AdministrationFeature::reset() {
    managedRegisters_.clear();
    users_.clear();
    registeredDevices_.clear();
    cashMovements_.clear();
}

// False when there is no session at all, as well as when the session's role is not an
// administrator's.
bool AdministrationFeature::sessionIsAdministrator() const {
    const std::optional<UserSession>& session = controller_.session();
    return session && UserRoles::isAdministrator(session->role);
}

QCoro::Task<void> AdministrationFeature::reloadManagedRegisters() {
    // requireApi throws before any request when no client exists, for example after a logout.
    auto loading = loadRegisterList(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<Reloaded> AdministrationFeature::reloadAfterRegisterChange() {
    // Each list is tried again on its own: a failed till of the sale page does not fetch the
    // tills page's list a second time.
    auto managed = controller_.reloadAfterChange(DesktopRefreshSection::registers,
                                                 [this] { return reloadManagedRegisters(); });
    // Awaited before the second reload starts, so the two reloads run one after the other, never
    // together.
    const Reloaded managedReload = co_await std::move(managed);
    // A till switched off here stops being this client's till at once.
    auto active = controller_.reloadAfterChange(DesktopRefreshSection::pointOfSale, [this] {
        return controller_.till().refreshActiveRegisters();
    });
    const Reloaded activeReload = co_await std::move(active);
    // A failure of the active tills wins. If both reloads fail, only the active tills' failure is
    // returned. If only the managed list fails, its failure is returned. If neither fails, the
    // empty managedReload is returned.
    co_return activeReload.failure ? activeReload : managedReload;
}

QCoro::Task<void> AdministrationFeature::loadManagedRegisters() {
    // clearLastError false: an error shown before the load stays on screen while it runs, and
    // runAction replaces it only if this load fails.
    auto action = controller_.run<void>([this] { return reloadManagedRegisters(); },
                                        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::createRegister(RegisterDraft till) {
    // The draft is captured by value, so it lives as long as the action does, even after the
    // caller's copy is gone.
    auto action = controller_.run<Recorded<NoAnswer>>([this, till] { return registerSteps(till); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::registerSteps(RegisterDraft till) {
    auto creating =
        ApiAdministration::createRegister(*controller_.requireApi(), till.name, till.deviceCode);
    (void)co_await std::move(creating);
    const Reloaded reloaded = co_await reloadAfterRegisterChange();
    // A reload failure is carried here rather than thrown, so the till is reported as created even
    // when the lists could not be reread.
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::setRegisterStatus(ManagedRegister till,
                                                                         bool isActive) {
    // Only the id is carried into the action. The record itself may be replaced by a refresh
    // before the request goes out.
    const qint64 registerId = till.id;
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, registerId, isActive] { return registerStatusSteps(registerId, isActive); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::registerStatusSteps(qint64 registerId,
                                                                           bool isActive) {
    // If the server refuses, the exception ends the steps here and the list keeps its old state.
    co_await ApiAdministration::setRegisterStatus(*controller_.requireApi(), registerId, isActive);
    // Flipped before the reload. If the reload then fails, the local flip stays until a later read
    // replaces the list.
    showSwitched(managedRegisters_, registerId, isActive);
    const Reloaded reloaded = co_await reloadAfterRegisterChange();
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<void> AdministrationFeature::reloadUsers() {
    auto loading = refreshUsers(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AdministrationFeature::loadUsers() {
    auto action = controller_.run<void>([this] { return reloadUsers(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::createUser(UserDraft user) {
    auto action = controller_.run<Recorded<NoAnswer>>([this, user] { return userSteps(user); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::userSteps(UserDraft user) {
    // The draft is moved into the request, since it is not needed afterwards.
    auto creating = ApiAdministration::createUser(*controller_.requireApi(), std::move(user));
    (void)co_await std::move(creating);
    // Only the users section is reloaded, and it is retried within reloadAfterChange on its own.
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::users,
                                                [this] { return reloadUsers(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

// Returns void rather than Recorded: nothing is reloaded after the password is set.
QCoro::Task<void> AdministrationFeature::resetUserPassword(ManagedUser user, QString newPassword) {
    const qint64 userId = user.id;
    auto action = controller_.run<void>([this, userId, newPassword] {
        return ApiAdministration::resetUserPassword(*controller_.requireApi(), userId, newPassword);
    });
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::setUserStatus(ManagedUser user,
                                                                     bool isActive) {
    const qint64 userId = user.id;
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, userId, isActive] { return userStatusSteps(userId, isActive); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::userStatusSteps(qint64 userId,
                                                                       bool isActive) {
    co_await ApiAdministration::setUserStatus(*controller_.requireApi(), userId, isActive);
    showSwitched(users_, userId, isActive);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::users,
                                                [this] { return reloadUsers(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<void> AdministrationFeature::reloadDevices() {
    auto loading = loadDeviceList(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AdministrationFeature::loadDevices() {
    auto action =
        controller_.run<void>([this] { return deviceListSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AdministrationFeature::deviceListSteps() {
    (void)controller_.requireApi();
    // Only the system administrator manages devices.
    if (!sessionIsAdministrator()) {
        co_return;
    }
    co_await reloadDevices();
    // The tills offered for pairing codes; a list the tills page loaded already is kept.
    if (managedRegisters_.isEmpty()) {
        co_await reloadManagedRegisters();
    }
}

// No reload follows: the code is returned to the caller and is not stored in any list.
QCoro::Task<PairingCode> AdministrationFeature::createPairingCode(qint64 registerId) {
    auto action = controller_.run<PairingCode>([this, registerId] {
        return ApiAdministration::createPairingCode(*controller_.requireApi(), registerId);
    });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::setDeviceStatus(RegisteredDevice device,
                                                                       bool isActive) {
    const qint64 deviceId = device.id;
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, deviceId, isActive] { return deviceStatusSteps(deviceId, isActive); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::deviceStatusSteps(qint64 deviceId,
                                                                         bool isActive) {
    // A refusal leaves the device list untouched, because the exception skips showSwitched and the
    // reload.
    co_await ApiAdministration::setDeviceStatus(*controller_.requireApi(), deviceId, isActive);
    showSwitched(registeredDevices_, deviceId, isActive);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::devices,
                                                [this] { return reloadDevices(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::deleteRegisteredDevice(
    RegisteredDevice device) {
    const qint64 deviceId = device.id;
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, deviceId] { return deviceDeletionSteps(deviceId); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> AdministrationFeature::deviceDeletionSteps(qint64 deviceId) {
    // Nothing is removed locally. The deleted device stays in the list until the reload below
    // succeeds.
    co_await ApiAdministration::deleteRegisteredDevice(*controller_.requireApi(), deviceId);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::devices,
                                                [this] { return reloadDevices(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

// Cash movements of the open cash session.

RefreshLoad AdministrationFeature::refreshCashMovements(ApiClientPtr client) {
    // Uses the shared replaceWith helper. Unlike the other lists, no read counter is kept for cash
    // movements.
    QList<CashMovement> movements = co_await ApiCashMovements::getCashMovements(*client);
    co_return replaceWith(cashMovements_, std::move(movements));
}

QCoro::Task<void> AdministrationFeature::reloadCashMovements() {
    auto loading = refreshCashMovements(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AdministrationFeature::loadCashMovements() {
    auto action =
        controller_.run<void>([this] { return reloadCashMovements(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<CashMovement>> AdministrationFeature::createCashMovement(
    CashMovementDraft movement) {
    const std::optional<RegisterInfo>& till = controller_.till().currentRegister();
    const std::optional<CashSession>& cashSession = controller_.till().cashSession();
    // Thrown before controller_.run, so runAction neither marks the controller busy nor stores
    // this text as the last error. The caller receives it directly.
    if (!till || !cashSession) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل تسجيل حركة مالية."));
    }
    // The till and the session as they are now, whatever a refresh does meanwhile.
    const qint64 registerId = till->id;
    const qint64 cashSessionId = cashSession->id;
    auto action =
        controller_.run<Recorded<CashMovement>>([this, movement, registerId, cashSessionId] {
            return cashMovementSteps(movement, registerId, cashSessionId);
        });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<CashMovement>> AdministrationFeature::cashMovementSteps(
    CashMovementDraft movement, qint64 registerId, qint64 cashSessionId) {
    auto posting = ApiCashMovements::createCashMovement(*controller_.requireApi(), registerId,
                                                        cashSessionId, movement);
    // If posting throws, no reload is attempted. Otherwise the server's record is returned even
    // when the reload below fails.
    CashMovement recorded = co_await std::move(posting);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::cashMovements,
                                                [this] { return reloadCashMovements(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<CashMovement>{std::move(recorded), reloaded.failure};
}

// The changes.

ChangeDescription<RegisterDraft, NoAnswer> AdministrationFeature::registerChange() {
    ChangeDescription<RegisterDraft, NoAnswer> change;
    // Sends through createRegister, so the creation goes through controller_.run with its busy
    // state and error handling.
    change.send = [this](RegisterDraft draft) { return createRegister(std::move(draft)); };
    change.changeName = [](const RegisterDraft& draft) {
        return QStringLiteral("إنشاء الكاشية ") + ChangeNames::quoted(draft.name);
    };
    change.timesShown = [this](const RegisterDraft& draft) {
        // Counts rows in the list as last loaded, so the result depends on how recent the last
        // reload was.
        return countTillsLike(managedRegisters_, draft);
    };
    change.reload = [this] { return reloadManagedRegisters(); };
    return change;
}

QString AdministrationFeature::tillName(const ManagedRegister& till) {
    // Static and independent of any state: it prefixes the quoted name of the till.
    return QStringLiteral("الكاشية ") + ChangeNames::quoted(till.name);
}

QString AdministrationFeature::accountName(const ManagedUser& user) {
    return QStringLiteral("حساب ") + ChangeNames::quoted(user.displayName);
}

QString AdministrationFeature::deviceName(const RegisteredDevice& device) {
    return QStringLiteral("الجهاز ") + ChangeNames::quoted(device.deviceName);
}

ChangeDescription<StatusChange<ManagedRegister>, NoAnswer>
AdministrationFeature::registerSwitchChange() {
    // The shared switchChange template gets four callables: the record's name, the sender, a
    // getter for the live list, and the reload.
    return switchChange<ManagedRegister>(
        [](const ManagedRegister& record) { return tillName(record); },
        [this](ManagedRegister record, bool isActive) {
            return setRegisterStatus(std::move(record), isActive);
        },
        [this]() -> const QList<ManagedRegister>& { return managedRegisters_; },
        [this] { return reloadManagedRegisters(); });
}

ChangeDescription<UserDraft, NoAnswer> AdministrationFeature::userChange() {
    ChangeDescription<UserDraft, NoAnswer> change;
    change.send = [this](UserDraft draft) { return createUser(std::move(draft)); };
    change.changeName = [](const UserDraft& draft) {
        return QStringLiteral("إنشاء حساب ") + ChangeNames::quoted(draft.username);
    };
    change.timesShown = [this](const UserDraft& draft) { return countUsersLike(users_, draft); };
    change.reload = [this] { return reloadUsers(); };
    return change;
}

ChangeDescription<QString, NoAnswer> AdministrationFeature::passwordChange(ManagedUser user) {
    ChangeDescription<QString, NoAnswer> change;
    change.send = [this, user](QString password) {
        // The user is captured by value, so the change still names and targets that account if the
        // users list is reloaded meanwhile.
        return withoutAnswer(resetUserPassword(user, std::move(password)));
    };
    change.changeName = [user](const QString&) {
        return QStringLiteral("تغيير كلمة مرور ") + user.displayName;
    };
    change.recordedText = [user](const QString&, const NoAnswer&) {
        return ChangeNames::done(QStringLiteral("تغيير كلمة مرور ") + user.displayName) + u'.';
    };
    // No list shows a password, so after a lost answer the dialog stays for a retry, which sets
    // the same password again: the words offer that rather than a check nobody can make.
    change.retryIsSafe = true;
    change.ownRetry = QStringLiteral(
        "لا تُعرض كلمة المرور في أي قائمة للتحقق منها؛ تعيينها من جديد من هذه النافذة آمن.");
    return change;
}

ChangeDescription<StatusChange<ManagedUser>, NoAnswer> AdministrationFeature::userSwitchChange() {
    return switchChange<ManagedUser>([](const ManagedUser& record) { return accountName(record); },
                                     [this](ManagedUser record, bool isActive) {
                                         return setUserStatus(std::move(record), isActive);
                                     },
                                     [this]() -> const QList<ManagedUser>& { return users_; },
                                     [this] { return reloadUsers(); });
}

ChangeDescription<qint64, PairingCode> AdministrationFeature::pairingCodeChange(
    QList<ManagedRegister> offered) {
    ChangeDescription<qint64, PairingCode> change;
    change.send = [this](qint64 registerId) {
        // No timesShown or reload is set here, since no list holds pairing codes to look in.
        return withoutReload(createPairingCode(registerId));
    };
    change.changeName = [offered](const qint64& registerId) {
        QString name;
        // The loop does not stop at a match, so if two offered tills share an id, the last one's
        // name is used. If none matches, the name stays empty and only the prefix is shown.
        for (const ManagedRegister& till : offered) {
            if (till.id == registerId) {
                name = till.name;
            }
        }
        return QStringLiteral("رمز اقتران للكاشير ") + name;
    };
    return change;
}

ChangeDescription<StatusChange<RegisteredDevice>, NoAnswer>
AdministrationFeature::deviceSwitchChange() {
    return switchChange<RegisteredDevice>(
        [](const RegisteredDevice& record) { return deviceName(record); },
        [this](RegisteredDevice record, bool isActive) {
            return setDeviceStatus(std::move(record), isActive);
        },
        [this]() -> const QList<RegisteredDevice>& { return registeredDevices_; },
        [this] { return reloadDevices(); });
}

ChangeDescription<RegisteredDevice, NoAnswer> AdministrationFeature::deviceDeletionChange() {
    // Built by the shared deletionChange, then its recordedText is set below.
    ChangeDescription<RegisteredDevice, NoAnswer> change = deletionChange<RegisteredDevice>(
        [](const RegisteredDevice& record) {
            return deviceName(record) + QStringLiteral(" من الأجهزة الموثوقة");
        },
        [this](RegisteredDevice record) { return deleteRegisteredDevice(std::move(record)); },
        [this]() -> const QList<RegisteredDevice>& { return registeredDevices_; },
        [this] { return reloadDevices(); });
    change.recordedText = [](const RegisteredDevice& record, const NoAnswer&) {
        // Uses the device's raw deviceName here, not the quoted form that deviceName() builds.
        return QStringLiteral("تم حذف ") + record.deviceName +
               QStringLiteral(" من الأجهزة الموثوقة.");
    };
    return change;
}

ChangeDescription<CashMovementDraft, CashMovement> AdministrationFeature::cashMovementChange() {
    ChangeDescription<CashMovementDraft, CashMovement> change;
    change.send = [this](CashMovementDraft draft) { return createCashMovement(std::move(draft)); };
    change.changeName = [](const CashMovementDraft& draft) {
        // Both the name and the recorded text come only from the draft's type and amount. The
        // CashMovement the server returns is not read.
        return ChangeNames::cashMovement(draft.movementType, draft.amount);
    };
    change.recordedText = [](const CashMovementDraft& draft, const CashMovement&) {
        return QStringLiteral("تم تسجيل ") +
               ChangeNames::cashMovement(draft.movementType, draft.amount);
    };
    change.timesShown = [this](const CashMovementDraft& draft) {
        // Counts movements like the draft in the list held now, which is the list the last reload
        // of cash movements stored.
        return countMovementsLike(cashMovements_, draft);
    };
    change.reload = [this] { return reloadCashMovements(); };
    return change;
}
