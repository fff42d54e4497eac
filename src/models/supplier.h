#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

enum class SupplierPaymentMethod { cash, bank, other };

SupplierPaymentMethod supplierPaymentMethodFromCode(qint64 code);
int wireCode(SupplierPaymentMethod method);
QString label(SupplierPaymentMethod method);
// Every method, in the order the payment dialog offers them.
QList<SupplierPaymentMethod> supplierPaymentMethods();

// A firm the shop buys from, with what the shop still owes it.
struct Supplier {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> notes;
    // Inactive suppliers stay listed but are not offered for new purchases.
    bool isActive = true;
    // Owed to the supplier, in dinars; above zero is a debt.
    double balance = 0;

    static Supplier fromJson(const Json& value);
    friend bool operator==(const Supplier&, const Supplier&) = default;
};

// The suppliers list's second line: the phone and the address that are there, joined by " • ";
// empty when there is neither.
QString supplierContactLine(const Supplier& supplier);

// One movement of a supplier's account: a purchase invoice (type 1) or a payment (any other
// type).
struct SupplierLedgerEntry {
    qint64 entryType = 1;
    QString referenceNumber;
    double debitAmount = 0;
    double creditAmount = 0;
    double balanceAfter = 0;
    Timestamp occurredAtUtc;
    QString createdBy;

    static SupplierLedgerEntry fromJson(const Json& value);
    bool isPurchase() const { return entryType == 1; }
};

struct SupplierStatement {
    Supplier supplier;
    double totalPurchases = 0;
    double totalPayments = 0;
    double balance = 0;
    QList<SupplierLedgerEntry> entries;

    static SupplierStatement fromJson(const Json& value);
};

// The answer to a recorded payment: read in full so that a malformed answer fails the
// payment, and then not used.
struct SupplierPayment {
    static SupplierPayment fromJson(const Json& value);
};

// What the supplier dialog returns: texts trimmed, the optional ones none when empty.
struct SupplierDraft {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> notes;
    bool isActive = true;

    friend bool operator==(const SupplierDraft&, const SupplierDraft&) = default;

    static const QString nameRequiredText;  // "اسم المورد مطلوب."
    // The draft of the typed texts, or nothing when the trimmed name is empty.
    static std::optional<SupplierDraft> fromTexts(const QString& name, const QString& phone,
                                                  const QString& address, const QString& notes,
                                                  bool isActive);
};

// What the supplier payment dialog returns.
struct SupplierPaymentDraft {
    SupplierPaymentMethod method = SupplierPaymentMethod::bank;
    double amount = 0;  // as typed, not rounded
    std::optional<QString> reference = std::nullopt;
    std::optional<QString> note = std::nullopt;
    qint64 supplierId = 0;                                  // the supplier paid
    std::optional<QString> clientRequestId = std::nullopt;  // kept while the draft is retried

    static constexpr int referenceMaxLength = 120;
    static constexpr int noteMaxLength = 500;
    static const QString amountRequiredText;  // "أدخل مبلغًا أكبر من صفر."
    static const QString amountAboveBalanceText;  // "المبلغ أكبر من الرصيد المستحق."
};

// The supplier, the method, the amount as it travels, the reference and the note.
Json requestKey(const SupplierPaymentDraft& draft);
// A cash payment is booked on the till's open cash session (see CashMovementDraft).
inline bool sentWithCashSession(const SupplierPaymentDraft& draft) {
    return draft.method == SupplierPaymentMethod::cash;
}

// Why a payment amount (as read from its field, none when it is no number) is refused against
// the balance owed, or an empty text when it is accepted. A thousandth of a dinar above the
// balance is still accepted; a value that is not finite never is.
QString supplierPaymentAmountError(std::optional<double> amount, double balance);

// The trimmed text, or none when it is empty.
std::optional<QString> nullableText(const QString& text);
