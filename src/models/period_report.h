#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "models/product.h"

// The period report the server computes for a date range and optional filters, with its
// nested summaries. The client keeps what the reports page shows and checks the rest of the
// answer's form. Every list keeps the server's order.

struct ReportComparison {
    double salesChangePercent = 0;
    double netSalesChangePercent = 0;
    double profitChangePercent = 0;
    double invoiceCountChangePercent = 0;
    QDate previousFrom;
    QDate previousTo;

    static ReportComparison fromJson(const Json& value);
    friend bool operator==(const ReportComparison&, const ReportComparison&) = default;
};

struct ReportTrendPoint {
    QDate date;
    double netSalesTotal = 0;

    static ReportTrendPoint fromJson(const Json& value);
    friend bool operator==(const ReportTrendPoint&, const ReportTrendPoint&) = default;
};

struct ReportPaymentSummary {
    QString label;
    double amount = 0;
    double percentage = 0;

    static ReportPaymentSummary fromJson(const Json& value);
    friend bool operator==(const ReportPaymentSummary&, const ReportPaymentSummary&) = default;
};

struct ReportProductSummary {
    QString productName;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    double quantity = 0;
    double salesTotal = 0;
    double grossProfit = 0;

    static ReportProductSummary fromJson(const Json& value);
    friend bool operator==(const ReportProductSummary&, const ReportProductSummary&) = default;
};

struct ReportCategorySummary {
    QString categoryName;
    double salesTotal = 0;

    static ReportCategorySummary fromJson(const Json& value);
    friend bool operator==(const ReportCategorySummary&, const ReportCategorySummary&) = default;
};

struct ReportCashierSummary {
    QString displayName;
    qint64 saleCount = 0;
    double salesTotal = 0;
    double returnedTotal = 0;
    double netSalesTotal = 0;
    double averageTicket = 0;

    static ReportCashierSummary fromJson(const Json& value);
    friend bool operator==(const ReportCashierSummary&, const ReportCashierSummary&) = default;
};

struct PeriodReport {
    QDate from;
    QDate to;
    qint64 saleCount = 0;
    double salesTotal = 0;
    double returnsTotal = 0;
    double netSalesTotal = 0;
    double averageTicket = 0;
    double cashSales = 0;
    double cardSales = 0;
    double depositsTotal = 0;
    double withdrawalsTotal = 0;
    double supplierPaymentsTotal = 0;
    double purchasesTotal = 0;
    qint64 lowStockCount = 0;
    double weightedQuantityKg = 0;
    double weightedSalesTotal = 0;
    double weightedGrossProfit = 0;
    double grossProfit = 0;             // "estimatedGrossProfit" when the server leaves it out
    double operatingExpensesTotal = 0;  // "expensesTotal" when the server leaves it out
    double inventoryLossesTotal = 0;
    double damageExpiryLossesTotal = 0;
    double adjustmentDecreaseLossesTotal = 0;
    qint64 unverifiedInventoryLossCount = 0;
    // Absent when the server cannot give them (a filtered report, for one).
    std::optional<double> realNetProfit;
    std::optional<double> cashInTotal;
    std::optional<double> cashOutTotal;
    std::optional<double> netCashFlow;
    qint64 zeroCostInvoiceCount = 0;
    qint64 zeroCostLineCount = 0;
    qint64 zeroCostReturnLineCount = 0;
    double zeroCostSalesTotal = 0;
    bool profitScopeIsComplete = true;
    bool profitIsComplete = true;
    ReportComparison comparison;
    QList<ReportTrendPoint> trend;
    QList<ReportPaymentSummary> payments;
    QList<ReportProductSummary> topProducts;
    QList<ReportCategorySummary> topCategories;
    QList<ReportCashierSummary> cashiers;

    static PeriodReport fromJson(const Json& value);
    friend bool operator==(const PeriodReport&, const PeriodReport&) = default;
};

// The five values of one report request: the period (both days included) and the optional
// cashier, till and payment method (1 cash, 2 card, 3 mixed).
struct ReportQuery {
    std::optional<qint64> cashierId = std::nullopt;
    QDate from;
    std::optional<qint64> paymentMethod = std::nullopt;
    std::optional<qint64> registerId = std::nullopt;
    QDate to;

    friend bool operator==(const ReportQuery&, const ReportQuery&) = default;
};
