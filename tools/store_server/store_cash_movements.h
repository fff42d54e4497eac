#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Cash movements: expenses, deposits and withdrawals booked on a till's open cash session.
class CashMovementRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    // The latest movements of every till, newest first.
    HttpResponse cashMovementList(const HttpRequest& request) const;
    HttpResponse createCashMovement(const HttpRequest& request, const Session& session);
};

}  // namespace store_server
