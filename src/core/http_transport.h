#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <stdexcept>

#include "core/api_exception.h"
#include "core/header_list.h"

// What libcurl and the exchanges say of a failure, for whoever reads the log ("orvane.http").
Q_DECLARE_LOGGING_CATEGORY(httpLog)

// libcurl's callbacks, kept out of this header with libcurl's types.
struct CurlCallbacks;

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

// What one exchange sends: the headers in their order (checked by the caller with
// headersAreSendable), and for every method but GET and HEAD a body, even an empty one.
struct OutgoingRequest {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    QByteArray body;

    // A change reaches the server once at most: it always opens a connection of its own, so
    // that a connection kept from an earlier exchange and closed meanwhile never makes the
    // transport send it again, and its body cannot be rewound for a second attempt.
    bool sendsOnce() const { return method != "GET" && method != "HEAD"; }
};

class HttpTransport;

// One exchange through an HttpTransport (libcurl), reported as it goes: a connection being
// opened, the request about to go out, the answer's head, its body in pieces, the end.
// Everything is reported from the event loop, never from inside start() or libcurl. Once
// readAheadBytes of body wait to be reported, libcurl stops reading the socket until they
// are (at most that and two of libcurl's 64 KiB reads wait). Redirects are answers, nothing
// is decoded ("Accept-Encoding: identity" goes with every request), no proxy is used, and
// HTTP/1.1 is spoken. A failure's detail is Arabic: the HTTP layer's words for the user.
//
// A child of its transport, gone with it; its creator deletes it (deleteLater()) once finished.
class HttpTransfer : public QObject {
    Q_OBJECT

public:
    // How much body waits before libcurl stops reading, and how far a head may grow.
    static constexpr qsizetype readAheadBytes = 256 * 1024;
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    ~HttpTransfer() override;

    // The answer's status and fields in the order they came, once its head is there.
    std::optional<int> status() const { return headComplete_ ? status_ : std::nullopt; }
    const HeaderList& headers() const { return headers_; }
    // The first value of that field, named in any case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The head passed maxHeadBytes, or one of its lines libcurl's own limit (the exchange then
    // failed).
    bool headTooLarge() const { return headTooLarge_; }
    // A HEAD request: its answer announces a length it does not carry.
    bool isHead() const { return isHead_; }

    bool isFinished() const { return finished_; }
    // abort() ended it, rather than the answer or libcurl.
    bool wasAborted() const { return aborted_; }
    // Once finished: none when the answer came whole, else why not.
    const std::optional<TransportException>& failure() const { return failure_; }

    // Ends the exchange now as a cancelled one (a socket failure); finished() is emitted
    // before it returns. Nothing happens once finished.
    void abort();

signals:
    void connecting();
    // Connected (and secured): bytes of the request may leave from now on.
    void opened();
    void headReceived();
    void bodyReceived(const QByteArray& piece);
    void finished();

private:
    friend class HttpTransport;
    friend struct CurlCallbacks;

    HttpTransfer(HttpTransport* transport, const OutgoingRequest& request);
    // Throws ApiException when libcurl refuses one of the exchange's options.
    void configure(const OutgoingRequest& request);
    void deliver();
    void finish(std::optional<TransportException> failure);
    void detach();
    bool readHeadLine(QByteArrayView line);
    TransportException failureOf(int code);

    QPointer<HttpTransport> transport_;
    void* easy_ = nullptr;
    void* headerLines_ = nullptr;
    QByteArray address_;  // without the query, for the log
    char errorText_[256] = {};
    QByteArray body_;
    qsizetype bodySent_ = 0;
    bool isHead_ = false;

    bool running_ = false;
    std::optional<int> result_;  // libcurl's end, not yet reported
    bool connectingPending_ = false;
    bool openedPending_ = false;
    bool headPending_ = false;
    bool paused_ = false;
    bool delivering_ = false;
    QByteArray pendingBody_;

    bool opened_ = false;
    qsizetype headBytes_ = 0;
    bool headTooLarge_ = false;
    bool headComplete_ = false;
    std::optional<int> status_;
    HeaderList headers_;

    bool finished_ = false;
    bool aborted_ = false;
    std::optional<TransportException> failure_;
};

// The exchanges of one owner over libcurl's multi interface, driven by the event loop through
// socket notifiers and one timer. Connections are kept between exchanges (not for changes,
// which always open their own); no limit is set on connections to a server.
//
// Every failure of libcurl itself is an ApiException in Arabic (libcurl's own words go to the
// "orvane.http" log): a library older than minimumLibraryVersion, checked when the first
// transport is made, and an option libcurl refuses, for a transport or an exchange.
class HttpTransport : public QObject {
    Q_OBJECT

public:
    // The newest features the transport relies on: CURLOPT_PROTOCOLS_STR (7.85.0), and
    // CURLOPT_PREREQFUNCTION (7.80.0), without which no failure could tell that the request
    // had left.
    static constexpr unsigned minimumLibraryVersion = 0x075500;

    explicit HttpTransport(QObject* parent = nullptr);
    ~HttpTransport() override;

    // Throws ApiException ("http_library_too_old") for a libcurl version number
    // (LIBCURL_VERSION_NUM's form) below minimumLibraryVersion.
    static void requireLibraryVersion(unsigned version);

    // The exchange goes out from the event loop. Throws ApiException when libcurl refuses it;
    // nothing is sent then.
    HttpTransfer* start(const OutgoingRequest& request);
    // Aborts every exchange still running.
    void abortAll();

private:
    friend class HttpTransfer;
    friend struct CurlCallbacks;
    struct Watch;

    void watch(qintptr socket, int what);
    void act(qintptr socket, int events);
    void drain();

    void* multi_ = nullptr;
    QTimer timer_;
    QHash<qintptr, Watch*> watches_;
    QList<QPointer<HttpTransfer>> transfers_;
};
