/*
 * Declares the supplier calls as coroutine tasks that take the client by reference. They list
 * suppliers with an optional search text, create or update one, read a supplier's statement and
 * record a payment to a supplier. Phone, address and notes are optional.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/supplier.h"

class ApiClient;

// Suppliers and their accounts.
namespace ApiSuppliers {

QCoro::Task<QList<Supplier>> getSuppliers(ApiClient& client, QString search = {});
QCoro::Task<Supplier> createSupplier(ApiClient& client, QString name, std::optional<QString> phone,
                                     std::optional<QString> address, std::optional<QString> notes);
// An update always sends isActive as well, so every update also sets whether the supplier stays
// active.
QCoro::Task<Supplier> updateSupplier(ApiClient& client, qint64 supplierId, QString name,
                                     std::optional<QString> phone, std::optional<QString> address,
                                     std::optional<QString> notes, bool isActive);
QCoro::Task<SupplierStatement> getSupplierStatement(ApiClient& client, qint64 supplierId);
// The till and cash session go with cash payments only; the payment carries the client's time.
QCoro::Task<SupplierPayment> createSupplierPayment(
    ApiClient& client, qint64 supplierId, SupplierPaymentMethod method, double amount,
    std::optional<qint64> registerId, std::optional<qint64> cashSessionId,
    std::optional<QString> reference, std::optional<QString> note,
    std::optional<QString> clientRequestId = std::nullopt);

}  // namespace ApiSuppliers
