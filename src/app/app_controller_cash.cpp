#include "app/app_controller.h"

QCoro::Task<void> AppController::openCash(double openingAmount) {
    if (!currentRegister_) {
        throw ApiException(QStringLiteral("اختر الكاشير أولًا."));
    }
    auto action = run<void>([this, openingAmount]() -> QCoro::Task<void> {
        return [](AppController* self, double amount) -> QCoro::Task<void> {
            const qint64 registerId = self->currentRegister_->id;
            self->cashSession_ = co_await self->requireApi()->openCashSession(registerId, amount);
            auto loading = self->reloadAfterChange(
                DesktopRefreshSection::pointOfSale,
                [self, registerId] { return self->reloadSuspendedCarts(registerId); });
            co_await std::move(loading);
        }(this, openingAmount);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::closeCash(double countedAmount, std::optional<QString> note) {
    if (!cashSession_) {
        co_return;
    }
    // Closing empties the cart; a sale whose outcome is unknown must be settled first.
    refuseWhileSalePending(
        QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة."));
    auto action = run<void>([this, countedAmount, note]() -> QCoro::Task<void> {
        return [](AppController* self, double amount,
                  std::optional<QString> text) -> QCoro::Task<void> {
            co_await self->requireApi()->closeCashSession(self->cashSession_->id, text, amount);
            self->cashSession_.reset();
            self->cart_.clear();
            self->suspendedCarts_.clear();
        }(this, countedAmount, note);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::refreshActiveRegisters() {
    const std::optional<qint64> previous =
        currentRegister_ ? std::optional(currentRegister_->id) : std::nullopt;
    registers_ = co_await requireApi()->getRegisters();
    if (registers_.isEmpty()) {
        currentRegister_.reset();
        cashSession_.reset();
        suspendedCarts_.clear();
        co_return;
    }
    const RegisterInfo chosen = *pickRegister(registers_, previous);
    // A different till must not keep the old till's cash session and parked carts, even when
    // loading its own fails below.
    if (!previous || chosen.id != *previous) {
        cashSession_.reset();
        suspendedCarts_.clear();
    }
    currentRegister_ = chosen;
    cashSession_ = co_await requireApi()->getCurrentCashSession(chosen.id);
    if (cashSession_) {
        suspendedCarts_ = co_await requireApi()->getSuspendedCarts(chosen.id);
    } else {
        suspendedCarts_.clear();
    }
}
