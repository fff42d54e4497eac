/*
 * Declares the sale calls and SaleRequest, the caller-filled record of one sale: its till, cash
 * session, lines, payments and cash amounts.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/cart_line.h"
#include "models/sale.h"

class ApiClient;

// Recording a sale and reading one back.
namespace ApiSales {

struct SaleRequest {
    // Sent unchanged as the body's clientRequestId.
    QString clientRequestId;
    qint64 registerId = 0;
    qint64 cashSessionId = 0;
    QList<CartLine> lines;
    QList<SalePaymentDraft> payments;
    double cashReceived = 0;
    double discountAmount = 0;
};
QCoro::Task<SaleResult> createSale(ApiClient& client, SaleRequest sale);
QCoro::Task<SaleDetails> getSale(ApiClient& client, qint64 saleId);

}  // namespace ApiSales
