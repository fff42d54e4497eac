#include "app/app_controller.h"

#include "app/app_controller_parts.h"
#include "core/guarded.h"

namespace {

// What a refresh loaded, or none when it failed: a failure shows nothing, but one that says the
// server no longer knows the session is noted in `sessionRefused`.
QCoro::Task<std::optional<std::optional<RefreshApply>>> loadNotingRefusal(RefreshLoad load,
                                                                         bool* sessionRefused) {
    try {
        co_return co_await std::move(load);
    } catch (...) {
        *sessionRefused = AppController::refusesTheSession(std::current_exception());
        co_return std::nullopt;
    }
}

}  // namespace

AppController::RefreshLoader AppController::refreshLoader(DesktopRefreshSection section) {
    switch (section) {
        case DesktopRefreshSection::pointOfSale:
            return [this](ApiClientPtr client) { return refreshPointOfSale(std::move(client)); };
        case DesktopRefreshSection::products:
            return [this](ApiClientPtr client) {
                return parts_->catalogue.refreshProductList(std::move(client));
            };
        case DesktopRefreshSection::scaleBarcodeProfiles:
            return [this](ApiClientPtr client) {
                return parts_->catalogue.refreshScaleBarcodeProfiles(std::move(client));
            };
        case DesktopRefreshSection::suppliers:
            return [this](ApiClientPtr client) {
                return parts_->purchasing.refreshSuppliers(std::move(client));
            };
        case DesktopRefreshSection::purchases:
            return [this](ApiClientPtr client) {
                return parts_->purchasing.refreshPurchases(std::move(client));
            };
        case DesktopRefreshSection::cashMovements:
            return [this](ApiClientPtr client) {
                return parts_->administration.refreshCashMovements(std::move(client));
            };
        case DesktopRefreshSection::registers:
            return [this](ApiClientPtr client) {
                return parts_->administration.refreshRegisters(std::move(client));
            };
        case DesktopRefreshSection::users:
            return [this](ApiClientPtr client) {
                return parts_->administration.refreshUsers(std::move(client));
            };
        case DesktopRefreshSection::devices:
            return [this](ApiClientPtr client) {
                return parts_->administration.refreshDevices(std::move(client));
            };
        case DesktopRefreshSection::operations:
            return [this](ApiClientPtr client) {
                return parts_->operations.refresh(std::move(client));
            };
        case DesktopRefreshSection::expiry:
            return
                [this](ApiClientPtr client) { return parts_->expiry.refresh(std::move(client)); };
        case DesktopRefreshSection::inventory:
            return [this](ApiClientPtr client) {
                return parts_->inventory.refresh(std::move(client));
            };
        case DesktopRefreshSection::salesHistory:
            return [this](ApiClientPtr client) {
                return parts_->salesRecords.refresh(std::move(client));
            };
        case DesktopRefreshSection::reports:
            return
                [this](ApiClientPtr client) { return parts_->reports.refresh(std::move(client)); };
        default:
            return nullptr;
    }
}

QCoro::Task<void> AppController::refreshDesktopSection(DesktopRefreshSection section) {
    return refreshSection(section, refreshLoader(section));
}

QCoro::Task<void> AppController::refreshSection(DesktopRefreshSection section,
                                                RefreshLoader loader) {
    // A stale list is refreshed even while an action runs: it may lack a recorded change.
    const auto mayApply = [this, section] { return !busy_ || staleSections_.contains(section); };
    // A session the server refused would only be refused again, every tick, until a new login.
    if (!api_ || !parts_->session || sessionRefused_ || !mayApply() ||
        refreshingSections_.contains(section) || !loader) {
        co_return;
    }
    refreshingSections_.insert(section);
    const ApiClientPtr client = api_;
    const quint64 generation = actionGeneration_;
    // Closing the client resumes a refresh only later, when the controller may be gone. A
    // failed load shows nothing and is tried at the next tick; a refused session is told and
    // stops the refresh until the next login.
    bool refused = false;
    const std::optional<std::optional<RefreshApply>> loaded =
        co_await guarded(this, loadNotingRefusal(loader(client), &refused));
    if (refused && client == api_) {
        sessionRefused();
    }
    bool applied = false;
    if (loaded) {
        const std::optional<RefreshApply>& apply = *loaded;
        // An action that ran meanwhile (a search, a page, a change and its reload) may have
        // stored newer data than this answer, loaded before it.
        if (apply && client == api_ && parts_->session && mayApply() &&
            actionGeneration_ == generation) {
            try {
                (*apply)();
                applied = true;
                staleSections_.remove(section);
            } catch (...) {
                // Quiet like a failed load: the next tick tries again.
            }
        } else if (!apply && client == api_) {
            // Nothing loaded yet (a page not opened since login): nothing there can be stale.
            staleSections_.remove(section);
        }
    }
    // After a logout the set was emptied, and a new login's refresh of this section may be in
    // it now: only the refresh of the current client takes its section out.
    if (client == api_) {
        refreshingSections_.remove(section);
    }
    if (applied && client == api_ && parts_->session) {
        notify();
    }
}

QCoro::Task<void> AppController::loadSectionsAfterLogin(QList<DesktopRefreshSection> sections) {
    const ApiClientPtr login = api_;
    for (DesktopRefreshSection section : sections) {
        if (section == DesktopRefreshSection::pointOfSale ||
            section == DesktopRefreshSection::products) {
            continue;
        }
        // Another login's, or none now: its pages load their own.
        if (!login || api_ != login || !parts_->session) {
            co_return;
        }
        co_await guarded(this, refreshSection(section, refreshLoader(section)));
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
    bool tillFetched = false;
    for (DesktopRefreshSection section : desktopRefreshSections) {
        if (!staleSections_.contains(section)) {
            continue;
        }
        RefreshLoader loader = refreshLoader(section);
        // The sale page's refresh, first, has fetched the till state: the tills page needs its
        // own list only.
        if (section == DesktopRefreshSection::registers && tillFetched) {
            loader = [this](ApiClientPtr client) {
                return parts_->administration.loadRegisterList(std::move(client));
            };
        }
        co_await guarded(this, refreshSection(section, std::move(loader)));
        if (section == DesktopRefreshSection::pointOfSale && !staleSections_.contains(section)) {
            tillFetched = true;
        }
    }
}

RefreshLoad AppController::refreshPointOfSale(ApiClientPtr client) {
    // The catalogue's half, the remembered search's list with the cart's snapshots, is applied
    // together with the till's.
    RefreshLoad products = parts_->catalogue.refreshProductList(client);
    std::optional<RefreshApply> applyProducts = co_await std::move(products);
    TillFeature::TillState till = co_await parts_->till.loadTillState(client);
    co_return RefreshApply(
        [this, applyProducts = std::move(applyProducts), till = std::move(till)]() mutable {
            (*applyProducts)();
            parts_->till.applyTillState(std::move(till));
        });
}
