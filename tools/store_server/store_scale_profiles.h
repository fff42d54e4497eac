#pragma once

#include "http_server.h"
#include "store.h"

namespace store_server {

// Scale profiles created, changed and deleted by the back office.
class ScaleProfileRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse createScaleProfile(const HttpRequest& request);
    HttpResponse updateScaleProfile(qint64 id, const HttpRequest& request);
    HttpResponse deleteScaleProfile(qint64 id);

private:
    DemoScaleProfile readProfileBody(const HttpRequest& request) const;
    void requireUniqueProfileName(const QString& name, qint64 exceptId) const;
};

}  // namespace store_server
