#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"

#include "app/administration_feature.h"
#include "app/expiry_feature.h"
#include "app/inventory_feature.h"
#include "app/operations_feature.h"
#include "app/purchasing_feature.h"
#include "app/reports_feature.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"

AppController::RefreshLoader AppController::refreshLoader(DesktopRefreshSection section) {
    const auto own = [this](RefreshLoad (AppController::*loader)(ApiClientPtr)) -> RefreshLoader {
        return [this, loader](ApiClientPtr client) { return (this->*loader)(std::move(client)); };
    };
    switch (section) {
        case DesktopRefreshSection::pointOfSale:
            return own(&AppController::refreshPointOfSale);
        case DesktopRefreshSection::products:
            return own(&AppController::refreshProductList);
        case DesktopRefreshSection::scaleBarcodeProfiles:
            return own(&AppController::refreshScaleBarcodeProfiles);
        case DesktopRefreshSection::suppliers:
            return [this](ApiClientPtr client) {
                return purchasing_->refreshSuppliers(std::move(client));
            };
        case DesktopRefreshSection::purchases:
            return [this](ApiClientPtr client) {
                return purchasing_->refreshPurchases(std::move(client));
            };
        case DesktopRefreshSection::cashMovements:
            return [this](ApiClientPtr client) {
                return administration_->refreshCashMovements(std::move(client));
            };
        case DesktopRefreshSection::registers:
            return [this](ApiClientPtr client) {
                return administration_->refreshRegisters(std::move(client));
            };
        case DesktopRefreshSection::users:
            return [this](ApiClientPtr client) {
                return administration_->refreshUsers(std::move(client));
            };
        case DesktopRefreshSection::devices:
            return [this](ApiClientPtr client) {
                return administration_->refreshDevices(std::move(client));
            };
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

void AppController::reloadAfterRestore() {
    for (DesktopRefreshSection section : desktopRefreshSections) {
        // The status that told of the restore has just been stored.
        if (section != DesktopRefreshSection::operations) {
            staleSections_.insert(section);
        }
    }
    // The status may have come inside an action, whose end would drop refreshes started under
    // it: they start at the first notification with no action running.
    disconnect(restoreReloadWait_);
    const std::weak_ptr<ApiClient> login = api_;
    restoreReloadWait_ = connect(this, &AppController::changed, this, [this, login] {
        if (busy_) {
            return;
        }
        disconnect(restoreReloadWait_);
        if (api_ && login.lock() == api_) {
            // Not awaited: each section's refresh stands on its own and fails quietly.
            refreshStaleSections();
        }
    });
}

QCoro::Task<void> AppController::refreshStaleSections() {
    const QPointer<AppController> self(this);
    for (DesktopRefreshSection section : desktopRefreshSections) {
        if (!self) {
            co_return;
        }
        if (staleSections_.contains(section)) {
            auto refreshing = refreshDesktopSection(section);
            co_await std::move(refreshing);
        }
    }
}

RefreshLoad AppController::refreshPointOfSale(ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await client->getProducts(productSearch_);
    TillFeature::TillState till = co_await till_->loadTillState(client);
    co_return RefreshApply(
        [this, request, products = std::move(products), till = std::move(till)]() mutable {
            applyProductList(request, std::move(products));
            till_->applyTillState(std::move(till));
            sale_->synchronizeCartProductSnapshots();
        });
}

RefreshLoad AppController::refreshProductList(ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await client->getProducts(productSearch_);
    co_return RefreshApply([this, request, products = std::move(products)]() mutable {
        applyProductList(request, std::move(products));
        sale_->synchronizeCartProductSnapshots();
    });
}

RefreshLoad AppController::refreshScaleBarcodeProfiles(ApiClientPtr client) {
    QList<ScaleBarcodeProfile> profiles = co_await client->getScaleBarcodeProfiles();
    co_return RefreshApply([this, profiles = std::move(profiles)]() mutable {
        records_->scaleBarcodeProfiles = std::move(profiles);
    });
}
