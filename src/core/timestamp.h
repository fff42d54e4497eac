#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// An instant with microsecond precision. QDateTime keeps milliseconds only, and picture
// versions and sent timestamps need the microseconds the server wrote.
class Timestamp {
public:
    Timestamp() = default;
    explicit Timestamp(qint64 microsecondsSinceEpoch) : usecs_(microsecondsSinceEpoch) {}

    static Timestamp fromDateTime(const QDateTime& dateTime, int extraMicroseconds = 0);
    static Timestamp now();

    // ISO-8601: a date, optionally "T" or a blank and a time with an optional fraction, then an
    // optional "Z" or offset. Without a zone the time is local. None when the text is no date,
    // or a date outside the years 1 to 9999.
    static std::optional<Timestamp> parse(const QString& text);

    qint64 microsecondsSinceEpoch() const { return usecs_; }
    QDateTime toDateTime() const;
    QDateTime toLocalTime() const { return toDateTime().toLocalTime(); }

    // UTC text with milliseconds, three further digits of microseconds only when not zero, "Z".
    QString toUtcIsoString() const;

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;

private:
    qint64 usecs_ = 0;
};

// Calendar date as year (at least 4 digits), month and day joined by "-".
QString dateValue(const QDate& date);

// A server time as pages and receipts show it: local time, yyyy-MM-dd HH:mm, the year without
// leading zeros.
QString localMinuteText(const Timestamp& time);
