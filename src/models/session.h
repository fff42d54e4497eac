#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "models/user_role.h"

// The login answer.
struct UserSession {
    QString accessToken;
    qint64 userId = 0;
    QString displayName;
    UserRole role{};
    qint64 registeredDeviceId = 0;

    static UserSession fromJson(const Json& value);
};

// A till as the session sees it.
struct RegisterInfo {
    qint64 id = 0;
    QString name;

    static RegisterInfo fromJson(const Json& value);
    friend bool operator==(const RegisterInfo&, const RegisterInfo&) = default;
};

// The open cash session of the current till; the client keeps only its id.
struct CashSession {
    qint64 id = 0;

    static CashSession fromJson(const Json& value);
    friend bool operator==(const CashSession&, const CashSession&) = default;
};

// What ends a cash session: the amount counted in the drawer and the note.
struct CloseCashResult {
    // Finite and not negative.
    double countedAmount = 0;
    // Trimmed; absent when the trimmed note is empty.
    std::optional<QString> note;

    friend bool operator==(const CloseCashResult&, const CloseCashResult&) = default;
};

struct PairDeviceResult {
    qint64 registerId = 0;
    QString registerName;

    static PairDeviceResult fromJson(const Json& value);
};
