#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/damage_draft.h"
#include "models/expiry.h"
#include "models/product.h"

class AppController;

// The expiry page's dashboard and the query it last asked for, and the damage record.
class ExpiryFeature {
public:
    explicit ExpiryFeature(AppController& controller) : controller_(controller) {}

    const ExpiryDashboardQuery& expiryQuery() const { return query_; }
    const std::optional<ExpiryDashboard>& expiryDashboard() const { return dashboard_; }

    // Loads the batches by expiry and the damage log, keeping the last error. The query is
    // remembered before anything is sent, also when the load then fails.
    QCoro::Task<void> loadExpiryDashboard(ExpiryDashboardQuery query);
    // Records a damage, then reloads the dashboard for the default query and the product list
    // for the empty search; once the server has recorded it, a failed reload does not fail it
    // and comes back beside the record.
    QCoro::Task<Recorded<NoAnswer>> recordDamage(DamageDraft draft);
    // The damage as every page names it and finds it among the dashboard's recent records,
    // read again for the remembered query after a lost answer.
    ChangeDescription<DamageDraft, NoAnswer> damageChange();
    // A page of the products a damage can be recorded for, whatever the product list shows:
    // the server's active products that track stock. Sent directly, without the busy flag.
    QCoro::Task<ProductSearchPage> loadDamageProductPage(qint64 page, qint64 pageSize,
                                                         QString search);
    // A batch's product among them, looked up by its code (its name without one); none when
    // the server no longer offers it.
    QCoro::Task<std::optional<Product>> productOfBatch(StockBatch batch);

    // The remembered query's dashboard.
    RefreshLoad refresh(ApiClientPtr client);
    void reset();

private:
    RefreshLoad fetchDashboard(ApiClientPtr client, ExpiryDashboardQuery query);
    QCoro::Task<Recorded<NoAnswer>> damageSteps(DamageDraft draft);

    AppController& controller_;
    ExpiryDashboardQuery query_;
    std::optional<ExpiryDashboard> dashboard_;
};
