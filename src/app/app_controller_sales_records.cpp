#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"
#include "app/catalogue_feature.h"

#include "app/sales_records_state.h"

const QString AppController::returnNeedsOpenCashText =
    QStringLiteral("افتح الصندوق قبل تنفيذ الإرجاع.");

QCoro::Task<void> AppController::loadSalesPage(SalesQuery query) {
    // Remembered before anything is sent: the background refresh repeats it even when this
    // load fails.
    salesRecords_->rememberQuery(query);
    auto action = run<void>(
        [this, query] {
            return applyWhenLoaded(salesRecords_->loadSalesPage(requireApi(), query));
        },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<SaleReturnResult> AppController::returnSale(SaleDetails sale, SaleReturnDraft draft) {
    if (!records_->currentRegister || !records_->cashSession) {
        throw ApiException(returnNeedsOpenCashText);
    }
    // The till and cash session of the moment of the call, whatever happens meanwhile.
    const qint64 registerId = records_->currentRegister->id;
    const qint64 cashSessionId = records_->cashSession->id;
    auto action = run<SaleReturnResult>([this, sale, draft, registerId, cashSessionId] {
        return returnSteps(sale, draft, registerId, cashSessionId);
    });
    co_return co_await std::move(action);
}

QCoro::Task<SaleReturnResult> AppController::returnSteps(SaleDetails sale, SaleReturnDraft draft,
                                                         qint64 registerId, qint64 cashSessionId) {
    const ApiClientPtr client = requireApi();
    SaleReturnResult result = co_await client->createSaleReturn(
        sale.id, registerId, cashSessionId, draft.reason, draft.items, draft.clientRequestId);
    // Recorded: failing now would have it repeated and the goods returned twice. The stock
    // went up; the list comes back for the empty search, leaving the remembered search and
    // the cart lines' records as they are.
    auto products = reloadAfterChange(DesktopRefreshSection::products, [this] {
        return catalogue_->reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(products);
    // The search the history shows, with the sale's new figures.
    if (const std::optional<SalesQuery> shown = salesRecords_->lastSalesQuery()) {
        auto sales = reloadAfterChange(DesktopRefreshSection::salesHistory, [this, shown] {
            return applyWhenLoaded(salesRecords_->loadSalesPage(requireApi(), *shown));
        });
        co_await std::move(sales);
    }
    co_return result;
}

QCoro::Task<QByteArray> AppController::exportSalesExcel(SalesFilters filters) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->exportSalesExcel(std::move(filters));
}

const SalesRecordsState& AppController::salesRecords() const {
    return *salesRecords_;
}
