#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/administration.h"
#include "models/cash_movement.h"

// The rules of the administration dialogs, apart from their widgets: each reads the fields as
// typed and gives the record to send or the message of every field that is wrong.

// The list's name of a movement type, and the types the dialog offers with their own names.
QString cashMovementTypeLabel(qint64 movementType);
struct CashMovementTypeChoice {
    qint64 movementType = CashMovement::expense;
    QString label;
};
QList<CashMovementTypeChoice> cashMovementTypeChoices();

struct CashMovementForm {
    std::optional<CashMovementDraft> draft;
    std::optional<QString> amountError;
    std::optional<QString> categoryError;
};
// The amount trimmed, "," read as a decimal point, finite and above zero; the category trimmed
// and not empty; the note trimmed, none when blank.
CashMovementForm readCashMovementForm(qint64 movementType, const QString& amount,
                                      const QString& category, const QString& note);

// A name of at least 2 characters and a device code of at least 3, both trimmed; the code in
// capitals. None for anything shorter.
std::optional<RegisterDraft> readRegisterDraft(const QString& name, const QString& deviceCode);
extern const QString invalidRegisterText;  // "أدخل اسمًا ورمزًا صحيحين."

// "هذا الحقل مطلوب." for a value that is empty once trimmed.
std::optional<QString> requiredFieldError(const QString& value);
// "أدخل 8 محارف على الأقل." for a password shorter than 8 characters as typed.
std::optional<QString> passwordError(const QString& password);

// The roles the create dialog offers, in its order.
QList<UserRole> offeredUserRoles();

struct UserForm {
    std::optional<UserDraft> draft;
    std::optional<QString> displayNameError;
    std::optional<QString> usernameError;
    std::optional<QString> passwordError;
};
// The names trimmed, the password exactly as typed.
UserForm readUserForm(const QString& displayName, const QString& username, const QString& password,
                      UserRole role);
