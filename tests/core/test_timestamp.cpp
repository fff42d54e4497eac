// Server times read from their ISO-8601 text: the forms that are read, the microseconds kept,
// and the texts that are no usable date, years outside 1 to 9999 among them; and the local
// minute that pages and receipts show.
#include "core/timestamp.h"
#include "support/test_main.h"

#include <QTest>

namespace test_timestamp {

// Each slot ending in _data adds named columns and rows. QTest then runs the slot with the same
// name once per row, and QFETCH reads that row's cells.
class TimestampTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheServersForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");  // empty: no date
        // All six fraction digits come back unchanged. A zero fraction, as in the rows below, is
        // written with three digits instead.
        QTest::newRow("UTC with microseconds") << "2026-12-15T09:30:00.123456Z"
                                               << "2026-12-15T09:30:00.123456Z";
        // The offset is taken away from the local time: 10:30 at +01:00 becomes 09:30 UTC.
        QTest::newRow("offset") << "2026-12-15T10:30:00+01:00"
                                << "2026-12-15T09:30:00.000Z";
        // The seventh fraction digit is dropped, not rounded. Rounding would have given .123457.
        QTest::newRow("fraction past microseconds is cut") << "2026-12-15T09:30:00.1234567Z"
                                                           << "2026-12-15T09:30:00.123456Z";
        // This row and the next mark the two ends of the years that are read: 1 and 9999.
        QTest::newRow("first year") << "0001-01-01T00:00:00Z"
                                    << "0001-01-01T00:00:00.000Z";
        QTest::newRow("last moment of the last year") << "9999-12-31T23:59:59.999999Z"
                                                      << "9999-12-31T23:59:59.999999Z";
        // From here on, every row expects parse to return no value.
        QTest::newRow("year 0") << "0000-06-01T00:00:00Z"
                                << "";
        QTest::newRow("year 10000") << "10000-01-01T00:00:00Z"
                                    << "";
        QTest::newRow("six-digit year that wrapped") << "404052-12-16T00:00:00Z"
                                                     << "";
        QTest::newRow("negative year") << "-0001-01-01T00:00:00Z"
                                       << "";
        QTest::newRow("largest six digits") << "999999-12-31T23:59:59Z"
                                            << "";
        QTest::newRow("hour 24") << "2026-12-15T24:00:00Z"
                                 << "";
        QTest::newRow("30 February") << "2026-02-30T00:00:00Z"
                                     << "";
        QTest::newRow("offset of 24 hours") << "2026-12-15T09:30:00+24:00"
                                            << "";
    }
    // An empty utc cell means parse must fail. Otherwise the result, written back as UTC text,
    // must equal the cell exactly.
    void readsTheServersForms() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<Timestamp> read = Timestamp::parse(text);
        if (utc.isEmpty()) {
            QVERIFY(!read);
        } else {
            QVERIFY(read);
            QCOMPARE(read->toUtcIsoString(), utc);
        }
    }

    // Every shown minute is one hour after its UTC time, so these rows hold only where local time
    // is UTC+1 on those dates.
    void showsTheLocalMinute_data() {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("shown");
        // 08:05:59.9 UTC shows 09:05. Rounding up would have shown 09:06.
        QTest::newRow("padded, seconds dropped, not rounded") << "2025-03-07T08:05:59.9Z"
                                                              << "2025-03-07 09:05";
        // Adding the hour to 23:30 on 31 March carries over into 1 April.
        QTest::newRow("the local day and month roll over") << "2025-03-31T23:30:00Z"
                                                           << "2025-04-01 00:30";
        QTest::newRow("last minute of the year") << "2024-12-31T22:59:59Z"
                                                 << "2024-12-31 23:59";
        // The year 987 is shown as it is, without zero padding, while the hour still moves the day
        // from the 1st to the 2nd.
        QTest::newRow("year without leading zeros") << "0987-01-01T23:00:00Z"
                                                    << "987-01-02 00:00";
    }
    void showsTheLocalMinute() {
        QFETCH(QString, utc);
        QFETCH(QString, shown);
        // The UTC text must parse first; a failed parse stops the row before any formatting is
        // compared.
        const std::optional<Timestamp> time = Timestamp::parse(utc);
        QVERIFY(time);
        QCOMPARE(localMinuteText(*time), shown);
    }
};

ORVANE_TEST_MAIN(TimestampTest)
#include "test_timestamp.moc"

}  // namespace test_timestamp
