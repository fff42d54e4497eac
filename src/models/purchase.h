#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/product.h"
#include "models/supplier.h"

// One row of the purchases list.
struct PurchaseSummary {
    QString purchaseNumber;
    QString supplierName;
    std::optional<QString> supplierInvoice;
    Timestamp purchasedAtUtc;
    double totalAmount = 0;
    qint64 itemCount = 0;

    static PurchaseSummary fromJson(const Json& value);
};

// One line of a purchase being entered.
struct PurchaseLineDraft {
    Product product;
    double quantity = 0;
    // Cost of one price-basis quantity of the product, as typed.
    double unitCost = 0;
    std::optional<QString> batchNumber = std::nullopt;
    std::optional<QDate> expiryDate = std::nullopt;

    // quantity × unitCost ÷ the price basis, in dinars with two decimals (halves away from
    // zero). A price basis of 0 or less counts as 1: a broken product record must not put a
    // division by zero on screen.
    double total() const;
    // The price basis amounts are computed with: the product's, or 1 when it is not above 0.
    double priceBasis() const { return priceBasisOf(product); }
    static double priceBasisOf(const Product& product);
    // The line as the purchase request carries it; the unit cost goes with two decimals.
    Json toWireJson() const;
};

// The sum of the line amounts, in line order.
double purchaseTotal(const QList<PurchaseLineDraft>& lines);

// Why a line typed into the purchase entry cannot be added, checked in this order: the
// quantity and unit cost (as read from their fields, none when no number), a product already
// on the invoice, the batch number and expiry date of a product that tracks expiry. On
// success the line to append: for other products without batch or date.
struct PurchaseLineCheck {
    std::optional<PurchaseLineDraft> line;
    QString error;
};
PurchaseLineCheck checkPurchaseLine(const QList<PurchaseLineDraft>& lines, const Product& product,
                                    std::optional<double> quantity, std::optional<double> unitCost,
                                    const QString& batchNumber,
                                    const std::optional<QDate>& expiryDate);

// The line's sum as the dialog shows it: "3 × 33.33 دج" for a piece product; for a weighed one
// the quantity and cost with their unit and price basis, "1.25 كغ × 640.00 دج ÷ 1 كغ".
QString purchaseLineFormula(const PurchaseLineDraft& line);
// The formula, then " • دفعة ", the batch number, " • " and the expiry date for a line with a
// batch.
QString purchaseLineDetail(const PurchaseLineDraft& line);
// The purchases list's second line: local time, the number of products and, when there is one,
// the supplier's invoice ("2026-03-01 09:30 • 2 منتج • فاتورة MH-1").
QString purchaseRowDetail(const PurchaseSummary& purchase);

// What the purchase dialog returns.
struct PurchaseDraft {
    Supplier supplier;
    std::optional<QString> supplierInvoice = std::nullopt;
    std::optional<QString> notes = std::nullopt;
    QList<PurchaseLineDraft> lines;                         // at least one
    std::optional<QString> clientRequestId = std::nullopt;  // kept while the draft is retried
};

// The supplier's id, the invoice, the notes and the lines as they travel.
Json requestKey(const PurchaseDraft& draft);
// A purchase is no cash session's (see CashMovementDraft).
inline bool sentWithCashSession(const PurchaseDraft&) {
    return false;
}

// The answer to a recorded purchase.
struct PurchaseResult {
    QString purchaseNumber;
    double totalAmount = 0;

    static PurchaseResult fromJson(const Json& value);
};
