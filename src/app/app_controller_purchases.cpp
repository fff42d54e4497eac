#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/catalogue_feature.h"

#include "app/purchasing_state.h"

QCoro::Task<void> AppController::loadPurchases() {
    auto action = run<void>([this] { return loadPurchaseSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::loadPurchaseSteps() {
    auto loading = purchasing_->loadPurchases(requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<PurchaseResult> AppController::createPurchase(PurchaseDraft purchase) {
    auto action = run<PurchaseResult>([this, purchase] { return purchaseSteps(purchase); });
    co_return co_await std::move(action);
}

QCoro::Task<PurchaseResult> AppController::purchaseSteps(PurchaseDraft purchase) {
    const ApiClientPtr client = requireApi();
    auto recording = client->createPurchase(purchase.lines, purchase.notes, purchase.supplier.id,
                                            purchase.supplierInvoice, purchase.clientRequestId);
    const PurchaseResult result = co_await std::move(recording);
    // Recorded: from here on the purchase is reported as done, whatever the reloads meet.
    auto purchases =
        reloadAfterChange(DesktopRefreshSection::purchases, [this] { return loadPurchaseSteps(); });
    co_await std::move(purchases);
    // Stock went up; the list comes back for the empty search, leaving the remembered search
    // and the cart lines' records as they are.
    auto products = reloadAfterChange(DesktopRefreshSection::products, [this] {
        return catalogue_->reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(products);
    co_return result;
}
