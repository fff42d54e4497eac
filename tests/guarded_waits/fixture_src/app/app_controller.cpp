/*
 * AppController waits on refreshSection through guarded(this, ...), either directly or through a
 * stored task that is then moved into co_await, and storesAFailedLoad sets stale_ when
 * loader(client) throws.
 */
#include "app/app_controller.h"

// The controller guards itself only where it names guarded().
QCoro::Task<void> AppController::refreshAll() {
    try {
        co_await guarded(this, refreshSection(section));
    } catch (...) {
        refreshing_ = false;
    }
    try {
        auto refreshing = guarded(this, refreshSection(section));
        co_await std::move(refreshing);
    } catch (...) {
    }
}

QCoro::Task<void> AppController::storesAFailedLoad() {
    try {
        co_await loader(client);
    } catch (...) {
        stale_ = true;
    }
}
