// Period presets resolved in calendar days, in a time zone with clock changes.
#include "core/period.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>

#include <ctime>

namespace test_period {

namespace {

// Parses a "yyyy-MM-dd" literal; a malformed literal gives an invalid QDate, which the preset test
// would then read as the "no range" case, so every literal here must be well formed.
QDate day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

}  // namespace

// Checks resolvePeriod in three ways: from a bare QDate, from QDateTime moments in a zone with
// clock changes, and by checking that the first and last minute of a day agree with the day
// itself. It also checks the preset labels, the range text and clampRange.
class PeriodTest : public QObject {
    Q_OBJECT

public:
    // A zone written out in full, so no zone database is needed: UTC+1, summer time from the
    // last Sunday of March to the last Sunday of October. Set before the application starts.
    static void initMain() {
        // The offsets asserted in presetsAcrossAClockChange (3600 before the spring change, 7200
        // after it) come from this zone, so if it is not picked up, those checks fail before any
        // range is compared.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

private slots:
    // Each row holds a preset, the day it is resolved against, and the first and last day of the
    // expected range, both included. Weeks run Monday to Sunday.
    void presetsOnCalendarDays_data() {
        QTest::addColumn<PeriodPreset>("preset");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");  // invalid: no range
        QTest::addColumn<QDate>("to");
        using P = PeriodPreset;
        // 2024-04-01 is a Monday, 2024-03-31 a Sunday; 2024 is a leap year.
        QTest::newRow("today") << P::today << day("2024-04-03") << day("2024-04-03")
                               << day("2024-04-03");
        // From the 1st of March in a leap year, the day before is the 29th of February, so the
        // step back has to go through the calendar rather than assume a month length.
        QTest::newRow("yesterday across a month")
            << P::yesterday << day("2024-03-01") << day("2024-02-29") << day("2024-02-29");
        QTest::newRow("yesterday across a year")
            << P::yesterday << day("2024-01-01") << day("2023-12-31") << day("2023-12-31");
        // thisWeek runs from the week's Monday to today, not to its Sunday. On a Monday it is that
        // single day; on a Sunday it reaches back six days.
        QTest::newRow("week on a Monday")
            << P::thisWeek << day("2024-04-01") << day("2024-04-01") << day("2024-04-01");
        QTest::newRow("week on a Wednesday")
            << P::thisWeek << day("2024-04-03") << day("2024-04-01") << day("2024-04-03");
        QTest::newRow("week on a Sunday")
            << P::thisWeek << day("2024-03-31") << day("2024-03-25") << day("2024-03-31");
        // The week's Monday can fall in the year before: a Thursday early in January reaches back
        // to the last Monday of December.
        QTest::newRow("week across a year")
            << P::thisWeek << day("2025-01-02") << day("2024-12-30") << day("2025-01-02");
        // lastWeek is always the whole Monday-to-Sunday week before the current one. From a Monday
        // it ends yesterday; from a Sunday it ends seven days before today.
        QTest::newRow("last week on a Monday")
            << P::lastWeek << day("2024-04-01") << day("2024-03-25") << day("2024-03-31");
        QTest::newRow("last week on a Sunday")
            << P::lastWeek << day("2024-03-31") << day("2024-03-18") << day("2024-03-24");
        // thisMonth, like thisWeek, stops at today, so on the 1st it is a single day.
        QTest::newRow("month on its first")
            << P::thisMonth << day("2024-03-01") << day("2024-03-01") << day("2024-03-01");
        QTest::newRow("month on its last")
            << P::thisMonth << day("2024-01-31") << day("2024-01-01") << day("2024-01-31");
        // lastMonth is the whole previous month, whatever today's day of the month. Its end
        // follows that month's real length: 29 days for a leap February, 28 otherwise.
        QTest::newRow("last month, leap February")
            << P::lastMonth << day("2024-03-31") << day("2024-02-01") << day("2024-02-29");
        QTest::newRow("last month, plain February")
            << P::lastMonth << day("2023-03-15") << day("2023-02-01") << day("2023-02-28");
        // In January the previous month is December of the year before, with both ends moved back
        // a year.
        QTest::newRow("last month across a year")
            << P::lastMonth << day("2024-01-10") << day("2023-12-01") << day("2023-12-31");
        QTest::newRow("last month on 15 January")
            << P::lastMonth << day("2025-01-15") << day("2024-12-01") << day("2024-12-31");
        QTest::newRow("last month on 1 March of a leap year")
            << P::lastMonth << day("2024-03-01") << day("2024-02-01") << day("2024-02-29");
        // thisYear starts on 1 January and ends today, so only on the last day of the year does it
        // cover the whole year.
        QTest::newRow("year on its last day")
            << P::thisYear << day("2024-12-31") << day("2024-01-01") << day("2024-12-31");
        // all resolves to no range at all (an empty optional), so both expected ends are invalid
        // dates.
        QTest::newRow("all: no dates") << P::all << day("2024-04-03") << QDate() << QDate();
        // Its range is picked by the user; resolved alone it is the day itself.
        QTest::newRow("custom: the day alone")
            << P::custom << day("2024-04-03") << day("2024-04-03") << day("2024-04-03");
    }

    // The presence of a range must match whether the expected start is valid, so the all row
    // checks for an empty optional and every other row for a value. The ends are read only when a
    // range is present.
    void presetsOnCalendarDays() {
        QFETCH(PeriodPreset, preset);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const std::optional<DateRange> range = resolvePeriod(preset, today);
        QCOMPARE(range.has_value(), from.isValid());
        if (range) {
            QCOMPARE(range->from, from);
            QCOMPARE(range->to, to);
        }
    }

    // Central European time: 2024-03-31 has 23 hours, 2024-10-27 has 25. Stepping back from a
    // local midnight by 24-hour durations would land on the wrong day across either change.
    void presetsAcrossAClockChange_data() {
        // Here the input is a moment rather than a day, and the expected range is built from that
        // moment's local calendar day.
        QTest::addColumn<PeriodPreset>("preset");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        using P = PeriodPreset;
        // Half past midnight just after the 23-hour day. Stepping back 24 hours gives 22:30 UTC
        // the day before the short Sunday, which is 23:30 on Saturday local time, so a
        // duration-based "yesterday" would land on the Saturday.
        const QDateTime afterSpring(day("2024-04-01"), QTime(0, 30), Qt::LocalTime);
        // 23:30 on the Monday after the 25-hour day. Seven 24-hour steps back land at 00:30 on the
        // Tuesday before, because that earlier week was one hour further ahead of UTC; a
        // duration-based week start would miss the Monday.
        const QDateTime afterAutumn(day("2024-10-28"), QTime(23, 30), Qt::LocalTime);
        QTest::newRow("yesterday after the short day")
            << P::yesterday << afterSpring << day("2024-03-31") << day("2024-03-31");
        QTest::newRow("last week over the short day")
            << P::lastWeek << afterSpring << day("2024-03-25") << day("2024-03-31");
        // The moment is itself a Monday, so thisWeek is that single day even though the 25-hour
        // Sunday lies just before it.
        QTest::newRow("week from Monday after the long day")
            << P::thisWeek << afterAutumn << day("2024-10-28") << day("2024-10-28");
        QTest::newRow("last week over the long day")
            << P::lastWeek << afterAutumn << day("2024-10-21") << day("2024-10-27");
        // 22:30 UTC on the Sunday is already Monday 00:30 in this zone's summer time.
        QTest::newRow("the local day of a UTC moment")
            << P::today << QDateTime(day("2024-03-31"), QTime(22, 30), Qt::UTC) << day("2024-04-01")
            << day("2024-04-01");
    }

    // The two offset checks come first, so a zone that was not applied fails with a clear offset
    // mismatch rather than with a puzzling range.
    void presetsAcrossAClockChange() {
        QFETCH(PeriodPreset, preset);
        QFETCH(QDateTime, now);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The zone really changes its clock on those days.
        QCOMPARE(QDateTime(day("2024-03-31"), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 7200);
        QCOMPARE(QDateTime(day("2024-03-30"), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 3600);
        const std::optional<DateRange> range = resolvePeriod(preset, now);
        // Every row here expects a range, so an empty result fails before the ends are read.
        QVERIFY(range);
        QCOMPARE(range->from, from);
        QCOMPARE(range->to, to);
    }

    // A moment's day, not its hour, picks the range: the first and the last minute agree.
    void everyPresetTheSameAllDay() {
        // all is left out because it resolves to no range and would fail the presence check below.
        // custom is also not in the list.
        const QList<PeriodPreset> presets = {PeriodPreset::today,     PeriodPreset::yesterday,
                                             PeriodPreset::thisWeek,  PeriodPreset::lastWeek,
                                             PeriodPreset::thisMonth, PeriodPreset::lastMonth,
                                             PeriodPreset::thisYear};
        // The days are the Monday and Sunday around the spring change, a mid-January day (last
        // month in the year before), a 1st of March in a leap year, and the 25-hour autumn Sunday,
        // where 23:59 is 25 hours after midnight rather than 24.
        for (const QDate& today : {day("2024-04-01"), day("2024-03-31"), day("2025-01-15"),
                                   day("2024-03-01"), day("2024-10-27")}) {
            for (const PeriodPreset preset : presets) {
                const auto atMidnight =
                    resolvePeriod(preset, QDateTime(today, QTime(0, 0), Qt::LocalTime));
                const auto beforeMidnight =
                    resolvePeriod(preset, QDateTime(today, QTime(23, 59), Qt::LocalTime));
                QVERIFY(atMidnight);
                // Comparing two optionals checks both presence and the DateRange values, so an
                // hour-dependent result shows up here.
                QCOMPARE(beforeMidnight, atMidnight);
                // The QDateTime overload must agree with the QDate overload for the same day.
                QCOMPARE(atMidnight, resolvePeriod(preset, today));
            }
        }
    }

    // periodLabel returns fixed texts per preset. dateRangeText puts the ISO form of both ends
    // around the given separator, exactly as passed in.
    void labelsAndRangeText() {
        QCOMPARE(periodLabel(PeriodPreset::all), QStringLiteral("كل الفترات"));
        QCOMPARE(periodLabel(PeriodPreset::thisWeek), QStringLiteral("هذا الأسبوع"));
        QCOMPARE(periodLabel(PeriodPreset::custom), QStringLiteral("فترة مخصصة"));
        QCOMPARE(dateRangeText({day("2024-03-01"), day("2024-03-31")}, QStringLiteral(" ← ")),
                 QStringLiteral("2024-03-01 ← 2024-03-31"));
        // A year below 1000 is still padded to four digits, and with "-" as the separator the
        // output is the two ISO dates joined directly, with nothing added around the separator.
        QCOMPARE(dateRangeText({QDate(999, 1, 2), QDate(999, 1, 2)}, QStringLiteral("-")),
                 QStringLiteral("0999-01-02-0999-01-02"));
    }

    // Rows hold an input range and the range expected once it is held inside the bounds that the
    // test passes to clampRange.
    void rangesStayInsideTheirBounds_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("clampedFrom");
        QTest::addColumn<QDate>("clampedTo");
        QTest::newRow("inside") << day("2021-05-01") << day("2021-05-09") << day("2021-05-01")
                                << day("2021-05-09");
        QTest::newRow("before the first")
            << day("2019-05-01") << day("2020-02-01") << day("2020-01-01") << day("2020-02-01");
        QTest::newRow("after the last")
            << day("2024-12-01") << day("2026-01-01") << day("2024-12-01") << day("2025-12-31");
        QTest::newRow("ends swapped")
            << day("2021-05-09") << day("2021-05-01") << day("2021-05-01") << day("2021-05-09");
    }

    // An end outside the bounds is moved onto the nearer bound while the other end is kept; ends
    // given in reverse order come back in order.
    void rangesStayInsideTheirBounds() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, clampedFrom);
        QFETCH(QDate, clampedTo);
        const DateRange range = clampRange({from, to}, day("2020-01-01"), day("2025-12-31"));
        QCOMPARE(range.from, clampedFrom);
        QCOMPARE(range.to, clampedTo);
    }
};

ORVANE_TEST_GUILESS_MAIN(PeriodTest)
#include "test_period.moc"
}  // namespace test_period
