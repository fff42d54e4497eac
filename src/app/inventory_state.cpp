/*
 * Holds the stock count page's adjustment-log page and remembered query. loadPage fetches a page
 * and hands back an apply step, and only running that step through setPage replaces page_ and
 * bumps revision_.
 */
#include "app/inventory_state.h"

#include "api/api_client.h"

RefreshLoad InventoryState::loadPage(ApiClientPtr client, InventoryAdjustmentQuery query) {
    auto fetching = client->getInventoryAdjustmentPage(std::move(query));
    InventoryAdjustmentPage page = co_await std::move(fetching);
    co_return RefreshApply([this, page = std::move(page)]() mutable { setPage(std::move(page)); });
}

RefreshLoad InventoryState::refresh(ApiClientPtr client) {
    return loadPage(std::move(client), query_);
}

void InventoryState::reset() {
    query_ = InventoryAdjustmentQuery();
    setPage(std::nullopt);
}

void InventoryState::setPage(std::optional<InventoryAdjustmentPage> page) {
    page_ = std::move(page);
    ++revision_;
}
