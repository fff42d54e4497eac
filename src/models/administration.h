#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "models/user_role.h"

// A till as the administrator manages it.
struct ManagedRegister {
    qint64 id = 0;
    QString name;
    QString deviceCode;
    bool isActive = true;
    bool hasOpenCashSession = false;  // a cash session is open on it now

    static ManagedRegister fromJson(const Json& value);
};

// A user account. The role decides the pages the user sees.
struct ManagedUser {
    qint64 id = 0;
    QString username;
    QString displayName;
    UserRole role = UserRole::cashier;
    bool isActive = true;

    static ManagedUser fromJson(const Json& value);
};

// A device the store server trusts, paired with a till (none for the owner's administration
// device).
struct RegisteredDevice {
    qint64 id = 0;
    QString deviceName;
    std::optional<qint64> registerId;
    std::optional<QString> registerName;
    bool isActive = true;

    static RegisteredDevice fromJson(const Json& value);
};

// A one-time code that pairs a new device with a till. Shown once to the administrator; the
// client never keeps it.
struct PairingCode {
    QString code;
    QString registerName;

    static PairingCode fromJson(const Json& value);
};

// A till to create, as the dialog hands it over: the name trimmed, the device code trimmed
// and in capitals.
struct RegisterDraft {
    QString name;
    QString deviceCode;

    friend bool operator==(const RegisterDraft&, const RegisterDraft&) = default;
};

// A user account to create: the user name and display name trimmed, the password exactly as
// typed.
struct UserDraft {
    QString username;
    QString password;
    QString displayName;
    UserRole role = UserRole::cashier;

    friend bool operator==(const UserDraft&, const UserDraft&) = default;
};
