/*
 * Every request is built and checked here. The constructor normalises the server address and
 * relays the exchanger's answers as the answered signal. request() and fetchPicture() both go
 * through send(), which resolves the path against baseUrl_, checks the identity headers, adds them
 * and hands the request to the exchanger. A transport failure becomes an ApiException, and an
 * answer outside 200-299 becomes a refusal read from the server's problem body. request() also
 * decodes JSON and settles empty successes, while close() and the destructor abort what is in
 * flight.
 */
#include "api/api_client.h"

#include "core/api_exception.h"
#include "core/api_response_parser.h"
#include "core/guid.h"
#include "core/problem_messages.h"
#include "core/text.h"
#include "core/timestamp.h"

namespace {

// These are the characters stripped from a typed address before parsing: C0 controls, DEL, the
// no-break space and the zero-width and bidirectional formatting marks. They are invisible when
// pasted but would break the URL.
bool isInvisibleAddressCharacter(char16_t c) {
    return c <= 0x1F || c == 0x7F || c == 0xA0 || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF;
}

}  // namespace

// baseUrl_ is declared first, so an address that does not normalise throws before the transport or
// exchanger is made.
ApiClient::ApiClient(const QString& serverUrl, QString deviceId, QString deviceName,
                     QObject* parent)
    : QObject(parent),
      baseUrl_(normalizeServerUrl(serverUrl)),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)),
      transport_(new HttpTransport(this)),
      exchanger_(transport_) {
    exchanger_.setAnswerListener(
        [this](quint64 exchange, int status) { emit answered(exchange, status); });
}

ApiClient::~ApiClient() {
    // Pending exchanges are aborted because the answer listener captures this.
    exchanger_.abortAll();
}

QString ApiClient::normalizeServerUrl(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text) {
        if (!isInvisibleAddressCharacter(c.unicode())) {
            cleaned.append(c);
        }
    }
    cleaned = trimText(cleaned);
    if (cleaned.isEmpty()) {
        throw ApiException(QStringLiteral("أدخل عنوان الخادم المحلي."));
    }
    if (cleaned.startsWith(QStringLiteral("://"))) {
        cleaned.prepend(QStringLiteral("http"));
    } else {
        const QString lower = cleaned.toLower();
        if (!lower.startsWith(QStringLiteral("http://")) &&
            !lower.startsWith(QStringLiteral("https://"))) {
            cleaned.prepend(QStringLiteral("http://"));
        }
    }
    // Trailing slashes go before parsing, so "host//" leaves an empty path.
    while (cleaned.endsWith(u'/')) {
        cleaned.chop(1);
    }

    const QUrl url(cleaned, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a host with an optional port is accepted. Credentials, a query, a fragment or any path
    // other than "/" is refused, as is a scheme other than http or https.
    const bool accepted = url.isValid() && !url.host().isEmpty() &&
                          (scheme == u"http" || scheme == u"https") && url.userInfo().isEmpty() &&
                          url.query().isEmpty() && url.fragment().isEmpty() &&
                          (url.path().isEmpty() || url.path() == u"/");
    if (!accepted) {
        throw ApiException(QStringLiteral("عنوان الخادم غير صحيح."));
    }
    // The address is rebuilt from the scheme, the lower-cased host and the port only, so equal
    // addresses give equal text.
    QUrl normalized;
    normalized.setScheme(scheme);
    normalized.setHost(url.host().toLower());
    const int defaultPort = scheme == u"https" ? 443 : 80;
    // The scheme's default port is dropped, so ":443" on https disappears while ":8080" stays.
    if (url.port() != -1 && url.port() != defaultPort) {
        normalized.setPort(url.port());
    }
    QString result = normalized.toString(QUrl::FullyEncoded);
    // This keeps baseUrl_ from ever ending in "/", since requestUri adds its own.
    while (result.endsWith(u'/')) {
        result.chop(1);
    }
    return result;
}

// For example, "/api/cash-movements?limit=200" is shown as "/api/cash-movements".
QString ApiClient::displayPath(const QString& path) {
    const qsizetype query = path.indexOf(u'?');
    return query < 0 ? path : path.left(query);
}

