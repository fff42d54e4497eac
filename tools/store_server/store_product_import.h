#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// The bulk product import: barcodes checked, the review workbook written and read back, and
// the rows committed with the product form's checks.
class ProductImportRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse analyzeProductImport(const HttpRequest& request) const;
    HttpResponse productImportTemplate(const HttpRequest& request) const;
    HttpResponse parseProductImportWorkbook(const HttpRequest& request) const;
    HttpResponse commitProductImport(const HttpRequest& request);

private:
    // The product whose barcode this is, ignoring letter case.
    const DemoProduct* productWithBarcode(const QString& barcode) const;
};

}  // namespace store_server
