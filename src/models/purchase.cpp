/*
 * Reads purchase answers from the server, checks and prices the lines of a purchase being entered,
 * and builds the texts and request key the purchase screens use. A line is priced per price basis:
 * its total is quantity × unit cost ÷ basis, rounded to money. purchaseTotal adds those rounded
 * line totals. checkPurchaseLine is the check a line must pass before it joins a draft, and
 * requestKey then serialises the whole draft through each line's toWireJson.
 */
#include "models/purchase.h"

#include <cmath>

#include "core/json_reader.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"

PurchaseSummary PurchaseSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    // The id is checked with requireNumber but is not stored in the summary.
    json.requireNumber("id");
    PurchaseSummary summary;
    summary.purchaseNumber = json.string("purchaseNumber");
    summary.supplierName = json.string("supplierName");
    summary.supplierInvoice = json.optString("supplierInvoice");
    summary.purchasedAtUtc = json.date("purchasedAtUtc");
    summary.totalAmount = json.number("totalAmount");
    summary.itemCount = json.integer("itemCount");
    return summary;
}

double PurchaseLineDraft::priceBasisOf(const Product& product) {
    return product.priceBasisQuantity > 0 ? product.priceBasisQuantity : 1.0;
}

double PurchaseLineDraft::total() const {
    // For example, 1.25 kg at 640 with a basis of 1 kg gives 1.25 × 640 ÷ 1 = 800.00. Three pieces
    // at 33.333 with a basis of 1 give 99.999, which rounds to 100.00.
    return roundMoney(quantity * unitCost / priceBasis());
}

Json PurchaseLineDraft::toWireJson() const {
    // The quantity is sent as typed, but the unit cost is rounded to money. A missing batch or
    // expiry date goes as JSON null, and a date goes in the text form that dateValue gives.
    return Json{
        {"productId", product.id},
        {"quantity", quantity},
        {"unitCost", roundMoney(unitCost)},
        {"batchNumber", batchNumber ? Json(toStd(*batchNumber)) : Json()},
        {"expiryDate", expiryDate ? Json(toStd(dateValue(*expiryDate))) : Json()},
    };
}

double purchaseTotal(const QList<PurchaseLineDraft>& lines) {
    // Each line total is rounded before it is added, so this sum can differ from rounding one sum
    // of the unrounded amounts.
    double total = 0;
    for (const PurchaseLineDraft& line : lines) {
        total += line.total();
    }
    return total;
}

PurchaseLineCheck checkPurchaseLine(const QList<PurchaseLineDraft>& lines, const Product& product,
                                    std::optional<double> quantity, std::optional<double> unitCost,
                                    const QString& batchNumber,
                                    const std::optional<QDate>& expiryDate) {
    // A quantity that is missing, not finite or not above zero fails this check, and so does a
    // cost that is missing, not finite or negative. A cost of zero is allowed.
    if (!quantity || !std::isfinite(*quantity) || *quantity <= 0 || !unitCost ||
        !std::isfinite(*unitCost) || *unitCost < 0) {
        return {std::nullopt, QStringLiteral("أدخل كمية وتكلفة صحيحتين.")};
    }
    // A product may appear on only one line, and lines are matched by product id.
    for (const PurchaseLineDraft& line : lines) {
        if (line.product.id == product.id) {
            return {std::nullopt, QStringLiteral("المنتج موجود بالفعل في الفاتورة.")};
        }
    }
    const QString batch = trimText(batchNumber);
    // Only a product that tracks expiry needs a batch number that is not blank after trimming and
    // a valid expiry date.
    if (product.trackExpiry && (batch.isEmpty() || !expiryDate || !expiryDate->isValid())) {
        return {std::nullopt, QStringLiteral("أدخل رقم الدفعة وتاريخ انتهاء الصلاحية.")};
    }
    PurchaseLineDraft line;
    line.product = product;
    line.quantity = *quantity;
    line.unitCost = *unitCost;
    // For any other product, a typed batch or date is dropped, so the line carries neither.
    if (product.trackExpiry) {
        line.batchNumber = batch;
        line.expiryDate = expiryDate;
    }
    return {line, QString()};
}

PurchaseResult PurchaseResult::fromJson(const Json& value) {
    const JsonReader json(value);
    // The id and wasAlreadyProcessed are checked for type but not kept in the result.
    json.requireNumber("id");
    PurchaseResult result;
    result.purchaseNumber = json.string("purchaseNumber");
    result.totalAmount = json.number("totalAmount");
    json.requireBoolean("wasAlreadyProcessed");
    return result;
}

QString purchaseLineFormula(const PurchaseLineDraft& line) {
    const QString cost = formatMoney(line.unitCost);
    // Only weighed products show their unit and price basis in the formula.
    if (!line.product.isWeighed()) {
        return formatQuantity(line.quantity) + QStringLiteral(" × ") + cost;
    }
    const QString unit = QStringLiteral(" ") + line.product.unitName;
    return formatQuantity(line.quantity) + unit + QStringLiteral(" × ") + cost +
           QStringLiteral(" ÷ ") + formatQuantity(line.priceBasis()) + unit;
}

QString purchaseLineDetail(const PurchaseLineDraft& line) {
    QString text = purchaseLineFormula(line);
    // The expiry date is printed only under a batch, so a date without a batch is not shown.
    // leftToRightIsolate keeps Latin batch numbers and dates in reading order inside the Arabic
    // text.
    if (line.batchNumber) {
        text += QStringLiteral(" • دفعة ") + leftToRightIsolate(*line.batchNumber);
        if (line.expiryDate) {
            text += QStringLiteral(" • ") + leftToRightIsolate(dateValue(*line.expiryDate));
        }
    }
    return text;
}

QString purchaseRowDetail(const PurchaseSummary& purchase) {
    QString text = leftToRightIsolate(localMinuteText(purchase.purchasedAtUtc)) +
                   QStringLiteral(" • ") + QString::number(purchase.itemCount) +
                   QStringLiteral(" منتج");
    // An empty invoice text is treated the same as a missing one.
    if (purchase.supplierInvoice && !purchase.supplierInvoice->isEmpty()) {
        text += QStringLiteral(" • فاتورة ") + leftToRightIsolate(*purchase.supplierInvoice);
    }
    return text;
}

// The key holds the supplier id, the invoice, the notes and the wire lines, in that order.
// clientRequestId is not part of it, so two drafts with the same content give the same key.
Json requestKey(const PurchaseDraft& draft) {
    Json lines = Json::array();
    for (const PurchaseLineDraft& line : draft.lines) {
        lines.push_back(line.toWireJson());
    }
    return Json::array(
        {draft.supplier.id, optionalText(draft.supplierInvoice), optionalText(draft.notes), lines});
}
