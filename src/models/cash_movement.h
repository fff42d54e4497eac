#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

// Money that entered or left a till's drawer outside a sale. The type travels as its integer
// code: 1 expense, 2 deposit, 3 withdrawal, 4 cash payment to a supplier (recorded by the
// server itself); the list shows any other code as a plain cash movement.
struct CashMovement {
    static constexpr qint64 expense = 1;
    static constexpr qint64 deposit = 2;
    static constexpr qint64 withdrawal = 3;
    static constexpr qint64 supplierPayment = 4;

    QString registerName;
    qint64 movementType = expense;
    double amount = 0;
    QString category;
    std::optional<QString> note;
    QString createdBy;
    Timestamp createdAtUtc;

    static CashMovement fromJson(const Json& value);
};

// A movement to be recorded on the current till's open cash session, as the dialog hands it
// over: the amount as typed (the request rounds it), the category and note trimmed. The request
// identifier is kept with the draft while it is retried (DraftRequestId); none: a new one.
struct CashMovementDraft {
    qint64 movementType = CashMovement::expense;
    double amount = 0;
    QString category;
    std::optional<QString> note;
    std::optional<QString> clientRequestId = std::nullopt;
};

// What of a draft travels, without its request identifier: two drafts with the same key are
// the same request. Each draft that carries a request identifier has one.
Json requestKey(const CashMovementDraft& draft);
// Whether the controller sends the draft with the till's open cash session: then a kept request
// identifier holds only while that session stays open. A movement is always booked on it.
inline bool sentWithCashSession(const CashMovementDraft&) {
    return true;
}