QUrl ApiClient::requestUri(const QString& path) const {
    if (!path.startsWith(u'/')) {
        throw ApiException(QStringLiteral("مسار الطلب داخل التطبيق غير صالح."), std::nullopt,
                           QStringLiteral("invalid_request_path"));
    }
    const QUrl relative = QUrl::fromEncoded(path.mid(1).toUtf8(), QUrl::StrictMode);
    const QUrl resolved = QUrl(baseUrl_ + u'/').resolved(relative);
    const QString scheme = resolved.scheme();
    // A path such as "/mailto:x" parses as an absolute mailto address and is refused here for its
    // scheme.
    if (!relative.isValid() || !resolved.isValid() || resolved.host().isEmpty() ||
        (scheme != u"http" && scheme != u"https")) {
        throw ApiException(RequestFailureTexts::addressNotFormed(displayPath(path)), std::nullopt,
                           QStringLiteral("invalid_request_uri"));
    }
    return resolved;
}

QString ApiClient::deviceNameHeader() const {
    QString identifier = deviceId_;
    identifier.remove(u'-');
    // Dashes are removed and the last six characters upper-cased, so "ab12-cd34ef" gives "CD34EF".
    // An identifier shorter than six uses the fixed word instead.
    const QString identifierPart =
        identifier.size() < 6 ? QStringLiteral("MOBILE") : identifier.right(6).toUpper();

    QString name;
    name.reserve(deviceName_.size());
    bool lastWasSpace = false;
    // Anything outside printable ASCII, and any trimmed space, becomes a single space, so the
    // header stays ASCII; "Till\t\t1" becomes "Till 1". A name written wholly in other scripts
    // becomes empty and takes the fallback.
    for (QChar c : deviceName_) {
        const char16_t u = c.unicode();
        const bool space = u < 0x20 || u > 0x7E || isTrimmedSpace(u);
        if (space) {
            if (!lastWasSpace) {
                name.append(u' ');
            }
        } else {
            name.append(c);
        }
        lastWasSpace = space;
    }
    name = trimText(name);
    if (name.isEmpty()) {
        return QStringLiteral("Orvane POS ") + identifierPart;
    }
    // The cleaned name is capped at 80 characters.
    return name.left(80);
}

HeaderList ApiClient::identityHeaders() const {
    HeaderList headers{
        {"X-Device-Id", deviceId_.toUtf8()},
        {"X-Device-Name", deviceNameHeader().toUtf8()},
        {"X-Client-Version", clientVersion},
    };
    // The authorization header is added only while a token is held, after the three device
    // headers.
    if (accessToken_) {
        headers.push_back({"authorization", "Bearer " + accessToken_->toUtf8()});
    }
    return headers;
}

void ApiClient::checkHeaders(const QString& shownPath) const {
    // The device id and the token go into these headers unchanged, so they are what this check can
    // refuse.
    if (!headersAreSendable(identityHeaders())) {
        throw ApiException(RequestFailureTexts::headersNotSendable(shownPath), std::nullopt,
                           QStringLiteral("invalid_request_headers"));
    }
}

ApiException ApiClient::transportFailure(const TransportException& failure,
                                         const QString& shownPath) const {
    return transportFailureText(failure, shownPath).reaching(failure.reach());
}

ApiException ApiClient::transportFailureText(const TransportException& failure,
                                             const QString& shownPath) const {
    switch (failure.kind()) {
        case TransportFailureKind::Socket:
            return ApiException(RequestFailureTexts::unreachable(baseUrl_));
        case TransportFailureKind::Timeout:
            return ApiException(RequestFailureTexts::timedOut(shownPath));
        case TransportFailureKind::SecureConnection:
            return ApiException(
                QStringLiteral("فشل الاتصال الآمن بالخادم. تحقق من عنوان الخادم والشهادة."));
        // Breaking here lets the protocol text after the switch also serve any kind the cases do
        // not name. Only that text carries a failure code.
        case TransportFailureKind::Protocol:
            break;
    }
    return ApiException(RequestFailureTexts::protocolFailed(shownPath, failure.detail()),
                        std::nullopt, QStringLiteral("http_transport_error"));
}

