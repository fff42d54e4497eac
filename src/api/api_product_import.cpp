/*
 * Bulk import runs as server steps. A workbook's bytes are uploaded and parsed, the parsed
 * barcodes are analyzed, and the chosen rows are committed; each answer is turned into its
 * response model. Rows travel as a JSON array built by rowsJson, which the commit and the template
 * request share.
 */
#include "api/api_product_import.h"

#include "api/api_client.h"
#include "api/api_transfers.h"
#include "core/json_reader.h"

using namespace std::chrono_literals;

namespace {

// Serializes the rows in their given order with each row's own toJson; an empty list gives an
// empty array, not null.
Json rowsJson(const QList<ProductImportRowModel>& rows) {
    Json items = Json::array();
    for (const ProductImportRowModel& row : rows) {
        items.push_back(row.toJson());
    }
    return items;
}

}  // namespace

QCoro::Task<ProductImportParseResponse> ApiProductImport::parseProductImportWorkbook(
    ApiClient& client, QByteArray bytes, QString fileName) {
    const Json answer =
        co_await ApiTransfers::uploadWorkbook(client, std::move(bytes), std::move(fileName));
    co_return ProductImportParseResponse::fromJson(answer);
}

QCoro::Task<ProductImportAnalyzeResponse> ApiProductImport::analyzeProductImport(
    ApiClient& client, QStringList barcodes) {
    Json list = Json::array();
    for (const QString& barcode : barcodes) {
        list.push_back(toStd(barcode));
    }
    const Json body = {{"barcodes", list}};
    // The response timeout is raised to 120 s here; the commit below, which creates the products,
    // gets 300 s.
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/product-import/analyze"),
                                RequestOptions().withBody(body).withResponseTimeout(120s));
    co_return ProductImportAnalyzeResponse::fromJson(*answer);
}

QCoro::Task<ProductImportCommitResponse> ApiProductImport::commitProductImport(
    ApiClient& client, bool createMissingCategories, QList<ProductImportRowModel> rows) {
    const Json body = {
        {"createMissingCategories", createMissingCategories},
        {"items", rowsJson(rows)},
    };
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/product-import/commit"),
                                RequestOptions().withBody(body).withResponseTimeout(300s));
    co_return ProductImportCommitResponse::fromJson(*answer);
}

QCoro::Task<QByteArray> ApiProductImport::buildProductImportTemplate(
    ApiClient& client, QList<ProductImportRowModel> rows) {
    const Json body = {{"items", rowsJson(rows)}};
    co_return co_await ApiTransfers::postDownloadJson(client, body);
}
