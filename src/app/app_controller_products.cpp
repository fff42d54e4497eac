/*
 * Loads the product list and keeps only the newest answer. `reloadProducts` numbers each request
 * and `applyProductList` drops any answer older than the last one applied. Only after an answer is
 * applied is the search remembered and the cart's product snapshots synchronized. The picker page,
 * the image URL and the image headers are read through the current client.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"
#include "app/sale_feature.h"
#include "core/text.h"

QCoro::Task<void> AppController::searchProducts(QString text) {
    const QString search = trimText(text);
    auto action =
        run<void>([this, search] { return reloadProducts(search, /*keepSearchText=*/false, true); },
                  /*clearLastError=*/false);
    co_await std::move(action);
}

// The empty text becomes the remembered search, because `searchProducts` does not keep the old
// one.
QCoro::Task<void> AppController::refreshProducts() {
    co_await searchProducts(QString());
}

QCoro::Task<void> AppController::reloadProducts(QString search, bool keepSearchText,
                                                bool syncCart) {
    const ApiClientPtr client = requireApi();
    // If requests 4 and 5 are in flight and 5 answers first, the applied mark becomes 5 and the
    // late answer of 4 is then dropped.
    const quint64 request = ++productRequestsStarted_;
    if (!applyProductList(request, co_await client->getProducts(search))) {
        co_return;
    }
    // This comes after the apply check, so a dropped stale answer never changes the remembered
    // search.
    if (!keepSearchText) {
        productSearch_ = search;
    }
    if (syncCart) {
        sale_->synchronizeCartProductSnapshots();
    }
}

bool AppController::applyProductList(quint64 request, QList<Product> products) {
    if (request < productAnswerApplied_) {
        return false;
    }
    productAnswerApplied_ = request;
    records_->products = std::move(products);
    return true;
}

QCoro::Task<ProductSearchPage> AppController::loadProductPickerPage(qint64 page, qint64 pageSize,
                                                                    QString search, bool activeOnly,
                                                                    bool trackStockOnly,
                                                                    bool excludeTrackExpiry) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->getProductPickerPage(page, pageSize, search, activeOnly,
                                                    trackStockOnly, excludeTrackExpiry);
}

// With no client or no picture there is no URL.
std::optional<QString> AppController::productImageUrl(const Product& product) const {
    if (!api_ || !product.hasImage) {
        return std::nullopt;
    }
    return api_->productImageUrl(product);
}

// With no client, the list is empty.
HeaderList AppController::productImageHeaders() const {
    return api_ ? api_->imageRequestHeaders() : HeaderList{};
}
