/*
 * Fetches the expiry dashboard with the client's own call and stores it in dashboard_ through
 * replaceWith; refresh repeats the remembered query.
 */
#include "app/expiry_state.h"

#include "api/api_client.h"

RefreshLoad ExpiryState::loadDashboard(ApiClientPtr client, ExpiryDashboardQuery query) {
    auto fetching = client->getExpiryDashboard(std::move(query));
    std::optional<ExpiryDashboard> dashboard = co_await std::move(fetching);
    co_return replaceWith(dashboard_, std::move(dashboard));
}

RefreshLoad ExpiryState::refresh(ApiClientPtr client) {
    return loadDashboard(std::move(client), query_);
}
