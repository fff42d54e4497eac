/*
 * Plays a scripted HTTP/1.1 server on localhost for tests. A QTcpServer accepts connections, and
 * each one is tracked as a Connection keyed by an integer id. processInput parses the incoming
 * bytes into RecordedRequest values, handling Content-Length or chunked bodies, trailers and
 * keep-alive. Each complete request is appended to requests_, announced through requestReceived,
 * and answered by the handler, else the next queued ScriptedResponse, else the 404 fallback.
 * startAnswer waits for an optional gate and head delay, then dispatches on the response's
 * behaviour to write a normal, held, generated, truncated or raw answer, or to close or reset the
 * socket. Delayed steps look the connection up again by id, so work for a connection closed
 * meanwhile is dropped, and input that arrives while answering is set is only buffered.
 */
#include "support/scripted_http_server.h"

#include <QtCore/qtestsupport_core.h>
#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Limit on an unterminated request or header line. Once the bytes still lacking an LF exceed it (1
// MiB), processInput answers 400 instead of buffering further.
constexpr qsizetype kMaxLineBytes = 1 << 20;

// HTTP header names compare case-insensitively. The same rule is applied to tokens inside header
// values.
bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Linear search that returns on the first match, so duplicate headers make no difference.
bool hasHeaderIn(const HttpHeaderList& headers, const QByteArray& name) {
    for (const auto& [n, v] : headers) {
        if (sameName(n, name)) {
            return true;
        }
    }
    return false;
}

// True when a comma-separated header (Connection, Transfer-Encoding) holds the token.
bool headerHasToken(const HttpHeaderList& headers, const QByteArray& name,
                    const QByteArray& token) {
    // Every header with that name is checked, so a token in a second Connection line still counts.
    // E.g. "Keep-Alive, Upgrade" splits into "Keep-Alive" and " Upgrade", which are trimmed before
    // comparing.
    for (const auto& [n, v] : headers) {
        if (!sameName(n, name)) {
            continue;
        }
        for (const QByteArray& part : v.split(',')) {
            if (sameName(part.trimmed(), token)) {
                return true;
            }
        }
    }
    return false;
}

// Takes one line (without CR LF or a bare LF) off the front of buffer.
bool takeLine(QByteArray& buffer, QByteArray& line) {
    // Nothing is taken until a whole line is buffered, so a line split over two reads is retried
    // when more data arrives. E.g. buffer "GET / HTTP/1.1\r\nHost" yields "GET / HTTP/1.1" and
    // leaves "Host".
    const qsizetype lf = buffer.indexOf('\n');
    if (lf < 0) {
        return false;
    }
    line = buffer.left(lf);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    buffer.remove(0, lf + 1);
    return true;
}

// 1xx, 204 and 304 answers carry no body in HTTP. sendNormal therefore writes no body and adds no
// Content-Length for them.
bool statusHasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Frames one piece for chunked transfer coding as hex size, CRLF, data, CRLF. E.g. 26 bytes become
// "1a\r\n" + data + "\r\n".
QByteArray chunkFrame(const QByteArray& piece) {
    if (piece.isEmpty()) {
        return {};  // an empty chunk would end the body
    }
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

// An empty reason falls back to httpReasonPhrase. Headers go out in list order exactly as given,
// followed by the blank line that ends the head.
QByteArray headBytes(const ScriptedResponse& r, const HttpHeaderList& headers) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                      (r.reason.isEmpty() ? httpReasonPhrase(r.status) : r.reason) + "\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    return head;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RecordedRequest

QByteArray RecordedRequest::header(const QByteArray& nameCaseInsensitive) const {
    // Returns the first matching value, or an empty array when the header is absent. An absent
    // header and an empty value therefore look alike; hasHeader tells them apart.
    for (const auto& [n, v] : headers) {
        if (sameName(n, nameCaseInsensitive)) {
            return v;
        }
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& nameCaseInsensitive) const {
    return hasHeaderIn(headers, nameCaseInsensitive);
}

// Returns all values in arrival order, for headers that were sent more than once.
QList<QByteArray> RecordedRequest::headerValues(const QByteArray& nameCaseInsensitive) const {
    QList<QByteArray> values;
    for (const auto& [n, v] : headers) {
        if (sameName(n, nameCaseInsensitive)) {
            values.append(v);
        }
    }
    return values;
}

// Returns names as the client spelled them, in order, with duplicates included.
QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto& header : headers) {
        names.append(header.first);
    }
    return names;
}

// Returns everything before the first '?'. E.g. "/a?b=1?c" gives path "/a" and query "b=1?c".
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Empty both when the target has no '?' and when it ends in '?'.
QByteArray RecordedRequest::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// ---------------------------------------------------------------------------------------------
// ScriptedResponse

