#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/product.h"

enum class SalePaymentMethod { cash, card };

SalePaymentMethod salePaymentMethodFromCode(qint64 code);
int wireCode(SalePaymentMethod method);
QString label(SalePaymentMethod method);

// One payment line of a sale to be recorded.
struct SalePaymentDraft {
    SalePaymentMethod method = SalePaymentMethod::cash;
    double amount = 0;
};

// The payment dialog's answer.
struct CheckoutPayment {
    QList<SalePaymentDraft> payments;
    double cashReceived = 0;
    double discountAmount = 0;

    // What the customer pays: the payment lines together.
    double payableTotal() const;
};

// A payment of a recorded sale.
struct SalePayment {
    SalePaymentMethod method = SalePaymentMethod::cash;
    double amount = 0;

    static SalePayment fromJson(const Json& value);
};

// The server's answer to a recorded sale.
struct SaleResult {
    qint64 id = 0;
    QString saleNumber;
    double total = 0;
    QList<SalePayment> payments;
    double changeDue = 0;

    static SaleResult fromJson(const Json& value);
};

struct SaleDetailLine {
    qint64 saleItemId = 0;
    QString productName;
    double quantity = 0;
    double returnedQuantity = 0;
    double unitPrice = 0;
    double lineTotal = 0;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    QString unitName;
    double priceBasisQuantity = 1;
    std::optional<QString> sourceScaleBarcode;

    static SaleDetailLine fromJson(const Json& value);
};

// A recorded sale in full, as the receipt and the sales history show it.
struct SaleDetails {
    qint64 id = 0;
    QString saleNumber;
    Timestamp soldAtUtc;
    QString cashierName;
    QString registerName;
    double subtotal = 0;
    double discountAmount = 0;
    double total = 0;
    double returnedAmount = 0;
    double netTotal = 0;
    QList<SaleDetailLine> items;
    QList<SalePayment> payments;
    double cashReceived = 0;
    double changeDue = 0;

    static SaleDetails fromJson(const Json& value);
};
