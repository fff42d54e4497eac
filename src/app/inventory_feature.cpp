/*
 * Keeps the stock count page's view of the inventory adjustment log and records counts through the
 * controller. Every load goes through loadPage, which fetches a page and returns an apply step;
 * setPage runs inside that step, so page_ and revision_ change only when the step is applied.
 * query_ is the query the background refresh repeats: loadInventoryAdjustments and a change
 * description's reload set it, and reset clears it. A count is sent first, then the shown log page
 * is reloaded, then the whole product list, each awaited in that order.
 */
#include "app/inventory_feature.h"

#include "api/api_inventory.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "core/number_text.h"

QCoro::Task<void> InventoryFeature::loadInventoryAdjustments(InventoryAdjustmentQuery query) {
    // Remembered before anything is sent: the background refresh repeats even a failed load.
    query_ = query;
    // clearLastError is false, so an error already shown to the user survives a plain list load.
    auto action = controller_.run<void>(
        [this, query] { return applyWhenLoaded(loadPage(controller_.requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> InventoryFeature::adjustInventory(Product product,
                                                                  InventoryAdjustmentQuery query,
                                                                  QString reason,
                                                                  double actualQuantity) {
    auto action =
        controller_.run<Recorded<NoAnswer>>([this, product, query, reason, actualQuantity] {
            return countSteps(product.id, query, reason, actualQuantity);
        });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> InventoryFeature::countSteps(qint64 productId,
                                                             InventoryAdjustmentQuery shown,
                                                             QString reason, double counted) {
    const ApiClientPtr client = controller_.requireApi();
    (void)co_await ApiInventory::createInventoryAdjustment(*client, productId, reason, counted);
    // Recorded: from here on nothing may report the count as failed.
    auto page = controller_.reloadAfterChange(DesktopRefreshSection::inventory, [this, client, shown] {
        return applyWhenLoaded(loadPage(client, shown));
    });
    const Reloaded pageReload = co_await std::move(page);
    auto products = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
        return controller_.catalogue().reloadEveryProduct();
    });
    const Reloaded productsReload = co_await std::move(products);
    // The product reload's failure wins when both reloads fail. Either way the count stands
    // recorded and the failure rides beside it: a good page reload with a failed product reload
    // returns the product failure.
    co_return Recorded<NoAnswer>{
        NoAnswer{}, productsReload.failure ? productsReload.failure : pageReload.failure};
}

ChangeDescription<InventoryDraft, NoAnswer> InventoryFeature::countChange(
    InventoryAdjustmentQuery shownAfter) {
    ChangeDescription<InventoryDraft, NoAnswer> change;
    change.send = [this, shownAfter](InventoryDraft draft) {
        return adjustInventory(draft.product, shownAfter, draft.reason, draft.actualQuantity);
    };
    change.changeName = [](const InventoryDraft& draft) {
        return QStringLiteral("جرد ") + ChangeNames::quoted(draft.product.name) +
               QStringLiteral(" بكمية ") + formatQuantity(draft.actualQuantity);
    };
    change.recordedText = [name = change.changeName](const InventoryDraft& draft, const NoAnswer&) {
        return QStringLiteral("تم حفظ ") + name(draft);
    };
    change.timesShown = [this](const InventoryDraft& draft) {
        // With no page loaded yet, the count is reported as shown zero times rather than searching
        // nothing.
        return page_ ? countAdjustmentsLike(page_->items, draft) : qsizetype(0);
    };
    change.reload = [this, shownAfter] {
        // What the list shows from now on, as a load of it would remember.
        query_ = shownAfter;
        return applyWhenLoaded(loadPage(controller_.requireApi(), shownAfter));
    };
    return change;
}

RefreshLoad InventoryFeature::loadPage(ApiClientPtr client, InventoryAdjustmentQuery query) {
    auto fetching = ApiInventory::getInventoryAdjustmentPage(*client, std::move(query));
    InventoryAdjustmentPage page = co_await std::move(fetching);
    // The page is not stored here. The returned step stores it and bumps the revision when the
    // caller applies it, so a load whose result is dropped leaves page_ untouched.
    co_return RefreshApply([this, page = std::move(page)]() mutable { setPage(std::move(page)); });
}

RefreshLoad InventoryFeature::refresh(ApiClientPtr client) {
    return loadPage(std::move(client), query_);
}

void InventoryFeature::reset() {
    query_ = InventoryAdjustmentQuery();
    setPage(std::nullopt);
}

void InventoryFeature::setPage(std::optional<InventoryAdjustmentPage> page) {
    page_ = std::move(page);
    ++revision_;
}
