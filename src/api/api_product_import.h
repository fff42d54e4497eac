#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/product_import.h"

class ApiClient;

// Bulk product import. The server checks barcodes, creates the products and reads and writes
// the workbooks; the client moves workbooks as bytes (api_transfers.h).
namespace ApiProductImport {

QCoro::Task<ProductImportParseResponse> parseProductImportWorkbook(ApiClient& client,
                                                                   QByteArray bytes,
                                                                   QString fileName);
QCoro::Task<ProductImportAnalyzeResponse> analyzeProductImport(ApiClient& client,
                                                               QStringList barcodes);
QCoro::Task<ProductImportCommitResponse> commitProductImport(ApiClient& client,
                                                             bool createMissingCategories,
                                                             QList<ProductImportRowModel> rows);
QCoro::Task<QByteArray> buildProductImportTemplate(ApiClient& client,
                                                   QList<ProductImportRowModel> rows);

}  // namespace ApiProductImport
