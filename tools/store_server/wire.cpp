/*
 * Turns request bodies, query parameters and multipart forms into checked values, and formats
 * values for answers. Every failed check calls refuse, which throws a Refusal carrying a status, a
 * code and a message, so a helper returns a valid value or doesn't return at all. JSON members are
 * read through member(), which treats null like absent: required getters refuse it and optional
 * getters give none. The file also holds the request-id helpers used for repeated requests, plus
 * cent rounding, trimming and UTC time text shared across routes.
 */
#include "wire.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <cmath>

#include "core/json_parse.h"

namespace store_server {

namespace {

[[noreturn]] void invalidMember(const char* key, const QString& expected) {
    refuse(400, "validation_failed",
           QStringLiteral("الحقل \"%1\" مطلوب ويجب أن يكون %2.")
               .arg(QString::fromLatin1(key), expected));
}

// A member set to JSON null counts as absent.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A value counts as whole when it is finite, has no fraction and stays below 9e15 in magnitude,
// which keeps it exact in both double and qint64. 3.0 passes, while 3.5 and 1e16 do not.
bool isWhole(double value) {
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9e15;
}

}  // namespace

void refuse(int status, const char* code, const QString& message) {
    throw Refusal(status, QString::fromLatin1(code), message);
}

// Both an unparseable body and one that parses to a non-object are refused with "invalid_json".
Json bodyObject(const HttpRequest& request) {
    std::optional<Json> value = parseJson(request.body);
    if (!value) {
        refuse(400, "invalid_json", QStringLiteral("جسم الطلب ليس JSON صالحًا."));
    }
    if (!value->is_object()) {
        refuse(400, "invalid_json", QStringLiteral("يجب أن يكون جسم الطلب كائن JSON."));
    }
    return std::move(*value);
}

qint64 requireInteger(const Json& object, const char* key) {
    const std::optional<qint64> value = optionalInteger(object, key);
    if (!value) {
        invalidMember(key, QStringLiteral("عددًا صحيحًا"));
    }
    return *value;
}

std::optional<qint64> optionalInteger(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) {
        return std::nullopt;
    }
    // Both 7 and 7.0 give 7. A fractional or out-of-range float falls through to the refusal
    // below.
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    if (value->is_number_float() && isWhole(value->get<double>())) {
        return static_cast<qint64>(value->get<double>());
    }
    invalidMember(key, QStringLiteral("عددًا صحيحًا"));
}

double requireNumber(const Json& object, const char* key) {
    const Json* value = member(object, key);
    // Integers and floats are both accepted as numbers, but a non-finite value is refused.
    if (!value || !value->is_number() || !std::isfinite(value->get<double>())) {
        invalidMember(key, QStringLiteral("رقمًا"));
    }
    return value->get<double>();
}

QString requireString(const Json& object, const char* key) {
    const std::optional<QString> value = optionalString(object, key);
    if (!value) {
        invalidMember(key, QStringLiteral("نصًا"));
    }
    return *value;
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) {
        return std::nullopt;
    }
    // A present member of the wrong type is refused even though the member is optional.
    if (!value->is_string()) {
        invalidMember(key, QStringLiteral("نصًا"));
    }
    return fromStd(value->get<std::string>());
}

const Json& requireArray(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_array()) {
        invalidMember(key, QStringLiteral("قائمة"));
    }
    return *value;
}

QString requestIdOf(const Json& body) {
    const QString id = trimmed(requireString(body, "clientRequestId"));
    // The 1 to 100 character limit applies after trimming.
    if (id.isEmpty() || id.size() > 100) {
        refuse(400, "validation_failed", QStringLiteral("معرف الطلب clientRequestId غير صالح."));
    }
    return id;
}

std::optional<HttpResponse> repeatedAnswer(const QHash<QString, Json>& firstAnswers,
                                           const QString& requestId) {
    const auto it = firstAnswers.constFind(requestId);
    if (it == firstAnswers.constEnd()) {
        return std::nullopt;
    }
    // Works on a copy, so the stored first answer keeps its own wasAlreadyProcessed value.
    Json answer = *it;
    answer["wasAlreadyProcessed"] = true;
    return HttpResponse::json(200, answer);
}

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json();
}

std::optional<QDateTime> parseInstant(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A LocalTime spec means the text had no zone, so it is refused. A time with a +03:00 offset
    // comes back three hours earlier, in UTC.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime) {
        return std::nullopt;
    }
    return time.toUTC();
}