ScriptedResponse ScriptedResponse::json(int status, QByteArray body) {
    // json, text and empty only fill in status, body and headers through withStatus, leaving every
    // other field at its default.
    return withStatus(status, std::move(body), {{"Content-Type", "application/json"}});
}

ScriptedResponse ScriptedResponse::text(int status, QByteArray body, QByteArray contentType) {
    return withStatus(status, std::move(body), {{"Content-Type", std::move(contentType)}});
}

// Has no body and no headers, but sendNormal may still add Content-Length: 0 when
// autoContentLength holds.
ScriptedResponse ScriptedResponse::empty(int status) {
    return withStatus(status, {}, {});
}

ScriptedResponse ScriptedResponse::withStatus(int status, QByteArray body, HttpHeaderList headers) {
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// The chunks take the place of the body. sendNormal writes them one by one, waiting chunkDelayMs
// before each, and frames them only if the headers ask for chunked encoding.
ScriptedResponse ScriptedResponse::streamed(int status, QList<QByteArray> chunks, int chunkDelayMs,
                                            HttpHeaderList headers) {
    ScriptedResponse r = withStatus(status, {}, std::move(headers));
    r.chunks = std::move(chunks);
    r.chunkDelayMs = chunkDelayMs;
    return r;
}

// startAnswer closes the socket gracefully without writing anything, after any head delay.
ScriptedResponse ScriptedResponse::closeBeforeHead() {
    ScriptedResponse r;
    r.behaviour = Behaviour::CloseBeforeHead;
    return r;
}

// startAnswer resets the connection, using a zero linger time and then abort, instead of
// answering.
ScriptedResponse ScriptedResponse::reset() {
    ScriptedResponse r;
    r.behaviour = Behaviour::Reset;
    return r;
}

// sendCloseMidBody announces a length, writes sentBytes of fullBody and then closes; a negative
// sentBytes means half the body. The count is clamped so that at least one announced byte always
// stays unsent.
ScriptedResponse ScriptedResponse::closeMidBody(int status, QByteArray fullBody, int sentBytes,
                                                HttpHeaderList headers) {
    ScriptedResponse r = withStatus(status, std::move(fullBody), std::move(headers));
    r.behaviour = Behaviour::CloseMidBody;
    r.midBodyBytes = sentBytes;
    return r;
}

// The connection stays in the answering state for good, so later requests on it are buffered but
// never parsed.
ScriptedResponse ScriptedResponse::neverAnswer() {
    ScriptedResponse r;
    r.behaviour = Behaviour::NeverAnswer;
    return r;
}

// The bytes are written as they are, with no head of their own. Any chunks follow after their
// pauses, and the connection is then closed.
ScriptedResponse ScriptedResponse::raw(QByteArray bytes) {
    ScriptedResponse r;
    r.behaviour = Behaviour::RawBytes;
    r.rawBytes = std::move(bytes);
    return r;
}

// pattern is repeated until totalBytes have been sent. A negative total streams forever and forces
// a close-delimited body unless the headers ask for chunked encoding.
ScriptedResponse ScriptedResponse::generated(int status, QByteArray pattern, qint64 totalBytes,
                                             HttpHeaderList headers) {
    ScriptedResponse r = withStatus(status, std::move(pattern), std::move(headers));
    r.behaviour = Behaviour::Generated;
    r.generatedBytes = totalBytes;
    return r;
}

// Headers for server-sent events, meant to be passed to hold or streamed.
HttpHeaderList ScriptedResponse::eventStreamHeaders() {
    return {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
}

// sendHold writes the head and any body, then leaves the connection open. The test drives it from
// there through pushHeld, closeHeld and cutHeld.
ScriptedResponse ScriptedResponse::hold(HttpHeaderList headers, int status) {
    ScriptedResponse r = withStatus(status, {}, std::move(headers));
    r.behaviour = Behaviour::Hold;
    return r;
}

// Appends rather than replaces, so an existing header of the same name stays and both are sent.
// Like the other with* methods it returns a changed copy, so a base response can be reused.
ScriptedResponse ScriptedResponse::withHeader(QByteArray name, QByteArray value) const {
    ScriptedResponse r = *this;
    r.headers.emplaceBack(std::move(name), std::move(value));
    return r;
}

// Delay before startAnswer runs the behaviour; 0 or less runs it at once, as later does.
ScriptedResponse ScriptedResponse::withHeadDelay(int ms) const {
    ScriptedResponse r = *this;
    r.headDelayMs = ms;
    return r;
}

ScriptedResponse ScriptedResponse::withChunks(QList<QByteArray> pieces, int delayMs) const {
    ScriptedResponse r = *this;
    r.chunks = std::move(pieces);
    r.chunkDelayMs = delayMs;
    return r;
}

ScriptedResponse ScriptedResponse::withReason(QByteArray phrase) const {
    ScriptedResponse r = *this;
    r.reason = std::move(phrase);
    return r;
}

// Only sendNormal reads closeAfterAnswer. It closes after the answer and adds Connection: close
// unless some Connection header is already set.
ScriptedResponse ScriptedResponse::closingConnection() const {
    ScriptedResponse r = *this;
    r.closeAfterAnswer = true;
    return r;
}

// Codes not listed fall back to "Unknown", which headBytes then sends as the reason phrase.
QByteArray httpReasonPhrase(int status) {
    // clang-format off
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 422: return "Unprocessable Content";
        case 423: return "Locked";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return "Unknown";
    }
    // clang-format on
}

// ---------------------------------------------------------------------------------------------
// ScriptedHttpServer

struct ScriptedHttpServer::Connection {
    // Parser states in order: the request line, header lines, then either a Content-Length body or
    // a loop of chunk size, data and CRLF ending in trailers.
    enum class Parse { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers };

    // Used as the key in connections_ and in held_. Callbacks capture this id rather than the
    // Connection pointer and look it up again with find.
    int id = -1;
    // A QPointer, so a socket deleted elsewhere reads as null and find treats the connection as
    // gone.
    QPointer<QTcpSocket> socket;
    QByteArray input;  // received, not parsed yet
    Parse parse = Parse::RequestLine;
    // The request being parsed; it is moved out and reset once complete.
    RecordedRequest current;
    qint64 remaining = 0;    // body or chunk bytes still expected
    bool answering = false;  // an answer is under way (or held, or never coming)
    // Set from the latest request's Connection header and HTTP version. sendNormal and
    // sendGenerated read it to decide whether to close after answering.
    bool clientWantsClose = false;
    bool heldChunked = false;  // held answer framed as chunks
};

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent) {
    // With no handler and no queued responses, every request gets an empty 404.
    fallback_ = ScriptedResponse::empty(404);
    connect(&tcpServer_, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

// connections_ is emptied and each socket is disconnected from this before it is aborted, so
// signals raised during the abort find no connection to act on. The sockets are then deleted
// directly rather than through deleteLater.
ScriptedHttpServer::~ScriptedHttpServer() {
    tcpServer_.close();
    auto connections = std::move(connections_);
    connections_.clear();
    held_.clear();
    for (auto& [id, c] : connections) {
        if (QTcpSocket* s = c->socket) {
            s->disconnect(this);
            s->abort();
            delete s;
        }
    }
}

bool ScriptedHttpServer::listen(quint16 port) {
    if (tcpServer_.isListening()) {
        return true;
    }
    if (!tcpServer_.listen(QHostAddress(QHostAddress::LocalHost), port)) {
        qWarning() << "ScriptedHttpServer: cannot listen:" << tcpServer_.errorString();
        return false;
    }
    return true;
}

// Only stops accepting new connections; connections already open stay and keep being answered.
void ScriptedHttpServer::stopListening() {
    tcpServer_.close();
}

bool ScriptedHttpServer::isListening() const {
    return tcpServer_.isListening();
}

quint16 ScriptedHttpServer::port() const {
    return tcpServer_.serverPort();
}

// Uses the numeric address, so no name lookup is involved. port() is 0 until listen succeeds.
QString ScriptedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Adds times copies to the back of the queue; zero or a negative count adds nothing.
void ScriptedHttpServer::enqueue(const ScriptedResponse& response, int times) {
    for (int i = 0; i < times; ++i) {
        queue_.push_back(response);
    }
}

// Polls like QTest::qWaitFor (processEvents, then a short sleep) instead of running a nested
// QEventLoop: a request that Qt starts inside QEventLoop::exec behaves differently when its
// answer is cut (see the header), and a wait helper must not change what is being tested.
bool ScriptedHttpServer::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs) {
    // Counts every request recorded since the server was created, not only new ones.
    return waitUntil([this, count] { return requests_.size() >= count; }, timeoutMs);
}

bool ScriptedHttpServer::waitForHeld(int count, int timeoutMs) {
    return waitUntil([this, count] { return held_.size() >= count; }, timeoutMs);
}

// A handler, when set, answers everything and leaves the queue untouched. Otherwise queued
// responses are used first in, first out, and once the queue is empty each request gets fallback_.
ScriptedResponse ScriptedHttpServer::respond(const RecordedRequest& request) {
    if (handler_) {
        return handler_(request);
    }
    if (!queue_.empty()) {
        ScriptedResponse next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }
    return fallback_;
}

// A connection whose socket has already been deleted counts as gone, although it stays in
// connections_ until closeConnection removes it.
ScriptedHttpServer::Connection* ScriptedHttpServer::find(int id) const {
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second->socket) {
        return nullptr;
    }
    return it->second.get();
}

