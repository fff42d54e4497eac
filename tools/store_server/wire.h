#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/json.h"
#include "http_server.h"

namespace store_server {

// A refused request: thrown anywhere in a route, answered as a problem body.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, QString code, QString message)
        : std::runtime_error(code.toStdString()),
          status_(status),
          code_(std::move(code)),
          message_(std::move(message)) {}

    int status() const { return status_; }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    HttpResponse toResponse() const { return HttpResponse::problem(status_, code_, message_); }

private:
    int status_;
    QString code_;
    QString message_;
};

[[noreturn]] void refuse(int status, const char* code, const QString& message);

// The body as one JSON object, or a 400 refusal.
Json bodyObject(const HttpRequest& request);

// Members of a request body. A missing, null or mistyped required member is a 400 refusal
// with the code "validation_failed" naming the member.
qint64 requireInteger(const Json& object, const char* key);
std::optional<qint64> optionalInteger(const Json& object, const char* key);
double requireNumber(const Json& object, const char* key);
QString requireString(const Json& object, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
const Json& requireArray(const Json& object, const char* key);
bool requireBoolean(const Json& object, const char* key);

// The lines of a body's "items", each read by `readLine` from its JSON object; a member that is
// no list, or a line that is no object, is a 400 refusal, and so is an empty list, with
// `emptyCode` and `emptyMessage`.
template <typename ReadLine>
auto requireLines(const Json& body, const char* emptyCode, const QString& emptyMessage,
                  ReadLine readLine) {
    const Json& items = requireArray(body, "items");
    if (items.empty()) {
        refuse(400, emptyCode, emptyMessage);
    }
    QList<std::invoke_result_t<ReadLine&, const Json&>> lines;
    for (const Json& item : items) {
        if (!item.is_object()) {
            refuse(400, "validation_failed", QStringLiteral("كل سطر يجب أن يكون كائن JSON."));
        }
        lines.append(readLine(item));
    }
    return lines;
}

// The trimmed "clientRequestId" of a body that records money or stock, or a 400 refusal.
QString requestIdOf(const Json& body);

// The first answer to a request seen before, marked as already processed; none for a new one.
std::optional<HttpResponse> repeatedAnswer(const QHash<QString, Json>& firstAnswers,
                                           const QString& requestId);

// A "yyyy-MM-dd" query parameter: none when absent or empty; any other text is a 400 refusal.
std::optional<QDate> optionalQueryDate(const HttpRequest& request, const QString& name);
// The same parameter where the route needs it: absent or empty is a 400 refusal too.
QDate requireQueryDate(const HttpRequest& request, const QString& name);

// Whether a text holds a search, ignoring case.
bool containsIgnoringCase(const QString& text, const QString& search);

// A text member of an answer, or JSON null.
Json textOrNull(const std::optional<QString>& text);

// An ISO-8601 time with "Z" or an offset, as UTC; none for any other text.
std::optional<QDateTime> parseInstant(const QString& text);

// A query parameter read as a whole decimal number; absent gives the fallback.
qint64 queryInteger(const HttpRequest& request, const QString& name,
                    std::optional<qint64> fallback = std::nullopt);
bool queryFlag(const HttpRequest& request, const QString& name);

// White space at both ends (and U+FEFF, which QString::trimmed keeps) removed.
QString trimmed(const QString& text);

double round2(double value);
double round3(double value);

// UTC with microseconds, e.g. "2026-03-01T08:30:00.123456Z", for now and offset from now.
QString utcNowText(qint64 offsetSeconds = 0);

// The content of the form part of that name in a multipart/form-data body; none when the
// body is not such a form or has no such part.
std::optional<QByteArray> formPart(const HttpRequest& request, const QByteArray& name);

}  // namespace store_server
