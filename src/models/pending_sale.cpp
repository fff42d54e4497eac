/*
 * Writes a pending sale to its stored JSON form and reads it back, refusing one the till could not
 * have made. Two private helpers, StoredLine and StoredPayment, carry one cart line and one
 * payment part each way; PendingSale::toJson and fromJson loop over them, and fromJson checks the
 * whole sale only after every field is read.
 */
#include "models/pending_sale.h"

#include <algorithm>
#include <cmath>

#include "core/json_reader.h"

namespace {

// A cart line as it is kept: the wire line, its product and the label's total.
struct StoredLine {
    CartLine line;

    // A missing barcode profile or label total is written as JSON null, and fromJson reads those
    // keys back as optional.
    static Json toJson(const CartLine& line) {
        return Json{
            {"product", line.product.toJson()},
            {"quantity", line.quantity},
            {"sourceScaleBarcode", optionalText(line.sourceScaleBarcode)},
            {"scaleBarcodeProfileId",
             line.scaleBarcodeProfileId ? Json(*line.scaleBarcodeProfileId) : Json()},
            {"embeddedTotal", line.embeddedTotal ? Json(*line.embeddedTotal) : Json()},
        };
    }

    static StoredLine fromJson(const Json& value) {
        const JsonReader json(value);
        StoredLine stored;
        // The whole product record comes back with the line, so fitsTheCart can later test the
        // line against that product's limits.
        stored.line.product = Product::fromJson(json.object("product").json());
        stored.line.quantity = json.number("quantity");
        stored.line.sourceScaleBarcode = json.optString("sourceScaleBarcode");
        stored.line.scaleBarcodeProfileId = json.optInteger("scaleBarcodeProfileId");
        stored.line.embeddedTotal = json.optNumber("embeddedTotal");
        return stored;
    }
};

struct StoredPayment {
    SalePaymentDraft payment;

    static Json toJson(const SalePaymentDraft& payment) {
        // The method is stored as its wire code, the integer that salePaymentMethodFromCode turns
        // back into a method.
        return Json{{"method", wireCode(payment.method)}, {"amount", payment.amount}};
    }

    static StoredPayment fromJson(const Json& value) {
        const JsonReader json(value);
        return StoredPayment{{salePaymentMethodFromCode(json.integer("method")),
                              json.number("amount")}};
    }
};

}  // namespace

double PendingSale::subtotal() const {
    double sum = 0;
    for (const CartLine& line : lines) {
        sum += line.total();
    }
    return sum;
}

Json PendingSale::toJson() const {
    Json storedLines = Json::array();
    for (const CartLine& line : lines) {
        storedLines.push_back(StoredLine::toJson(line));
    }
    Json payments = Json::array();
    for (const SalePaymentDraft& part : payment.payments) {
        payments.push_back(StoredPayment::toJson(part));
    }
    return Json{
        {"clientRequestId", toStd(clientRequestId)},
        {"serverUrl", toStd(serverUrl)},
        {"registerId", registerId},
        {"cashSessionId", cashSessionId},
        {"lines", storedLines},
        {"payments", payments},
        {"discountAmount", payment.discountAmount},
        {"cashReceived", payment.cashReceived},
        {"keptAtUtc", keptAtUtc ? Json(toStd(keptAtUtc->toUtcIsoString())) : Json()},
    };
}

// Every field except keptAtUtc goes through a required reader with no default, so a missing id,
// total or list fails the read.
PendingSale PendingSale::fromJson(const Json& value) {
    const JsonReader json(value);
    PendingSale sale;
    sale.clientRequestId = json.string("clientRequestId");
    sale.serverUrl = json.string("serverUrl");
    sale.registerId = json.integer("registerId");
    sale.cashSessionId = json.integer("cashSessionId");
    for (const StoredLine& stored : json.list<StoredLine>("lines")) {
        sale.lines.push_back(stored.line);
    }
    for (const StoredPayment& stored : json.list<StoredPayment>("payments")) {
        sale.payment.payments.push_back(stored.payment);
    }
    sale.payment.discountAmount = json.number("discountAmount");
    sale.payment.cashReceived = json.number("cashReceived");
    sale.keptAtUtc = json.optDate("keptAtUtc");
    // Restored, such a sale would lock an empty cart that nothing can check out.
    if (sale.lines.isEmpty() || sale.payment.payments.isEmpty()) {
        throw JsonShapeException("a pending sale without lines or payments");
    }
    const bool linesFit = std::all_of(sale.lines.cbegin(), sale.lines.cend(),
                                      [](const CartLine& line) { return line.fitsTheCart(); });
    const bool paymentsFit = std::all_of(
        sale.payment.payments.cbegin(), sale.payment.payments.cend(),
        [](const SalePaymentDraft& part) { return part.amount >= 0; });
    // Written as !(x >= 0) so that NaN, for which every comparison is false, is refused as well as
    // a negative value; a payable total or subtotal that overflowed to infinity is refused too.
    if (!linesFit || !paymentsFit || !(sale.payment.discountAmount >= 0) ||
        !(sale.payment.cashReceived >= 0) || !std::isfinite(sale.payment.payableTotal()) ||
        !std::isfinite(sale.subtotal())) {
        throw JsonShapeException("a pending sale the till could not have made");
    }
    return sale;
}
