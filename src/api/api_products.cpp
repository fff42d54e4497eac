/*
 * Builds the product addresses. The list and picker queries trim their search before encoding it.
 * The picture path carries a version parameter that changes when the picture does, so a replaced
 * picture gets a new address. ProductPicture resolves such a path against its client's server when
 * it has one.
 */
#include "api/api_products.h"

#include "api/api_client.h"
#include "api/product_picture.h"
#include "core/json_reader.h"
#include "core/query_string.h"
#include "core/text.h"

// Asks for at most 200 products matching the trimmed search; the answer is read as a JSON list of
// products.
QCoro::Task<QList<Product>> ApiProducts::getProducts(ApiClient& client, QString search) {
    // The list always names its search, even an empty one.
    const QString path = QStringLiteral("/api/products?search=") + formEncode(trimText(search)) +
                         QStringLiteral("&limit=200");
    const auto answer = co_await client.request("GET", path);
    co_return JsonReader::readList<Product>(*answer);
}

QCoro::Task<ProductSearchPage> ApiProducts::getProductPickerPage(ApiClient& client, qint64 page,
                                                                 qint64 pageSize, QString search,
                                                                 bool activeOnly,
                                                                 bool trackStockOnly,
                                                                 bool excludeTrackExpiry) {
    // The parameters are added in this fixed order and appended to the picker path.
    const QString path = QueryString()
                             .addText(QStringLiteral("search"), trimText(search))
                             .addInteger(QStringLiteral("page"), page)
                             .addInteger(QStringLiteral("pageSize"), pageSize)
                             .addFlag(QStringLiteral("activeOnly"), activeOnly)
                             .addFlag(QStringLiteral("trackStockOnly"), trackStockOnly)
                             .addFlag(QStringLiteral("excludeTrackExpiry"), excludeTrackExpiry)
                             .appendTo(QStringLiteral("/api/products/picker"));
    const auto answer = co_await client.request("GET", path);
    co_return ProductSearchPage::fromJson(*answer);
}

QString ApiProducts::productImagePath(const Product& product) {
    // A product with no picture time gets version 0; otherwise the time is given in microseconds
    // since the epoch. For example, product 7 at epoch plus 1.5 s gives
    // /api/products/7/image?v=1500000.
    const qint64 version =
        product.imageUpdatedAtUtc ? product.imageUpdatedAtUtc->microsecondsSinceEpoch() : 0;
    return QStringLiteral("/api/products/%1/image?v=%2").arg(product.id).arg(version);
}

QString ApiProducts::productImageUrl(const ApiClient& client, const Product& product) {
    return client.baseUrl() + productImagePath(product);
}

QString ProductPicture::address() const {
    // Without a client, the path is returned unchanged as a relative address.
    return client ? client->baseUrl() + path : path;
}
