#include "app/app_controller.h"

QCoro::Task<void> AppController::loadExpiryDashboard(ExpiryDashboardQuery query) {
    // Remembered first: the background refresh repeats it even when this load fails.
    expiryQuery_ = query;
    auto action = run<void>([this, query] { return loadExpirySteps(query); },
                            /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::loadExpirySteps(ExpiryDashboardQuery query) {
    const ApiClientPtr client = requireApi();
    expiryDashboard_ = co_await client->getExpiryDashboard(query);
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
    auto dashboard = reloadAfterChange(DesktopRefreshSection::expiry, [this] { return loadExpirySteps(ExpiryDashboardQuery()); });
    co_await std::move(dashboard);
    auto products = reloadAfterChange(DesktopRefreshSection::products, [this] {
        return reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(products);
}
