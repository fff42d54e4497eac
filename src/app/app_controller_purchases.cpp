#include "app/app_controller.h"

#include "app/purchasing_state.h"

QCoro::Task<void> AppController::loadPurchases() {
    auto action = run<void>([this] { return loadPurchaseSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::loadPurchaseSteps() {
    auto loading = purchasing_->loadPurchases(requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<PurchaseResult> AppController::createPurchase(QList<PurchaseLineDraft> items,
                                                          std::optional<QString> notes,
                                                          Supplier supplier,
                                                          std::optional<QString> supplierInvoice) {
    auto action = run<PurchaseResult>([this, items, notes, supplier, supplierInvoice] {
        return purchaseSteps(items, notes, supplier.id, supplierInvoice);
    });
    co_return co_await std::move(action);
}

QCoro::Task<PurchaseResult> AppController::purchaseSteps(QList<PurchaseLineDraft> items,
                                                         std::optional<QString> notes,
                                                         qint64 supplierId,
                                                         std::optional<QString> supplierInvoice) {
    const ApiClientPtr client = requireApi();
    auto recording = client->createPurchase(items, notes, supplierId, supplierInvoice);
    const PurchaseResult result = co_await std::move(recording);
    // Recorded: from here on the purchase is reported as done, whatever the reloads meet.
    auto purchases = reloadAfterChange([this] { return loadPurchaseSteps(); });
    co_await std::move(purchases);
    // Stock went up; the list comes back for the empty search, leaving the remembered search
    // and the cart lines' records as they are.
    auto products = reloadAfterChange([this] {
        return reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(products);
    co_return result;
}
