#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/catalogue_feature.h"
#include "models/damage_draft.h"

#include "app/expiry_state.h"

QCoro::Task<void> AppController::loadExpiryDashboard(ExpiryDashboardQuery query) {
    // Remembered first: the background refresh repeats it even when this load fails.
    expiry_->rememberQuery(query);
    auto action = run<void>(
        [this, query] { return applyWhenLoaded(expiry_->loadDashboard(requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::recordDamage(DamageDraft draft) {
    auto action = run<void>([this, draft] { return damageSteps(draft); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::damageSteps(DamageDraft draft) {
    const ApiClientPtr client = requireApi();
    const std::optional<qint64> batchId =
        draft.batch ? std::optional(draft.batch->id) : std::nullopt;
    auto recording = client->createDamageRecord(draft.product.id, draft.quantity, draft.reason,
                                                draft.reasonType, batchId, draft.clientRequestId);
    (void)co_await std::move(recording);
    // Recorded: the loss is written off, whatever the reloads meet. The dashboard comes back
    // for the default query (the page then asks for its own), the remembered query stays.
    auto dashboard = reloadAfterChange(DesktopRefreshSection::expiry, [this] {
        return applyWhenLoaded(expiry_->loadDashboard(requireApi(), ExpiryDashboardQuery()));
    });
    co_await std::move(dashboard);
    auto products = reloadAfterChange(DesktopRefreshSection::products, [this] {
        return catalogue_->reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(products);
}

const ExpiryState& AppController::expiry() const {
    return *expiry_;
}
