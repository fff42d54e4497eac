/*
 * Reads the sales search answer from JSON: a page of rows plus totals over every match. It also
 * reads a recorded return, gives each sale status code its Arabic label, and builds the key of a
 * return draft. SalesPage::fromJson reads its rows through SaleHistory::fromJson and its nested
 * summary object through SalesSummary::fromJson.
 */
#include "models/sales_records.h"

#include <algorithm>

#include "core/json_reader.h"

SalesSummary SalesSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    SalesSummary summary;
    summary.invoiceCount = json.integer("invoiceCount");
    summary.salesTotal = json.number("salesTotal");
    summary.returnedTotal = json.number("returnedTotal");
    summary.netTotal = json.number("netTotal");
    summary.averageTicket = json.number("averageTicket");
    summary.cashTotal = json.number("cashTotal");
    summary.cardTotal = json.number("cardTotal");
    return summary;
}

SaleHistory SaleHistory::fromJson(const Json& value) {
    const JsonReader json(value);
    SaleHistory sale;
    sale.id = json.integer("id");
    sale.saleNumber = json.string("saleNumber");
    sale.soldAtUtc = json.date("soldAtUtc");
    sale.cashierName = json.string("cashierName");
    sale.registerName = json.string("registerName");
    // Kept as the raw code, which saleStatusLabel turns into text. The sale total after it is only
    // read, never kept.
    sale.status = json.integer("status");
    json.requireNumber("total");
    sale.returnedAmount = json.number("returnedAmount");
    sale.netTotal = json.number("netTotal");
    return sale;
}

QString saleStatusLabel(qint64 status) {
    switch (status) {
        case 1:
            return QStringLiteral("مكتملة");
        case 2:
            return QStringLiteral("ملغاة");
        case 3:
            return QStringLiteral("إرجاع جزئي");
        case 4:
            return QStringLiteral("مرجعة بالكامل");
        default:
            // Any code outside 1 to 4 lands here, zero and negative codes included.
            return QStringLiteral("غير معروفة");
    }
}

SalesPage SalesPage::fromJson(const Json& value) {
    const JsonReader json(value);
    SalesPage page;
    page.items = json.list<SaleHistory>("items");
    page.totalCount = json.integer("totalCount");
    // The pages step from the answer's page number: one below 1 would ask for page 0.
    page.page = std::max<qint64>(1, json.integer("page"));
    json.requireNumber("pageSize");
    page.totalPages = json.integer("totalPages");
    // The totals come from a nested object under their own key, not from the page's top level.
    page.summary = SalesSummary::fromJson(json.raw("summary"));
    return page;
}

SaleReturnResult SaleReturnResult::fromJson(const Json& value) {
    const JsonReader json(value);
    SaleReturnResult result;
    // The return's id, the sale id and the return time are only read. The result keeps just the
    // number and the amount.
    json.requireNumber("id");
    result.returnNumber = json.string("returnNumber");
    json.requireNumber("saleId");
    result.totalAmount = json.number("totalAmount");
    (void)json.date("returnedAtUtc");
    return result;
}

// Builds [saleId, reason, [[saleItemId, quantity], ...]] in the draft's line order.
// clientRequestId is left out, so a draft gives the same key whether or not one has been set.
Json requestKey(const SaleReturnDraft& draft) {
    Json items = Json::array();
    for (const SaleReturnLineDraft& item : draft.items) {
        items.push_back(Json::array({item.saleItemId, item.quantity}));
    }
    return Json::array({draft.saleId, toStd(draft.reason), items});
}
