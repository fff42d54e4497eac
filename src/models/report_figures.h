#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/period_report.h"

// How the reports page writes a report: texts and the content of its cards, made from the
// server's figures without computing any of its own. Pure, so tables test them.
namespace report_figures {

// The amount (formatMoney), or "غير متاح" for a figure the server could not give.
QString moneyOrUnavailable(const std::optional<double>& amount);
// A change's size with one decimal and "%": -12.34 gives "12.3%"; the arrow gives its sign.
QString changeText(double changePercent);
// Zero or more counts as a rise (green, up arrow).
inline bool isRise(double changePercent) {
    return changePercent >= 0;
}
// The quantity of a best product: a weighed one with three decimals and " كغ", a piece one as
// a whole number.
QString quantityText(const ReportProductSummary& product);

// "الفترة: … إلى … • المقارنة مع … إلى …"
QString periodLine(const PeriodReport& report);

// One metric card's content.
struct Metric {
    QString label;
    QString value;
    QString icon;
    std::optional<double> change;
    std::optional<QString> note;
    bool warning = false;

    friend bool operator==(const Metric&, const Metric&) = default;
};
inline constexpr int metricCount = 23;
QList<Metric> metrics(const PeriodReport& report);

// The profit-quality banner shows when the profit is not complete; its reasons, in order.
inline bool showsProfitBanner(const PeriodReport& report) {
    return !report.profitIsComplete;
}
QStringList profitQualityReasons(const PeriodReport& report);

// The best lists show their first 8 entries.
inline constexpr int bestListLength = 8;
// The bar scale of the categories: the largest total of the report, at least 1.
double categoryScale(const QList<ReportCategorySummary>& categories);
// The bar fill of a share or a part of the scale, within 0..1.
double barFill(double part, double whole);
// No entry, or every amount exactly zero: "لا توجد مدفوعات".
bool hasPayments(const QList<ReportPaymentSummary>& payments);

// Layout breakpoints of the content, by the width available to it.
inline constexpr int sideBySideWidth = 980;
inline bool pairsSideBySide(int width) {
    return width >= sideBySideWidth;
}
int metricColumns(int width);  // 4 from 1250, 3 from 850, else 2

}  // namespace report_figures
