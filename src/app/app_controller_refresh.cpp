#include "app/app_controller.h"

AppController::RefreshLoader AppController::refreshLoader(DesktopRefreshSection section) {
    switch (section) {
        case DesktopRefreshSection::pointOfSale:
            return &AppController::refreshPointOfSale;
        case DesktopRefreshSection::products:
            return &AppController::refreshProductList;
        case DesktopRefreshSection::scaleBarcodeProfiles:
            return &AppController::refreshScaleBarcodeProfiles;
        case DesktopRefreshSection::suppliers:
            return &AppController::refreshSuppliers;
        case DesktopRefreshSection::purchases:
            return &AppController::refreshPurchases;
        case DesktopRefreshSection::cashMovements:
            return &AppController::refreshCashMovements;
        case DesktopRefreshSection::registers:
            return &AppController::refreshManagedRegisters;
        case DesktopRefreshSection::users:
            return &AppController::refreshUsers;
        case DesktopRefreshSection::devices:
            return &AppController::refreshDevices;
        case DesktopRefreshSection::operations:
            return &AppController::refreshOperations;
        case DesktopRefreshSection::expiry:
            return &AppController::refreshExpiry;
        case DesktopRefreshSection::inventory:
            return &AppController::refreshInventory;
        case DesktopRefreshSection::salesHistory:
            return &AppController::refreshSalesHistory;
        case DesktopRefreshSection::reports:
            return &AppController::refreshReports;
        default:
            return nullptr;
    }
}

QCoro::Task<void> AppController::refreshDesktopSection(DesktopRefreshSection section) {
    const RefreshLoader loader = refreshLoader(section);
    // A stale list is refreshed even while an action runs: it may lack a recorded change.
    const auto mayApply = [this, section] {
        return !busy_ || staleSections_.contains(section);
    };
    if (!api_ || !session_ || !mayApply() || refreshingSections_.contains(section) || !loader) {
        co_return;
    }
    refreshingSections_.insert(section);
    const ApiClientPtr client = api_;
    const quint64 generation = actionGeneration_;
    // Closing the client resumes a refresh only later, when the controller may be gone.
    const QPointer<AppController> self(this);
    bool applied = false;
    try {
        const std::optional<RefreshApply> apply = co_await (this->*loader)(client);
        // An action that ran meanwhile (a search, a page, a change and its reload) may have
        // stored newer data than this answer, loaded before it.
        if (self && apply && client == api_ && session_ && mayApply()
            && actionGeneration_ == generation) {
            (*apply)();
            applied = true;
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
    if (applied && client == api_ && session_) {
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
    state.current = pickRegister(
        state.registers, currentRegister_ ? std::optional(currentRegister_->id) : std::nullopt);
    if (state.current) {
        state.cashSession = co_await client->getCurrentCashSession(state.current->id);
        if (state.cashSession) {
            state.suspendedCarts = co_await client->getSuspendedCarts(state.current->id);
        }
    }
    co_return state;
}

void AppController::applyTillState(TillState state) {
    registers_ = std::move(state.registers);
    currentRegister_ = std::move(state.current);
    cashSession_ = std::move(state.cashSession);
    suspendedCarts_ = std::move(state.suspendedCarts);
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshPointOfSale(
    ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await client->getProducts(productSearch_);
    TillState till = co_await loadTillState(client);
    co_return RefreshApply(
        [this, request, products = std::move(products), till = std::move(till)]() mutable {
            applyProductList(request, std::move(products));
            applyTillState(std::move(till));
            synchronizeCartProductSnapshots();
        });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshProductList(
    ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await client->getProducts(productSearch_);
    co_return RefreshApply([this, request, products = std::move(products)]() mutable {
        applyProductList(request, std::move(products));
        synchronizeCartProductSnapshots();
    });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshScaleBarcodeProfiles(
    ApiClientPtr client) {
    QList<ScaleBarcodeProfile> profiles = co_await client->getScaleBarcodeProfiles();
    co_return RefreshApply([this, profiles = std::move(profiles)]() mutable {
        scaleBarcodeProfiles_ = std::move(profiles);
    });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshSuppliers(
    ApiClientPtr client) {
    QList<Supplier> suppliers = co_await client->getSuppliers(supplierSearch_);
    co_return RefreshApply(
        [this, suppliers = std::move(suppliers)]() mutable { suppliers_ = std::move(suppliers); });
}

// The purchases page offers every active supplier, whatever the suppliers page last searched.
QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshPurchases(
    ApiClientPtr client) {
    QList<PurchaseSummary> purchases = co_await client->getPurchases();
    QList<Supplier> suppliers = co_await client->getSuppliers();
    co_return RefreshApply([this, purchases = std::move(purchases),
                            suppliers = std::move(suppliers)]() mutable {
        purchases_ = std::move(purchases);
        suppliers_ = std::move(suppliers);
    });
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshExpiry(
    ApiClientPtr client) {
    auto fetching = client->getExpiryDashboard(expiryQuery_);
    ExpiryDashboard dashboard = co_await std::move(fetching);
    co_return RefreshApply([this, dashboard = std::move(dashboard)]() mutable {
        expiryDashboard_ = std::move(dashboard);
    });
}