void ScriptedHttpServer::onNewConnection() {
    // Loops to take every pending connection, because one newConnection signal can stand for
    // several.
    while (QTcpSocket* socket = tcpServer_.nextPendingConnection()) {
        // Answers go out at once: small writes must not wait for the client's acknowledgements.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto c = std::make_unique<Connection>();
        c->id = nextConnectionId_++;
        c->socket = socket;
        const int id = c->id;
        connections_.emplace(id, std::move(c));
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { closeConnection(id); });
        // Errors such as a peer reset close the connection only once the socket is actually
        // unconnected. In other cases the disconnected signal handles it.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id, socket] {
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                closeConnection(id);
            }
        });
        // Bytes that arrived before readyRead was connected would otherwise not trigger a read
        // until more data came.
        if (socket->bytesAvailable() > 0) {
            onReadyRead(id);
        }
    }
}

void ScriptedHttpServer::onReadyRead(int id) {
    Connection* c = find(id);
    if (!c) {
        return;
    }
    // Appends to whatever partial request is still buffered from earlier reads.
    c->input += c->socket->readAll();
    processInput(id);
}

// Parses what has arrived; each complete request is recorded and answered. Input that comes
// while an answer is under way waits until the answer is done.
void ScriptedHttpServer::processInput(int id) {
    // Loops until the buffer can no longer advance the parser; each pass handles one line or one
    // slice of body. The connection is looked up again on every pass because badRequest,
    // requestReceived slots and startAnswer can close it.
    for (;;) {
        Connection* c = find(id);
        if (!c || c->answering) {
            return;
        }
        RecordedRequest& req = c->current;
        QByteArray line;
        bool complete = false;
        switch (c->parse) {
            case Connection::Parse::RequestLine: {
                if (!takeLine(c->input, line)) {
                    // No LF yet, so more data may still complete the line, unless the unterminated
                    // bytes already exceed the limit.
                    if (c->input.size() > kMaxLineBytes) {
                        return badRequest(id, "request line too long");
                    }
                    return;
                }
                if (line.isEmpty()) {
                    continue;  // blank lines before a request are allowed
                }
                // Splitting on single spaces must give exactly three parts. E.g. "GET /x HTTP/1.1"
                // passes, while an extra space gives four parts and is refused.
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() ||
                    !parts[2].startsWith("HTTP/")) {
                    return badRequest(id, "bad request line: " + line);
                }
                // Starts a fresh record. rawHead keeps the head as received, but with every line
                // ending rewritten as CRLF.
                req = RecordedRequest();
                req.connectionId = id;
                req.method = parts[0];
                req.target = parts[1];
                req.version = parts[2];
                req.rawHead = line + "\r\n";
                c->parse = Connection::Parse::Headers;
                break;
            }
            case Connection::Parse::Headers: {
                if (!takeLine(c->input, line)) {
                    if (c->input.size() > kMaxLineBytes) {
                        return badRequest(id, "header line too long");
                    }
                    return;
                }
                // The blank line that ends the head is added too, so rawHead ends with an empty
                // CRLF line.
                req.rawHead += line + "\r\n";
                if (!line.isEmpty()) {
                    const qsizetype colon = line.indexOf(':');
                    // colon <= 0 rejects lines without a colon and lines that start with one,
                    // which would have an empty name. Values are stored trimmed.
                    if (colon <= 0) {
                        return badRequest(id, "bad header line: " + line);
                    }
                    req.headers.emplaceBack(line.left(colon), line.mid(colon + 1).trimmed());
                    break;
                }
                // End of the head: how is the body framed?
                const bool keepAliveAsked = headerHasToken(req.headers, "connection", "keep-alive");
                // HTTP/1.0 closes by default unless the client asks for keep-alive. An explicit
                // close wins for any version.
                c->clientWantsClose = headerHasToken(req.headers, "connection", "close") ||
                                      (req.version == "HTTP/1.0" && !keepAliveAsked);
                // Chunked takes precedence over Content-Length when both are present.
                if (headerHasToken(req.headers, "transfer-encoding", "chunked")) {
                    req.chunkedBody = true;
                    c->parse = Connection::Parse::ChunkSize;
                } else if (req.hasHeader("content-length")) {
                    bool ok = false;
                    // Only the first Content-Length header is read. A non-number or a negative
                    // value is refused with 400, and zero makes the request complete at once.
                    c->remaining = req.header("content-length").toLongLong(&ok);
                    if (!ok || c->remaining < 0) {
                        return badRequest(id, "bad Content-Length");
                    }
                    c->parse = Connection::Parse::Body;
                    complete = c->remaining == 0;
                } else {
                    // With neither header the request is taken to have no body.
                    complete = true;
                }
                // Sends the interim answer only while a body is still expected, so a client that
                // waits for it goes on to send the body. It is written before the request is
                // recorded.
                if (!complete && headerHasToken(req.headers, "expect", "100-continue")) {
                    c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                break;
            }
            case Connection::Parse::Body: {
                // Takes what is buffered, up to the remaining length. Extra bytes stay in input
                // for the next pipelined request.
                const qsizetype take = qMin<qint64>(c->remaining, c->input.size());
                if (take == 0) {
                    return;
                }
                req.body += c->input.left(take);
                c->input.remove(0, take);
                c->remaining -= take;
                complete = c->remaining == 0;
                break;
            }
            case Connection::Parse::ChunkSize: {
                if (!takeLine(c->input, line)) {
                    return;
                }
                // Extensions after ';' are ignored. E.g. "1A;name=x" gives a size of 26.
                const qsizetype semicolon = line.indexOf(';');  // chunk extensions
                const QByteArray sizeText = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                bool ok = false;
                c->remaining = sizeText.toLongLong(&ok, 16);
                if (!ok || c->remaining < 0) {
                    return badRequest(id, "bad chunk size: " + line);
                }
                // A size of zero marks the last chunk, and trailers follow until a blank line.
                c->parse =
                    c->remaining == 0 ? Connection::Parse::Trailers : Connection::Parse::ChunkData;
                break;
            }
            case Connection::Parse::ChunkData: {
                const qsizetype take = qMin<qint64>(c->remaining, c->input.size());
                if (take == 0) {
                    return;
                }
                req.body += c->input.left(take);
                c->input.remove(0, take);
                c->remaining -= take;
                if (c->remaining == 0) {
                    c->parse = Connection::Parse::ChunkDataEnd;
                }
                break;
            }
            // Each chunk's data must be followed by an empty line, its CRLF. Anything else means
            // the data ran past the announced size.
            case Connection::Parse::ChunkDataEnd: {
                if (!takeLine(c->input, line)) {
                    return;
                }
                if (!line.isEmpty()) {
                    return badRequest(id, "chunk data longer than its size");
                }
                c->parse = Connection::Parse::ChunkSize;
                break;
            }
            case Connection::Parse::Trailers: {
                if (!takeLine(c->input, line)) {
                    return;
                }
                // The blank line ends the trailers and with them the whole chunked request.
                if (line.isEmpty()) {
                    complete = true;
                    break;
                }
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) {
                    return badRequest(id, "bad trailer line: " + line);
                }
                req.trailers.emplaceBack(line.left(colon), line.mid(colon + 1).trimmed());
                break;
            }
        }
        if (!complete) {
            continue;
        }
        // A whole request: record it, let the test look at it, then answer.
        const RecordedRequest request = std::move(c->current);
        c->current = RecordedRequest();
        c->parse = Connection::Parse::RequestLine;
        c->answering = true;
        requests_.append(request);
        // The signal's argument is this request's index in requests_.
        emit requestReceived(static_cast<int>(requests_.size()) - 1);
        if (!find(id)) {
            return;  // closed by a slot of requestReceived
        }
        // The response is chosen only after the signal, so a slot can still enqueue a response or
        // set the handler for this very request.
        startAnswer(id, request, respond(request));
    }
}

