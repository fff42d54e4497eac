#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <deque>
#include <functional>
#include <map>
#include <memory>

// A scripted HTTP/1.1 server on 127.0.0.1:<random port> for every server-facing test.
//
// It records each request (method, target, headers in order with their names as sent, body
// read by Content-Length or chunked transfer encoding) and plays scripted answers: normal
// answers, a delayed head, a body streamed slowly in pieces, a close before the head, a reset,
// a close in the middle of the body, silence, a held-open answer for server-sent events, raw
// bytes.
// Several requests on one connection (keep-alive) are served in turn; requests sent ahead of
// time are buffered and answered one after the other.
//
// Everything runs on the thread and event loop of the test; delays are QTimer single shots
// that do nothing once the client has gone away.
//
// The self-test (tests/support_selftest/test_scripted_http_server.cpp) drives the server with
// Qt's own QNetworkAccessManager, a client apart from the one under test (whose transport is
// libcurl's, src/core/http_transport.h). What Qt 6.4.2 does with these answers, measured there
// (the self-test proves the first two), for a test that drives the server with Qt:
// - A connection closed before any byte of the head, or a garbage status line: Qt silently
//   resends the request on a new connection (CloseBeforeHead: 2 attempts in all, garbage: 4,
//   GET and POST alike) and then reports RemoteHostClosedError. Every attempt is recorded and
//   takes the next scripted answer, so script such a failure with setFallback (or a handler),
//   not with one enqueue: a lone queued CloseBeforeHead lets the resend take the next answer.
// - A close after the head with part of the body (CloseMidBody, a held answer cut after some
//   bytes): no resend, RemoteHostClosedError. A held answer without Content-Length closed by
//   closeHeld ends without error.
// - A Generated answer keeps at most a megabyte waiting in its socket: the client's read buffer
//   and the kernel's decide how fast it goes.
// - Trap: when the request was started inside a running QEventLoop::exec (the application's
//   loop, QCoro::waitFor) and the server closes after the head but before any byte of body
//   (closeHeld/cutHeld/closeAllConnections on a held answer nothing was pushed to), Qt
//   usually resends the request silently (the resend takes the next scripted answer, a new
//   hold stays open) and finishes the first reply with NoError and an empty body. Not seen
//   under QTest::qWait/qWaitFor (which this class's wait helpers use), nor when closeHeld ends
//   a chunked hold with its last chunk. In such tests push at least one byte (an SSE comment
//   ":\n\n") before ending a held answer, or frame the hold with Transfer-Encoding: chunked.

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// Holds answers back until the test opens it: "answer this request only when I say so".
class ResponseGate : public QObject {
    Q_OBJECT

public:
    void open() {
        open_ = true;
        emit opened();
    }
    bool isOpen() const { return open_; }

signals:
    void opened();

private:
    bool open_ = false;
};

struct RecordedRequest {
    QByteArray method;         // "GET", "POST", ... as sent
    QByteArray target;         // request target as sent, e.g. "/api/products?q=a%20b"
    QByteArray version;        // "HTTP/1.1"
    HttpHeaderList headers;    // in order, names as sent, values without surrounding blanks
    QByteArray body;           // decoded (chunked framing removed)
    bool chunkedBody = false;  // the body came with Transfer-Encoding: chunked
    HttpHeaderList trailers;   // trailer fields after a chunked body
    QByteArray rawHead;        // request line and header lines exactly as received
    int connectionId = -1;     // the same number for requests on one connection

    // Value of the first header of that name (compared case-insensitively); empty if absent.
    QByteArray header(const QByteArray& nameCaseInsensitive) const;
    bool hasHeader(const QByteArray& nameCaseInsensitive) const;
    // Every value of that name, in order.
    QList<QByteArray> headerValues(const QByteArray& nameCaseInsensitive) const;
    // Header names in order, as sent.
    QList<QByteArray> headerNames() const;
    // The target without its query, and the query without '?' (both still percent-encoded).
    QByteArray path() const;
    QByteArray query() const;
};

struct ScriptedResponse {
    enum class Behaviour {
        Normal,           // head, then body (or the chunks, one every chunkDelayMs)
        CloseBeforeHead,  // close the connection without answering
        Reset,            // reset the connection (RST) without answering
        CloseMidBody,     // head announcing body.size(), then midBodyBytes of it, then close
        NeverAnswer,      // keep the connection open and say nothing
        Hold,             // head, then body/chunks, then stay open: pushHeld / closeHeld
        RawBytes,         // write rawBytes (then the chunks) as they are, then close
        Generated,        // head, then body repeated up to generatedBytes (-1: for ever)
    };

    int status = 200;
    QByteArray reason;       // empty: the usual phrase for the status
    HttpHeaderList headers;  // written in this order, exactly as given
    QByteArray body;
    Behaviour behaviour = Behaviour::Normal;
    int headDelayMs = 0;       // pause after the request before anything is done
    QList<QByteArray> chunks;  // when not empty, the body is sent as these pieces...
    int chunkDelayMs = 0;      // ...each one after this pause (also used by CloseMidBody)
    int midBodyBytes = -1;     // CloseMidBody: bytes of body sent; -1: half of it
    QByteArray rawBytes;       // RawBytes: what is written
    // Generated: the body's length (a Content-Length is added unless the headers say chunked),
    // or -1 for a body that never ends. Written as the client takes it, never held whole.
    qint64 generatedBytes = -1;
    // Normal: a Content-Length header is added unless the headers carry Content-Length or
    // Transfer-Encoding (or the status has no body: 1xx, 204, 304). When the headers say
    // "Transfer-Encoding: chunked", the server frames body, chunks and pushes as HTTP chunks.
    bool autoContentLength = true;
    // Close the connection once the answer is written (also when the request or the
    // scripted headers say "Connection: close", or when the body has no length).
    bool closeAfterAnswer = false;
    // When set and not yet open, the answer waits for the gate to open.
    std::shared_ptr<ResponseGate> gate;

