#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Purchase invoices: received into stock, with a batch for each expiry-tracked line.
class PurchaseRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse purchases(const HttpRequest& request) const;
    HttpResponse createPurchase(const HttpRequest& request, const Session& session);
};

}  // namespace store_server