ApiException ApiClient::refusal(const HttpAnswer& answer, const QString& shownPath) {
    // The body is read as the server's problem payload, and its code and message become user text
    // through friendlyMessage. The HTTP status is kept on the exception.
    const ApiProblemPayload problem =
        parseApiProblem(QString::fromUtf8(answer.body), shownPath, answer.status);
    return ApiException(friendlyMessage(problem.code, problem.message), answer.status,
                        problem.code);
}

QCoro::Task<HttpAnswer> ApiClient::send(QByteArray method, QString path,
                                        std::optional<QByteArray> accept, RequestOptions options,
                                        AnswerLimits limits, BodyProgress progress) {
    const QString shownPath = displayPath(path);
    // The address is resolved first, so a bad path is refused before the headers are checked.
    OutgoingRequest request{method, requestUri(path), {}, {}};
    checkHeaders(shownPath);

    if (accept) {
        request.headers.push_back({"accept", *accept});
    }
    request.headers += identityHeaders();
    // The content type is set only when there is a body, which goes out as UTF-8 JSON.
    if (options.body) {
        request.headers.push_back({"content-type", "application/json; charset=utf-8"});
        request.body = toJsonBytes(*options.body);
    }
    try {
        co_return co_await exchanger_.send(std::move(request), options.responseTimeout, limits,
                                           nullptr, std::move(progress));
    } catch (const TransportException& failure) {
        throw transportFailure(failure, shownPath);
    }
}

QCoro::Task<std::optional<Json>> ApiClient::request(QByteArray method, QString path,
                                                    RequestOptions options) {
    // Both flags are copied before options is moved into send(), which leaves options unusable
    // afterwards.
    const bool allowNoContent = options.allowNoContent;
    const bool ignoreBody = options.ignoreBody;
    const HttpAnswer answer =
        co_await send(std::move(method), path, "application/json", std::move(options),
                      AnswerLimits::json(), BodyProgress());
    const QString shownPath = displayPath(path);
    const QString text = QString::fromUtf8(answer.body);
    if (answer.status >= 200 && answer.status <= 299) {
        // A 204, an ignored body or a whitespace-only body count as empty. That gives nothing when
        // allowNoContent is set and an empty object otherwise.
        if (answer.status == 204 || ignoreBody || isBlank(text)) {
            if (allowNoContent) {
                co_return std::nullopt;
            }
            co_return Json::object();
        }
        try {
            co_return decodeApiJson(text);
        } catch (const JsonFormatException&) {
            // Unparseable JSON on a success becomes invalid_server_response, with the success
            // status kept.
            throw ApiException(RequestFailureTexts::unreadableAnswer(shownPath), answer.status,
                               QStringLiteral("invalid_server_response"));
        }
    }
    throw refusal(answer, shownPath);
}

QCoro::Task<QByteArray> ApiClient::fetchPicture(QString path, BodyProgress progress) {
    // A picture request names no type it accepts; the transport keeps libcurl's "*/*" out too.
    const HttpAnswer answer = co_await send("GET", path, std::nullopt, RequestOptions(),
                                            AnswerLimits::picture(), std::move(progress));
    // Any status outside 200-299, a 3xx included, is refused with the server's problem text.
    if (answer.status < 200 || answer.status > 299) {
        throw refusal(answer, displayPath(path));
    }
    co_return answer.body;
}

void ApiClient::close() {
    exchanger_.abortAll();
    // The stock stream's exchange too.
    transport_->abortAll();
}

QString ApiClient::newGuid() {
    return ::newGuid();
}

QString ApiClient::requestIdOf(const std::optional<QString>& kept) {
    // An empty kept identifier counts as none, so "" gets a new GUID.
    return kept && !kept->isEmpty() ? *kept : newGuid();
}

QString ApiClient::dateValue(const QDate& date) {
    return ::dateValue(date);
}
