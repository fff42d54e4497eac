/*
 * Turns the server's sale answers into the structs of sale.h, and maps the payment method to and
 * from its wire code and Arabic label through one two-entry table. Each fromJson wraps the answer
 * in a JsonReader and reads its fields one at a time. Fields the client does not keep are still
 * read, and the result is thrown away. payableTotal sums the payment dialog's lines.
 */
#include "models/sale.h"

#include "core/json_reader.h"
#include "models/wire_enum.h"

namespace {

// Each method's wire code and shown label: cash is 1 and card is 2. wireCode and label both look
// their entry up here.
constexpr std::array<WireEnumEntry<SalePaymentMethod>, 2> salePaymentMethods{{
    {SalePaymentMethod::cash, 1, "نقدي"},
    {SalePaymentMethod::card, 2, "بطاقة"},
}};

}  // namespace

SalePaymentMethod salePaymentMethodFromCode(qint64 code) {
    // Cash is passed as the fallback, so a code outside the table reads as cash.
    return enumFromCode(salePaymentMethods, code, SalePaymentMethod::cash);
}

int wireCode(SalePaymentMethod method) {
    return enumEntry(salePaymentMethods, method).code;
}

QString label(SalePaymentMethod method) {
    return QString::fromUtf8(enumEntry(salePaymentMethods, method).label);
}

// Adds up only the payment lines; cashReceived and discountAmount take no part. Cash 300 and card
// 200 give 500, and no lines give 0.
double CheckoutPayment::payableTotal() const {
    double sum = 0;
    for (const SalePaymentDraft& part : payments) {
        sum += part.amount;
    }
    return sum;
}

SalePayment SalePayment::fromJson(const Json& value) {
    const JsonReader json(value);
    SalePayment payment;
    payment.method = salePaymentMethodFromCode(json.integer("method"));
    payment.amount = json.number("amount");
    return payment;
}

SaleResult SaleResult::fromJson(const Json& value) {
    const JsonReader json(value);
    SaleResult result;
    result.id = json.integer("id");
    result.saleNumber = json.string("saleNumber");
    (void)json.date("soldAtUtc");
    json.requireNumber("subtotal");
    json.requireNumber("discountAmount");
    result.total = json.number("total");
    result.payments = json.list<SalePayment>("payments");
    json.requireNumber("cashReceived");
    result.changeDue = json.number("changeDue");
    json.requireBoolean("wasAlreadyProcessed");
    return result;
}

SaleDetailLine SaleDetailLine::fromJson(const Json& value) {
    const JsonReader json(value);
    SaleDetailLine line;
    line.saleItemId = json.integer("saleItemId");
    json.requireNumber("productId");
    line.productName = json.string("productName");
    json.requireString("sku");
    line.quantity = json.number("quantity");
    line.returnedQuantity = json.number("returnedQuantity");
    line.unitPrice = json.number("unitPrice");
    line.lineTotal = json.number("lineTotal");
    // A line without these fields reads as a piece, in the unit named قطعة, priced per 1 unit.
    line.measureMode = productMeasureModeFromCode(json.integerOr("measureMode", 0));
    line.unitName = json.stringOr("unitName", QStringLiteral("قطعة"));
    line.priceBasisQuantity = json.numberOr("priceBasisQuantity", 1);
    // An absent barcode leaves the optional empty. The scale profile id and embedded total after
    // it are read and dropped.
    line.sourceScaleBarcode = json.optString("sourceScaleBarcode");
    (void)json.optNumber("scaleBarcodeProfileId");
    (void)json.optNumber("embeddedTotal");
    return line;
}

SaleDetails SaleDetails::fromJson(const Json& value) {
    const JsonReader json(value);
    SaleDetails details;
    details.id = json.integer("id");
    details.saleNumber = json.string("saleNumber");
    details.soldAtUtc = json.date("soldAtUtc");
    details.cashierName = json.string("cashierName");
    details.registerName = json.string("registerName");
    json.requireNumber("status");
    details.subtotal = json.number("subtotal");
    details.discountAmount = json.number("discountAmount");
    details.total = json.number("total");
    details.returnedAmount = json.number("returnedAmount");
    details.netTotal = json.number("netTotal");
    details.items = json.list<SaleDetailLine>("items");
    details.payments = json.list<SalePayment>("payments");
    details.cashReceived = json.number("cashReceived");
    details.changeDue = json.number("changeDue");
    return details;
}
