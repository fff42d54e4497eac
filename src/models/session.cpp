/*
 * Builds the session-level records from the server's JSON through JsonReader and keeps only the
 * fields the client uses. Fields that are not kept are still read, either with the result
 * discarded or through a require call, so the reader goes over the whole expected shape of each
 * answer.
 */
#include "models/session.h"

#include "core/json_reader.h"

UserSession UserSession::fromJson(const Json& value) {
    const JsonReader json(value);
    UserSession session;
    session.accessToken = json.string("accessToken");
    (void)json.date("expiresAtUtc");
    session.userId = json.integer("userId");
    json.requireNumber("storeId");
    session.displayName = json.string("displayName");
    // Any integer is cast as it came, including codes outside the four named roles; the UserRoles
    // questions and userRoleLabel handle such codes.
    session.role = UserRole(json.integer("role"));
    session.registeredDeviceId = json.integer("registeredDeviceId");
    (void)json.optNumber("registerId");
    return session;
}

RegisterInfo RegisterInfo::fromJson(const Json& value) {
    const JsonReader json(value);
    RegisterInfo info;
    info.id = json.integer("id");
    info.name = json.string("name");
    json.requireString("deviceCode");
    return info;
}

CashSession CashSession::fromJson(const Json& value) {
    const JsonReader json(value);
    CashSession session;
    session.id = json.integer("id");
    json.requireNumber("registerId");
    json.requireNumber("userId");
    (void)json.date("openedAtUtc");
    json.requireNumber("openingAmount");
    json.requireString("status");
    return session;
}

PairDeviceResult PairDeviceResult::fromJson(const Json& value) {
    const JsonReader json(value);
    json.requireNumber("deviceId");
    json.requireString("deviceName");
    PairDeviceResult result;
    result.registerId = json.integer("registerId");
    result.registerName = json.string("registerName");
    return result;
}
