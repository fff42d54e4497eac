#include "app/product_import_feature.h"

#include "api/api_product_import.h"
#include "api/api_transfers.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"

namespace {

// Runs one request on a client that stays alive until its answer, whatever logs out meanwhile.
template <typename T, typename Call>
QCoro::Task<T> onClient(ApiClientPtr client, Call call) {
    co_return co_await call(*client);
}

// One server step under the action wrapper, keeping the last error; the client is the one
// current when the wrapper has raised the busy flag.
template <typename T, typename Call>
QCoro::Task<T> serverStep(AppController& controller, Call call) {
    auto action = controller.run<T>(
        [&controller, call] { return onClient<T>(controller.requireApi(), call); },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

}  // namespace

QCoro::Task<ProductImportParseResponse> ProductImportFeature::parseProductImportWorkbook(
    QByteArray bytes, QString fileName) {
    return serverStep<ProductImportParseResponse>(controller_, [bytes, fileName](ApiClient& c) {
        return ApiProductImport::parseProductImportWorkbook(c, bytes, fileName);
    });
}

QCoro::Task<ProductImportAnalyzeResponse> ProductImportFeature::analyzeProductImport(
    QStringList barcodes) {
    return serverStep<ProductImportAnalyzeResponse>(controller_, [barcodes](ApiClient& c) {
        return ApiProductImport::analyzeProductImport(c, barcodes);
    });
}

QCoro::Task<QByteArray> ProductImportFeature::buildProductImportTemplate(
    QList<ProductImportRowModel> rows) {
    return serverStep<QByteArray>(controller_, [rows](ApiClient& c) {
        return ApiProductImport::buildProductImportTemplate(c, rows);
    });
}

QCoro::Task<ProductImportCommitResponse> ProductImportFeature::commitProductImportBatch(
    bool createMissingCategories, QList<ProductImportRowModel> rows) {
    return serverStep<ProductImportCommitResponse>(
        controller_, [createMissingCategories, rows](ApiClient& c) {
            return ApiProductImport::commitProductImport(c, createMissingCategories, rows);
        });
}

QCoro::Task<void> ProductImportFeature::uploadImportedProductImage(ProductImagePayload payload,
                                                                   qint64 productId) {
    const ApiClientPtr client = controller_.requireApi();
    auto upload =
        ApiTransfers::uploadProductImage(*client, payload.bytes, payload.fileName, productId);
    (void)co_await std::move(upload);
}

QCoro::Task<void> ProductImportFeature::refreshProductsAfterImport() {
    // The commit is recorded by now: a reload that fails marks the list stale and is shown
    // beside the summary, never in place of it.
    CatalogueFeature& catalogue = controller_.catalogue();
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::products, [&catalogue] {
        return catalogue.reloadProducts(catalogue.productSearch(), /*keepSearchText=*/true,
                                        /*syncCart=*/true);
    });
    const Reloaded reloaded = co_await std::move(reload);
    if (reloaded.failure) {
        controller_.storeFailure(reloaded.failure);
    }
    controller_.notify();
}
