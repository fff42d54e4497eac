#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

// One movement of money in or out of a till's cash session.
struct CashMovement {
    QString registerName;
    // 1 expense, 2 deposit, 3 withdrawal, 4 cash payment to a supplier (made by the server).
    qint64 movementType = 1;
    double amount = 0;
    QString category;
    std::optional<QString> note;
    QString createdBy;
    Timestamp createdAtUtc;

    static CashMovement fromJson(const Json& value);
};