bool requireBoolean(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_boolean()) {
        invalidMember(key, QStringLiteral("قيمة منطقية"));
    }
    return value->get<bool>();
}

qint64 queryInteger(const HttpRequest& request, const QString& name,
                    std::optional<qint64> fallback) {
    const std::optional<QString> text = request.queryValue(name);
    // An empty parameter counts as absent and takes the fallback when one is given.
    if (!text || text->isEmpty()) {
        if (fallback) {
            return *fallback;
        }
        refuse(400, "validation_failed",
               QStringLiteral("المعامل \"%1\" مطلوب في عنوان الطلب.").arg(name));
    }
    bool ok = false;
    // Parsed in base 10; text that is not a whole number, such as "1.5", is refused.
    const qint64 value = text->toLongLong(&ok);
    if (!ok) {
        refuse(400, "validation_failed",
               QStringLiteral("المعامل \"%1\" يجب أن يكون عددًا صحيحًا.").arg(name));
    }
    return value;
}

bool queryFlag(const HttpRequest& request, const QString& name) {
    const std::optional<QString> text = request.queryValue(name);
    // Only the exact lowercase words are accepted, and an absent or empty parameter means false.
    if (!text || text->isEmpty() || *text == QStringLiteral("false")) {
        return false;
    }
    if (*text == QStringLiteral("true")) {
        return true;
    }
    refuse(400, "validation_failed",
           QStringLiteral("المعامل \"%1\" يجب أن يكون true أو false.").arg(name));
}

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    // U+FEFF counts as blank along with the usual white space.
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (start < end && blank(text.at(start))) {
        ++start;
    }
    while (end > start && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

double round2(double value) {
    // Rounds half away from zero after scaling: 1.234 becomes 123.4, then 123, then 1.23.
    return std::round(value * 100) / 100;
}

double round3(double value) {
    return std::round(value * 1000) / 1000;
}

QString utcNowText(qint64 offsetSeconds) {
    using namespace std::chrono;
    // Whole microseconds since the epoch, shifted by offsetSeconds.
    const qint64 micros =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() +
        offsetSeconds * 1000000;
    // QDateTime holds only milliseconds, so the full microseconds are written separately as the
    // fraction: a count ending in 123456 gives ".123456Z".
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc());
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral(".%1Z").arg(micros % 1000000, 6, 10, QChar(u'0'));
}

std::optional<QByteArray> formPart(const HttpRequest& request, const QByteArray& name) {
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    // The request is not treated as a form unless the content type starts with multipart/form-data
    // and names a boundary.
    if (!type.trimmed().toLower().startsWith("multipart/form-data") || at < 0) {
        return std::nullopt;
    }
    QByteArray boundary = type.mid(at + 9).trimmed();
    // A quoted boundary has its quotes removed.
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = request.body;
    qsizetype start = body.indexOf(delimiter);
    while (start >= 0) {
        const qsizetype headStart = start + delimiter.size() + 2;  // past CRLF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0) {
            return std::nullopt;
        }
        // A part's content ends just before the CRLF that comes before the next delimiter.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0) {
            return std::nullopt;
        }
        const QByteArray head = body.mid(headStart, headEnd - headStart);
        // The part is matched by the exact quoted name appearing anywhere in its headers.
        if (head.contains("name=\"" + name + "\"")) {
            return body.mid(headEnd + 4, next - headEnd - 4);
        }
        // Skips the CRLF so that start points at the next delimiter.
        start = next + 2;
    }
    return std::nullopt;
}

namespace {

[[noreturn]] void refuseDate(const QString& name) {
    refuse(400, "validation_failed",
           QStringLiteral("المعامل \"%1\" يجب أن يكون تاريخًا بالشكل yyyy-MM-dd.").arg(name));
}

}  // namespace

std::optional<QDate> optionalQueryDate(const HttpRequest& request, const QString& name) {
    const std::optional<QString> text = request.queryValue(name);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    // The format is strict, so text such as a date with a time, or an impossible day, gives an
    // invalid date and is refused.
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        refuseDate(name);
    }
    return date;
}

// Builds on optionalQueryDate, so bad text gets the same refusal and an absent value is refused
// here.
QDate requireQueryDate(const HttpRequest& request, const QString& name) {
    const std::optional<QDate> date = optionalQueryDate(request, name);
    if (!date) {
        refuseDate(name);
    }
    return *date;
}

bool containsIgnoringCase(const QString& text, const QString& search) {
    return text.contains(search, Qt::CaseInsensitive);
}

}  // namespace store_server
