#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// The tills every login reads and their cash sessions, opened and closed at the till.
class TillRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse registers() const;
    HttpResponse currentCashSession(const HttpRequest& request) const;
    HttpResponse openCashSession(const HttpRequest& request, const Session& session);
    HttpResponse closeCashSession(qint64 id, const HttpRequest& request);
};

}  // namespace store_server
