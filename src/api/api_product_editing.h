#pragma once

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "models/product.h"
#include "models/product_draft.h"

class ApiClient;

// Creating and updating products, new barcodes, removing a picture.
namespace ApiProductEditing {

QCoro::Task<Product> createProduct(ApiClient& client, ProductDraft draft);
QCoro::Task<Product> updateProduct(ApiClient& client, qint64 productId, ProductDraft draft);
QCoro::Task<Json> generateProductBarcode(ApiClient& client);
QCoro::Task<void> deleteProductImage(ApiClient& client, qint64 productId);

}  // namespace ApiProductEditing
