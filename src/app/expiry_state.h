#pragma once

#include <optional>

#include "app/refresh_load.h"
#include "models/expiry.h"

// The expiry page's dashboard and the query it last asked for. The controller owns it and
// decides when a loader's answer is stored.
class ExpiryState {
public:
    const ExpiryDashboardQuery& expiryQuery() const { return query_; }
    const std::optional<ExpiryDashboard>& expiryDashboard() const { return dashboard_; }

    // Remembered before anything is sent: the background refresh repeats even a failed load.
    void rememberQuery(ExpiryDashboardQuery query) { query_ = std::move(query); }
    RefreshLoad loadDashboard(ApiClientPtr client, ExpiryDashboardQuery query);
    // The remembered query's dashboard.
    RefreshLoad refresh(ApiClientPtr client);
    void reset() { *this = ExpiryState(); }

private:
    ExpiryDashboardQuery query_;
    std::optional<ExpiryDashboard> dashboard_;
};
