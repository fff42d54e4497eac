/*
 * Turns the text typed into the till, user and cash-movement dialogs into drafts or per-field
 * Arabic messages. Each reader checks every field, trims texts with trimText so that Unicode
 * spaces and U+FEFF go too, and builds a draft only when no message was set. The label functions
 * name the movement types for lists and for the dialog.
 */
#include "models/administration_forms.h"

#include "core/number_text.h"
#include "core/text.h"

const QString invalidRegisterText = QStringLiteral("أدخل اسمًا ورمزًا صحيحين.");

namespace {

// Counted in UTF-16 units of the password as typed, spaces included.
constexpr qsizetype minimumPasswordLength = 8;

}  // namespace

QString cashMovementTypeLabel(qint64 movementType) {
    switch (movementType) {
        case CashMovement::expense:
            return QStringLiteral("مصروف");
        case CashMovement::deposit:
            return QStringLiteral("إيداع");
        case CashMovement::withdrawal:
            return QStringLiteral("سحب");
        case CashMovement::supplierPayment:
            return QStringLiteral("دفع مورد");
        // Any unknown type code falls back to a generic cash-movement label instead of failing.
        default:
            return QStringLiteral("حركة صندوق");
    }
}

QList<CashMovementTypeChoice> cashMovementTypeChoices() {
    // A supplier payment is recorded by the server with the payment itself.
    return {{CashMovement::expense, QStringLiteral("مصروف")},
            {CashMovement::deposit, QStringLiteral("إيداع في الصندوق")},
            {CashMovement::withdrawal, QStringLiteral("سحب من الصندوق")}};
}

CashMovementForm readCashMovementForm(qint64 movementType, const QString& amount,
                                      const QString& category, const QString& note) {
    CashMovementForm form;
    const std::optional<double> value = parseNumber(amount);
    // A missing amount, an unparsable one and a zero or negative one all share this message.
    if (!value || *value <= 0) {
        form.amountError = QStringLiteral("أدخل مبلغًا أكبر من صفر");
    }
    const QString trimmedCategory = trimText(category);
    if (trimmedCategory.isEmpty()) {
        form.categoryError = QStringLiteral("التصنيف مطلوب");
    }
    // Both fields are checked before returning, so the dialog can show both messages at once.
    if (form.amountError || form.categoryError) {
        return form;
    }
    const QString trimmedNote = trimText(note);
    form.draft = CashMovementDraft{
        .movementType = movementType,
        .amount = *value,
        .category = trimmedCategory,
        .note = trimmedNote.isEmpty() ? std::nullopt : std::optional(trimmedNote),
    };
    return form;
}

std::optional<RegisterDraft> readRegisterDraft(const QString& name, const QString& deviceCode) {
    const QString trimmedName = trimText(name);
    const QString trimmedCode = trimText(deviceCode);
    // Sizes are UTF-16 units after trimming: " A " fails at 1 and "ab" passes; a code needs 3, as
    // in "t01".
    if (trimmedName.size() < 2 || trimmedCode.size() < 3) {
        return std::nullopt;
    }
    // Only the code is upper-cased, so "t01" becomes "T01"; the name keeps its case.
    return RegisterDraft{trimmedName, trimmedCode.toUpper()};
}

std::optional<QString> requiredFieldError(const QString& value) {
    if (isBlank(value)) {
        return QStringLiteral("هذا الحقل مطلوب.");
    }
    return std::nullopt;
}

std::optional<QString> passwordError(const QString& password) {
    if (password.size() < minimumPasswordLength) {
        return QStringLiteral("أدخل 8 محارف على الأقل.");
    }
    return std::nullopt;
}

QList<UserRole> offeredUserRoles() {
    return {UserRole::cashier, UserRole::stockManager, UserRole::manager, UserRole::administrator};
}

UserForm readUserForm(const QString& displayName, const QString& username, const QString& password,
                      UserRole role) {
    UserForm form;
    // All three checks run, so every wrong field gets its message in one pass.
    form.displayNameError = requiredFieldError(displayName);
    form.usernameError = requiredFieldError(username);
    form.passwordError = passwordError(password);
    if (!form.displayNameError && !form.usernameError && !form.passwordError) {
        // The password stays untrimmed, so spaces at its ends become part of it.
        form.draft = UserDraft{.username = trimText(username),
                               .password = password,
                               .displayName = trimText(displayName),
                               .role = role};
    }
    return form;
}
