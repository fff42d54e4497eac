/*
 * Thin wrappers over ApiClient::request for product writes: each sends one request and, where the
 * server answers with a product, parses it with Product::fromJson. A draft gives separate bodies
 * for creation and for update.
 */
#include "api/api_product_editing.h"

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<Product> ApiProductEditing::createProduct(ApiClient& client, ProductDraft draft) {
    const auto answer = co_await client.request("POST", QStringLiteral("/api/products"),
                                                RequestOptions().withBody(draft.toCreationJson()));
    co_return Product::fromJson(*answer);
}

QCoro::Task<Product> ApiProductEditing::updateProduct(ApiClient& client, qint64 productId,
                                                      ProductDraft draft) {
    const auto answer =
        co_await client.request("PUT", QStringLiteral("/api/products/%1").arg(productId),
                                RequestOptions().withBody(draft.toUpdateJson()));
    co_return Product::fromJson(*answer);
}

QCoro::Task<Json> ApiProductEditing::generateProductBarcode(ApiClient& client) {
    co_return *co_await client.request("POST", QStringLiteral("/api/products/generate-barcode"));
}

QCoro::Task<void> ApiProductEditing::deleteProductImage(ApiClient& client, qint64 productId) {
    // The answer's body is not read here (ignoringBody), and the task yields nothing.
    co_await client.request("DELETE", QStringLiteral("/api/products/%1/image").arg(productId),
                            RequestOptions().ignoringBody());
}
