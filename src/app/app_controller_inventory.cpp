#include "app/app_controller.h"

#include "api/api_client.h"

#include "app/inventory_state.h"

QCoro::Task<void> AppController::loadInventoryAdjustments(InventoryAdjustmentQuery query) {
    // Remembered before anything is sent: the background refresh repeats even a failed load.
    inventory_->rememberQuery(query);
    auto action = run<void>(
        [this, query] { return applyWhenLoaded(inventory_->loadPage(requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::adjustInventory(Product product, InventoryAdjustmentQuery query,
                                                 QString reason, double actualQuantity) {
    auto action = run<void>([this, product, query, reason, actualQuantity]() -> QCoro::Task<void> {
        return [](AppController* self, qint64 productId, InventoryAdjustmentQuery shown,
                  QString why, double counted) -> QCoro::Task<void> {
            const ApiClientPtr client = self->requireApi();
            (void)co_await client->createInventoryAdjustment(productId, why, counted);
            // Recorded: from here on nothing may report the count as failed.
            auto page =
                self->reloadAfterChange(DesktopRefreshSection::inventory, [self, client, shown] {
                    return applyWhenLoaded(self->inventory_->loadPage(client, shown));
                });
            co_await std::move(page);
            // The empty search's list, leaving the remembered search and the cart alone.
            auto products = self->reloadAfterChange(
                DesktopRefreshSection::products, [self]() -> QCoro::Task<void> {
                    return self->reloadProducts(QString(), /*keepSearchText=*/true,
                                                /*syncCart=*/false);
                });
            co_await std::move(products);
        }(this, product.id, query, reason, actualQuantity);
    });
    co_await std::move(action);
}

const InventoryState& AppController::inventory() const {
    return *inventory_;
}
