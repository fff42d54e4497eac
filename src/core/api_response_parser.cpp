#include "core/api_response_parser.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/api_exception.h"
#include "core/json_parse.h"
#include "core/text.h"

namespace {

const QString kLoginPath = QStringLiteral("/api/auth/login");

// The trimmed value of `value` when it is a text that is not blank.
std::optional<QString> nonBlankText(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    QString text = trimText(fromStd(value.get_ref<const std::string&>()));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// The first member among `names`, in that order, whose value is a non-blank text; trimmed.
// Numbers, booleans, arrays and objects are passed over.
std::optional<QString> firstString(const Json& object, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto member = object.find(name);
        if (member == object.end()) {
            continue;
        }
        if (auto text = nonBlankText(*member)) {
            return text;
        }
    }
    return std::nullopt;
}

// A validation map such as {"field": ["", "Message"]}: the first non-blank text, visiting the
// members in body order and taking either the member's text or the first text of its array.
std::optional<QString> firstValidationMessage(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    for (const auto& member : value.items()) {
        const Json& entry = member.value();
        if (entry.is_array()) {
            for (const Json& element : entry) {
                if (auto text = nonBlankText(element)) {
                    return text;
                }
            }
        } else if (auto text = nonBlankText(entry)) {
            return text;
        }
    }
    return std::nullopt;
}

// A candidate only counts as a code when it looks like one: human titles of several words,
// paths and URIs are refused.
std::optional<QString> normalizeProblemCode(const std::optional<QString>& candidate) {
    if (!candidate) {
        return std::nullopt;
    }
    const QString text = trimText(*candidate);
    if (text.isEmpty() || text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('/')) ||
        text.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    return text.toLower();
}

std::optional<QString> inferProblemCode(int statusCode, const QString& path) {
    if (path == kLoginPath) {
        switch (statusCode) {
            case 400:
                return QStringLiteral("invalid_login_request");
            case 401:
                return QStringLiteral("invalid_credentials");
            case 403:
                return QStringLiteral("login_forbidden");
            default:
                return std::nullopt;
        }
    }
    switch (statusCode) {
        case 401:
            return QStringLiteral("authentication_required");
        case 403:
            return QStringLiteral("access_denied");
        case 404:
            return QStringLiteral("resource_not_found");
        default:
            return std::nullopt;
    }
}

QString defaultProblemMessage(int statusCode, const QString& path) {
    if (path == kLoginPath && statusCode == 403) {
        return QStringLiteral("رفض الخادم تسجيل الدخول لهذا الجهاز.");
    }
    switch (statusCode) {
        case 400:
            return QStringLiteral("رفض الخادم البيانات المرسلة.");
        case 401:
            return QStringLiteral("يجب تسجيل الدخول من جديد.");
        case 403:
            return QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية.");
        case 404:
            return QStringLiteral("المسار المطلوب غير موجود على الخادم.");
        case 409:
            return QStringLiteral("تعذر تنفيذ العملية بسبب تعارض في البيانات.");
        case 503:
            return QStringLiteral("الخادم أو قاعدة البيانات غير متاحين مؤقتًا.");
        default:
            return QStringLiteral("فشل الطلب إلى الخادم (HTTP %1).").arg(statusCode);
    }
}

// Parses the whole text as exactly one JSON value; trailing text is an error. Every failure of
// the parser (syntax, a number too large for a double, too deep a nesting) is a format failure
// carrying the parser's own text.
Json parseWholeJson(const QString& text) {
    std::string failure;
    std::optional<Json> value = parseJson(text.toUtf8(), &failure);
    if (!value) {
        throw JsonFormatException(failure);
    }
    return std::move(*value);
}

}  // namespace

std::optional<QString> extractJsonPayload(const QString& text) {
    const qsizetype object = text.indexOf(QLatin1Char('{'));
    const qsizetype array = text.indexOf(QLatin1Char('['));
    if (object < 0 && array < 0) {
        return std::nullopt;
    }
    const qsizetype start = object < 0 ? array : array < 0 ? object : std::min(object, array);
    const QLatin1Char closer(text.at(start) == QLatin1Char('{') ? '}' : ']');
    const qsizetype end = text.lastIndexOf(closer);
    if (end <= start) {
        return std::nullopt;
    }
    // The slice begins with an opener and ends with a closer, so it has nothing left to trim.
    return text.mid(start, end - start + 1);
}

Json decodeApiJson(const QString& text) {
    // The shared trim already removes U+FEFF, so a byte-order mark behind white space goes too.
    QString trimmed = trimText(text);
    static const QString kHijackingPrefix = QStringLiteral(")]}'");
    if (trimmed.startsWith(kHijackingPrefix)) {
        const qsizetype lineFeed = trimmed.indexOf(QLatin1Char('\n'));
        if (lineFeed >= 0) {
            // The end is already trimmed; trimming both ends only trims the new start.
            trimmed = trimText(trimmed.mid(lineFeed + 1));
        }
    }
    if (trimmed.isEmpty()) {
        throw JsonFormatException("The response body is empty.");
    }
    try {
        return parseWholeJson(trimmed);
    } catch (const JsonFormatException&) {
        const std::optional<QString> slice = extractJsonPayload(trimmed);
        if (!slice || *slice == trimmed) {
            throw;
        }
        return parseWholeJson(*slice);
    }
}

ApiProblemPayload parseApiProblem(const QString& body, const QString& path, int statusCode) {
    std::optional<QString> candidateCode;
    std::optional<QString> message;

    if (!isBlank(body)) {
        Json decoded;
        try {
            decoded = decodeApiJson(body);
        } catch (const JsonFormatException&) {
            // A body that is no JSON says nothing; the status decides.
        }
        if (decoded.is_object()) {
            candidateCode = firstString(decoded, {"code", "title", "errorCode", "error_code"});
            message =
                firstString(decoded, {"detail", "message", "error_description", "description"});

            auto error = decoded.find("error");
            if (error != decoded.end()) {
                if (auto errorText = nonBlankText(*error)) {
                    if (!candidateCode) {
                        candidateCode = errorText;
                    }
                    if (!message) {
                        message = errorText;
                    }
                } else if (error->is_object()) {
                    if (!candidateCode) {
                        candidateCode = firstString(*error, {"code", "title", "errorCode"});
                    }
                    if (!message) {
                        message = firstString(*error, {"detail", "message", "description"});
                    }
                }
            }

            if (!message) {
                auto errors = decoded.find("errors");
                if (errors != decoded.end()) {
                    message = firstValidationMessage(*errors);
                }
            }
        }
    }

    std::optional<QString> code = normalizeProblemCode(candidateCode);
    if (!code) {
        code = inferProblemCode(statusCode, path);
    }
    return ApiProblemPayload{message ? *message : defaultProblemMessage(statusCode, path),
                             std::move(code)};
}
