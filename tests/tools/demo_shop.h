#pragma once

// The stand-in store server in this process on a free port, and clients that speak to it:
// shared by the tests of its routes.
#include <QString>
#include <memory>
#include <stdexcept>

#include "api/api_client.h"
#include "api/api_products.h"
#include "api/api_sales.h"
#include "api/api_session.h"
#include "core/api_exception.h"
#include "store_server.h"
#include "support/await.h"

namespace {

using store_server::StoreServer;
using store_server::StoreServerOptions;

// The demo users, one of each role.
const QString kAdmin = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("admin1234");
const QString kManager = QStringLiteral("manager");
const QString kManagerPassword = QStringLiteral("manager1234");
const QString kCashier = QStringLiteral("cashier");
const QString kCashierPassword = QStringLiteral("cashier1234");
const QString kStock = QStringLiteral("stock");
const QString kStockPassword = QStringLiteral("stock1234");

// The failure a request was expected to end with; a request that succeeded instead gives a
// failure no server sends, so that the comparison after it fails.
template <typename T>
ApiException refusalOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    return ApiException(QStringLiteral("the request succeeded"), 0,
                        QStringLiteral("unexpected_success"));
}

class Shop {
public:
    explicit Shop(StoreServerOptions options = {}) {
        options.port = 0;
        server = std::make_unique<StoreServer>(options);
        started = server->start(&error);
    }

    std::shared_ptr<ApiClient> client(const QString& deviceId = QStringLiteral("till-pc-1")) {
        return std::shared_ptr<ApiClient>(
            new ApiClient(server->baseUrl(), deviceId, QStringLiteral("Till PC")),
            [](ApiClient* c) {
                c->close();
                c->deleteLater();
            });
    }

    std::shared_ptr<ApiClient> loggedIn(const QString& user = kCashier,
                                        const QString& password = kCashierPassword,
                                        const QString& deviceId = QStringLiteral("till-pc-1")) {
        auto api = client(deviceId);
        awaitTask(ApiSession::login(*api, user, password));
        return api;
    }

    std::unique_ptr<StoreServer> server;
    bool started = false;
    QString error;
};

inline Product productById(ApiClient& api, qint64 id) {
    for (const Product& p : awaitTask(ApiProducts::getProducts(api))) {
        if (p.id == id) {
            return p;
        }
    }
    throw std::runtime_error("no such demo product");
}

inline CartLine line(const Product& product, double quantity,
                     std::optional<QString> label = std::nullopt,
                     std::optional<qint64> profileId = std::nullopt) {
    CartLine l;
    l.product = product;
    l.quantity = quantity;
    l.sourceScaleBarcode = std::move(label);
    l.scaleBarcodeProfileId = profileId;
    return l;
}

// A sale paid in cash, exactly the cart's total.
inline ApiSales::SaleRequest cashSale(const QList<CartLine>& lines, qint64 cashSessionId,
                                      double cashReceived,
                                      QString requestId = ApiClient::newGuid()) {
    double total = 0;
    for (const CartLine& l : lines) {
        total += l.total();
    }
    ApiSales::SaleRequest sale;
    sale.clientRequestId = std::move(requestId);
    sale.registerId = 1;
    sale.cashSessionId = cashSessionId;
    sale.lines = lines;
    sale.payments = {SalePaymentDraft{SalePaymentMethod::cash, total}};
    sale.cashReceived = cashReceived;
    return sale;
}

}  // namespace