// Sets answering so that no more input is parsed, then writes a fixed 400 with Connection: close.
// The close is graceful, so those bytes still go out.
void ScriptedHttpServer::badRequest(int id, const QByteArray& why) {
    Connection* c = find(id);
    if (!c) {
        return;
    }
    qWarning() << "ScriptedHttpServer: refusing a request:" << why;
    c->answering = true;
    c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    closeConnection(id);
}

// Runs step now (ms <= 0) or after ms, if the connection is still there then.
void ScriptedHttpServer::later(int id, int ms, std::function<void(int)> step) {
    Connection* c = find(id);
    if (!c) {
        return;
    }
    if (ms <= 0) {
        step(id);
        return;
    }
    // The socket is compared as well as the id, so the step is dropped when the socket under that
    // id is gone or is no longer this one.
    QPointer<QTcpSocket> socket = c->socket;
    QTimer::singleShot(ms, this, [this, id, socket, step = std::move(step)] {
        Connection* now = find(id);
        if (!socket || !now || now->socket != socket) {
            return;  // the client went away, or everything was closed meanwhile
        }
        step(id);
    });
}

void ScriptedHttpServer::startAnswer(int id, const RecordedRequest& request,
                                     const ScriptedResponse& response) {
    // A closed gate postpones the whole answer, head delay included, until the gate opens. The
    // copy drops its gate so the re-entered startAnswer does not wait again, and a connection
    // closed meanwhile is skipped. Qt::SingleShotConnection removes the connection after the first
    // opened signal.
    if (response.gate && !response.gate->isOpen()) {
        connect(
            response.gate.get(), &ResponseGate::opened, this,
            [this, id, request, released = response]() mutable {
                released.gate.reset();
                if (find(id)) {
                    startAnswer(id, request, released);
                }
            },
            Qt::SingleShotConnection);
        return;
    }
    // The behaviour runs after headDelayMs, at once when that is 0 or less, and only if the
    // connection still exists then.
    later(id, response.headDelayMs, [this, request, response](int id) {
        switch (response.behaviour) {
            case ScriptedResponse::Behaviour::Normal:
                sendNormal(id, request, response);
                break;
            case ScriptedResponse::Behaviour::CloseBeforeHead:
                closeConnection(id);
                break;
            case ScriptedResponse::Behaviour::Reset:
                closeConnection(id, /*abortive=*/true);
                break;
            case ScriptedResponse::Behaviour::CloseMidBody:
                sendCloseMidBody(id, response);
                break;
            case ScriptedResponse::Behaviour::NeverAnswer:
                break;  // stays answering: later input waits forever
            case ScriptedResponse::Behaviour::Hold:
                sendHold(id, response);
                break;
            case ScriptedResponse::Behaviour::Generated:
                sendGenerated(id, response);
                break;
            case ScriptedResponse::Behaviour::RawBytes: {
                // rawBytes go first and the chunks follow. After the last piece the connection is
                // closed rather than kept for another request.
                QList<QByteArray> pieces = response.chunks;
                pieces.prepend(response.rawBytes);
                // The raw bytes go at once, the chunks after their pauses.
                find(id)->socket->write(pieces.takeFirst());
                writePieces(id, pieces, response.chunkDelayMs, false,
                            [this](int id) { closeConnection(id); });
                break;
            }
        }
    });
}

