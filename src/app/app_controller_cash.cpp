/*
 * Opens and closes the cash session of the current till and picks which till is active.
 * refreshActiveRegisters reloads the tills, keeps the previous till when pickRegister allows, and
 * clears the cash session and parked carts whenever the till changes or none is left. Cash changes
 * run inside run, so the busy flag and stored failures follow its rules.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"

QCoro::Task<void> AppController::openCash(double openingAmount) {
    if (!records_->currentRegister) {
        // Thrown before run starts, so the busy flag never rises and the caller gets the failure
        // directly.
        throw ApiException(QStringLiteral("اختر الكاشير أولًا."));
    }
    auto action = run<void>([this, openingAmount]() -> QCoro::Task<void> {
        // The coroutine lambda takes its values as parameters rather than captures: parameters are
        // copied into the coroutine frame, while captures would live in a temporary lambda that is
        // destroyed once this returns.
        return [](AppController* self, double amount) -> QCoro::Task<void> {
            const qint64 registerId = self->records_->currentRegister->id;
            self->records_->cashSession =
                co_await self->requireApi()->openCashSession(registerId, amount);
            auto loading = self->reloadAfterChange(
                DesktopRefreshSection::pointOfSale,
                [self, registerId] { return self->reloadSuspendedCarts(registerId); });
            co_await std::move(loading);
        }(this, openingAmount);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::closeCash(double countedAmount, std::optional<QString> note) {
    if (!records_->cashSession) {
        // With no open session nothing is sent and no error is shown.
        co_return;
    }
    // Closing empties the cart; a sale whose outcome is unknown must be settled first.
    refuseWhileSalePending(
        QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة."));
    auto action = run<void>([this, countedAmount, note]() -> QCoro::Task<void> {
        return [](AppController* self, double amount,
                  std::optional<QString> text) -> QCoro::Task<void> {
            co_await self->requireApi()->closeCashSession(self->records_->cashSession->id, text,
                                                          amount);
            // The session, the cart and the parked carts are cleared only after the server
            // confirms the close; a failed close leaves all three.
            self->records_->cashSession.reset();
            self->cart_.clear();
            self->records_->suspendedCarts.clear();
        }(this, countedAmount, note);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::loadTill() {
    auto action = run<void>([this] { return refreshActiveRegisters(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::refreshActiveRegisters() {
    // The previous till's id lets pickRegister keep the same till across reloads.
    const std::optional<qint64> previous =
        records_->currentRegister ? std::optional(records_->currentRegister->id) : std::nullopt;
    records_->registers = co_await requireApi()->getRegisters();
    if (records_->registers.isEmpty()) {
        records_->currentRegister.reset();
        records_->cashSession.reset();
        records_->suspendedCarts.clear();
        co_return;
    }
    const RegisterInfo chosen = *pickRegister(records_->registers, previous);
    // A different till must not keep the old till's cash session and parked carts, even when
    // loading its own fails below.
    if (!previous || chosen.id != *previous) {
        records_->cashSession.reset();
        records_->suspendedCarts.clear();
    }
    records_->currentRegister = chosen;
    // Parked carts are fetched only while the chosen till has an open cash session; otherwise the
    // list is emptied.
    records_->cashSession = co_await requireApi()->getCurrentCashSession(chosen.id);
    if (records_->cashSession) {
        records_->suspendedCarts = co_await requireApi()->getSuspendedCarts(chosen.id);
    } else {
        records_->suspendedCarts.clear();
    }
}
