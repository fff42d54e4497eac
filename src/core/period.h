#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// A span of calendar days, both ends included.
struct DateRange {
    QDate from;
    QDate to;

    friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The periods the pages offer as chips. Each page shows the ones it needs, in its own order.
enum class PeriodPreset {
    all,
    today,
    yesterday,
    thisWeek,
    lastWeek,
    thisMonth,
    lastMonth,
    thisYear,
    custom,
};

// "كل الفترات", "اليوم", "أمس", "هذا الأسبوع", "الأسبوع الماضي", "هذا الشهر", "الشهر الماضي",
// "هذه السنة", "فترة مخصصة".
QString periodLabel(PeriodPreset preset);

// The days a preset covers for the given day. Days are stepped as calendar days, never as
// 24-hour durations, which land on the wrong day across a clock change. Weeks start on Monday.
// `all` gives none (no dates sent); `custom`, whose range the user picks, gives the day alone
// until a range is picked.
std::optional<DateRange> resolvePeriod(PeriodPreset preset, const QDate& today);
// The same for the local calendar day of a moment.
std::optional<DateRange> resolvePeriod(PeriodPreset preset, const QDateTime& now);

// "2024-03-01" + separator + "2024-03-31", the dates as yyyy-MM-dd.
QString dateRangeText(const DateRange& range, const QString& separator);

// The range with both ends inside [first, last] and `from` not after `to`.
DateRange clampRange(DateRange range, const QDate& first, const QDate& last);