void ScriptedHttpServer::sendNormal(int id, const RecordedRequest& request,
                                    const ScriptedResponse& response) {
    Connection* c = find(id);
    HttpHeaderList headers = response.headers;
    // HEAD requests and no-body statuses still get the head, including any Content-Length the
    // script gave.
    const bool noBody = statusHasNoBody(response.status) || request.method == "HEAD";
    const bool chunked = headerHasToken(headers, "transfer-encoding", "chunked");
    // Any Content-Length or Transfer-Encoding header in the script counts as framing and is left
    // as it is.
    const bool lengthGiven =
        hasHeaderIn(headers, "content-length") || hasHeaderIn(headers, "transfer-encoding");
    QList<QByteArray> pieces = response.chunks;
    // A plain body becomes a single piece. When chunks are present they win over body.
    if (pieces.isEmpty() && !response.body.isEmpty()) {
        pieces.append(response.body);
    }
    const QByteArray wholeBody = pieces.join();
    bool hasLength = lengthGiven;
    // E.g. chunks "ab" and "cde" with no framing header get Content-Length: 5. No-body statuses
    // get none, but HEAD does, so it reports the length the body would have.
    if (!lengthGiven && response.autoContentLength && !statusHasNoBody(response.status)) {
        headers.emplaceBack("Content-Length", QByteArray::number(wholeBody.size()));
        hasLength = true;
    }
    // Closes when either side asks, or when the body has no length and can only be ended by
    // closing.
    const bool close = c->clientWantsClose || response.closeAfterAnswer ||
                       headerHasToken(headers, "connection", "close") || (!hasLength && !noBody);
    if (close && !hasHeaderIn(headers, "connection")) {
        headers.emplaceBack("Connection", "close");
    }
    c->socket->write(headBytes(response, headers));
    if (noBody) {
        finishAnswer(id, close);
        return;
    }
    // A single body piece goes out at once. Real chunks wait chunkDelayMs before each one, the
    // first included.
    const int delay = response.chunks.isEmpty() ? 0 : response.chunkDelayMs;
    // The terminating zero-size chunk goes only after the last piece. finishAnswer then either
    // closes or lets parsing resume.
    writePieces(id, pieces, delay, chunked, [this, chunked, close](int id) {
        if (chunked) {
            find(id)->socket->write("0\r\n\r\n");
        }
        finishAnswer(id, close);
    });
}

