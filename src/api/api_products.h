#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/product.h"

class ApiClient;

// The product list, the picker's pages and where a product's picture is.
namespace ApiProducts {

QCoro::Task<QList<Product>> getProducts(ApiClient& client, QString search = {});
QCoro::Task<ProductSearchPage> getProductPickerPage(ApiClient& client, qint64 page, qint64 pageSize,
                                                    QString search = {}, bool activeOnly = false,
                                                    bool trackStockOnly = false,
                                                    bool excludeTrackExpiry = false);
// The picture's path, which carries its version (a replaced picture has a new one), and its
// address on the client's server.
QString productImagePath(const Product& product);
QString productImageUrl(const ApiClient& client, const Product& product);

}  // namespace ApiProducts
