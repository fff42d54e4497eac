/*
 * Named date periods for filters: their Arabic labels, the days each resolves to from a given
 * today, and helpers that print and clamp ranges. Both ends of a range are included days, so
 * "today" gives a range whose start and end are both today.
 */
#include "core/period.h"

#include "core/timestamp.h"

#include <algorithm>

QString periodLabel(PeriodPreset preset) {
    switch (preset) {
        case PeriodPreset::all:
            return QStringLiteral("كل الفترات");
        case PeriodPreset::today:
            return QStringLiteral("اليوم");
        case PeriodPreset::yesterday:
            return QStringLiteral("أمس");
        case PeriodPreset::thisWeek:
            return QStringLiteral("هذا الأسبوع");
        case PeriodPreset::lastWeek:
            return QStringLiteral("الأسبوع الماضي");
        case PeriodPreset::thisMonth:
            return QStringLiteral("هذا الشهر");
        case PeriodPreset::lastMonth:
            return QStringLiteral("الشهر الماضي");
        case PeriodPreset::thisYear:
            return QStringLiteral("هذه السنة");
        case PeriodPreset::custom:
            return QStringLiteral("فترة مخصصة");
    }
    // Reached only for a value outside the listed presets.
    return {};
}

std::optional<DateRange> resolvePeriod(PeriodPreset preset, const QDate& today) {
    // An invalid today gives no range for any preset.
    if (!today.isValid()) {
        return std::nullopt;
    }
    // dayOfWeek counts Monday as 1, so weeks start on Monday: for a Wednesday, 1 - 3 = -2 days
    // back reaches its Monday.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (preset) {
        case PeriodPreset::today:
        case PeriodPreset::custom:
            // custom resolves to today alone, the same range as today.
            return DateRange{today, today};
        case PeriodPreset::yesterday:
            return DateRange{today.addDays(-1), today.addDays(-1)};
        case PeriodPreset::thisWeek:
            return DateRange{monday, today};
        case PeriodPreset::lastWeek:
            // The previous week runs from the Monday before this one through the Sunday before it.
            return DateRange{monday.addDays(-7), monday.addDays(-1)};
        case PeriodPreset::thisMonth:
            return DateRange{firstOfMonth, today};
        case PeriodPreset::lastMonth:
            // Starting from the first of the month avoids day overflow: on 31 March, the first of
            // March minus one month is 1 February, and the day before 1 March is the last day of
            // February.
            return DateRange{firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
        case PeriodPreset::thisYear:
            return DateRange{QDate(today.year(), 1, 1), today};
        case PeriodPreset::all:
            // "all" has no bounds, so it gives no range.
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DateRange> resolvePeriod(PeriodPreset preset, const QDateTime& now) {
    // The day is taken in local time, so the same moment can resolve to a different date than it
    // would in UTC.
    return resolvePeriod(preset, now.toLocalTime().date());
}

QString dateRangeText(const DateRange& range, const QString& separator) {
    return dateValue(range.from) + separator + dateValue(range.to);
}

DateRange clampRange(DateRange range, const QDate& first, const QDate& last) {
    const auto clamp = [&](const QDate& day) {
        // An invalid bound leaves that side unclamped.
        if (first.isValid() && day < first) {
            return first;
        }
        if (last.isValid() && day > last) {
            return last;
        }
        return day;
    };
    range.from = clamp(range.from);
    range.to = clamp(range.to);
    // A range given backwards, or bounds with first after last, can leave `to` before `from`;
    // swapping the ends makes `from` never later than `to`.
    if (range.to < range.from) {
        std::swap(range.from, range.to);
    }
    return range;
}
