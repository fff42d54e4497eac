#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Products created and changed by the back office, internal barcodes and product pictures.
class ProductEditingRoutes {
public:
    explicit ProductEditingRoutes(Store& store) : store_(store) {}

    HttpResponse createProduct(const HttpRequest& request);
    HttpResponse updateProduct(qint64 id, const HttpRequest& request);
    HttpResponse generateProductBarcode();
    HttpResponse uploadProductImage(qint64 id, const HttpRequest& request);
    HttpResponse deleteProductImage(qint64 id);

private:
    Store& store_;
};

}  // namespace store_server
