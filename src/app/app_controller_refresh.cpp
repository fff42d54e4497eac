#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"

#include "app/administration_state.h"
#include "app/catalogue_feature.h"
#include "app/expiry_state.h"
#include "app/inventory_feature.h"
#include "app/operations_state.h"
#include "app/purchasing_state.h"
#include "app/reports_state.h"
#include "app/sales_records_state.h"

AppController::RefreshLoader AppController::refreshLoader(DesktopRefreshSection section) {
    const auto own = [this](RefreshLoad (AppController::*loader)(ApiClientPtr)) -> RefreshLoader {
        return [this, loader](ApiClientPtr client) { return (this->*loader)(std::move(client)); };
    };
    switch (section) {
        case DesktopRefreshSection::pointOfSale:
            return own(&AppController::refreshPointOfSale);
        case DesktopRefreshSection::products:
            return [this](ApiClientPtr client) {
                return catalogue_->refreshProductList(std::move(client));
            };
        case DesktopRefreshSection::scaleBarcodeProfiles:
            return [this](ApiClientPtr client) {
                return catalogue_->refreshScaleBarcodeProfiles(std::move(client));
            };
        case DesktopRefreshSection::suppliers:
            return [this](ApiClientPtr client) {
                return purchasing_->refreshSuppliers(std::move(client));
            };
        case DesktopRefreshSection::purchases:
            return [this](ApiClientPtr client) {
                return purchasing_->refreshPurchases(std::move(client));
            };
        case DesktopRefreshSection::cashMovements:
            return own(&AppController::refreshCashMovements);
        case DesktopRefreshSection::registers:
            return own(&AppController::refreshManagedRegisters);
        case DesktopRefreshSection::users:
            return [this](ApiClientPtr client) {
                return administration_->loadUsers(std::move(client));
            };
        case DesktopRefreshSection::devices:
            return own(&AppController::refreshDevices);
        case DesktopRefreshSection::operations:
            return [this](ApiClientPtr client) { return operations_->refresh(std::move(client)); };
        case DesktopRefreshSection::expiry:
            return [this](ApiClientPtr client) { return expiry_->refresh(std::move(client)); };
        case DesktopRefreshSection::inventory:
            return [this](ApiClientPtr client) { return inventory_->refresh(std::move(client)); };
        case DesktopRefreshSection::salesHistory:
            return
                [this](ApiClientPtr client) { return salesRecords_->refresh(std::move(client)); };
        case DesktopRefreshSection::reports:
            return [this](ApiClientPtr client) { return reports_->refresh(std::move(client)); };
        default:
            return nullptr;
    }
}

QCoro::Task<void> AppController::refreshDesktopSection(DesktopRefreshSection section) {
    const RefreshLoader loader = refreshLoader(section);
    // A stale list is refreshed even while an action runs: it may lack a recorded change.
    const auto mayApply = [this, section] { return !busy_ || staleSections_.contains(section); };
    if (!api_ || !records_->session || !mayApply() || refreshingSections_.contains(section) ||
        !loader) {
        co_return;
    }
    refreshingSections_.insert(section);
    const ApiClientPtr client = api_;
    const quint64 generation = actionGeneration_;
    // Closing the client resumes a refresh only later, when the controller may be gone.
    const QPointer<AppController> self(this);
    bool applied = false;
    try {
        RefreshLoad loading = loader(client);
        const std::optional<RefreshApply> apply = co_await std::move(loading);
        // An action that ran meanwhile (a search, a page, a change and its reload) may have
        // stored newer data than this answer, loaded before it.
        if (self && apply && client == api_ && records_->session && mayApply() &&
            actionGeneration_ == generation) {
            (*apply)();
            applied = true;
            staleSections_.remove(section);
        } else if (self && !apply && client == api_) {
            // Nothing loaded yet (a page not opened since login): nothing there can be stale.
            staleSections_.remove(section);
        }
    } catch (...) {
        // A quiet refresh shows nothing: the next tick tries again.
    }
    if (!self) {
        co_return;
    }
    // After a logout the set was emptied, and a new login's refresh of this section may be in
    // it now: only the refresh of the current client takes its section out.
    if (client == api_) {
        refreshingSections_.remove(section);
    }
    if (applied && client == api_ && records_->session) {
        notify();
    }
}

std::optional<RegisterInfo> AppController::pickRegister(const QList<RegisterInfo>& registers,
                                                        std::optional<qint64> previousId) {
    if (registers.isEmpty()) {
        return std::nullopt;
    }
    for (const RegisterInfo& info : registers) {
        if (previousId && info.id == *previousId) {
            return info;
        }
    }
    return registers.front();
}

QCoro::Task<AppController::TillState> AppController::loadTillState(ApiClientPtr client) {
    TillState state;
    state.registers = co_await client->getRegisters();
    // The current till is read after the list has arrived: it may have changed meanwhile.
    state.current = pickRegister(state.registers, records_->currentRegister
                                                      ? std::optional(records_->currentRegister->id)
                                                      : std::nullopt);
    if (state.current) {
        state.cashSession = co_await client->getCurrentCashSession(state.current->id);
        if (state.cashSession) {
            state.suspendedCarts = co_await client->getSuspendedCarts(state.current->id);
        }
    }
    co_return state;
}

void AppController::applyTillState(TillState state) {
    records_->registers = std::move(state.registers);
    records_->currentRegister = std::move(state.current);
    records_->cashSession = std::move(state.cashSession);
    records_->suspendedCarts = std::move(state.suspendedCarts);
}

RefreshLoad AppController::refreshPointOfSale(ApiClientPtr client) {
    // The catalogue's half, the remembered search's list with the cart's snapshots, is applied
    // together with the till's.
    RefreshLoad products = catalogue_->refreshProductList(client);
    std::optional<RefreshApply> applyProducts = co_await std::move(products);
    TillState till = co_await loadTillState(client);
    co_return RefreshApply(
        [this, applyProducts = std::move(applyProducts), till = std::move(till)]() mutable {
            (*applyProducts)();
            applyTillState(std::move(till));
        });
}
