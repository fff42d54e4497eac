/*
 * Declares the routes behind period reports. readReportFilter turns a request into a date range
 * with optional cashier, register and payment-method filters. reportFigures gathers the totals for
 * one range into a ReportFigures value. periodReportJson builds the answer from that filter, and
 * the two public handlers serve the report as JSON or as a workbook.
 */
#pragma once

#include <QDate>
#include <QMap>
#include <map>

#include "http_server.h"
#include "store.h"

namespace store_server {

// Period reports from the sales and their returns, cash movements, supplier payments, purchases
// and stock losses held, for a period and the previous one of the same length.
class ReportRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    HttpResponse periodReport(const HttpRequest& request) const;
    HttpResponse periodReportWorkbook(const HttpRequest& request) const;

private:
    // from and to bound the period. An unset optional field applies no filter on that field.
    struct ReportFilter {
        QDate from;
        QDate to;
        std::optional<qint64> cashierId;
        std::optional<qint64> registerId;
        std::optional<qint64> paymentMethod;  // 1 cash, 2 card, 3 mixed
    };
    struct ReportDay {
        qint64 saleCount = 0;
        double salesTotal = 0;
        double returnsTotal = 0;
        double grossProfit = 0;
    };
    struct ReportProduct {
        double quantity = 0;
        double salesTotal = 0;
        double grossProfit = 0;
    };
    struct ReportCashier {
        qint64 saleCount = 0;
        double salesTotal = 0;
        double returnedTotal = 0;
    };
    // Running totals for one date range. Counts and sums start at zero, so a range with no records
    // reports zeros rather than missing values.
    struct ReportFigures {
        bool wholeShop = true;
        qint64 saleCount = 0;
        double salesTotal = 0;
        double cashSales = 0;
        double cardSales = 0;
        double grossProfit = 0;
        double soldItemQuantity = 0;
        double weightedQuantityKg = 0;
        double weightedSalesTotal = 0;
        double weightedGrossProfit = 0;
        qint64 zeroCostInvoiceCount = 0;
        qint64 zeroCostLineCount = 0;
        double zeroCostSalesTotal = 0;
        double expensesTotal = 0;
        qint64 expenseCount = 0;
        double depositsTotal = 0;
        double withdrawalsTotal = 0;
        double cashSupplierPayments = 0;
        double supplierPaymentsTotal = 0;
        double purchasesTotal = 0;
        qint64 purchaseCount = 0;
        qint64 returnCount = 0;
        double returnsTotal = 0;
        qint64 zeroCostReturnLineCount = 0;
        qint64 damageLossCount = 0;
        double damageLossesTotal = 0;
        qint64 adjustmentLossCount = 0;
        double adjustmentLossesTotal = 0;
        // days is keyed by date and products by id, and both maps iterate in key order. cashiers
        // holds per-cashier totals keyed by id.
        QMap<QDate, ReportDay> days;
        std::map<qint64, ReportProduct> products;
        QMap<qint64, ReportCashier> cashiers;
    };
    ReportFilter readReportFilter(const HttpRequest& request) const;
    // The range is passed apart from the filter, so one filter can be totalled over different
    // ranges, such as a period and the one before it.
    ReportFigures reportFigures(const ReportFilter& filter, const QDate& from,
                                const QDate& to) const;
    Json periodReportJson(const ReportFilter& filter) const;
};

}  // namespace store_server
