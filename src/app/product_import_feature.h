#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/product_image.h"
#include "models/product_import.h"

class AppController;

// The bulk product import's server steps; one run of the import (ProductImportRun) calls
// them. The four server steps keep the last error and reload nothing; the picture upload and
// the product reload go to the server directly, without the busy flag, and leave their
// failures to the import.
class ProductImportFeature {
public:
    explicit ProductImportFeature(AppController& controller) : controller_(controller) {}

    QCoro::Task<ProductImportParseResponse> parseProductImportWorkbook(QByteArray bytes,
                                                                       QString fileName);
    QCoro::Task<ProductImportAnalyzeResponse> analyzeProductImport(QStringList barcodes);
    QCoro::Task<QByteArray> buildProductImportTemplate(QList<ProductImportRowModel> rows);
    QCoro::Task<ProductImportCommitResponse> commitProductImportBatch(
        bool createMissingCategories, QList<ProductImportRowModel> rows);
    QCoro::Task<void> uploadImportedProductImage(ProductImagePayload payload, qint64 productId);
    QCoro::Task<void> refreshProductsAfterImport();

private:
    AppController& controller_;
};