// The answer never finishes on its own: answering stays set until closeHeld, cutHeld,
// closeAllConnections or a client disconnect ends it.
void ScriptedHttpServer::sendHold(int id, const ScriptedResponse& response) {
    Connection* c = find(id);
    // Framing is decided once, here, and reused by pushHeld and closeHeld.
    c->heldChunked = headerHasToken(response.headers, "transfer-encoding", "chunked");
    c->socket->write(headBytes(response, response.headers));
    if (!response.body.isEmpty()) {
        c->socket->write(c->heldChunked ? chunkFrame(response.body) : response.body);
    }
    // The connection is listed and announced before any scripted chunks go out, so heldStarted's
    // argument is a valid index for heldConnection.
    held_.append(id);
    emit heldStarted(static_cast<int>(held_.size()) - 1);
    if (!response.chunks.isEmpty()) {
        // Nothing runs when the chunks are done, so the connection stays held.
        writePieces(id, response.chunks, response.chunkDelayMs, c->heldChunked, [](int) {});
    }
}

void ScriptedHttpServer::sendCloseMidBody(int id, const ScriptedResponse& response) {
    Connection* c = find(id);
    HttpHeaderList headers = response.headers;
    // announced is the length the client is told to expect. A scripted Content-Length is used as
    // given.
    qsizetype announced = response.body.size();
    if (hasHeaderIn(headers, "content-length")) {
        for (const auto& [n, v] : headers) {
            if (sameName(n, "content-length")) {
                announced = v.toLongLong();
                break;
            }
        }
    } else {
        // At least 1 is announced, so even an empty body leaves one byte owed when the close
        // comes.
        headers.emplaceBack("Content-Length", QByteArray::number(qMax<qsizetype>(announced, 1)));
        announced = qMax<qsizetype>(announced, 1);
    }
    // E.g. a 10-byte body with midBodyBytes -1 and no Content-Length gives announced 10 and sent
    // 5. With midBodyBytes 20 the clamp gives min(10, 9) = 9.
    qsizetype sent = response.midBodyBytes < 0 ? response.body.size() / 2 : response.midBodyBytes;
    sent = qBound<qsizetype>(0, sent, qMin<qsizetype>(response.body.size(), announced - 1));
    c->socket->write(headBytes(response, headers));
    QList<QByteArray> pieces;
    if (sent > 0) {
        pieces.append(response.body.left(sent));
    }
    // Pause between head, part of the body and the close, so the client sees each apart.
    writePieces(id, pieces, response.chunkDelayMs, false, [this, response](int id) {
        later(id, response.chunkDelayMs, [this](int id) { closeConnection(id); });
    });
}

