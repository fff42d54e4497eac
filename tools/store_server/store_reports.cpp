/*
 * Builds the period sales report as JSON and as an xlsx workbook. readReportFilter checks the
 * query, and periodReportJson calls reportFigures twice: once for the requested days and once for
 * the same number of days just before them. The totals, daily trend, payment split, top products,
 * two departments and cashier table are all derived from those two sets of figures. reportFigures
 * walks sales and returns, and for an unfiltered report also the shop-wide money and stock
 * records, placing each record by the local day of its UTC timestamp. periodReportWorkbook
 * computes the same JSON and copies part of it into three right-to-left sheets.
 */
#include <QDir>
#include <QMap>
#include <algorithm>
#include <cmath>

#include "store_reports.h"
#include "wire.h"
#include "workbook.h"

namespace store_server {

namespace {

// Turns a stored UTC timestamp into the server's local calendar day, so a record near midnight UTC
// can land on the neighbouring day; unparsable text gives a null QDate.
QDate localDay(const QString& utcText) {
    const std::optional<QDateTime> instant = parseInstant(utcText);
    return instant ? instant->toLocalTime().date() : QDate();
}

// An absent parameter gives nullopt, meaning no filter; a present one is parsed by queryInteger.
std::optional<qint64> queryOptional(const HttpRequest& request, const char* name) {
    if (!request.queryValue(QString::fromLatin1(name))) {
        return std::nullopt;
    }
    return queryInteger(request, QString::fromLatin1(name));
}

// Percent change against the previous period; from nothing, anything is a full rise.
double changePercent(double current, double previous) {
    // Examples: 0 to 0 gives 0, 0 to 50 gives 100, 80 to 100 gives 25, 100 to 80 gives -20; fabs
    // makes a move from -50 to 50 read as +200 rather than -200.
    if (previous == 0) {
        return current == 0 ? 0 : 100;
    }
    return round2((current - previous) / std::fabs(previous) * 100);
}

std::string day(const QDate& date) {
    // ISO format gives yyyy-MM-dd, the form used for every date in the report.
    return date.toString(Qt::ISODate).toStdString();
}

}  // namespace

// Both bounds are required and inclusive, so from equal to to is a one-day report.
ReportRoutes::ReportFilter ReportRoutes::readReportFilter(const HttpRequest& request) const {
    ReportFilter filter;
    filter.from = requireQueryDate(request, "from");
    filter.to = requireQueryDate(request, "to");
    if (filter.to < filter.from) {
        refuse(400, "validation_failed", QStringLiteral("بداية الفترة بعد نهايتها."));
    }
    // daysTo counts the gap, so a span of exactly 3660 days (3661 calendar days inclusive) is
    // still accepted.
    if (filter.from.daysTo(filter.to) > 3660) {
        refuse(400, "validation_failed", QStringLiteral("الفترة أطول من عشر سنوات."));
    }
    filter.cashierId = queryOptional(request, "cashierId");
    filter.registerId = queryOptional(request, "registerId");
    filter.paymentMethod = queryOptional(request, "paymentMethod");
    return filter;
}

// The range is passed apart from the filter so the same cashier, register and payment filters can
// be applied to the previous period.
ReportRoutes::ReportFigures ReportRoutes::reportFigures(const ReportFilter& filter,
                                                        const QDate& from, const QDate& to) const {
    ReportFigures f;
    for (const auto& [id, sale] : store_.sales_) {
        const QDate soldOn = localDay(sale.soldAtUtc);
        if (soldOn < from || soldOn > to) {
            continue;
        }
        // Each filter applies only when present; paymentKind decides how the sale's payments
        // compare with the paymentMethod filter.
        if ((filter.cashierId && sale.userId != *filter.cashierId) ||
            (filter.registerId && sale.registerId != *filter.registerId) ||
            (filter.paymentMethod && paymentKind(sale) != *filter.paymentMethod)) {
            continue;
        }
        ++f.saleCount;
        f.salesTotal += sale.total;
        // The day entry is created on first use, so only days with activity appear in days.
        ReportDay& dayFigures = f.days[soldOn];
        ++dayFigures.saleCount;
        dayFigures.salesTotal += sale.total;
        // Cash is what stayed in the drawer: the cash part, change given back.
        for (const Payment& payment : sale.payments) {
            (payment.method == 1 ? f.cashSales : f.cardSales) += payment.amount;
        }
        ReportCashier& cashier = f.cashiers[sale.userId];
        ++cashier.saleCount;
        cashier.salesTotal += sale.total;
        // The discount is shared by the lines in proportion to their totals.
        const double share = sale.subtotal > 0 ? sale.total / sale.subtotal : 1;
        bool zeroCostSale = false;
        for (qsizetype i = 0; i < sale.lines.size(); ++i) {
            const Line& line = sale.lines[i];
            const DemoProduct* product = store_.findProduct(line.productId);
            // A line whose product no longer exists is left out of profit and product figures,
            // although the sale's total was already counted above.
            if (!product) {
                continue;
            }
            const double amount = sale.lineTotals[i] * share;
            // Cost is scaled by the price basis quantity: costPrice 12, basis 1000 and quantity
            // 250 give a cost of 3.
            const double cost = product->costPrice * line.quantity / product->priceBasisQuantity;
            const double profit = amount - cost;
            f.grossProfit += profit;
            f.soldItemQuantity += line.quantity;
            dayFigures.grossProfit += profit;
            // A zero or negative cost price means the line's profit counts the whole amount; such
            // lines mark the sale, which is then counted once however many lines it has.
            if (product->costPrice <= 0) {
                ++f.zeroCostLineCount;
                f.zeroCostSalesTotal += amount;
                zeroCostSale = true;
            }
            // Weighed lines are also summed into separate quantity, sales and profit totals.
            if (product->isWeighed()) {
                f.weightedQuantityKg += line.quantity;
                f.weightedSalesTotal += amount;
                f.weightedGrossProfit += profit;
            }
            ReportProduct& sold = f.products[product->id];
            sold.quantity += line.quantity;
            sold.salesTotal += amount;
            sold.grossProfit += profit;
        }
        // The bool adds 0 or 1, so each sale counts at most once.
        f.zeroCostInvoiceCount += zeroCostSale;
    }
    // A return counts on its own day, within the filters of the sale it returns; it takes its
    // amount off the sales and the margin of its lines off the gross profit.
    for (const auto& [id, returned] : store_.returns_) {
        const QDate on = localDay(returned.returnedAtUtc);
        // A return whose sale is not found is skipped, since the sale is what the filters are
        // tested on.
        const auto sold = store_.sales_.find(returned.saleId);
        if (on < from || on > to || sold == store_.sales_.end()) {
            continue;
        }
        const SaleRecord& sale = sold->second;
        if ((filter.cashierId && sale.userId != *filter.cashierId) ||
            (filter.registerId && sale.registerId != *filter.registerId) ||
            (filter.paymentMethod && paymentKind(sale) != *filter.paymentMethod)) {
            continue;
        }
        ++f.returnCount;
        f.returnsTotal += returned.totalAmount;
        f.days[on].returnsTotal += returned.totalAmount;
        f.cashiers[sale.userId].returnedTotal += returned.totalAmount;
        for (const ReturnLine& line : returned.lines) {
            const DemoProduct* product = store_.findProduct(line.productId);
            const double basis = product ? product->priceBasisQuantity : 1;
            // The cost recorded on the return line wins; otherwise the product's current cost, or
            // 0 with a basis of 1 if the product is gone.
            const double cost = line.unitCost.value_or(product ? product->costPrice : 0);
            if (cost <= 0) {
                ++f.zeroCostReturnLineCount;
            }
            // Example: amount 30, cost 10, quantity 2, basis 1 give a margin of 10, which is taken
            // off gross profit; zero-cost lines take off their whole amount.
            const double margin = line.amount - cost * line.quantity / basis;
            f.grossProfit -= margin;
            f.days[on].grossProfit -= margin;
        }
    }

    // Money moved outside the sales belongs to the whole shop: a filtered report leaves it out.
    f.wholeShop = !filter.cashierId && !filter.registerId && !filter.paymentMethod;
    // A filtered report stops here, so its expenses, deposits, withdrawals, purchases and losses
    // all stay zero.
    if (!f.wholeShop) {
        return f;
    }
    for (const CashMovementRecord& movement : store_.cashMovements_) {
        const QDate on = localDay(movement.createdAtUtc);
        if (on < from || on > to) {
            continue;
        }
        // Types 1, 2 and 3 go to expenses, deposits and withdrawals; any other type counts as cash
        // paid to suppliers.
        switch (movement.movementType) {
            case 1:
                f.expensesTotal += movement.amount;
                ++f.expenseCount;
                break;
            case 2:
                f.depositsTotal += movement.amount;
                break;
            case 3:
                f.withdrawalsTotal += movement.amount;
                break;
            default:
                f.cashSupplierPayments += movement.amount;
                break;
        }
    }
    // Supplier payments are summed here whatever the payment method, apart from the cash movements
    // counted above.
    for (const DemoSupplierPayment& payment : store_.data_.supplierPayments) {
        const QDate on = localDay(payment.paidAtUtc);
        if (on >= from && on <= to) {
            f.supplierPaymentsTotal += payment.amount;
        }
    }
    for (const DemoDamage& damage : store_.data_.damages) {
        const QDate on = localDay(damage.recordedAtUtc);
        if (on >= from && on <= to) {
            ++f.damageLossCount;
            f.damageLossesTotal += damage.lossAmount;
        }
    }
    for (const DemoAdjustment& adjustment : store_.data_.adjustments) {
        const QDate on = localDay(adjustment.adjustedAtUtc);
        // Only adjustments with a positive loss count, so stock increases add nothing.
        if (on >= from && on <= to && adjustment.lossAmount > 0) {
            ++f.adjustmentLossCount;
            f.adjustmentLossesTotal += adjustment.lossAmount;
        }
    }
    for (const DemoPurchase& purchase : store_.data_.purchases) {
        const QDate on = localDay(purchase.purchasedAtUtc);
        if (on >= from && on <= to) {
            f.purchasesTotal += purchase.totalAmount;
            ++f.purchaseCount;
        }
    }
    return f;
}

Json ReportRoutes::periodReportJson(const ReportFilter& filter) const {
    // Example: a 7-day period gives a previous period of 7 days ending the day before from.
    const qint64 dayCount = filter.from.daysTo(filter.to) + 1;
    const QDate previousTo = filter.from.addDays(-1);
    const QDate previousFrom = previousTo.addDays(-(dayCount - 1));
    const ReportFigures f = reportFigures(filter, filter.from, filter.to);
    const ReportFigures before = reportFigures(filter, previousFrom, previousTo);

    const double netSales = round2(f.salesTotal - f.returnsTotal);
    const double grossProfit = round2(f.grossProfit);
    const double expenses = round2(f.expensesTotal);
    const double net = round2(grossProfit - expenses);
    // Stock losses belong to the whole shop, like the expenses: a filtered report has none.
    const double losses = f.damageLossesTotal + f.adjustmentLossesTotal;
    const double realNet = round2(net - losses);
    // The previous real net is built the same way as realNet; under a filter both periods have no
    // expenses or losses, so it reduces to gross profit.
    const double realNetBefore = round2(before.grossProfit - before.expensesTotal -
                                        before.damageLossesTotal - before.adjustmentLossesTotal);
    // Profit counts as complete only for an unfiltered report where every sold line had a cost;
    // zero-cost return lines do not affect it.
    const bool complete = f.wholeShop && f.zeroCostLineCount == 0;

    Json trend = Json::array();
    for (QDate d = filter.from; d <= filter.to; d = d.addDays(1)) {
        // value returns an empty ReportDay for days without activity, so every day in the range
        // gets a row of zeros.
        const ReportDay figures = f.days.value(d);
        trend.push_back({{"date", day(d)},
                         {"saleCount", figures.saleCount},
                         {"salesTotal", round2(figures.salesTotal)},
                         {"returnsTotal", round2(figures.returnsTotal)},
                         {"netSalesTotal", round2(figures.salesTotal - figures.returnsTotal)},
                         {"grossProfit", round2(figures.grossProfit)}});
    }

    // Percentages are taken of cash plus card, and are 0 when nothing was paid.
    const double paid = f.cashSales + f.cardSales;
    Json payments = Json::array();
    for (const auto& [method, label, amount] :
         {std::tuple{1, "نقدي", f.cashSales}, std::tuple{2, "بطاقة", f.cardSales}}) {
        payments.push_back({{"method", method},
                            {"label", label},
                            {"amount", round2(amount)},
                            {"percentage", paid > 0 ? round2(amount / paid * 100) : 0.0}});
    }

    QList<std::pair<qint64, ReportProduct>> ranked(f.products.begin(), f.products.end());
    // Ranked by sales total, highest first; the stable sort keeps the map's order among ties.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second.salesTotal > b.second.salesTotal;
    });
    Json products = Json::array();
    // Keyed by measureMode; below, mode 1 gets the weighed department label, every other mode the
    // piece label, and categoryId is the mode plus one.
    std::map<int, ReportProduct> byKind;  // the demo shop's two departments: by piece, by weight
    for (const auto& [productId, sold] : ranked) {
        const DemoProduct* product = store_.findProduct(productId);
        ReportProduct& kind = byKind[product->measureMode];
        kind.salesTotal += sold.salesTotal;
        kind.grossProfit += sold.grossProfit;
        // Only the first ten ranked products are listed, but every product adds into byKind.
        if (products.size() < 10) {
            products.push_back({{"productId", productId},
                                {"productName", toStd(product->name)},
                                {"sku", toStd(product->sku)},
                                {"unitName", toStd(product->unitName)},
                                {"measureMode", product->measureMode},
                                {"quantity", round3(sold.quantity)},
                                {"salesTotal", round2(sold.salesTotal)},
                                {"grossProfit", round2(sold.grossProfit)}});
        }
    }
    Json categories = Json::array();
    QList<std::pair<int, ReportProduct>> kinds(byKind.begin(), byKind.end());
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
        return a.second.salesTotal > b.second.salesTotal;
    });
    for (const auto& [kind, sold] : kinds) {
        categories.push_back({{"categoryId", kind + 1},
                              {"categoryName", kind == 1 ? "مواد بالوزن" : "مواد بالقطعة"},
                              {"salesTotal", round2(sold.salesTotal)},
                              {"grossProfit", round2(sold.grossProfit)}});
    }

    Json cashiers = Json::array();
    // Cashiers come out in the map's key order, with an empty name for a user that is no longer
    // found.
    for (auto it = f.cashiers.begin(); it != f.cashiers.end(); ++it) {
        const DemoUser* user = store_.findUser(it.key());
        const ReportCashier& c = it.value();
        cashiers.push_back(
            {{"userId", it.key()},
             {"displayName", toStd(user ? user->displayName : QString())},
             {"saleCount", c.saleCount},
             {"salesTotal", round2(c.salesTotal)},
             {"returnedTotal", round2(c.returnedTotal)},
             {"netSalesTotal", round2(c.salesTotal - c.returnedTotal)},
             {"averageTicket", c.saleCount ? round2(c.salesTotal / c.saleCount) : 0.0}});
    }

    // Low stock is read from current stock rather than from the period; a product at its minimum,
    // including zero stock with a zero minimum, counts.
    int lowStock = 0;
    for (const DemoProduct& product : store_.data_.products) {
        lowStock +=
            product.isActive && product.trackStock && product.stockQuantity <= product.minimumStock;
    }
    // A filtered report gets null for shop-wide figures rather than a misleading 0.
    const auto shopOnly = [&](double value) { return f.wholeShop ? Json(round2(value)) : Json(); };
    // Cash in is drawer cash from sales plus deposits; cash out is withdrawals, expenses and cash
    // supplier payments.
    const double cashIn = f.cashSales + f.depositsTotal;
    const double cashOut = f.withdrawalsTotal + f.expensesTotal + f.cashSupplierPayments;
    return Json{
        {"from", day(filter.from)},
        {"to", day(filter.to)},
        {"dayCount", dayCount},
        {"saleCount", f.saleCount},
        {"returnCount", f.returnCount},
        {"salesTotal", round2(f.salesTotal)},
        {"returnsTotal", round2(f.returnsTotal)},
        {"netSalesTotal", netSales},
        {"averageTicket", f.saleCount ? round2(netSales / f.saleCount) : 0.0},
        {"cashSales", round2(f.cashSales)},
        {"cardSales", round2(f.cardSales)},
        {"depositsTotal", round2(f.depositsTotal)},
        {"withdrawalsTotal", round2(f.withdrawalsTotal)},
        {"supplierPaymentsTotal", round2(f.supplierPaymentsTotal)},
        {"purchasesTotal", round2(f.purchasesTotal)},
        {"lowStockCount", lowStock},
        {"weightedQuantityKg", round3(f.weightedQuantityKg)},
        {"weightedSalesTotal", round2(f.weightedSalesTotal)},
        {"weightedGrossProfit", round2(f.weightedGrossProfit)},
        {"soldItemQuantity", round3(f.soldItemQuantity)},
        {"estimatedGrossProfit", grossProfit},
        {"grossProfit", grossProfit},
        {"expenseCount", f.expenseCount},
        {"expensesTotal", expenses},
        {"operatingExpensesTotal", expenses},
        {"estimatedNetProfit", net},
        {"purchaseCount", f.purchaseCount},
        {"inventoryLossesTotal", shopOnly(losses)},
        {"damageExpiryLossesTotal", shopOnly(f.damageLossesTotal)},
        {"adjustmentDecreaseLossesTotal", shopOnly(f.adjustmentLossesTotal)},
        {"unverifiedInventoryLossCount", 0},
        {"inventoryLossCount", f.damageLossCount + f.adjustmentLossCount},
        {"damageExpiryLossCount", f.damageLossCount},
        {"adjustmentDecreaseLossCount", f.adjustmentLossCount},
        {"realNetProfit", shopOnly(realNet)},
        {"cashInTotal", shopOnly(cashIn)},
        {"cashOutTotal", shopOnly(cashOut)},
        {"netCashFlow", shopOnly(cashIn - cashOut)},
        {"zeroCostInvoiceCount", f.zeroCostInvoiceCount},
        {"zeroCostLineCount", f.zeroCostLineCount},
        {"zeroCostReturnLineCount", f.zeroCostReturnLineCount},
        {"zeroCostSalesTotal", round2(f.zeroCostSalesTotal)},
        {"profitScopeIsComplete", f.wholeShop},
        {"profitIsComplete", complete},
        {"profitWarning", complete ? Json() : Json("الربح تقديري")},
        {"comparison",
         {{"salesChangePercent", changePercent(f.salesTotal, before.salesTotal)},
          {"netSalesChangePercent",
           changePercent(f.salesTotal - f.returnsTotal, before.salesTotal - before.returnsTotal)},
          {"profitChangePercent", changePercent(realNet, realNetBefore)},
          {"invoiceCountChangePercent", changePercent(f.saleCount, before.saleCount)},
          {"previousFrom", day(previousFrom)},
          {"previousTo", day(previousTo)}}},
        {"trend", trend},
        {"payments", payments},
        {"topProducts", products},
        {"topCategories", categories},
        {"cashiers", cashiers},
    };
}

