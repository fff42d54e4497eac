#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Products created and changed by the back office, internal barcodes and product pictures.
class ProductEditingRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse createProduct(const HttpRequest& request);
    HttpResponse updateProduct(qint64 id, const HttpRequest& request);
    HttpResponse generateProductBarcode();
    HttpResponse uploadProductImage(qint64 id, const HttpRequest& request);
    HttpResponse deleteProductImage(qint64 id);
};

}  // namespace store_server
