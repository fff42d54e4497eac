#pragma once

#include <QtGlobal>
#include <optional>

#include "app/refresh_load.h"
#include "models/inventory.h"

// The stock count page's page of the adjustment log and the query it last asked for. The
// controller owns it and decides when a loader's answer is stored.
class InventoryState {
public:
    const InventoryAdjustmentQuery& inventoryQuery() const { return query_; }
    const std::optional<InventoryAdjustmentPage>& inventoryPage() const { return page_; }
    // Grows with every replacement of the page, so the stock count page redraws its list only
    // when there is a new answer.
    quint64 inventoryPageRevision() const { return revision_; }

    // Remembered before anything is sent: the background refresh repeats even a failed load.
    void rememberQuery(InventoryAdjustmentQuery query) { query_ = std::move(query); }
    RefreshLoad loadPage(ApiClientPtr client, InventoryAdjustmentQuery query);
    // The remembered query's page.
    RefreshLoad refresh(ApiClientPtr client);
    // The revision goes on growing: a page shown before the reset is redrawn.
    void reset();

private:
    void setPage(std::optional<InventoryAdjustmentPage> page);

    InventoryAdjustmentQuery query_;
    std::optional<InventoryAdjustmentPage> page_;
    quint64 revision_ = 0;
};
