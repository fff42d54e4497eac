#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Batches by expiry date and the log of damaged and expired stock written off.
class ExpiryRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse expiryDashboard(const HttpRequest& request) const;
    HttpResponse createDamage(const HttpRequest& request, const Session& session);

private:
    Json batchJson(const DemoBatch& batch) const;
    Json damageJson(const DemoDamage& damage) const;
    bool damageMatches(const DemoDamage& damage, const HttpRequest& request) const;
};

}  // namespace store_server
