#pragma once

#include <QObject>
#include <QString>

#include "http_server.h"
#include "store.h"

namespace store_server {

struct StoreServerOptions;

// What a client does before and around its session: the health check, pairing, login and
// logout.
class SessionRoutes : public QObject, public StoreRoutes {
    Q_OBJECT

public:
    SessionRoutes(Store& store, const StoreServerOptions& options)
        : StoreRoutes(store), options_(options) {}

    HttpResponse health() const;
    HttpResponse pair(const HttpRequest& request);
    HttpResponse login(const HttpRequest& request);
    HttpResponse logout(const Session& session);

signals:
    // A pairing used the printed code up; this is the next one.
    void pairingCodeChanged(const QString& code);

private:
    const StoreServerOptions& options_;
};

}  // namespace store_server
