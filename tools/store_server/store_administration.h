#pragma once

#include <functional>

#include "http_server.h"
#include "store.h"

namespace store_server {

// The administrator's tills, user accounts and trusted devices with their pairing codes.
class AdministrationRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse managedRegisters() const;
    HttpResponse createRegister(const HttpRequest& request);
    HttpResponse setRegisterStatus(qint64 id, const HttpRequest& request);
    HttpResponse users() const;
    HttpResponse createUser(const HttpRequest& request);
    HttpResponse resetPassword(qint64 id, const HttpRequest& request);
    HttpResponse setUserStatus(qint64 id, const HttpRequest& request, const Session& session);
    HttpResponse devices() const;
    HttpResponse createPairingCode(const HttpRequest& request);
    HttpResponse setDeviceStatus(qint64 id, const HttpRequest& request, const Session& session);
    HttpResponse deleteDevice(qint64 id, const Session& session);

private:
    // Ends the sessions (and their stock streams) the predicate picks.
    void endSessionsWhere(const std::function<bool(const Session&)>& ends);
    DemoUser* userRecord(qint64 id);
    DemoRegister* registerRecord(qint64 id);
};

}  // namespace store_server
