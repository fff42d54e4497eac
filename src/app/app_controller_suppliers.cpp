/*
 * Runs the controller's supplier features: loading the list for a search or in full, creating and
 * updating a supplier, reading a statement and recording a payment. Each action goes through run,
 * with the server call in a separate steps method. After a change, the full list is loaded again
 * through the purchasing state, so the page shows suppliers as the server keeps them. A payment
 * checks the open till first, then refreshes the suppliers and, for cash paid by a manager, the
 * cash movements.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"

#include "app/administration_feature.h"
#include "app/purchasing_state.h"

QCoro::Task<void> AppController::loadSuppliers(QString search) {
    // Remembered before anything is awaited, also when the load then fails: the background
    // refresh repeats the search the page last asked for.
    purchasing_->rememberSupplierSearch(search);
    // Loads pass clearLastError as false, while saves and payments use run's default.
    auto action = run<void>([this, search] { return loadSupplierSteps(search); },
                            /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::loadSupplierSteps(QString search) {
    auto loading = purchasing_->loadSuppliers(requireApi(), search);
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AppController::loadAllSuppliers() {
    auto action = run<void>([this] { return reloadAllSuppliers(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::reloadAllSuppliers() {
    // No search is passed, so this loads the whole list; it is also the step reused after every
    // save.
    auto loading = purchasing_->loadSuppliers(requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> AppController::createSupplier(QString name, std::optional<QString> phone,
                                                std::optional<QString> address,
                                                std::optional<QString> notes) {
    auto action = run<void>([this, name, phone, address, notes] {
        // Passing no edited supplier selects the create call in saveSupplierSteps; the isActive
        // argument is sent only by the update call.
        return saveSupplierSteps(std::nullopt, name, phone, address, notes, true);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::updateSupplier(Supplier supplier, QString name,
                                                std::optional<QString> phone,
                                                std::optional<QString> address,
                                                std::optional<QString> notes, bool isActive) {
    auto action = run<void>([this, supplier, name, phone, address, notes, isActive] {
        return saveSupplierSteps(supplier, name, phone, address, notes, isActive);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::saveSupplierSteps(std::optional<Supplier> edited, QString name,
                                                   std::optional<QString> phone,
                                                   std::optional<QString> address,
                                                   std::optional<QString> notes, bool isActive) {
    const ApiClientPtr client = requireApi();
    // The answer is read in full (a malformed one fails the save) and then dropped: the list
    // reloaded below shows the supplier as the server keeps it.
    if (edited) {
        auto update = client->updateSupplier(edited->id, name, phone, address, notes, isActive);
        (void)co_await std::move(update);
    } else {
        auto creation = client->createSupplier(name, phone, address, notes);
        (void)co_await std::move(creation);
    }
    auto reload = reloadAfterChange(DesktopRefreshSection::suppliers,
                                    [this] { return reloadAllSuppliers(); });
    co_await std::move(reload);
}

QCoro::Task<SupplierStatement> AppController::getSupplierStatement(Supplier supplier) {
    auto action = run<SupplierStatement>(
        [this, supplier]() -> QCoro::Task<SupplierStatement> {
            // The client and id are taken as parameters so the coroutine frame owns copies, rather
            // than relying on the outer lambda's captures, which end when that lambda returns.
            return [](ApiClientPtr client, qint64 id) -> QCoro::Task<SupplierStatement> {
                co_return co_await client->getSupplierStatement(id);
            }(requireApi(), supplier.id);
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<SupplierPayment> AppController::createSupplierPayment(Supplier supplier,
                                                                  SupplierPaymentDraft payment) {
    // The till and its cash session as they are now, before anything is awaited.
    std::optional<qint64> registerId;
    std::optional<qint64> cashSessionId;
    const SupplierPaymentMethod method = payment.method;
    // Only a cash payment needs an open till. For any other method the check is skipped and both
    // ids are sent empty.
    if (method == SupplierPaymentMethod::cash) {
        if (!records_->currentRegister || !records_->cashSession) {
            throw ApiException(QStringLiteral("افتح الصندوق قبل تسجيل دفع نقدي للمورد."));
        }
        registerId = records_->currentRegister->id;
        cashSessionId = records_->cashSession->id;
    }
    auto action = run<SupplierPayment>([this, supplier, payment, registerId, cashSessionId] {
        return paySupplierSteps(supplier, payment, registerId, cashSessionId);
    });
    const SupplierPayment recorded = co_await std::move(action);
    // Runs only after the payment has succeeded, and outside run. It swallows its own failures, so
    // the caller still gets the recorded payment.
    co_await reloadAfterSupplierPayment(method);
    co_return recorded;
}

QCoro::Task<SupplierPayment> AppController::paySupplierSteps(Supplier supplier,
                                                             SupplierPaymentDraft payment,
                                                             std::optional<qint64> registerId,
                                                             std::optional<qint64> cashSessionId) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->createSupplierPayment(supplier.id, payment.method, payment.amount,
                                                     registerId, cashSessionId, payment.reference,
                                                     payment.note, payment.clientRequestId);
}

// Best effort: the payment is recorded whatever happens here, so nothing is stored or thrown.
// Each reload stands on its own; the page hears of every one that brought new data or failed
// and left its list stale.
QCoro::Task<void> AppController::reloadAfterSupplierPayment(SupplierPaymentMethod method) {
    if (!api_ || !records_->session) {
        co_return;
    }
    // The client is kept so later comparisons with api_ can detect a logout or new login made
    // while a load was awaited. Data loaded for the old client is then not applied.
    const ApiClientPtr client = api_;
    bool replaced = false;
    try {
        auto loading = purchasing_->loadSuppliers(client);
        std::optional<RefreshApply> suppliers = co_await std::move(loading);
        if (client == api_) {
            (*suppliers)();
            staleSections_.remove(DesktopRefreshSection::suppliers);
            replaced = true;
        }
    } catch (...) {
        // The balance shown may be the one before the payment.
        staleSections_.insert(DesktopRefreshSection::suppliers);
        // A failed load also counts as a change to report, because the page must hear that its
        // list is stale.
        replaced = true;
    }
    // Cash movements are refreshed only for a cash payment whose session role manages the shop; a
    // non-cash payment leaves them alone.
    const bool cashOfManager = method == SupplierPaymentMethod::cash && records_->session &&
                               UserRoles::managesShop(records_->session->role);
    if (cashOfManager && client == api_) {
        try {
            auto loading = administration_->refreshCashMovements(client);
            std::optional<RefreshApply> movements = co_await std::move(loading);
            if (client == api_) {
                (*movements)();
                staleSections_.remove(DesktopRefreshSection::cashMovements);
                replaced = true;
            }
        } catch (...) {
            staleSections_.insert(DesktopRefreshSection::cashMovements);
            replaced = true;
        }
    }
    // Notified once at the end, and only while the same client is still current, even when both
    // sections changed.
    if (replaced && client == api_) {
        notify();
    }
}

const PurchasingState& AppController::purchasing() const {
    return *purchasing_;
}
