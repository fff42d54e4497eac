#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Stock counts: the log of past counts, searched, and a count that sets a product's stock.
class InventoryRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse adjustmentSearch(const HttpRequest& request) const;
    HttpResponse createAdjustment(const HttpRequest& request, const Session& session);

private:
    Json adjustmentJson(const DemoAdjustment& adjustment) const;
    const DemoCategory* findCategory(std::optional<qint64> id) const;
};

}  // namespace store_server
