#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// The catalogue as every page reads it, its pictures, the scale profiles and scanned codes.
class CatalogueRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse products(const HttpRequest& request) const;
    HttpResponse pickerPage(const HttpRequest& request) const;
    HttpResponse productImage(qint64 id) const;
    HttpResponse scaleProfiles() const;
    // A scanned code read by the active profiles, or by the one profile under test.
    HttpResponse resolve(const HttpRequest& request, std::optional<qint64> onlyProfile) const;

private:
    Json readingJson(const Reading& reading) const;
};

}  // namespace store_server
