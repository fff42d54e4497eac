/*
 * Supplier calls: search, create, update, statement and payments. Create and update share one body
 * built by supplierBody, where each optional text becomes a string or JSON null, so every key is
 * always present. A payment carries the client's current time in UTC and its amount rounded by
 * roundMoney.
 */
#include "api/api_suppliers.h"

#include "api/api_client.h"
#include "core/json_reader.h"
#include "core/query_string.h"
#include "core/text.h"

namespace {

// An absent text becomes JSON null, while a present one, even an empty one, is sent as a string.
Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json();
}

Json supplierBody(const QString& name, const std::optional<QString>& phone,
                  const std::optional<QString>& address, const std::optional<QString>& notes,
                  bool isActive) {
    // The keys are name, phone, address, notes and isActive, the same for both create and update.
    return Json{
        {"name", toStd(name)},
        {"phone", textOrNull(phone)},
        {"address", textOrNull(address)},
        {"notes", textOrNull(notes)},
        {"isActive", isActive},
    };
}

}  // namespace

// Unlike the product list, no limit parameter is sent; the search is trimmed and form-encoded.
QCoro::Task<QList<Supplier>> ApiSuppliers::getSuppliers(ApiClient& client, QString search) {
    // The list always names its search, even an empty one.
    const QString path = QStringLiteral("/api/suppliers?search=") + formEncode(trimText(search));
    const auto answer = co_await client.request("GET", path);
    co_return JsonReader::readList<Supplier>(*answer);
}

QCoro::Task<Supplier> ApiSuppliers::createSupplier(ApiClient& client, QString name,
                                                   std::optional<QString> phone,
                                                   std::optional<QString> address,
                                                   std::optional<QString> notes) {
    // A new supplier is always created active; only updateSupplier can send false.
    const Json body = supplierBody(name, phone, address, notes, true);
    const auto answer = co_await client.request("POST", QStringLiteral("/api/suppliers"),
                                                RequestOptions().withBody(body));
    co_return Supplier::fromJson(*answer);
}

QCoro::Task<Supplier> ApiSuppliers::updateSupplier(ApiClient& client, qint64 supplierId,
                                                   QString name, std::optional<QString> phone,
                                                   std::optional<QString> address,
                                                   std::optional<QString> notes, bool isActive) {
    const Json body = supplierBody(name, phone, address, notes, isActive);
    const auto answer =
        co_await client.request("PUT", QStringLiteral("/api/suppliers/%1").arg(supplierId),
                                RequestOptions().withBody(body));
    co_return Supplier::fromJson(*answer);
}

QCoro::Task<SupplierStatement> ApiSuppliers::getSupplierStatement(ApiClient& client,
                                                                  qint64 supplierId) {
    const auto answer = co_await client.request(
        "GET", QStringLiteral("/api/suppliers/%1/statement").arg(supplierId));
    co_return SupplierStatement::fromJson(*answer);
}

QCoro::Task<SupplierPayment> ApiSuppliers::createSupplierPayment(
    ApiClient& client, qint64 supplierId, SupplierPaymentMethod method, double amount,
    std::optional<qint64> registerId, std::optional<qint64> cashSessionId,
    std::optional<QString> reference, std::optional<QString> note,
    std::optional<QString> clientRequestId) {
    // An unset register or cash session becomes JSON null; for example, a payment made without a
    // till sends both registerId and cashSessionId as null.
    const Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(clientRequestId))},
        {"paymentMethod", wireCode(method)},
        {"amount", roundMoney(amount)},
        {"registerId", registerId ? Json(*registerId) : Json()},
        {"cashSessionId", cashSessionId ? Json(*cashSessionId) : Json()},
        {"paidAtUtc", toStd(client.now().toUtcIsoString())},
        {"reference", textOrNull(reference)},
        {"note", textOrNull(note)},
    };
    // The payment is posted under the supplier's own path; for example, supplier 9 gives
    // /api/suppliers/9/payments.
    const auto answer = co_await client.request(
        "POST", QStringLiteral("/api/suppliers/%1/payments").arg(supplierId),
        RequestOptions().withBody(body));
    co_return SupplierPayment::fromJson(*answer);
}