// Writes the pieces one after the other, each after delayMs, then calls done.
void ScriptedHttpServer::sendGenerated(int id, const ScriptedResponse& response) {
    Connection* c = find(id);
    HttpHeaderList headers = response.headers;
    const bool chunked = headerHasToken(headers, "transfer-encoding", "chunked");
    // A negative generatedBytes means the body has no end.
    const bool endless = response.generatedBytes < 0;
    // A finite unchunked body gets its exact Content-Length unless the script already set one.
    if (!endless && !chunked && !hasHeaderIn(headers, "content-length")) {
        headers.emplaceBack("Content-Length", QByteArray::number(response.generatedBytes));
    }
    // An endless plain body can only be delimited by closing, so Connection: close is added. An
    // endless chunked body keeps the connection open.
    const bool close = endless && !chunked;
    if (close && !hasHeaderIn(headers, "connection")) {
        headers.emplaceBack("Connection", "close");
    }
    c->socket->write(headBytes(response, headers));
    // An empty pattern writes only the head and leaves answering set.
    if (response.body.isEmpty()) {
        return;
    }
    // Writing stops once 1 MiB is waiting in the socket's buffer and resumes on bytesWritten,
    // which bounds memory while the client reads slowly.
    constexpr qint64 waitingLimit = 1024 * 1024;
    const QPointer<QTcpSocket> socket = c->socket;
    // left and refilling are shared, so every call of refill, whether from the signal or the first
    // direct call, sees the same count and can cut its own signal connection.
    auto left = std::make_shared<qint64>(response.generatedBytes);
    auto refilling = std::make_shared<QMetaObject::Connection>();
    const auto refill = [this, id, socket, left, refilling, chunked, endless,
                         pattern = response.body] {
        Connection* now = find(id);
        if (!now || now->socket != socket || !socket) {
            QObject::disconnect(*refilling);
            return;
        }
        // The last piece is cut to what is left. E.g. a 4-byte pattern with a total of 10 gives
        // pieces of 4, 4 and 2.
        while (socket->bytesToWrite() < waitingLimit && (endless || *left > 0)) {
            const QByteArray piece =
                endless ? pattern : pattern.left(std::min(*left, qint64(pattern.size())));
            socket->write(chunked ? chunkFrame(piece) : piece);
            *left -= piece.size();
        }
        // After the last byte, refilling stops, the chunks are ended, and the connection is kept
        // or closed as the client asked.
        if (!endless && *left <= 0) {
            QObject::disconnect(*refilling);
            if (chunked) {
                socket->write("0\r\n\r\n");
            }
            finishAnswer(id, now->clientWantsClose);
        }
    };
    *refilling = connect(socket, &QTcpSocket::bytesWritten, this, refill);
    // The first call fills the buffer; later calls come from bytesWritten.
    refill();
}

