/*
 * Serves the supplier routes over the in-memory store: searching and listing suppliers, creating
 * and updating them, building a per-supplier statement, and recording payments to a supplier. A
 * supplier's balance is never stored; every caller recomputes it as the sum of that supplier's
 * purchases minus the sum of its payments, rounded to cents. Validation goes through the wire
 * helpers, which throw a Refusal on bad input, so each route checks its input before it writes to
 * the store. A payment is keyed by its client request id so that a repeat returns the first
 * answer. A method-1 payment must name its till's open cash session, and that session also gets a
 * cash movement.
 */
#include <algorithm>
#include <cmath>

#include "store_suppliers.h"
#include "wire.h"

namespace store_server {

namespace {

// An optional text member, trimmed, none when blank, refused above `maxLength` characters.
std::optional<QString> optionalText(const Json& body, const char* key, qsizetype maxLength) {
    // optionalString already gives none for a missing or null member and refuses a non-string one,
    // so only real strings reach trimming.
    const std::optional<QString> text = optionalString(body, key);
    if (!text) {
        return std::nullopt;
    }
    const QString value = trimmed(*text);
    // The length is measured after trimming, so blanks at the ends don't count: a 52-character
    // phone with two trailing spaces passes the limit of 50.
    if (value.size() > maxLength) {
        refuse(400, "validation_failed",
               QStringLiteral("الحقل \"%1\" أطول من %2 حرفًا.")
                   .arg(QString::fromLatin1(key))
                   .arg(maxLength));
    }
    // A member holding only blanks becomes none, the same as an absent one.
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

// Labels used in statement descriptions: methods 1 and 2 each have their own, and any other value,
// including 3, gets the fallback label.
QString methodLabel(int method) {
    switch (method) {
        case 1:
            return QStringLiteral("نقدي");
        case 2:
            return QStringLiteral("تحويل/بنك");
        default:
            return QStringLiteral("أخرى");
    }
}

}  // namespace

// Sums every purchase of the supplier, with no date or status filter, and rounds only the final
// sum to cents.
double Store::supplierPurchasesTotal(qint64 supplierId) const {
    double total = 0;
    for (const DemoPurchase& p : data_.purchases) {
        total += p.supplierId == supplierId ? p.totalAmount : 0;
    }
    return round2(total);
}

double Store::supplierPaymentsTotal(qint64 supplierId) const {
    double total = 0;
    for (const DemoSupplierPayment& p : data_.supplierPayments) {
        total += p.supplierId == supplierId ? p.amount : 0;
    }
    return round2(total);
}

// The balance is purchases minus payments: 150.50 bought and 100 paid gives 50.5. Each call scans
// both lists, so listing N suppliers costs N scans of each.
Json Store::supplierJson(const DemoSupplier& supplier) const {
    return Json{
        {"id", supplier.id},
        {"name", toStd(supplier.name)},
        {"phone", textOrNull(supplier.phone)},
        {"address", textOrNull(supplier.address)},
        {"notes", textOrNull(supplier.notes)},
        {"isActive", supplier.isActive},
        {"balance",
         round2(supplierPurchasesTotal(supplier.id) - supplierPaymentsTotal(supplier.id))},
    };
}

HttpResponse SupplierRoutes::suppliers(const HttpRequest& request) const {
    const QString search =
        trimmed(request.queryValue(QStringLiteral("search")).value_or(QString()));
    // Phone numbers match with or without the blanks people type in them.
    const QString digits = QString(search).remove(u' ');
    Json list = Json::array();
    for (const DemoSupplier& s : store_.data_.suppliers) {
        // Matches on an empty search, on a name containing the search in any case, or on a phone
        // containing the search's digits once spaces are removed from both. For example, a search
        // of "050 12" becomes "05012" and matches the phone "050 123 4567".
        const bool matches =
            search.isEmpty() || s.name.contains(search, Qt::CaseInsensitive) ||
            (s.phone && !digits.isEmpty() && QString(*s.phone).remove(u' ').contains(digits));
        if (matches) {
            list.push_back(store_.supplierJson(s));
        }
    }
    return HttpResponse::json(200, list);
}

HttpResponse SupplierRoutes::createSupplier(const HttpRequest& request) {
    const Json body = bodyObject(request);
    DemoSupplier supplier;
    supplier.name = trimmed(requireString(body, "name"));
    // The 200-character limit applies to the trimmed name.
    if (supplier.name.isEmpty() || supplier.name.size() > 200) {
        refuse(400, "validation_failed", QStringLiteral("اسم المورد مطلوب."));
    }
    supplier.phone = optionalText(body, "phone", 50);
    supplier.address = optionalText(body, "address", 300);
    supplier.notes = optionalText(body, "notes", 1000);
    // When isActive is absent or not a boolean, the supplier is created active; updateSupplier
    // instead refuses that case.
    const Json active = body.value("isActive", Json());
    supplier.isActive = active.is_boolean() ? active.get<bool>() : true;
    // The id is taken only after every check has passed, so a refused request uses up no id.
    supplier.id = store_.nextIds_.supplier++;
    store_.data_.suppliers.append(supplier);
    return HttpResponse::json(201, store_.supplierJson(supplier));
}

// Replaces every field. An optional member that is absent or blank clears the stored value,
// because optionalText gives none for it.
HttpResponse SupplierRoutes::updateSupplier(qint64 id, const HttpRequest& request) {
    DemoSupplier* supplier = store_.findSupplier(id);
    if (!supplier) {
        refuse(404, "supplier_not_found", QStringLiteral("المورد غير موجود."));
    }
    const Json body = bodyObject(request);
    const QString name = trimmed(requireString(body, "name"));
    if (name.isEmpty() || name.size() > 200) {
        refuse(400, "validation_failed", QStringLiteral("اسم المورد مطلوب."));
    }
    const Json active = body.value("isActive", Json());
    if (!active.is_boolean()) {
        refuse(400, "validation_failed", QStringLiteral("الحقل \"isActive\" مطلوب."));
    }
    // Every check passes before anything changes.
    const std::optional<QString> phone = optionalText(body, "phone", 50);
    const std::optional<QString> address = optionalText(body, "address", 300);
    const std::optional<QString> notes = optionalText(body, "notes", 1000);
    supplier->name = name;
    supplier->phone = phone;
    supplier->address = address;
    supplier->notes = notes;
    supplier->isActive = active.get<bool>();
    return HttpResponse::json(200, store_.supplierJson(*supplier));
}

HttpResponse SupplierRoutes::supplierStatement(qint64 id) const {
    const DemoSupplier* supplier = store_.findSupplier(id);
    if (!supplier) {
        refuse(404, "supplier_not_found", QStringLiteral("المورد غير موجود."));
    }
    // One statement line: a purchase is a debit and a payment is a credit, and `at` is only the
    // sort key, never sent.
    struct Entry {
        QDateTime at;
        Json json;
        double debit = 0;
        double credit = 0;
    };
    QList<Entry> entries;
    for (const DemoPurchase& p : store_.data_.purchases) {
        if (p.supplierId != id) {
            continue;
        }
        const DemoUser* user = store_.findUser(p.userId);
        // A purchase time that doesn't parse gets a default QDateTime as its sort key, and a
        // missing user gives an empty createdBy.
        entries.append(
            {parseInstant(p.purchasedAtUtc).value_or(QDateTime()),
             Json{{"entryType", 1},
                  {"referenceNumber", toStd(p.purchaseNumber)},
                  {"description",
                   toStd(p.supplierInvoice ? QStringLiteral("فاتورة المورد ") + *p.supplierInvoice
                                           : QStringLiteral("فاتورة شراء"))},
                  {"occurredAtUtc", toStd(p.purchasedAtUtc)},
                  {"createdBy", toStd(user ? user->displayName : QString())}},
             p.totalAmount, 0});
    }
    for (const DemoSupplierPayment& p : store_.data_.supplierPayments) {
        if (p.supplierId != id) {
            continue;
        }
        const DemoUser* user = store_.findUser(p.userId);
        entries.append(
            {parseInstant(p.paidAtUtc).value_or(QDateTime()),
             Json{{"entryType", 2},
                  {"referenceNumber", toStd(p.paymentNumber)},
                  {"description", toStd(QStringLiteral("دفعة ") + methodLabel(p.method))},
                  {"occurredAtUtc", toStd(p.paidAtUtc)},
                  {"createdBy", toStd(user ? user->displayName : QString())}},
             0, p.amount});
    }
    // Oldest first; a purchase and a payment at the same instant keep that order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.at < b.at; });
    // The shown fields are copied out of each entry's JSON in a fixed order, next to the amounts
    // and the running balance.
    Json ledger = Json::array();
    double balance = 0;
    qint64 entryId = 0;
    for (const Entry& e : entries) {
        // The running balance is rounded at every step. A purchase of 100 followed by a payment of
        // 40 gives balanceAfter values of 100 and then 60.
        balance = round2(balance + e.debit - e.credit);
        // Entry ids are 1-based positions in the sorted ledger, not record ids, so adding an
        // earlier-dated entry renumbers the later ones.
        Json row{{"id", ++entryId}};
        row["entryType"] = e.json.at("entryType");
        row["referenceNumber"] = e.json.at("referenceNumber");
        row["description"] = e.json.at("description");
        row["debitAmount"] = e.debit;
        row["creditAmount"] = e.credit;
        row["balanceAfter"] = balance;
        row["occurredAtUtc"] = e.json.at("occurredAtUtc");
        row["createdBy"] = e.json.at("createdBy");
        ledger.push_back(row);
    }
    // The totals are summed afresh from the store and cover the same purchases and payments as the
    // entries.
    const double purchases = store_.supplierPurchasesTotal(id);
    const double payments = store_.supplierPaymentsTotal(id);
    return HttpResponse::json(200, Json{{"supplier", store_.supplierJson(*supplier)},
                                        {"totalPurchases", purchases},
                                        {"totalPayments", payments},
                                        {"balance", round2(purchases - payments)},
                                        {"entries", ledger}});
}

HttpResponse SupplierRoutes::createSupplierPayment(qint64 id, const HttpRequest& request,
                                                   const Session& session) {
    const Json body = bodyObject(request);
    // requestIdOf refuses a missing or bad id before any lookup, so even a repeated request must
    // carry a valid one.
    const QString requestId = requestIdOf(body);
    // A repeated request gets the first answer and records nothing.
    if (auto repeated = repeatedAnswer(store_.paymentByRequestId_, requestId)) {
        return *repeated;
    }
    const DemoSupplier* supplier = store_.findSupplier(id);
    if (!supplier) {
        refuse(404, "supplier_not_found", QStringLiteral("المورد غير موجود."));
    }
    const qint64 method = requireInteger(body, "paymentMethod");
    const double amount = requireNumber(body, "amount");
    // Only methods 1 to 3 are accepted, and the amount must be strictly positive.
    if (method < 1 || method > 3 || amount <= 0) {
        refuse(400, "invalid_supplier_payment", QStringLiteral("مبلغ الدفعة أو طريقتها غير صالح."));
    }
    // paidAtUtc must carry "Z" or an offset, because parseInstant refuses local times.
    const std::optional<QDateTime> paidAt = parseInstant(requireString(body, "paidAtUtc"));
    if (!paidAt) {
        refuse(400, "invalid_supplier_payment_date", QStringLiteral("تاريخ الدفعة غير صالح."));
    }
    const std::optional<QString> reference = optionalText(body, "reference", 120);
    const std::optional<QString> note = optionalText(body, "note", 500);
    const double balance =
        round2(store_.supplierPurchasesTotal(id) - store_.supplierPaymentsTotal(id));
    // The 0.001 tolerance absorbs float noise. Against a balance of 50.00, an amount of 50.0004 is
    // accepted and then stored as 50.00, while 50.004 is refused.
    if (amount > balance + 0.001) {
        refuse(409, "supplier_payment_exceeds_balance",
               QStringLiteral("المبلغ %1 أكبر من رصيد المورد %2.")
                   .arg(amount, 0, 'f', 2)
                   .arg(balance, 0, 'f', 2));
    }
    // Cash leaves the drawer of the till's open session, and only of that one.
    const CashSessionRecord* cash = nullptr;
    // For methods 2 and 3, registerId stays none, so those payments carry no register or cash
    // session even if the body names them.
    std::optional<qint64> registerId;
    if (method == 1) {
        registerId = optionalInteger(body, "registerId");
        const std::optional<qint64> cashSessionId = optionalInteger(body, "cashSessionId");
        cash = registerId ? store_.openSessionOf(*registerId) : nullptr;
        // The payment is refused unless the body gives a register with an open session and a
        // cashSessionId equal to that session's id.
        if (!cash || !cashSessionId || cash->id != *cashSessionId) {
            refuse(409, "open_cash_session_required",
                   QStringLiteral("لا يوجد صندوق مفتوح بهذا الرقم على هذا الكاشير."));
        }
    }

    DemoSupplierPayment payment;
    // The id is taken only after every refusal point, so failed payments use up no ids.
    payment.id = store_.nextIds_.supplierPayment++;
    // The payment number combines the prefix, today's local date and the new id.
    payment.paymentNumber = documentNumber(QStringLiteral("SP"), QDate::currentDate(), payment.id);
    payment.supplierId = id;
    payment.method = static_cast<int>(method);
    // The check above uses the unrounded amount; the stored amount and the cash movement use this
    // cents-rounded value.
    payment.amount = round2(amount);
    payment.registerId = registerId;
    payment.cashSessionId = cash ? std::optional(cash->id) : std::nullopt;
    payment.reference = reference;
    payment.note = note;
    // parseInstant has already converted the time to UTC, so this text is UTC with milliseconds
    // and a "Z".
    payment.paidAtUtc = paidAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    payment.userId = session.userId;
    store_.data_.supplierPayments.append(payment);
    // Only a method-1 payment has a cash session, and it records a movement of kind 4 for the
    // rounded amount against that session.
    if (cash) {
        store_.recordCashMovement(*cash, 4, payment.amount, QStringLiteral("دفعة مورد"),
                                  payment.paymentNumber + QStringLiteral(" • ") + supplier->name,
                                  session.userId);
    }

    const DemoUser* user = store_.findUser(session.userId);
    const Json answer{{"id", payment.id},
                      {"supplierId", id},
                      {"supplierName", toStd(supplier->name)},
                      {"paymentNumber", toStd(payment.paymentNumber)},
                      {"paymentMethod", payment.method},
                      {"amount", payment.amount},
                      {"reference", textOrNull(payment.reference)},
                      {"note", textOrNull(payment.note)},
                      {"paidAtUtc", toStd(payment.paidAtUtc)},
                      {"createdBy", toStd(user ? user->displayName : QString())},
                      {"wasAlreadyProcessed", false}};
    // Only successful payments are remembered, so a refused request can be retried with the same
    // id. The stored answer keeps wasAlreadyProcessed false, and repeatedAnswer sets it to true on
    // a copy.
    store_.paymentByRequestId_.insert(requestId, answer);
    return HttpResponse::json(201, answer);
}

}  // namespace store_server
