#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<Product> ApiClient::createProduct(ProductDraft draft) {
    const auto answer = co_await request("POST", QStringLiteral("/api/products"),
                                         RequestOptions().withBody(draft.toCreationJson()));
    co_return Product::fromJson(*answer);
}

QCoro::Task<Product> ApiClient::updateProduct(qint64 productId, ProductDraft draft) {
    const auto answer = co_await request("PUT", QStringLiteral("/api/products/%1").arg(productId),
                                         RequestOptions().withBody(draft.toUpdateJson()));
    co_return Product::fromJson(*answer);
}

QCoro::Task<Json> ApiClient::generateProductBarcode() {
    co_return *co_await request("POST", QStringLiteral("/api/products/generate-barcode"));
}

QCoro::Task<void> ApiClient::deleteProductImage(qint64 productId) {
    co_await request("DELETE", QStringLiteral("/api/products/%1/image").arg(productId),
                     RequestOptions().ignoringBody());
}