    // Factories.
    static ScriptedResponse json(int status, QByteArray body);
    static ScriptedResponse text(int status, QByteArray body,
                                 QByteArray contentType = "text/plain; charset=utf-8");
    static ScriptedResponse empty(int status = 204);
    static ScriptedResponse withStatus(int status, QByteArray body, HttpHeaderList headers);
    // Body sent in pieces, one every chunkDelayMs; Content-Length is the total.
    static ScriptedResponse streamed(int status, QList<QByteArray> chunks, int chunkDelayMs,
                                     HttpHeaderList headers = {});
    static ScriptedResponse closeBeforeHead();
    static ScriptedResponse reset();
    static ScriptedResponse closeMidBody(int status, QByteArray fullBody, int sentBytes = -1,
                                         HttpHeaderList headers = {});
    static ScriptedResponse neverAnswer();
    static ScriptedResponse raw(QByteArray bytes);
    // A body of `totalBytes` (-1: endless) made of `pattern` again and again, written only as
    // fast as the client reads it, so that hundreds of megabytes cost the server nothing.
    static ScriptedResponse generated(int status, QByteArray pattern, qint64 totalBytes,
                                      HttpHeaderList headers = {});
    static HttpHeaderList eventStreamHeaders();  // text/event-stream, no-cache
    static ScriptedResponse hold(HttpHeaderList headers = eventStreamHeaders(), int status = 200);

    // Copies with one thing changed, for chaining: json(200, "{}").withHeadDelay(300).
    ScriptedResponse withHeader(QByteArray name, QByteArray value) const;
    ScriptedResponse withHeadDelay(int ms) const;
    ScriptedResponse withChunks(QList<QByteArray> pieces, int delayMs) const;
    ScriptedResponse withReason(QByteArray phrase) const;
    ScriptedResponse closingConnection() const;
    ScriptedResponse heldBy(std::shared_ptr<ResponseGate> until) const;
};

// The usual reason phrase of a status ("Not Found"), "Unknown" for others.
QByteArray httpReasonPhrase(int status);

class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    // Listens on 127.0.0.1 with a port chosen by the system, or on `port`: the one it had
    // before stopListening, for a server that comes back where the client knows it.
    bool listen(quint16 port = 0);
    // Stops accepting connections (open ones stay); a later connect is refused.
    void stopListening();
    bool isListening() const;
    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Answers in order; when none is left, the fallback (404, empty body, unless changed).
    void enqueue(const ScriptedResponse& response, int times = 1);
    int queuedCount() const { return static_cast<int>(queue_.size()); }
    void clearQueue() { queue_.clear(); }
    void setFallback(const ScriptedResponse& response) { fallback_ = response; }
    // When set, decides every answer (the queue is not used). An empty function unsets it.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    const QList<RecordedRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Spins the event loop (like QTest::qWaitFor, no nested QEventLoop) until at least count
    // requests are recorded; false when the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Connections accepted so far, and those still open.
    int connectionCount() const { return nextConnectionId_; }
    int openConnectionCount() const { return static_cast<int>(connections_.size()); }

    // Held answers still open, oldest first; index -1 is the newest. A held answer leaves the
    // list when closeHeld closes it or when the client goes away.
    int heldCount() const { return static_cast<int>(held_.size()); }
    bool waitForHeld(int count, int timeoutMs = 5000);
    // Writes bytes to a held answer (as one HTTP chunk if its head said chunked).
    void pushHeld(const QByteArray& bytes, int index = -1);
    // Ends a held answer (terminating chunk if chunked) and closes its connection.
    void closeHeld(int index = -1);
    // Closes a held answer's connection without the terminating chunk: for a chunked answer
    // the client sees a body cut short (a failed stream), otherwise the same as closeHeld.
    void cutHeld(int index = -1);
    // Closes every open connection (held, silent, idle keep-alive, mid-answer).
    void closeAllConnections();

signals:
    void requestReceived(int index);  // index into requests()
    void heldStarted(int index);      // index into the held list; the head has been written
    void heldEnded();                 // a held answer was closed, by either side

protected:
    // Decides the answer to a request: the handler if set, else the queue, else the fallback.
    // A subclass (a fake store server with routes) may override it.
    virtual ScriptedResponse respond(const RecordedRequest& request);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(int id);
    void processInput(int id);
    void startAnswer(int id, const RecordedRequest& request, const ScriptedResponse& response);
    void sendNormal(int id, const RecordedRequest& request, const ScriptedResponse& response);
    void sendHold(int id, const ScriptedResponse& response);
    void sendCloseMidBody(int id, const ScriptedResponse& response);
    void sendGenerated(int id, const ScriptedResponse& response);
    void writePieces(int id, QList<QByteArray> pieces, int delayMs, bool chunkFraming,
                     std::function<void(int)> done);
    void finishAnswer(int id, bool close);
    void later(int id, int ms, std::function<void(int)> step);
    void closeConnection(int id, bool abortive = false);
    void badRequest(int id, const QByteArray& why);
    Connection* find(int id) const;
    int heldConnection(int index) const;
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    QTcpServer tcpServer_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextConnectionId_ = 0;
    QList<RecordedRequest> requests_;
    std::deque<ScriptedResponse> queue_;
    ScriptedResponse fallback_;
    Handler handler_;
    QList<int> held_;  // connection ids of open held answers, oldest first
};
