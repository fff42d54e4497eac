#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Cash movements: expenses, deposits and withdrawals booked on a till's open cash session.
class CashMovementRoutes {
public:
    explicit CashMovementRoutes(Store& store) : store_(store) {}

    // The latest movements of every till, newest first.
    HttpResponse cashMovementList(const HttpRequest& request) const;
    HttpResponse createCashMovement(const HttpRequest& request, const Session& session);

private:
    Store& store_;
};

}  // namespace store_server
