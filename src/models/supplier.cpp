/*
 * Reads supplier records from the server's JSON, maps a payment method to and from its wire code
 * and label, and shapes the dialogs' typed texts into drafts. supplierPaymentMethodFromCode,
 * wireCode, label and supplierPaymentMethods all read supplierPaymentEntries, so that table's
 * order and codes serve all four. requestKey builds the array that identifies a payment request
 * from a SupplierPaymentDraft.
 */
#include "models/supplier.h"

#include <QStringList>
#include <cmath>

#include "core/json_reader.h"
#include "core/text.h"
#include "models/wire_enum.h"

namespace {

// Codes 1 to 3 in the order the dialog offers them; any code not listed here reads as other.
constexpr std::array<WireEnumEntry<SupplierPaymentMethod>, 3> supplierPaymentEntries{{
    {SupplierPaymentMethod::cash, 1, "نقدي"},
    {SupplierPaymentMethod::bank, 2, "تحويل/بنك"},
    {SupplierPaymentMethod::other, 3, "أخرى"},
}};

}  // namespace

SupplierPaymentMethod supplierPaymentMethodFromCode(qint64 code) {
    return enumFromCode(supplierPaymentEntries, code, SupplierPaymentMethod::other);
}

// Each of the three enum values has a row, so for any of them enumEntry finds its own row and
// never falls back to the first one.
int wireCode(SupplierPaymentMethod method) {
    return enumEntry(supplierPaymentEntries, method).code;
}

QString label(SupplierPaymentMethod method) {
    return QString::fromUtf8(enumEntry(supplierPaymentEntries, method).label);
}

QList<SupplierPaymentMethod> supplierPaymentMethods() {
    QList<SupplierPaymentMethod> methods;
    for (const auto& entry : supplierPaymentEntries) {
        methods.push_back(entry.value);
    }
    return methods;
}

Supplier Supplier::fromJson(const Json& value) {
    const JsonReader json(value);
    Supplier supplier;
    supplier.id = json.integer("id");
    supplier.name = json.string("name");
    supplier.phone = json.optString("phone");
    supplier.address = json.optString("address");
    supplier.notes = json.optString("notes");
    supplier.isActive = json.boolean("isActive");
    supplier.balance = json.number("balance");
    return supplier;
}

QString supplierContactLine(const Supplier& supplier) {
    QStringList parts;
    // A missing or blank part is skipped, so the separator appears only when both parts are there:
    // a phone with a blank address gives only the phone's text.
    for (const std::optional<QString>& part : {supplier.phone, supplier.address}) {
        if (part && !trimText(*part).isEmpty()) {
            parts.push_back(isolateNumberRuns(*part));
        }
    }
    return parts.join(QStringLiteral(" • "));
}

SupplierLedgerEntry SupplierLedgerEntry::fromJson(const Json& value) {
    const JsonReader json(value);
    SupplierLedgerEntry entry;
    json.requireNumber("id");
    entry.entryType = json.integer("entryType");
    entry.referenceNumber = json.string("referenceNumber");
    json.requireString("description");
    entry.debitAmount = json.number("debitAmount");
    entry.creditAmount = json.number("creditAmount");
    entry.balanceAfter = json.number("balanceAfter");
    entry.occurredAtUtc = json.date("occurredAtUtc");
    entry.createdBy = json.string("createdBy");
    return entry;
}

SupplierStatement SupplierStatement::fromJson(const Json& value) {
    const JsonReader json(value);
    SupplierStatement statement;
    // The nested supplier is read with Supplier::fromJson, so its fields follow the same rules as
    // in the suppliers list.
    statement.supplier = Supplier::fromJson(json.object("supplier").json());
    statement.totalPurchases = json.number("totalPurchases");
    statement.totalPayments = json.number("totalPayments");
    statement.balance = json.number("balance");
    statement.entries = json.list<SupplierLedgerEntry>("entries");
    return statement;
}

SupplierPayment SupplierPayment::fromJson(const Json& value) {
    const JsonReader json(value);
    json.requireNumber("id");
    json.requireNumber("supplierId");
    json.requireString("supplierName");
    json.requireString("paymentNumber");
    (void)supplierPaymentMethodFromCode(json.integer("paymentMethod"));
    json.requireNumber("amount");
    (void)json.optString("reference");
    (void)json.optString("note");
    (void)json.date("paidAtUtc");
    json.requireString("createdBy");
    json.requireBoolean("wasAlreadyProcessed");
    return {};
}

const QString SupplierDraft::nameRequiredText = QStringLiteral("اسم المورد مطلوب.");

std::optional<SupplierDraft> SupplierDraft::fromTexts(const QString& name, const QString& phone,
                                                      const QString& address, const QString& notes,
                                                      bool isActive) {
    const QString trimmedName = trimText(name);
    // A name of only blanks counts as empty. The optional texts never stop the draft and become
    // none when blank.
    if (trimmedName.isEmpty()) {
        return std::nullopt;
    }
    return SupplierDraft{.name = trimmedName,
                         .phone = nullableText(phone),
                         .address = nullableText(address),
                         .notes = nullableText(notes),
                         .isActive = isActive};
}

const QString SupplierPaymentDraft::amountRequiredText = QStringLiteral("أدخل مبلغًا أكبر من صفر.");
const QString SupplierPaymentDraft::amountAboveBalanceText =
    QStringLiteral("المبلغ أكبر من الرصيد المستحق.");

QString supplierPaymentAmountError(std::optional<double> amount, double balance) {
    // A missing value, infinity, NaN, zero and negatives are all refused before the balance is
    // looked at.
    if (!amount || !std::isfinite(*amount) || *amount <= 0) {
        return SupplierPaymentDraft::amountRequiredText;
    }
    // The tolerance is one thousandth: with a balance of 100, an amount of 100.0005 passes and
    // 100.002 is refused. With a balance of zero or below, every positive amount above balance
    // plus 0.001 is refused.
    if (*amount > balance + 0.001) {
        return SupplierPaymentDraft::amountAboveBalanceText;
    }
    return {};
}

std::optional<QString> nullableText(const QString& text) {
    const QString trimmed = trimText(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// The array order is the key's layout, so reordering it changes every key. The amount goes through
// roundMoney while the draft keeps it as typed, and clientRequestId is not part of the key.
Json requestKey(const SupplierPaymentDraft& draft) {
    return Json::array({draft.supplierId, wireCode(draft.method), roundMoney(draft.amount),
                        optionalText(draft.reference), optionalText(draft.note)});
}
