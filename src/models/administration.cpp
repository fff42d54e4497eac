/*
 * Builds the administration records from server JSON through JsonReader, reading one field per
 * member. RegisteredDevice and PairingCode also read fields that they do not keep.
 */
#include "models/administration.h"

#include "core/json_reader.h"

ManagedRegister ManagedRegister::fromJson(const Json& value) {
    const JsonReader json(value);
    ManagedRegister till;
    till.id = json.integer("id");
    till.name = json.string("name");
    till.deviceCode = json.string("deviceCode");
    till.isActive = json.boolean("isActive");
    till.hasOpenCashSession = json.boolean("hasOpenCashSession");
    return till;
}

ManagedUser ManagedUser::fromJson(const Json& value) {
    const JsonReader json(value);
    ManagedUser user;
    user.id = json.integer("id");
    user.username = json.string("username");
    user.displayName = json.string("displayName");
    user.role = UserRole(json.integer("role"));
    user.isActive = json.boolean("isActive");
    return user;
}

RegisteredDevice RegisteredDevice::fromJson(const Json& value) {
    const JsonReader json(value);
    RegisteredDevice device;
    device.id = json.integer("id");
    device.deviceName = json.string("deviceName");
    // The register id and name may be absent, as for a device paired with no till.
    device.registerId = json.optInteger("registerId");
    device.registerName = json.optString("registerName");
    device.isActive = json.boolean("isActive");
    (void)json.date("pairedAtUtc");
    (void)json.date("lastSeenAtUtc");
    // The pairing and last-seen dates above are read and then discarded; the record stores no
    // dates.
    return device;
}

PairingCode PairingCode::fromJson(const Json& value) {
    const JsonReader json(value);
    PairingCode pairing;
    pairing.code = json.string("code");
    // registerId is required to be a number but is not stored; the pairing keeps only the till's
    // name.
    json.requireNumber("registerId");
    pairing.registerName = json.string("registerName");
    (void)json.date("expiresAtUtc");
    return pairing;
}
