#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "core/api_exception.h"
#include "core/http_exchange.h"
#include "core/json.h"
#include "core/timestamp.h"

// What a request sends besides its method and path. Built with the chainable setters, e.g.
// RequestOptions().withBody(body).allowingNoContent(). Deliberately not an aggregate, so that a
// temporary of it may be written inside co_await (the g++ 12 trap, docs/architecture.md).
class RequestOptions {
public:
    RequestOptions() {}

    RequestOptions withBody(Json json) const {
        RequestOptions copy = *this;
        copy.body = std::move(json);
        return copy;
    }
    RequestOptions allowingNoContent() const {
        RequestOptions copy = *this;
        copy.allowNoContent = true;
        return copy;
    }
    // A success answer's body is not read at all: operations that answer "done" only.
    RequestOptions ignoringBody() const {
        RequestOptions copy = *this;
        copy.allowNoContent = true;
        copy.ignoreBody = true;
        return copy;
    }
    RequestOptions withResponseTimeout(std::chrono::milliseconds limit) const {
        RequestOptions copy = *this;
        copy.responseTimeout = limit;
        return copy;
    }
    std::optional<Json> body;
    bool allowNoContent = false;
    bool ignoreBody = false;
    std::chrono::milliseconds responseTimeout{15000};
};

// The HTTP/JSON client of one login (or of one pairing): one server address, one device
// identity, and the bearer token once logged in. Every server operation goes through request();
// each concern's operations sit in api/api_<concern>.h, functions over this client.
class ApiClient : public QObject {
    Q_OBJECT

public:
    static constexpr const char* clientVersion = "0.15.0+34";

    // Throws ApiException when the address does not normalise; no connection pool is made then.
    ApiClient(const QString& serverUrl, QString deviceId, QString deviceName,
              QObject* parent = nullptr);
    ~ApiClient() override;

    static QString normalizeServerUrl(const QString& text);
    QUrl requestUri(const QString& path) const;
    QString deviceNameHeader() const;

    // The device headers and, when logged in, the bearer token, in the order every request
    // sends them; also given to the transfers and the stock stream.
    HeaderList identityHeaders() const;

    // The decoded JSON answer; for an empty answer, nothing when allowNoContent is set and an
    // empty object otherwise.
    QCoro::Task<std::optional<Json>> request(QByteArray method, QString path,
                                             RequestOptions options = {});
    // A picture's bytes by GET, the same way but with no `accept` header: within
    // AnswerLimits::pictureBytes, no redirect followed (a 3xx fails as any refusal does), the
    // same failures. `progress` hears of the body as it comes.
    QCoro::Task<QByteArray> fetchPicture(QString path, BodyProgress progress = {});

    // Aborts every request in flight, the stock stream included; the client is not used
    // afterwards.
    void close();
    bool isClosed() const { return exchanger_.isClosed(); }

    const QString& baseUrl() const { return baseUrl_; }
    const QString& deviceId() const { return deviceId_; }
    const QString& deviceName() const { return deviceName_; }
    const std::optional<QString>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<QString> token) { accessToken_ = std::move(token); }

    // The number of the last exchange started; answered() names each by its number.
    quint64 exchangesStarted() const { return exchanger_.exchangesStarted(); }

    void setTimeouts(const ApiTimeouts& timeouts) { exchanger_.setTimeouts(timeouts); }
    const ApiTimeouts& timeouts() const { return exchanger_.timeouts(); }
    HttpExchanger& exchanger() { return exchanger_; }
    // The exchanges of this client, the stock stream's too (no limit is set on connections to
    // a server, so the long-lived stream never holds one a request waits for).
    HttpTransport* transport() { return transport_; }

    // The time that recorded purchases and payments carry; tests set a clock of their own.
    void setClock(std::function<Timestamp()> clock) { clock_ = std::move(clock); }
    Timestamp now() const { return clock_ ? clock_() : Timestamp::now(); }

    // Byte downloads (api_transfers.cpp), with longer head limits than ordinary requests and
    // failure texts of their own. GET of an application path (which may carry a query); the body as
    // it came, even empty, when it is at most maxBytes.
    QCoro::Task<QByteArray> download(QString path, qint64 maxBytes);
    // The same GET, its body written as it arrives into the file `name` of `folder`
    // (ExportFolder::File), so that no file waits in memory; the file has that name only once
    // the whole body came, and nothing is left after a failure. Returns the file's path.
    QCoro::Task<QString> saveDownload(QString path, qint64 maxBytes, QString folder, QString name);
    // The largest workbook a download takes. One of 267 sales is 18 KB.
    static constexpr qint64 maxWorkbookBytes = 64 * 1024 * 1024;

    static QString newGuid();
    // The request identifier a draft keeps for its retries, or a new one when it has none.
    static QString requestIdOf(const std::optional<QString>& kept);
    static QString dateValue(const QDate& date);

    // The path up to its first "?": messages never show the query.
    static QString displayPath(const QString& path);

    // Throws the "invalid_request_headers" failure when a header value is unsafe to send.
    void checkHeaders(const QString& displayPath) const;

    // The failure texts of an exchange that got no answer, with how far the request got.
    ApiException transportFailure(const TransportException& failure,
                                  const QString& displayPath) const;

    // The failure of an answer outside 200-299: the server's problem, in the user's words.
    static ApiException refusal(const HttpAnswer& answer, const QString& displayPath);

signals:
    // The server answered an exchange (a request, a picture, an upload or a download), with
    // any status; a transport failure is no answer. The stock stream's answer is not one.
    void answered(quint64 exchange, int status);

private:
    // What request and fetchPicture share: the address, the headers (`accept` first, when
    // given), the exchange and its failures. Any status is an answer.
    QCoro::Task<HttpAnswer> send(QByteArray method, QString path, std::optional<QByteArray> accept,
                                 RequestOptions options, AnswerLimits limits,
                                 BodyProgress progress);
    ApiException transportFailureText(const TransportException& failure,
                                      const QString& displayPath) const;
    // A download's request, refused (ApiException) when its path or headers cannot be sent.
    OutgoingRequest downloadRequest(const QString& path) const;
    // Its success answer, the body kept or written to the sink.
    QCoro::Task<HttpAnswer> receiveDownload(OutgoingRequest request, QString path, qint64 maxBytes,
                                            QIODevice* successSink);

    QString baseUrl_;
    QString deviceId_;
    QString deviceName_;
    std::optional<QString> accessToken_;
    HttpTransport* transport_ = nullptr;
    HttpExchanger exchanger_;
    std::function<Timestamp()> clock_;
};
