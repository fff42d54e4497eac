#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "core/api_exception.h"

class QNetworkAccessManager;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Limits of one exchange. QNetworkAccessManager has no connect time-out and no head time-out of
// its own, so both are timers here. `scale` shrinks every limit at once for tests.
struct ApiTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds opening{8000};
    double scale = 1.0;

    std::chrono::milliseconds scaled(std::chrono::milliseconds limit) const;
};

// Why an exchange ended without an answer. Each caller turns it into its own failure text.
enum class TransportFailureKind { Socket, Timeout, SecureConnection, Protocol };

// `reach` is BeforeSending only when no byte of the request can have left the client.
class TransportException : public std::runtime_error {
public:
    TransportException(TransportFailureKind kind, const QString& detail,
                       RequestReach reach = RequestReach::Unanswered)
        : std::runtime_error(detail.toStdString()), kind_(kind), detail_(detail), reach_(reach) {}
    TransportFailureKind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    RequestReach reach() const { return reach_; }

private:
    TransportFailureKind kind_;
    QString detail_;
    RequestReach reach_;
};

struct HttpAnswer {
    int status = 0;
    HeaderList headers;
    QByteArray body;
};

// The transport under every server request: sends one request through a manager, enforces the
// connect, opening and head limits, and waits for the whole body. Requests still in flight are
// ended by abortAll(), which the owner calls when it closes.
class HttpExchanger {
public:
    explicit HttpExchanger(QNetworkAccessManager* manager) : manager_(manager) {}

    void setTimeouts(const ApiTimeouts& timeouts) { timeouts_ = timeouts; }
    const ApiTimeouts& timeouts() const { return timeouts_; }

    // Throws TransportException when no whole answer arrived. Any HTTP status is an answer.
    // Every method but GET and HEAD is sent once at most (see sendsOnce).
    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray method, QByteArray body,
                                 std::chrono::milliseconds headTimeout);

    // Qt resends a request whose connection closed before the answer's head (up to three
    // times), but first rewinds its body; a body that cannot rewind ends the exchange with
    // ContentReSendError instead. A change must never reach the server twice that way, so it
    // always goes with such a body, even an empty one; a GET or HEAD may be resent.
    static bool sendsOnce(const QByteArray& method);

    void abortAll();
    bool isClosed() const { return closed_; }

    // Redirects are answers, never followed, so a bearer token never leaves the server's
    // address; HTTP/2 is not spoken by the store server.
    static void prepare(QNetworkRequest& request);

private:
    struct InFlight;

    QNetworkAccessManager* manager_;
    ApiTimeouts timeouts_;
    QList<std::shared_ptr<InFlight>> inFlight_;
    bool closed_ = false;
};

// Header values may hold only printable ASCII and tab; Qt would send CR and LF unchanged.
bool isSafeHeaderValue(const QByteArray& value);
bool isSafeHeaderValue(const QString& value);

// A reply error that carries an HTTP status (4xx and the like): the answer is there to read.
bool isHttpStatusError(QNetworkReply::NetworkError error);
// The one mapping from Qt's reply errors to the failure kinds every caller tells apart.
TransportFailureKind classifyNetworkError(QNetworkReply::NetworkError error);
