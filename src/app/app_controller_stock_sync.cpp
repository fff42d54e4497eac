#include <QTimer>

#include "api/api_client.h"
#include "api/stock_stream.h"
#include "app/app_controller.h"
#include "app/app_controller_records.h"
#include "app/sale_feature.h"

void AppController::startProductStockSync() {
    stopProductStockSync();
    connectProductStockSync(stockSyncGeneration_);
}

void AppController::stopProductStockSync() {
    ++stockSyncGeneration_;
    if (QTimer* timer = stockReconnectTimer_) {
        stockReconnectTimer_ = nullptr;
        timer->stop();
        timer->deleteLater();
    }
    if (StockEventStream* stream = stockStream_) {
        stockStream_ = nullptr;
        stream->cancel();
        stream->deleteLater();
    }
}

void AppController::connectProductStockSync(quint64 generation) {
    if (generation != stockSyncGeneration_ || !api_ || !records_->session) {
        return;
    }
    if (StockEventStream* old = stockStream_) {
        stockStream_ = nullptr;
        old->cancel();
        old->deleteLater();
    }
    // A child of the controller, so that it goes at the latest with it; it holds its client.
    auto* stream = new StockEventStream(api_, this);
    stockStream_ = stream;
    connect(stream, &StockEventStream::eventReceived, this,
            [this, generation](const ProductStockStreamEvent& event) {
                if (generation != stockSyncGeneration_) {
                    return;
                }
                if (event.isReady) {
                    // Not awaited: the stream goes on while the list loads.
                    reloadProductsForCurrentSearch();
                } else {
                    applyProductStockEvent(event);
                }
            });
    connect(stream, &StockEventStream::ended, this, [this, generation, stream](std::exception_ptr) {
        // Whatever ended the stream, it is not shown: the next connection tries again.
        if (stockStream_ == stream) {
            stockStream_ = nullptr;
        }
        stream->deleteLater();
        scheduleProductStockReconnect(generation);
    });
    stream->start();
}

void AppController::scheduleProductStockReconnect(quint64 generation) {
    if (generation != stockSyncGeneration_ || !api_ || !records_->session) {
        return;
    }
    if (QTimer* pending = stockReconnectTimer_) {
        pending->stop();
        pending->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    stockReconnectTimer_ = timer;
    connect(timer, &QTimer::timeout, this, [this, generation, timer] {
        if (stockReconnectTimer_ == timer) {
            stockReconnectTimer_ = nullptr;
        }
        timer->deleteLater();
        if (generation == stockSyncGeneration_) {
            connectProductStockSync(generation);
        }
    });
    timer->start(stockReconnectDelay_);
}

void AppController::applyProductStockEvent(const ProductStockStreamEvent& event) {
    if (!event.productId || !event.stockQuantity) {
        return;
    }
    const qint64 id = *event.productId;
    const double quantity = *event.stockQuantity;
    bool changed = false;

    QList<Product> products;
    products.reserve(records_->products.size());
    for (const Product& product : records_->products) {
        if (product.id == id && product.stockQuantity != quantity) {
            products.push_back(product.copyWith(quantity));
            changed = true;
        } else {
            products.push_back(product);
        }
    }
    if (changed) {
        records_->products = std::move(products);
    }
    // A product can stand on several lines (several scale labels): each is patched in place.
    if (sale_->applyStockQuantity(id, quantity)) {
        changed = true;
    }
    if (changed) {
        notify();
    }
}

QCoro::Task<void> AppController::reloadProductsForCurrentSearch() {
    const ApiClientPtr client = api_;
    if (!client || !records_->session) {
        co_return;
    }
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products;
    try {
        products = co_await client->getProducts(productSearch_);
    } catch (...) {
        // The list stays as it is until the next event or reload.
        co_return;
    }
    if (client != api_ || !records_->session) {
        co_return;
    }
    // An answer to a later search or refresh already shown wins over this one.
    if (applyProductList(request, std::move(products))) {
        sale_->synchronizeCartProductSnapshots();
        notify();
    }
}
