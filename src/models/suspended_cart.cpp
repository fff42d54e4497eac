/*
 * Reads parked-cart summaries, items and details from JSON and builds the key that identifies a
 * parking request. It also matches a listed parked cart against a cart whose parking answer was
 * lost.
 */
#include "models/suspended_cart.h"

#include <cmath>

#include "core/json_reader.h"
#include "core/text.h"

SuspendedCartSummary SuspendedCartSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    SuspendedCartSummary summary;
    summary.id = json.integer("id");
    summary.title = json.string("title");
    summary.registerId = json.integer("registerId");
    json.requireString("registerName");
    summary.cashierName = json.string("cashierName");
    summary.itemCount = json.integer("itemCount");
    summary.totalAmount = json.number("totalAmount");
    summary.createdAtUtc = json.date("createdAtUtc");
    return summary;
}

SuspendedCartItem SuspendedCartItem::fromJson(const Json& value) {
    const JsonReader json(value);
    SuspendedCartItem item;
    item.product = Product::fromJson(json.object("product").json());
    item.quantity = json.number("quantity");
    item.sourceScaleBarcode = json.optString("sourceScaleBarcode");
    item.scaleBarcodeProfileId = json.optInteger("scaleBarcodeProfileId");
    item.embeddedTotal = json.optNumber("embeddedTotal");
    return item;
}

SuspendedCartDetail SuspendedCartDetail::fromJson(const Json& value) {
    const JsonReader json(value);
    (void)SuspendedCartSummary::fromJson(json.object("summary").json());
    SuspendedCartDetail detail;
    detail.items = json.list<SuspendedCartItem>("items");
    return detail;
}

Json requestKey(const SuspendCartDraft& draft) {
    Json lines = Json::array();
    for (const CartLine& line : draft.lines) {
        lines.push_back(line.toWireJson());
    }
    // The title is trimmed here as well, so " Table 4 " and "Table 4" give the same key.
    return Json::array({draft.registerId, toStd(trimText(draft.title)), lines});
}

bool mayHoldParking(const SuspendedCartSummary& parked, const QList<CartLine>& lines,
                    const QString& title) {
    double total = 0;
    for (const CartLine& line : lines) {
        total += line.total();
    }
    const QString typed = trimText(title);
    // itemCount is compared with the number of lines, not with their quantities. The summed total
    // is rounded first, and any gap under 0.005 counts as equal. An empty typed title matches any
    // parked title.
    return parked.itemCount == lines.size() &&
           std::fabs(roundMoney(total) - parked.totalAmount) < 0.005 &&
           (typed.isEmpty() || parked.title == typed);
}
