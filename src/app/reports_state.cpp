/*
 * Loaders that replace the stored period report through an apply that the controller runs when it
 * chooses.
 */
#include "app/reports_state.h"

#include "api/api_client.h"

RefreshLoad ReportsState::loadPeriodReport(ApiClientPtr client, ReportQuery query) {
    auto fetching = client->getPeriodReport(std::move(query));
    std::optional<PeriodReport> report = co_await std::move(fetching);
    co_return replaceWith(periodReport_, std::move(report));
}

RefreshLoad ReportsState::refresh(ApiClientPtr client) {
    if (!lastReportQuery_) {
        // Without a remembered query, the stored report stays as it is.
        return nothingToLoad();
    }
    return loadPeriodReport(std::move(client), *lastReportQuery_);
}
