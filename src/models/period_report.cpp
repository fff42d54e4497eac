/*
 * Reads the period report and its parts from the server's answer. PeriodReport::fromJson reads
 * each part through that part's own fromJson, and every reader keeps the fields the report shows
 * while still calling the reader on other keys without keeping their values. All dates go through
 * reportDate, so each one is a local calendar day.
 */
#include "models/period_report.h"

#include "core/json_reader.h"

namespace {

// A report's dates are calendar days: the local day of what the server wrote.
QDate reportDate(const JsonReader& json, const char* key) {
    // The instant is turned to local time before the day is taken, so a UTC time late in the
    // evening can land on the next day for a local clock east of UTC.
    return json.date(key).toLocalTime().date();
}

}  // namespace

ReportComparison ReportComparison::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportComparison comparison;
    // The four change figures are required numbers, with no fallback when one is missing.
    comparison.salesChangePercent = json.number("salesChangePercent");
    comparison.netSalesChangePercent = json.number("netSalesChangePercent");
    comparison.profitChangePercent = json.number("profitChangePercent");
    comparison.invoiceCountChangePercent = json.number("invoiceCountChangePercent");
    comparison.previousFrom = reportDate(json, "previousFrom");
    comparison.previousTo = reportDate(json, "previousTo");
    return comparison;
}

ReportTrendPoint ReportTrendPoint::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportTrendPoint point;
    point.date = reportDate(json, "date");
    // saleCount, the sales and returns totals and grossProfit are read only for their form; a
    // point keeps just its day and its net sales.
    json.integer("saleCount");
    json.requireNumber("salesTotal");
    json.requireNumber("returnsTotal");
    point.netSalesTotal = json.number("netSalesTotal");
    json.requireNumber("grossProfit");
    return point;
}

ReportPaymentSummary ReportPaymentSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportPaymentSummary payment;
    // The method code is read and dropped; the payment is shown by its label.
    json.integer("method");
    payment.label = json.string("label");
    payment.amount = json.number("amount");
    payment.percentage = json.number("percentage");
    return payment;
}

ReportProductSummary ReportProductSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportProductSummary product;
    // productId, sku and unitName are checked and dropped, while measureMode is converted and kept
    // beside the quantity.
    json.integer("productId");
    product.productName = json.string("productName");
    json.requireString("sku");
    json.requireString("unitName");
    product.measureMode = productMeasureModeFromCode(json.integer("measureMode"));
    product.quantity = json.number("quantity");
    product.salesTotal = json.number("salesTotal");
    product.grossProfit = json.number("grossProfit");
    return product;
}

ReportCategorySummary ReportCategorySummary::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportCategorySummary category;
    // The category id is optional and dropped; the name is required.
    json.optInteger("categoryId");
    category.categoryName = json.string("categoryName");
    category.salesTotal = json.number("salesTotal");
    json.requireNumber("grossProfit");
    return category;
}

ReportCashierSummary ReportCashierSummary::fromJson(const Json& value) {
    const JsonReader json(value);
    ReportCashierSummary cashier;
    // userId is checked and dropped; the cashier is shown by displayName alone.
    json.integer("userId");
    cashier.displayName = json.string("displayName");
    cashier.saleCount = json.integer("saleCount");
    cashier.salesTotal = json.number("salesTotal");
    cashier.returnedTotal = json.number("returnedTotal");
    cashier.netSalesTotal = json.number("netSalesTotal");
    cashier.averageTicket = json.number("averageTicket");
    return cashier;
}

PeriodReport PeriodReport::fromJson(const Json& value) {
    const JsonReader json(value);
    PeriodReport report;
    report.from = reportDate(json, "from");
    report.to = reportDate(json, "to");
    report.saleCount = json.integer("saleCount");
    report.salesTotal = json.number("salesTotal");
    report.returnsTotal = json.number("returnsTotal");
    report.netSalesTotal = json.number("netSalesTotal");
    report.averageTicket = json.number("averageTicket");
    report.cashSales = json.number("cashSales");
    report.cardSales = json.number("cardSales");
    report.depositsTotal = json.number("depositsTotal");
    report.withdrawalsTotal = json.number("withdrawalsTotal");
    report.supplierPaymentsTotal = json.number("supplierPaymentsTotal");
    report.purchasesTotal = json.number("purchasesTotal");
    report.lowStockCount = json.integer("lowStockCount");
    report.weightedQuantityKg = json.number("weightedQuantityKg");
    report.weightedSalesTotal = json.number("weightedSalesTotal");
    report.weightedGrossProfit = json.number("weightedGrossProfit");
    // Both fallbacks are required keys, so a number is always found.
    report.grossProfit =
        json.optNumber("grossProfit").value_or(json.number("estimatedGrossProfit"));
    report.operatingExpensesTotal =
        json.optNumber("operatingExpensesTotal").value_or(json.number("expensesTotal"));
    // The loss totals and the zero-cost counts and total fall back to 0 when absent.
    report.inventoryLossesTotal = json.numberOr("inventoryLossesTotal", 0);
    report.damageExpiryLossesTotal = json.numberOr("damageExpiryLossesTotal", 0);
    report.adjustmentDecreaseLossesTotal = json.numberOr("adjustmentDecreaseLossesTotal", 0);
    report.unverifiedInventoryLossCount = json.integerOr("unverifiedInventoryLossCount", 0);
    // These four stay none when absent, rather than 0, so a missing figure is told apart from a
    // zero one.
    report.realNetProfit = json.optNumber("realNetProfit");
    report.cashInTotal = json.optNumber("cashInTotal");
    report.cashOutTotal = json.optNumber("cashOutTotal");
    report.netCashFlow = json.optNumber("netCashFlow");
    report.zeroCostInvoiceCount = json.integerOr("zeroCostInvoiceCount", 0);
    report.zeroCostLineCount = json.integerOr("zeroCostLineCount", 0);
    report.zeroCostReturnLineCount = json.integerOr("zeroCostReturnLineCount", 0);
    report.zeroCostSalesTotal = json.numberOr("zeroCostSalesTotal", 0);
    // Both completeness flags fall back to true: an answer without them counts its profit as
    // complete.
    report.profitScopeIsComplete = json.booleanOr("profitScopeIsComplete", true);
    report.profitIsComplete = json.booleanOr("profitIsComplete", true);
    // comparison must be an object and each list is read with no default.
    report.comparison = ReportComparison::fromJson(json.object("comparison").json());
    report.trend = json.list<ReportTrendPoint>("trend");
    report.payments = json.list<ReportPaymentSummary>("payments");
    report.topProducts = json.list<ReportProductSummary>("topProducts");
    report.topCategories = json.list<ReportCategorySummary>("topCategories");
    report.cashiers = json.list<ReportCashierSummary>("cashiers");

    // The rest of the answer's form, checked and not kept.
    json.integer("dayCount");
    json.integer("returnCount");
    json.integer("expenseCount");
    json.integer("purchaseCount");
    json.requireNumber("estimatedGrossProfit");
    json.requireNumber("expensesTotal");
    json.requireNumber("estimatedNetProfit");
    json.requireNumber("soldItemQuantity");
    // The loss counts, the verified and unverified loss totals and profitWarning may be absent;
    // the optional readers allow that.
    json.optInteger("damageExpiryLossCount");
    json.optInteger("adjustmentDecreaseLossCount");
    json.optInteger("inventoryLossCount");
    json.optNumber("verifiedInventoryLossesTotal");
    json.optNumber("unverifiedInventoryLossesTotal");
    json.optString("profitWarning");
    return report;
}
