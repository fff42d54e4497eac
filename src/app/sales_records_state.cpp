/*
 * Loads the sales page for a query and stores it through replaceWith; refresh repeats the
 * remembered query, or loads nothing before one was remembered.
 */
#include "app/sales_records_state.h"

#include "api/api_client.h"

RefreshLoad SalesRecordsState::loadSalesPage(ApiClientPtr client, SalesQuery query) {
    auto fetching = client->getSalesPage(std::move(query));
    SalesPage page = co_await std::move(fetching);
    co_return replaceWith(salesPage_, std::move(page));
}

RefreshLoad SalesRecordsState::refresh(ApiClientPtr client) {
    if (!lastSalesQuery_) {
        return nothingToLoad();
    }
    return loadSalesPage(std::move(client), *lastSalesQuery_);
}
