#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/inventory.h"

class AppController;

// Stock counts: the stock count page's page of the adjustment log, the query it last asked for,
// and the count itself.
class InventoryFeature {
public:
    explicit InventoryFeature(AppController& controller) : controller_(controller) {}

    const InventoryAdjustmentQuery& inventoryQuery() const { return query_; }
    const std::optional<InventoryAdjustmentPage>& inventoryPage() const { return page_; }
    // Grows with every replacement of the page, so the stock count page redraws its list only
    // when there is a new answer.
    quint64 inventoryPageRevision() const { return revision_; }

    // Loads a page of the log under the action wrapper, keeping the last error. The query is
    // remembered before anything is sent, so that the background refresh repeats a load that
    // failed.
    QCoro::Task<void> loadInventoryAdjustments(InventoryAdjustmentQuery query);
    // Records a count, then reloads the given page of the log and the product list of the empty
    // search; once the count is recorded, a failed reload no longer fails it and comes back
    // beside the record.
    QCoro::Task<Recorded<NoAnswer>> adjustInventory(Product product, InventoryAdjustmentQuery query,
                                                    QString reason, double actualQuantity);
    // The count as every page names it and finds it in the log; it reloads `shownAfter`, also
    // after a lost answer, and then remembers it.
    ChangeDescription<InventoryDraft, NoAnswer> countChange(InventoryAdjustmentQuery shownAfter);

    // The remembered query's page, for the background refresh.
    RefreshLoad refresh(ApiClientPtr client);
    // The revision goes on growing: a page shown before the reset is redrawn.
    void reset();

private:
    RefreshLoad loadPage(ApiClientPtr client, InventoryAdjustmentQuery query);
    QCoro::Task<Recorded<NoAnswer>> countSteps(qint64 productId, InventoryAdjustmentQuery shown,
                                               QString reason, double counted);
    void setPage(std::optional<InventoryAdjustmentPage> page);

    AppController& controller_;
    InventoryAdjustmentQuery query_;
    std::optional<InventoryAdjustmentPage> page_;
    quint64 revision_ = 0;
};
