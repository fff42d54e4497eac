/*
 * Turns a period report into the texts, metric cards and bar sizes of the reports page. metrics
 * builds the card list in a fixed display order and decides for each card whether it carries a
 * change against the comparison period, a note and an alert flag. profitQualityReasons explains
 * why the profit figures may not be reliable. The other helpers format single values, scale the
 * category bars and pick a column count from the page width. All functions read only their
 * arguments.
 */
#include "models/report_figures.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/timestamp.h"
#include "models/till_format.h"

namespace report_figures {

QString moneyOrUnavailable(const std::optional<double>& amount) {
    // A missing amount shows "غير متاح" rather than a zero.
    return amount ? formatMoney(*amount) : QStringLiteral("غير متاح");
}

QString changeText(double changePercent) {
    // The sign is dropped, so −12.34 and 12.34 both read "12.3%".
    return QString::number(std::abs(changePercent), 'f', 1) + QLatin1Char('%');
}

QString quantityText(const ReportProductSummary& product) {
    if (product.measureMode == ProductMeasureMode::weight) {
        return TillFormat::kilograms(product.quantity);
    }
    // Non-weight quantities are rounded to whole units: std::round sends halves away from zero, so
    // 2.5 shows as "3".
    return QString::number(std::round(product.quantity), 'f', 0);
}

QString periodLine(const PeriodReport& report) {
    return QStringLiteral("الفترة: ") + dateValue(report.from) + QStringLiteral(" إلى ") +
           dateValue(report.to) + QStringLiteral(" • المقارنة مع ") +
           dateValue(report.comparison.previousFrom) + QStringLiteral(" إلى ") +
           dateValue(report.comparison.previousTo);
}

QList<Metric> metrics(const PeriodReport& r) {
    const ReportComparison& c = r.comparison;
    // The profit is only a computed figure while the server says it is incomplete.
    const bool partialProfit = r.realNetProfit.has_value() && !r.profitIsComplete;
    // The zero-cost note appears only when at least one sale line had zero cost, for example "2
    // فاتورة • 5 سطر بيع".
    const std::optional<QString> zeroCostNote =
        r.zeroCostLineCount >= 1
            ? std::optional(QString::number(r.zeroCostInvoiceCount) + QStringLiteral(" فاتورة • ") +
                            QString::number(r.zeroCostLineCount) + QStringLiteral(" سطر بيع"))
            : std::nullopt;
    // plain builds a card with no change, no note and the flag false; compared differs only by
    // carrying a change percentage.
    const auto plain = [](const char* label, QString value, const char* icon) {
        return Metric{QString::fromUtf8(label),
                      std::move(value),
                      QString::fromLatin1(icon),
                      std::nullopt,
                      std::nullopt,
                      false};
    };
    const auto compared = [](const char* label, QString value, const char* icon,
                             std::optional<double> change) {
        return Metric{QString::fromUtf8(label),
                      std::move(value),
                      QString::fromLatin1(icon),
                      change,
                      std::nullopt,
                      false};
    };
    // The real net profit card shows a change only while a profit value exists. When that profit
    // is incomplete, it also gets the partial-profit note and the flag. The inventory losses card
    // always carries a breakdown of damage or expiry losses against stocktake shortfalls. The
    // zero-cost sales card is flagged only when some sale line had zero cost. Cash figures may
    // show as unavailable through moneyOrUnavailable.
    return {
        compared("إجمالي المبيعات", formatMoney(r.salesTotal), "trending_up", c.salesChangePercent),
        compared("صافي المبيعات", formatMoney(r.netSalesTotal), "account_balance_wallet",
                 c.netSalesChangePercent),
        Metric{QStringLiteral("صافي الربح الحقيقي"), moneyOrUnavailable(r.realNetProfit),
               QStringLiteral("insights"),
               r.realNetProfit ? std::optional(c.profitChangePercent) : std::nullopt,
               partialProfit ? std::optional(QStringLiteral("قيمة حسابية فقط • الربح غير مكتمل"))
                             : std::nullopt,
               partialProfit},
        plain("الربح الإجمالي", formatMoney(r.grossProfit), "show_chart"),
        plain("مصاريف التشغيل", formatMoney(r.operatingExpensesTotal), "receipt"),
        Metric{QStringLiteral("خسائر المخزون"), formatMoney(r.inventoryLossesTotal),
               QStringLiteral("inventory_2"), std::nullopt,
               QStringLiteral("تالف/منتهي ") + formatMoney(r.damageExpiryLossesTotal) +
                   QStringLiteral(" • نقص جرد ") + formatMoney(r.adjustmentDecreaseLossesTotal),
               false},
        plain("Cash In", moneyOrUnavailable(r.cashInTotal), "call_received"),
        plain("Cash Out", moneyOrUnavailable(r.cashOutTotal), "call_made"),
        plain("صافي التدفق النقدي", moneyOrUnavailable(r.netCashFlow), "account_balance"),
        compared("عدد الفواتير", QString::number(r.saleCount), "receipt_long",
                 c.invoiceCountChangePercent),
        plain("متوسط الفاتورة", formatMoney(r.averageTicket), "analytics"),
        plain("المرتجعات", formatMoney(r.returnsTotal), "assignment_return"),
        Metric{QStringLiteral("مبيعات بلا تكلفة موثوقة"), formatMoney(r.zeroCostSalesTotal),
               QStringLiteral("report_problem"), std::nullopt, zeroCostNote,
               r.zeroCostLineCount > 0},
        plain("المبيعات النقدية", formatMoney(r.cashSales), "payments"),
        plain("المبيعات بالبطاقة", formatMoney(r.cardSales), "credit_card"),
        plain("الوزن المباع", TillFormat::kilograms(r.weightedQuantityKg), "scale"),
        plain("مبيعات المنتجات الموزونة", formatMoney(r.weightedSalesTotal), "monitor_weight"),
        plain("ربح المنتجات الموزونة", formatMoney(r.weightedGrossProfit), "insights"),
        plain("الإيداعات", formatMoney(r.depositsTotal), "call_received"),
        plain("السحوبات", formatMoney(r.withdrawalsTotal), "call_made"),
        plain("مدفوعات الموردين", formatMoney(r.supplierPaymentsTotal), "local_shipping"),
        plain("المشتريات", formatMoney(r.purchasesTotal), "all_inbox"),
        plain("منخفض المخزون", QString::number(r.lowStockCount), "warning_amber"),
    };
}

QStringList profitQualityReasons(const PeriodReport& r) {
    QStringList reasons;
    // Reasons are added in a fixed order: scope, then zero-cost lines, then unverified losses. An
    // empty list means none of them applies.
    if (!r.profitScopeIsComplete) {
        reasons << QStringLiteral(
            "صافي الربح الحقيقي والتدفق النقدي متاحان فقط لنطاق المتجر الكامل. أزل فلتر الكاشير "
            "أو الجهاز أو طريقة الدفع لعرضهما دون افتراضات محاسبية.");
    }
    // Zero-cost return lines alone are enough to add this reason, while the zero-cost card's flag
    // in metrics looks only at sale lines.
    if (r.zeroCostLineCount > 0 || r.zeroCostReturnLineCount > 0) {
        reasons << QStringLiteral("توجد ") + QString::number(r.zeroCostInvoiceCount) +
                       QStringLiteral(" فاتورة و") + QString::number(r.zeroCostLineCount) +
                       QStringLiteral(" سطر بيع و") + QString::number(r.zeroCostReturnLineCount) +
                       QStringLiteral(
                           " سطر مرتجع بتكلفة تاريخية صفر. قيمة المبيعات الصافية المتأثرة: ") +
                       formatMoney(r.zeroCostSalesTotal) + QStringLiteral(".");
    }
    if (r.unverifiedInventoryLossCount > 0) {
        reasons << QStringLiteral("توجد ") + QString::number(r.unverifiedInventoryLossCount) +
                       QStringLiteral(
                           " حركة خسارة مخزون تاريخية لم يكن أساس تكلفتها محفوظًا وقت الحدث؛ تم "
                           "تمييزها بوضوح ولا تُعامل كقيمة مؤكدة.");
    }
    return reasons;
}

double categoryScale(const QList<ReportCategorySummary>& categories) {
    // Starting at 1 keeps the scale positive, so barFill never divides by zero. Categories whose
    // sales all stay under 1 are measured against 1: totals of 0.4 and 0.2 fill 0.4 and 0.2.
    double scale = 1;
    for (const ReportCategorySummary& category : categories) {
        scale = std::max(scale, category.salesTotal);
    }
    return scale;
}

double barFill(double part, double whole) {
    // Writing the test as !(whole > 0) makes a NaN whole give 0 as well. Beyond this check, a part
    // that is negative or larger than the whole is clamped into the range 0 to 1.
    if (!(whole > 0)) {
        return 0;
    }
    return std::clamp(part / whole, 0.0, 1.0);
}

bool hasPayments(const QList<ReportPaymentSummary>& payments) {
    // An empty list, or one where every amount is zero, counts as having no payments.
    return std::any_of(payments.begin(), payments.end(),
                       [](const ReportPaymentSummary& payment) { return payment.amount != 0; });
}

int metricColumns(int width) {
    // For example, a width of 1250 or more gives 4 columns, a width from 850 to 1249 gives 3, and
    // anything narrower gives 2.
    return width >= 1250 ? 4 : width >= 850 ? 3 : 2;
}

}  // namespace report_figures
