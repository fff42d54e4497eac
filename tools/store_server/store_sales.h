#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// The till's sales, its suspended carts and the stock stream.
class SalesRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse createSale(const HttpRequest& request, const Session& session);
    HttpResponse saleDetails(qint64 id) const;
    HttpResponse suspendedCarts(const HttpRequest& request) const;
    HttpResponse suspendedCart(qint64 id) const;
    HttpResponse suspendCart(const HttpRequest& request, const Session& session);
    HttpResponse discardSuspendedCart(qint64 id);
    HttpResponse stockEvents(const Session& session) const;

private:
    // Reads and checks the lines of a sale or a suspended cart.
    QList<Line> readLines(const Json& body, bool forSale) const;
};

}  // namespace store_server
