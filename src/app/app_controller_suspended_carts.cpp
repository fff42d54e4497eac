#include "app/app_controller.h"

QCoro::Task<QList<SuspendedCartSummary>> AppController::fetchSuspendedCarts(qint64 registerId) {
    co_return co_await requireApi()->getSuspendedCarts(registerId);
}

QCoro::Task<void> AppController::loadSuspendedCarts() {
    if (!currentRegister_) {
        suspendedCarts_.clear();
        notify();
        co_return;
    }
    const qint64 registerId = currentRegister_->id;
    co_await run<void>(
        [this, registerId]() -> QCoro::Task<void> {
            return [](AppController* self, qint64 id) -> QCoro::Task<void> {
                self->suspendedCarts_ = co_await self->fetchSuspendedCarts(id);
            }(this, registerId);
        },
        /*clearLastError=*/false);
}

void AppController::startProductStockSync() {}

void AppController::stopProductStockSync() {}
