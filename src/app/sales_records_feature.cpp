/*
 * Runs the sales history's loads and the return of goods against the server. Loads and returns go
 * through the controller's run wrapper, and each load replaces the stored page. loadSalesPage
 * remembers its query, and refresh repeats that query or falls back to today's range. A return
 * captures the till's register and cash session when it is called, sends the return, and then
 * reloads the products and the history. The workbook export calls the API directly.
 */
#include "app/sales_records_feature.h"

#include <cmath>

#include "api/api_sales_records.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "core/period.h"
#include "models/sales_history_rules.h"
#include "models/session.h"

const QString SalesRecordsFeature::returnNeedsOpenCashText =
    QStringLiteral("افتح الصندوق قبل تنفيذ الإرجاع.");

QCoro::Task<void> SalesRecordsFeature::loadSalesPage(SalesQuery query) {
    // Remembered before anything is sent: the background refresh repeats it even when this
    // load fails.
    lastSalesQuery_ = query;
    auto action = controller_.run<void>(
        [this, query] { return applyWhenLoaded(fetchSalesPage(controller_.requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<SaleReturnResult>> SalesRecordsFeature::returnSale(SaleDetails sale,
                                                                        SaleReturnDraft draft) {
    // A register with no open cash session is refused too. The refusal is thrown before run is
    // entered, so nothing is sent, and the caller meets it when it awaits the task.
    if (!controller_.till().currentRegister() || !controller_.till().cashSession()) {
        throw ApiException(returnNeedsOpenCashText);
    }
    // The till and cash session of the moment of the call, whatever happens meanwhile.
    const qint64 registerId = controller_.till().currentRegister()->id;
    const qint64 cashSessionId = controller_.till().cashSession()->id;
    auto action =
        controller_.run<Recorded<SaleReturnResult>>([this, sale, draft, registerId, cashSessionId] {
            return returnSteps(sale, draft, registerId, cashSessionId);
        });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<SaleReturnResult>> SalesRecordsFeature::returnSteps(SaleDetails sale,
                                                                         SaleReturnDraft draft,
                                                                         qint64 registerId,
                                                                         qint64 cashSessionId) {
    const ApiClientPtr client = controller_.requireApi();
    SaleReturnResult result = co_await ApiSalesRecords::createSaleReturn(
        *client, sale.id, registerId, cashSessionId, draft.reason, draft.items,
        draft.clientRequestId);
    // Recorded: failing now would have it repeated and the goods returned twice. The stock
    // went up.
    auto products = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
        return controller_.catalogue().reloadEveryProduct();
    });
    Reloaded reloaded = co_await std::move(products);
    // The search the history shows, with the sale's new figures.
    if (const std::optional<SalesQuery> shown = lastSalesQuery_) {
        auto sales =
            controller_.reloadAfterChange(DesktopRefreshSection::salesHistory, [this, shown] {
                return applyWhenLoaded(fetchSalesPage(controller_.requireApi(), *shown));
            });
        const Reloaded salesReload = co_await std::move(sales);
        // When both reloads fail, only the history's failure is returned, because it replaces the
        // products' failure.
        if (salesReload.failure) {
            reloaded.failure = salesReload.failure;
        }
    }
    co_return Recorded<SaleReturnResult>{std::move(result), reloaded.failure};
}

QCoro::Task<QByteArray> SalesRecordsFeature::exportSalesExcel(SalesFilters filters) {
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiSalesRecords::exportSalesExcel(*client, std::move(filters));
}

ChangeDescription<SaleReturnDraft, SaleReturnResult> SalesRecordsFeature::returnChange(
    SaleDetails sale, std::shared_ptr<const SaleDetails> shown) {
    ChangeDescription<SaleReturnDraft, SaleReturnResult> change;
    change.send = [this, sale](SaleReturnDraft draft) {
        return returnSale(sale, std::move(draft));
    };
    // The sale number is captured by value, so the name does not depend on `sale` outliving the
    // description.
    change.changeName = [number = sale.saleNumber](const SaleReturnDraft&) {
        return QStringLiteral("إرجاعًا من الفاتورة ") + number;
    };
    change.recordedText = [](const SaleReturnDraft&, const SaleReturnResult& result) {
        return saleReturnDoneText(result);
    };
    // The amount is read from *shown at each call, not when the description is built, so a sale
    // read again after a lost answer is counted. Rounding matters here: 12.34 * 100 may land just
    // under 1234, where llround gives 1234 and truncation would give 1233.
    change.timesShown = [shown = std::move(shown)](const SaleReturnDraft&) {
        return qsizetype(std::llround(shown->returnedAmount * 100));
    };
    return change;
}

RefreshLoad SalesRecordsFeature::fetchSalesPage(ApiClientPtr client, SalesQuery query) {
    auto fetching = ApiSalesRecords::getSalesPage(*client, std::move(query));
    SalesPage page = co_await std::move(fetching);
    co_return replaceWith(salesPage_, std::move(page));
}

RefreshLoad SalesRecordsFeature::refresh(ApiClientPtr client) {
    SalesQuery today;
    // Today's range is computed on every refresh, but it is used only while no query has been
    // remembered.
    const DateRange range = *resolvePeriod(PeriodPreset::today, QDateTime::currentDateTime());
    today.filters.from = range.from;
    today.filters.to = range.to;
    return fetchSalesPage(std::move(client), lastSalesQuery_.value_or(today));
}

// Forgetting the query means the next refresh asks for today's sales again.
void SalesRecordsFeature::reset() {
    salesPage_ = SalesPage();
    lastSalesQuery_.reset();
}
