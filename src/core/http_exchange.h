#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/api_exception.h"
#include "core/api_timeouts.h"
#include "core/header_list.h"
#include "core/http_transport.h"

// How much of an answer one exchange reads, by the kind of answer. A success answer's body may
// reach `successBytes`, any other answer's (a problem to read) `refusalBytes`; `wholeBody`
// bounds the time from the head to the body's end. Past either the exchange ends.
struct AnswerLimits {
    // A problem body is a few hundred bytes; a proxy's error page a few dozen kilobytes.
    static constexpr qint64 refusalBytes = 1024 * 1024;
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

// What of an answer's body arrived so far, and the length its head announced (none for a
// chunked body), after each piece that was taken.
using BodyProgress = std::function<void(qint64 received, std::optional<qint64> announced)>;

// Reads one exchange's body as it arrives, within the limits for its status: the
// Content-Length is checked once the head is there, then the bytes are counted as they come,
// so that a chunked body that never ends is cut off too. Past the limit or the whole-body
// time the exchange is aborted and what it brought is dropped. A success answer in an
// encoding other than identity cannot be read (none was asked for) and is cut off at its
// head. With a sink, a success answer's body is written to it as it arrives instead of being
// kept, so that a file as large as its limit never waits in memory; a piece the sink does not
// take whole ends the exchange too. Any other answer's body is kept, to be read as a problem.
// A child of the transfer, gone with it.
class AnswerBodyReader : public QObject {
public:
    AnswerBodyReader(HttpTransfer* transfer, const AnswerLimits& limits,
                     QIODevice* successSink = nullptr, BodyProgress progress = {});

    bool tooLarge() const { return cut_ == Cut::TooLarge; }
    bool tooSlow() const { return cut_ == Cut::TooSlow; }
    // The sink refused a piece.
    bool unwritten() const { return cut_ == Cut::Unwritten; }
    // The encoding of a success answer that was cut off for it.
    const std::optional<QByteArray>& unreadableEncoding() const { return encoding_; }
    // The answer's status, once its head is there.
    std::optional<int> status() const { return status_; }
    // What arrived so far, and the length the head announced (none for a chunked body).
    qint64 received() const { return received_; }
    std::optional<qint64> announced() const { return announced_; }
    // The whole body, once the exchange has finished uncut (nothing of what went to the sink).
    QByteArray take() { return std::exchange(body_, QByteArray()); }

private:
    enum class Cut { None, TooLarge, TooSlow, Encoded, Unwritten };

    void readHead();
    void readBody(const QByteArray& piece);
    void cutOff(Cut why);

    HttpTransfer* transfer_;
    AnswerLimits limits_;
    QIODevice* sink_;
    BodyProgress progress_;
    bool sinking_ = false;
    qint64 limit_;
    std::optional<int> status_;
    std::optional<qint64> announced_;
    std::optional<QByteArray> encoding_;
    QByteArray body_;
    qint64 received_ = 0;
    QTimer wholeBodyTimer_;
    Cut cut_ = Cut::None;
};

// The limits of an exchange up to its answer's head: connecting (from the first socket),
// opening (until connected and secured), then the head (from there). The one that passes
// aborts the exchange and is kept as its failure. A child of the transfer, gone with it.
class OpeningDeadlines : public QObject {
public:
    OpeningDeadlines(HttpTransfer* transfer, const ApiTimeouts& timeouts,
                     std::chrono::milliseconds headTimeout);

    // The limit that ended the exchange.
    const std::optional<TransportException>& expired() const { return expired_; }
    // Whether bytes of the request may have left.
    bool started() const { return started_; }

private:
    void expire(TransportFailureKind kind, const QString& detail);

    HttpTransfer* transfer_;
    QTimer connectTimer_;
    QTimer openingTimer_;
    QTimer headTimer_;
    std::optional<TransportException> expired_;
    bool started_ = false;
};

struct HttpAnswer {
    int status = 0;
    HeaderList headers;
    QByteArray body;
};

// The exchanges of every server request: sends one request through the transport, enforces
// the connect, opening and head limits, and reads the body within the answer's limits
// (scaled with the time-outs). Requests still in flight are ended by abortAll(), which the
// owner calls when it closes.
class HttpExchanger {
public:
    explicit HttpExchanger(HttpTransport* transport) : transport_(transport) {}

    void setTimeouts(const ApiTimeouts& timeouts) { timeouts_ = timeouts; }
    const ApiTimeouts& timeouts() const { return timeouts_; }

    // Throws TransportException when no whole answer arrived (a body past its time is a
    // time-out), ApiException::answerTooLarge for a head or body past its limit. Any HTTP
    // status is an answer. A change is sent once at most (OutgoingRequest::sendsOnce).
    // With a sink, a success answer's body goes to it (see AnswerBodyReader), and a piece it
    // does not take fails as FileSystemException::notWritten; after any failure the sink may
    // hold part of the body. `progress` hears of every piece of body taken. Throws ApiException
    // when libcurl refuses the exchange, before anything is sent.
    QCoro::Task<HttpAnswer> send(OutgoingRequest request, std::chrono::milliseconds headTimeout,
                                 AnswerLimits limits, QIODevice* successSink = nullptr,
                                 BodyProgress progress = {});

    void abortAll();
    bool isClosed() const { return closed_; }

    // Hears of every whole answer send() gives back, whatever its status: the exchange's number
    // (exchanges are numbered from 1 in the order they start) and the status.
    using AnswerListener = std::function<void(quint64 exchange, int status)>;
    void setAnswerListener(AnswerListener listener) { answerListener_ = std::move(listener); }
    // The number of the last exchange started.
    quint64 exchangesStarted() const { return exchangesStarted_; }

private:
    struct InFlight;

    HttpTransport* transport_;
    AnswerListener answerListener_;
    quint64 exchangesStarted_ = 0;
    ApiTimeouts timeouts_;
    QList<std::shared_ptr<InFlight>> inFlight_;
    bool closed_ = false;
};
