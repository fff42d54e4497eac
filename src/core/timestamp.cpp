/*
 * Converts between instants held as microseconds since the Unix epoch and Qt dates and texts.
 * parse matches the ISO-8601 pattern and checks the ranges. It then builds a millisecond QDateTime
 * in local, UTC or fixed-offset time, and adds the leftover microseconds back through
 * fromDateTime. toDateTime and toUtcIsoString go the other way, splitting the count with a floor
 * division so that instants before 1970 still split correctly.
 */
#include "core/timestamp.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

namespace {

// Rounds the quotient toward negative infinity, unlike C++ division: floorDiv(-1500, 1000) is -2,
// where -1500 / 1000 is -1.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime, int extraMicroseconds) {
    return Timestamp(dateTime.toMSecsSinceEpoch() * 1000 + extraMicroseconds);
}

Timestamp Timestamp::now() {
    using namespace std::chrono;
    return Timestamp(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

std::optional<Timestamp> Timestamp::parse(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-(\d{2})-(\d{2}))"
                       R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)"
                       R"(\s?(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Years past 9999 would overflow the microsecond count, and no server writes them.
    const int year = match.captured(1).toInt();
    if (year < 1 || year > 9999) {
        return std::nullopt;
    }
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // The fraction is cut or padded to six digits, so ".5" gives 500000 microseconds and
    // ".1234567" gives 123456; extra digits are dropped, not rounded.
    const QString fraction = match.captured(7).left(6).leftJustified(6, u'0');
    const int micros = match.captured(7).isEmpty() ? 0 : fraction.toInt();
    // QTime holds milliseconds only; micros % 1000 is added back through fromDateTime at the end.
    const QTime time(hour, minute, second, micros / 1000);

    QDateTime dateTime;
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        dateTime = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(u"Z", Qt::CaseInsensitive) == 0) {
        dateTime = QDateTime(date, time, QTimeZone::utc());
    } else {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        // "+05:30" and "+0530" both become "0530", that is 5 hours 30 minutes or 19800 seconds
        // east; "+05" gives 0 minutes.
        const QString digits = QString(zone.mid(1)).remove(u':');
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        dateTime =
            QDateTime(date, time, QTimeZone(sign * (offsetHours * 3600 + offsetMinutes * 60)));
    }
    if (!dateTime.isValid()) {
        return std::nullopt;
    }
    return fromDateTime(dateTime, micros % 1000);
}

QDateTime Timestamp::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(usecs_, 1000), QTimeZone::utc());
}

QString Timestamp::toUtcIsoString() const {
    const QDateTime utc = toDateTime();
    // The sub-millisecond part is 0 to 999 because of the floor: -1 microsecond gives millisecond
    // -1 and a remainder of 999.
    const qint64 micros = usecs_ - floorDiv(usecs_, 1000) * 1000;
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0) {
        // Three zero-padded digits follow the milliseconds, so 7 extra microseconds after ".123"
        // give ".123007Z".
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    }
    return text + u'Z';
}

QString dateValue(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString localMinuteText(const Timestamp& time) {
    const QDateTime local = time.toLocalTime();
    // Qt's "yyyy" would pad a year before 1000 to four digits.
    return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
}