// Each step takes the first piece, writes it and schedules the rest through later, so each piece
// waits delayMs. The sequence stops silently if the connection goes away. done runs only after the
// last piece, or at once for an empty list.
void ScriptedHttpServer::writePieces(int id, QList<QByteArray> pieces, int delayMs,
                                     bool chunkFraming, std::function<void(int)> done) {
    if (pieces.isEmpty()) {
        done(id);
        return;
    }
    later(id, delayMs, [this, pieces, delayMs, chunkFraming, done](int id) mutable {
        const QByteArray piece = pieces.takeFirst();
        find(id)->socket->write(chunkFraming ? chunkFrame(piece) : piece);
        writePieces(id, std::move(pieces), delayMs, chunkFraming, std::move(done));
    });
}

// A connection already closed has nothing left to finish.
void ScriptedHttpServer::finishAnswer(int id, bool close) {
    Connection* c = find(id);
    if (!c) {
        return;
    }
    if (close) {
        closeConnection(id);
        return;
    }
    // Keep-alive case: clearing answering lets processInput parse again.
    c->answering = false;
    if (!c->input.isEmpty()) {
        // The next request arrived during the answer; parse it from the event loop.
        QTimer::singleShot(0, this, [this, id] { processInput(id); });
    }
}

// Graceful close (what is written still goes out, then FIN), or abort (RST) when asked.
void ScriptedHttpServer::closeConnection(int id, bool abortive) {
    // A second call for the same id returns at once.
    const auto it = connections_.find(id);
    if (it == connections_.end()) {
        return;
    }
    // The entry is removed first, so find fails for this id from now on and pending timers and
    // callbacks skip it.
    std::unique_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    const bool wasHeld = held_.removeAll(id) > 0;
    if (QTcpSocket* s = c->socket) {
        // Cutting this object's signal connections stops disconnected from calling back into
        // closeConnection. The socket deletes itself once it disconnects, or at once if it is
        // already unconnected.
        s->disconnect(this);
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        if (abortive) {
            // A close with a zero linger time resets the connection instead of ending it.
            const linger reset{1, 0};
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                         reinterpret_cast<const char*>(&reset), sizeof reset);
            s->abort();
        } else {
            s->disconnectFromHost();
        }
        if (s->state() == QAbstractSocket::UnconnectedState) {
            s->deleteLater();
        }
    }
    // heldEnded fires however a held answer ends: closeHeld, cutHeld, a client disconnect or
    // closeAllConnections.
    if (wasHeld) {
        emit heldEnded();
    }
}

// Negative indexes count from the end, so -1 is the latest held answer. E.g. with 3 held, -1 gives
// index 2, while -4 gives -1 and a warning.
int ScriptedHttpServer::heldConnection(int index) const {
    if (index < 0) {
        index = static_cast<int>(held_.size()) + index;
    }
    if (index < 0 || index >= held_.size()) {
        qWarning() << "ScriptedHttpServer: no held answer at index" << index << "of"
                   << held_.size();
        return -1;
    }
    return held_.at(index);
}

// Bytes are framed as a chunk when the held head announced chunked encoding. In that case empty
// bytes write nothing, because chunkFrame returns nothing for them.
void ScriptedHttpServer::pushHeld(const QByteArray& bytes, int index) {
    const int id = heldConnection(index);
    if (Connection* c = find(id)) {
        c->socket->write(c->heldChunked ? chunkFrame(bytes) : bytes);
    }
}

// Graceful end: the last-chunk marker when chunked, then FIN. A client reading a chunked or
// close-delimited body therefore sees a complete answer.
void ScriptedHttpServer::closeHeld(int index) {
    const int id = heldConnection(index);
    if (Connection* c = find(id)) {
        if (c->heldChunked) {
            c->socket->write("0\r\n\r\n");
        }
        closeConnection(id);
    }
}

// Closes without the terminating chunk, so a client reading a chunked body sees it cut off.
void ScriptedHttpServer::cutHeld(int index) {
    const int id = heldConnection(index);
    if (find(id)) {
        closeConnection(id);
    }
}

void ScriptedHttpServer::closeAllConnections() {
    // The ids are copied first because closeConnection erases entries from connections_, which
    // would disturb a loop over the map itself.
    QList<int> ids;
    for (const auto& entry : connections_) {
        ids.append(entry.first);
    }
    for (int id : ids) {
        closeConnection(id);
    }
}

// The gate is shared, so several responses given the same gate all start when it opens.
ScriptedResponse ScriptedResponse::heldBy(std::shared_ptr<ResponseGate> until) const {
    ScriptedResponse copy = *this;
    copy.gate = std::move(until);
    return copy;
}
