/*
 * Declares the supplier routes over the store shared through StoreRoutes: listing and statements
 * are const and only read it, while creating, updating and paying change it, and a payment takes
 * the caller's session to record the user.
 */
#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Suppliers, their statements and the payments made to them.
class SupplierRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse suppliers(const HttpRequest& request) const;
    HttpResponse createSupplier(const HttpRequest& request);
    HttpResponse updateSupplier(qint64 id, const HttpRequest& request);
    HttpResponse supplierStatement(qint64 id) const;
    HttpResponse createSupplierPayment(qint64 id, const HttpRequest& request,
                                       const Session& session);
};

}  // namespace store_server