HttpResponse ReportRoutes::periodReport(const HttpRequest& request) const {
    return HttpResponse::json(200, periodReportJson(readReportFilter(request)));
}

HttpResponse ReportRoutes::periodReportWorkbook(const HttpRequest& request) const {
    // The report is computed and checked in full before any workbook is built.
    const Json report = periodReportJson(readReportFilter(request));
    return workbookResponse(
        "report.xlsx",
        [&](lxw_workbook* workbook) {
            lxw_format* heading = workbook_add_format(workbook);
            format_set_bold(heading);
            lxw_format* money = workbook_add_format(workbook);
            format_set_num_format(money, "0.00");

            lxw_worksheet* summary = workbook_add_worksheet(workbook, "الملخص");
            worksheet_right_to_left(summary);
            worksheet_set_column(summary, 0, 0, 28, nullptr);
            worksheet_set_column(summary, 1, 1, 16, nullptr);
            const std::string period =
                report["from"].get<std::string>() + " - " + report["to"].get<std::string>();
            worksheet_write_string(summary, 0, 0, "الفترة", heading);
            worksheet_write_string(summary, 0, 1, period.c_str(), nullptr);
            lxw_row_t row = 1;
            // Each pair maps a row label to a report key; every key here must hold a number, since
            // it is read with get<double>.
            for (const auto& [label, key] :
                 std::initializer_list<std::pair<const char*, const char*>>{
                     {"عدد الفواتير", "saleCount"},
                     {"إجمالي المبيعات", "salesTotal"},
                     {"المرتجعات", "returnsTotal"},
                     {"صافي المبيعات", "netSalesTotal"},
                     {"متوسط الفاتورة", "averageTicket"},
                     {"المبيعات النقدية", "cashSales"},
                     {"المبيعات بالبطاقة", "cardSales"},
                     {"الربح الإجمالي", "grossProfit"},
                     {"مصاريف التشغيل", "operatingExpensesTotal"},
                     {"الإيداعات", "depositsTotal"},
                     {"السحوبات", "withdrawalsTotal"},
                     {"مدفوعات الموردين", "supplierPaymentsTotal"},
                     {"المشتريات", "purchasesTotal"}}) {
                worksheet_write_string(summary, row, 0, label, nullptr);
                worksheet_write_number(summary, row, 1, report[key].get<double>(), money);
                ++row;
            }

            lxw_worksheet* days = workbook_add_worksheet(workbook, "الأيام");
            worksheet_right_to_left(days);
            const char* dayHeadings[] = {"اليوم", "الفواتير", "صافي المبيعات", "الربح الإجمالي"};
            for (lxw_col_t c = 0; c < 4; ++c) {
                worksheet_write_string(days, 0, c, dayHeadings[c], heading);
            }
            row = 1;
            // One row per trend entry, so the sheet lists every day in the range, including days
            // without sales.
            for (const Json& point : report["trend"]) {
                worksheet_write_string(days, row, 0, point["date"].get<std::string>().c_str(),
                                       nullptr);
                worksheet_write_number(days, row, 1, point["saleCount"].get<double>(), nullptr);
                worksheet_write_number(days, row, 2, point["netSalesTotal"].get<double>(), money);
                worksheet_write_number(days, row, 3, point["grossProfit"].get<double>(), money);
                ++row;
            }

            lxw_worksheet* cashiers = workbook_add_worksheet(workbook, "الكاشير");
            worksheet_right_to_left(cashiers);
            const char* cashierHeadings[] = {"الكاشير", "الفواتير", "المبيعات", "الصافي"};
            for (lxw_col_t c = 0; c < 4; ++c) {
                worksheet_write_string(cashiers, 0, c, cashierHeadings[c], heading);
            }
            row = 1;
            // Cashier rows follow the order of the report's cashiers array.
            for (const Json& cashier : report["cashiers"]) {
                worksheet_write_string(cashiers, row, 0,
                                       cashier["displayName"].get<std::string>().c_str(), nullptr);
                worksheet_write_number(cashiers, row, 1, cashier["saleCount"].get<double>(),
                                       nullptr);
                worksheet_write_number(cashiers, row, 2, cashier["salesTotal"].get<double>(),
                                       money);
                worksheet_write_number(cashiers, row, 3, cashier["netSalesTotal"].get<double>(),
                                       money);
                ++row;
            }
        },
        "export_failed", QStringLiteral("تعذر إنشاء ملف التقرير."));
}

}  // namespace store_server
