/*
 * Records cash movements against the open session of the current till and loads their list.
 * createCashMovement checks the till and session before run and passes their ids on; the steps
 * post the movement, then reload under record-then-reload. refreshCashMovements fetches the same
 * list for the background refresh.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"
#include "app/till_feature.h"

QCoro::Task<void> AppController::reloadCashMovements() {
    records_->cashMovements = co_await requireApi()->getCashMovements();
}

QCoro::Task<void> AppController::loadCashMovements() {
    auto action = run<void>([this] { return reloadCashMovements(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<CashMovement> AppController::createCashMovement(CashMovementDraft movement) {
    if (!till_->currentRegister() || !till_->cashSession()) {
        // Thrown before run, so the busy flag never rises and the failure goes straight to the
        // caller.
        throw ApiException(QStringLiteral("افتح الصندوق قبل تسجيل حركة مالية."));
    }
    // The till and the session as they are now, whatever a refresh does meanwhile.
    const qint64 registerId = till_->currentRegister()->id;
    const qint64 cashSessionId = till_->cashSession()->id;
    auto action = run<CashMovement>([this, movement, registerId, cashSessionId] {
        return cashMovementSteps(movement, registerId, cashSessionId);
    });
    co_return co_await std::move(action);
}

QCoro::Task<CashMovement> AppController::cashMovementSteps(CashMovementDraft movement,
                                                           qint64 registerId,
                                                           qint64 cashSessionId) {
    auto posting = requireApi()->createCashMovement(registerId, cashSessionId, movement);
    CashMovement recorded = co_await std::move(posting);
    auto reload = reloadAfterChange(DesktopRefreshSection::cashMovements,
                                    [this] { return reloadCashMovements(); });
    co_await std::move(reload);
    // The recorded movement is returned even when the reload after it failed and only marked the
    // list stale.
    co_return recorded;
}

RefreshLoad AppController::refreshCashMovements(ApiClientPtr client) {
    QList<CashMovement> movements = co_await client->getCashMovements();
    // The list is assigned only when the refresh applies, so an answer the refresh discards never
    // replaces the list.
    co_return RefreshApply([this, movements = std::move(movements)]() mutable {
        records_->cashMovements = std::move(movements);
    });
}
