#pragma once

#include <optional>

#include "app/refresh_load.h"
#include "models/sales_records.h"

// The sales history page's page of sales and the query it last asked for. The controller owns
// it and decides when a loader's answer is stored.
class SalesRecordsState {
public:
    const SalesPage& salesPage() const { return salesPage_; }
    const std::optional<SalesQuery>& lastSalesQuery() const { return lastSalesQuery_; }

    // Remembered before anything is sent: the background refresh repeats even a failed load.
    void rememberQuery(SalesQuery query) { lastSalesQuery_ = std::move(query); }
    RefreshLoad loadSalesPage(ApiClientPtr client, SalesQuery query);
    // The remembered query's page; nothing before the page has asked for one.
    RefreshLoad refresh(ApiClientPtr client);
    void reset() { *this = SalesRecordsState(); }

private:
    SalesPage salesPage_;
    std::optional<SalesQuery> lastSalesQuery_;
};
