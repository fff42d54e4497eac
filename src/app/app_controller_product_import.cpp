/*
 * Sends the product import requests: parsing a workbook, analysing barcodes, building a template
 * and committing a batch. Each of these four runs inside `run` with the last error left in place,
 * and goes through `onClient` so the client it started on stays held until its answer. The image
 * upload and the closing list refresh are not wrapped in `run`. The refresh calls `notify` itself
 * after the reload.
 */
#include "app/app_controller.h"

#include "api/api_client.h"

namespace {

// Runs one request on a client that stays alive until its answer, whatever logs out meanwhile.
template <typename T, typename Call>
QCoro::Task<T> onClient(ApiClientPtr client, Call call) {
    // `call` gets only a reference, so its task is awaited here, in the frame that holds the
    // `client` copy.
    co_return co_await call(*client);
}

}  // namespace

QCoro::Task<ProductImportParseResponse> AppController::parseProductImportWorkbook(
    QByteArray bytes, QString fileName) {
    auto action = run<ProductImportParseResponse>(
        [this, bytes, fileName] {
            // `bytes` and `fileName` are copied into both lambdas, and `requireApi` is called only
            // when `run` invokes the outer lambda.
            return onClient<ProductImportParseResponse>(requireApi(), [bytes, fileName](ApiClient& c) {
                return c.parseProductImportWorkbook(bytes, fileName);
            });
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<ProductImportAnalyzeResponse> AppController::analyzeProductImport(
    QStringList barcodes) {
    auto action = run<ProductImportAnalyzeResponse>(
        [this, barcodes] {
            return onClient<ProductImportAnalyzeResponse>(
                requireApi(), [barcodes](ApiClient& c) { return c.analyzeProductImport(barcodes); });
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<QByteArray> AppController::buildProductImportTemplate(
    QList<ProductImportRowModel> rows) {
    auto action = run<QByteArray>(
        [this, rows] {
            return onClient<QByteArray>(
                requireApi(), [rows](ApiClient& c) { return c.buildProductImportTemplate(rows); });
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<ProductImportCommitResponse> AppController::commitProductImportBatch(
    bool createMissingCategories, QList<ProductImportRowModel> rows) {
    auto action = run<ProductImportCommitResponse>(
        [this, createMissingCategories, rows] {
            return onClient<ProductImportCommitResponse>(
                requireApi(), [createMissingCategories, rows](ApiClient& c) {
                    return c.commitProductImport(createMissingCategories, rows);
                });
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<void> AppController::uploadImportedProductImage(ProductImagePayload payload,
                                                            qint64 productId) {
    const ApiClientPtr client = requireApi();
    // The `client` copy in this frame holds the client until the upload answers, and the answer
    // itself is dropped.
    auto upload = client->uploadProductImage(payload.bytes, payload.fileName, productId);
    (void)co_await std::move(upload);
}

QCoro::Task<void> AppController::refreshProductsAfterImport() {
    // The commit is recorded by now: a reload that fails marks the list stale and is shown
    // beside the summary, never in place of it.
    auto reload = reloadAfterChange(DesktopRefreshSection::products, [this] {
        return reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
    });
    co_await std::move(reload);
    // This is called after the reload whether the list was applied or only marked stale.
    notify();
}
