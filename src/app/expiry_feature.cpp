/*
 * Keeps the expiry dashboard and the query last asked for, and records damages. Each dashboard
 * fetch goes through the API with the controller's client, and replaceWith stores its answer in
 * dashboard_. A damage is sent inside the controller's run. Once recorded, the dashboard is
 * reloaded for the default query and the catalogue's list for the empty search; a failure of
 * either reload comes back beside the record. Product pages for a damage come from the catalogue's
 * picker, filtered to active products that track stock, and productOfBatch searches those pages.
 */
#include "app/expiry_feature.h"

#include "api/api_expiry.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "core/number_text.h"
#include "core/text.h"

QCoro::Task<void> ExpiryFeature::loadExpiryDashboard(ExpiryDashboardQuery query) {
    // Remembered first: the background refresh repeats it even when this load fails.
    query_ = query;
    // The last error is not cleared when this load starts.
    auto action = controller_.run<void>(
        [this, query] { return applyWhenLoaded(fetchDashboard(controller_.requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> ExpiryFeature::recordDamage(DamageDraft draft) {
    // The steps run through the controller's run, and their record or failure passes straight
    // back.
    auto action = controller_.run<Recorded<NoAnswer>>([this, draft] { return damageSteps(draft); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> ExpiryFeature::damageSteps(DamageDraft draft) {
    const ApiClientPtr client = controller_.requireApi();
    // A batch id is sent only when the draft names a batch; otherwise the damage is recorded
    // against the product alone.
    const std::optional<qint64> batchId =
        draft.batch ? std::optional(draft.batch->id) : std::nullopt;
    // A failure of this call ends the steps before either reload runs, so nothing is reloaded for
    // a damage that was not recorded.
    auto recording =
        ApiExpiry::createDamageRecord(*client, draft.product.id, draft.quantity, draft.reason,
                                      draft.reasonType, batchId, draft.clientRequestId);
    (void)co_await std::move(recording);
    // Recorded: the loss is written off, whatever the reloads meet. The dashboard comes back
    // for the default query (the page then asks for its own), the remembered query stays.
    auto dashboard = controller_.reloadAfterChange(DesktopRefreshSection::expiry, [this] {
        return applyWhenLoaded(fetchDashboard(controller_.requireApi(), ExpiryDashboardQuery()));
    });
    const Reloaded dashboardReload = co_await std::move(dashboard);
    auto products = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
        return controller_.catalogue().reloadEveryProduct();
    });
    const Reloaded productsReload = co_await std::move(products);
    // When both reloads fail, the products' failure is the one returned; when only the dashboard's
    // fails, its failure is returned.
    co_return Recorded<NoAnswer>{
        NoAnswer{}, productsReload.failure ? productsReload.failure : dashboardReload.failure};
}

ChangeDescription<DamageDraft, NoAnswer> ExpiryFeature::damageChange() {
    ChangeDescription<DamageDraft, NoAnswer> change;
    // Sending through recordDamage gives a page's change the same run and the same reloads as a
    // direct call.
    change.send = [this](DamageDraft draft) { return recordDamage(std::move(draft)); };
    change.changeName = [](const DamageDraft& draft) {
        return QStringLiteral("تلف ") + formatQuantity(draft.quantity) + QStringLiteral(" من ") +
               ChangeNames::quoted(draft.product.name);
    };
    change.recordedText = [](const DamageDraft&, const NoAnswer&) {
        return QStringLiteral("تم تسجيل الكمية وتحديث المخزون بنجاح.");
    };
    // Zero while no dashboard is loaded; once one is loaded, a rise in this count after a lost
    // answer shows the damage among the recent records.
    change.timesShown = [this](const DamageDraft& draft) {
        return dashboard_ ? countDamagesLike(dashboard_->recentDamageRecords, draft) : qsizetype(0);
    };
    // Unlike the reload after a recorded damage, this one reads the dashboard for the remembered
    // query, the one the page shows.
    change.reload = [this] {
        return applyWhenLoaded(fetchDashboard(controller_.requireApi(), query_));
    };
    return change;
}

QCoro::Task<ProductSearchPage> ExpiryFeature::loadDamageProductPage(qint64 page, qint64 pageSize,
                                                                    QString search) {
    // excludeTrackExpiry keeps its default, so products that track expiry are offered too.
    return controller_.catalogue().loadProductPickerPage(page, pageSize, std::move(search),
                                                         /*activeOnly=*/true,
                                                         /*trackStockOnly=*/true);
}

QCoro::Task<std::optional<Product>> ExpiryFeature::productOfBatch(StockBatch batch) {
    // The code is the search text; only when it is blank does the name stand in for it.
    const QString key = isBlank(batch.sku) ? batch.productName : batch.sku;
    constexpr qint64 pageSize = 50;
    // A code is part of other codes at most a few times: its pages end soon.
    for (qint64 page = 1;; ++page) {
        auto loading = loadDamageProductPage(page, pageSize, key);
        const ProductSearchPage found = co_await std::move(loading);
        // A text search also lists other products whose code contains the key, so only the batch's
        // own product id counts as found.
        for (const Product& product : found.items) {
            if (product.id == batch.productId) {
                co_return product;
            }
        }
        // The search stops on an empty page or at the last page; with a totalPages of 3, pages 1
        // to 3 are read at most.
        if (found.items.isEmpty() || page >= found.totalPages) {
            co_return std::nullopt;
        }
    }
}

RefreshLoad ExpiryFeature::fetchDashboard(ApiClientPtr client, ExpiryDashboardQuery query) {
    auto fetching = ApiExpiry::getExpiryDashboard(*client, std::move(query));
    std::optional<ExpiryDashboard> dashboard = co_await std::move(fetching);
    // replaceWith stores the fetched value in dashboard_, and its result is this load's result.
    co_return replaceWith(dashboard_, std::move(dashboard));
}

RefreshLoad ExpiryFeature::refresh(ApiClientPtr client) {
    // query_ is remembered even when its load failed, so the refresh repeats that query.
    return fetchDashboard(std::move(client), query_);
}

void ExpiryFeature::reset() {
    // Both go back to their defaults, so the next refresh asks for the default query.
    query_ = ExpiryDashboardQuery();
    dashboard_.reset();
}
