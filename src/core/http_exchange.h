#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/api_exception.h"
#include "core/api_timeouts.h"
#include "core/header_list.h"

class QNetworkAccessManager;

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

// How much of an answer one exchange reads, by the kind of answer. A success answer's body may
// reach `successBytes`, any other answer's (a problem to read) `refusalBytes`; `wholeBody`
// bounds the time from the head to the body's end. Past either the exchange ends.
struct AnswerLimits {
    // A problem body is a few hundred bytes; a proxy's error page a few dozen kilobytes.
    static constexpr qint64 refusalBytes = 1024 * 1024;
    // How far Qt's HTTP thread reads ahead of what was taken from the reply.
    static constexpr qint64 readAheadBytes = 256 * 1024;
    // 200 products or sales are under 150 KB, a year's report 42 KB, a 2000-row workbook read
    // back 650 KB: the JSON limit is far above any of them.
    static constexpr qint64 jsonBytes = 16 * 1024 * 1024;
    // A stored picture is at most 4 MiB; the margin is for a server that encodes its own.
    static constexpr qint64 pictureBytes = 5 * 1024 * 1024;
    static constexpr std::chrono::milliseconds jsonBodyTime{30000};

    qint64 successBytes = jsonBytes;
    std::optional<std::chrono::milliseconds> wholeBody;

    static AnswerLimits json() { return {jsonBytes, jsonBodyTime}; }
    static AnswerLimits picture() { return {pictureBytes, jsonBodyTime}; }
    // Files are read whatever their time: a large one on a slow network takes long.
    static AnswerLimits download(qint64 maxBytes) { return {maxBytes, std::nullopt}; }
};

// Reads one reply's body as it arrives, within the limits for its status: the Content-Length
// is checked once the head is there, then the bytes are counted as they come, so that a
// chunked body that never ends is cut off too. Past the limit or the whole-body time the reply
// is aborted and what it brought is dropped. A child of the reply, gone with it.
class AnswerBodyReader : public QObject {
public:
    AnswerBodyReader(QNetworkReply* reply, const AnswerLimits& limits);

    bool tooLarge() const { return cut_ == Cut::TooLarge; }
    bool tooSlow() const { return cut_ == Cut::TooSlow; }
    // The answer's status, once its head is there.
    std::optional<int> status() const { return status_; }
    // The whole body, once the reply has finished uncut.
    QByteArray take();

private:
    enum class Cut { None, TooLarge, TooSlow };

    void readHead();
    void readBody();
    void cutOff(Cut why);

    QNetworkReply* reply_;
    AnswerLimits limits_;
    qint64 limit_;
    std::optional<int> status_;
    QByteArray body_;
    QTimer wholeBodyTimer_;
    Cut cut_ = Cut::None;
};

struct HttpAnswer {
    int status = 0;
    HeaderList headers;
    QByteArray body;
};

// The transport under every server request: sends one request through a manager, enforces the
// connect, opening and head limits, and reads the body within the answer's limits (scaled with
// the time-outs). Requests still in flight are ended by abortAll(), which the owner calls when
// it closes.
class HttpExchanger {
public:
    explicit HttpExchanger(QNetworkAccessManager* manager) : manager_(manager) {}

    void setTimeouts(const ApiTimeouts& timeouts) { timeouts_ = timeouts; }
    const ApiTimeouts& timeouts() const { return timeouts_; }

    // Throws TransportException when no whole answer arrived (a body past its time is a
    // time-out), ApiException::answerTooLarge for a body past its limit. Any HTTP status is an
    // answer. Every method but GET and HEAD is sent once at most (see sendsOnce).
    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray method, QByteArray body,
                                 std::chrono::milliseconds headTimeout, AnswerLimits limits);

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

// A reply error that carries an HTTP status (4xx and the like): the answer is there to read.
bool isHttpStatusError(QNetworkReply::NetworkError error);
// The one mapping from Qt's reply errors to the failure kinds every caller tells apart.
TransportFailureKind classifyNetworkError(QNetworkReply::NetworkError error);
