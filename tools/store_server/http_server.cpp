/*
 * Accepts TCP connections, buffers each one's bytes, takes whole requests off the buffer with
 * takeRequest, and passes each one to the handler. The answer is written framed by Content-Length,
 * or as a chunked event stream that stays open for pushes. Connections live in connections_ under
 * an int id. Slots and timers capture that id, not a pointer, and every step looks it up again,
 * because closeConnection may already have erased it. A connection's flags decide what happens to
 * new bytes and later requests: streaming, closing, and answerPending for a delayed answer. A
 * timer keeps every open stream alive with comment lines.
 */
#include "http_server.h"

#include "http_request_parser.h"

#include <QPointer>
#include <QTcpSocket>
#include <exception>

namespace store_server {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// '+' becomes a space, and '%' followed by two hex digits becomes that byte; a malformed escape is
// kept as it stands. For example, "a%2Bb+c" gives "a+b c". The bytes are then read as UTF-8.
QString formDecode(const QByteArray& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text.at(i + 1)) >= 0 &&
                   hexDigitValue(text.at(i + 2)) >= 0) {
            bytes.append(static_cast<char>(hexDigitValue(text.at(i + 1)) * 16 +
                                           hexDigitValue(text.at(i + 2))));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}

// Compact output (indent -1) keeps non-ASCII characters as UTF-8, and invalid UTF-8 in a string is
// replaced rather than making dump throw.
QByteArray toBytes(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// A linear scan where the first matching field wins, so a repeated header's later values are never
// returned.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers) {
        if (sameName(n, name)) {
            return v;
        }
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& field : headers) {
        if (sameName(field.first, name)) {
            return true;
        }
    }
    return false;
}

// Names are decoded before comparing, so "a%20b=1" answers name "a b". A bare name gives an empty
// string, not nullopt, so a name that is present but empty stays distinct from an absent one.
std::optional<QString> HttpRequest::queryValue(const QString& name) const {
    if (query.isEmpty()) {
        return std::nullopt;
    }
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray rawName = eq < 0 ? pair : pair.left(eq);
        if (formDecode(rawName) == name) {
            return eq < 0 ? QString() : formDecode(pair.mid(eq + 1));
        }
    }
    return std::nullopt;
}

HttpResponse HttpResponse::json(int status, const Json& value) {
    HttpResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = toBytes(value);
    return r;
}

HttpResponse HttpResponse::problem(int status, const QString& code, const QString& message) {
    return json(status, Json{{"code", toStd(code)}, {"message", toStd(message)}});
}

HttpResponse HttpResponse::noContent() {
    HttpResponse r;
    r.status = 204;
    return r;
}

// The status stays at the default 200, and clients may cache the data for a day.
HttpResponse HttpResponse::bytes(QByteArray contentType, QByteArray data) {
    HttpResponse r;
    r.headers = {{"Content-Type", std::move(contentType)}, {"Cache-Control", "max-age=86400"}};
    r.body = std::move(data);
    return r;
}

// firstBytes become the stream's first chunk once the head is written; if they are empty, no chunk
// is written at all.
HttpResponse HttpResponse::eventStream(QByteArray firstBytes, QString tag) {
    HttpResponse r;
    r.kind = Kind::EventStream;
    r.headers = {{"Content-Type", "text/event-stream; charset=utf-8"},
                 {"Cache-Control", "no-cache"}};
    r.body = std::move(firstBytes);
    r.streamTag = std::move(tag);
    return r;
}

// An unlisted code still has its own number written in the status line, with "Unknown" as the
// phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Unknown";
    }
}

// streaming marks a connection that now carries only pushes. closing marks one that reads no more
// requests and is being shut. tag is what closeStreams matches.
struct HttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool streaming = false;
    bool closing = false;
    bool answerPending = false;  // a delayed answer holds the requests behind it
    QString tag;
};

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    connect(&tcpServer_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    keepAlive_.setInterval(15000);
    connect(&keepAlive_, &QTimer::timeout, this, [this] { pushToStreams(": keep-alive\n\n"); });
    keepAlive_.start();
}

// The map is moved out first, so any callback reached during teardown finds no connection. Sockets
// are detached from this object before abort, so their disconnected signal cannot reach
// closeConnection. They are deleted at once rather than deferred.
HttpServer::~HttpServer() {
    tcpServer_.close();
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& [id, c] : connections) {
        if (QTcpSocket* socket = c->socket) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
    }
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return tcpServer_.listen(address, port);
}

void HttpServer::setKeepAliveInterval(int ms) {
    keepAlive_.setInterval(ms);
}

// Streams already ended by closeStreams stay in the map until their disconnected signal, but they
// are not counted.
int HttpServer::streamCount() const {
    int count = 0;
    for (const auto& [id, c] : connections_) {
        count += c->streaming && !c->closing ? 1 : 0;
    }
    return count;
}

// Bytes that arrived before readyRead was connected are read at once.
void HttpServer::onNewConnection() {
    while (QTcpSocket* socket = tcpServer_.nextPendingConnection()) {
        const int id = nextId_++;
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        connections_.emplace(id, std::move(c));
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { closeConnection(id); });
        if (socket->bytesAvailable() > 0) {
            onReadyRead(id);
        }
    }
}

// The socket is always drained, even when the bytes are discarded, so a stream or closing
// connection never piles up unread data.
void HttpServer::onReadyRead(int id) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second->socket) {
        return;
    }
    Connection& c = *it->second;
    const QByteArray incoming = c.socket->readAll();
    if (c.streaming || c.closing) {
        return;  // a stream's connection carries no further requests
    }
    c.buffer.append(incoming);
    serveBuffered(id);
}

void HttpServer::serveBuffered(int id) {
    // Answers are made at once, so requests sent ahead on one connection are answered in turn.
    while (true) {
        // Answering may close the connection and erase it from the map, so the entry is looked up
        // again on every turn.
        const auto again = connections_.find(id);
        if (again == connections_.end() || again->second->streaming || again->second->closing ||
            again->second->answerPending) {
            return;
        }
        HttpRequest request;
        const RequestParse taken = takeRequest(again->second->buffer, request);
        if (taken.outcome == RequestParse::Outcome::NeedMore) {
            return;
        }
        if (taken.outcome == RequestParse::Outcome::Bad) {
            refuse(id, taken.status, QStringLiteral("bad_request"),
                   QStringLiteral("تعذر قراءة الطلب: ") + QString::fromLatin1(taken.what));
            return;
        }
        // Set before answering, so the head says "Connection: close", the socket is disconnected
        // afterwards, and the loop stops on its next turn.
        again->second->closing = taken.closeAfter;
        HttpResponse response;
        try {
            // Only std::exception is turned into a 500 problem; anything else propagates out of
            // the event handler.
            response = handler_(request);
        } catch (const std::exception& e) {
            response = HttpResponse::problem(
                500, QStringLiteral("internal_error"),
                QStringLiteral("خطأ داخلي في الخادم التجريبي: ") + QString::fromUtf8(e.what()));
        }
        // The request and response are captured by value. While answerPending is set, new bytes
        // are only buffered. When the timer fires, the answer is written and serveBuffered resumes
        // with whatever queued up meanwhile.
        if (response.delayMs > 0) {
            again->second->answerPending = true;
            QTimer::singleShot(response.delayMs, this, [this, id, request, response] {
                const auto waiting = connections_.find(id);
                if (waiting == connections_.end()) {
                    return;  // the client gave up and went
                }
                waiting->second->answerPending = false;
                answer(id, request, response);
                serveBuffered(id);
            });
            return;
        }
        answer(id, request, response);
    }
}

void HttpServer::answer(int id, const HttpRequest& request, const HttpResponse& response) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second->socket) {
        return;
    }
    Connection& c = *it->second;
    // Nothing is written. closing makes later reads discard their bytes until the disconnect.
    if (response.kind == HttpResponse::Kind::Dropped) {
        c.closing = true;
        c.socket->disconnectFromHost();
        return;
    }
    // A cut answer announces the full Content-Length but sends only half. A 10-byte body sends its
    // head with length 10, then 5 bytes, then the socket closes.
    const bool cut = response.kind == HttpResponse::Kind::Cut;
    if (cut) {
        c.closing = true;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "Server: orvane-store-server\r\n";
    // A stream has no Content-Length, and the connection is not closed here; it ends only through
    // closeStreams or the peer.
    if (response.kind == HttpResponse::Kind::EventStream) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        c.streaming = true;
        c.tag = response.streamTag;
        c.socket->write(head);
        writeChunk(c, response.body);
        return;
    }
    // A 204 or 304 answer carries neither length nor body. A HEAD request gets the length but no
    // body bytes.
    const bool hasBody = response.status != 204 && response.status != 304;
    if (hasBody) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    head += c.closing ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    c.socket->write(head);
    if (hasBody && request.method != "HEAD") {
        c.socket->write(cut ? response.body.left(response.body.size() / 2) : response.body);
    }
    if (c.closing) {
        c.socket->disconnectFromHost();
    }
}

void HttpServer::refuse(int id, int status, const QString& code, const QString& message) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) {
        return;
    }
    // Set before answer() so the refusal's head says close and the socket is disconnected right
    // after it.
    it->second->closing = true;  // the rest of the bytes cannot be framed any more
    answer(id, HttpRequest{}, HttpResponse::problem(status, code, message));
}

void HttpServer::writeChunk(Connection& c, const QByteArray& bytes) {
    if (bytes.isEmpty() || !c.socket) {
        return;  // an empty chunk would end the stream
    }
    // The size is written in hex: a 26-byte piece goes out as "1a\r\n", the bytes, then "\r\n".
    c.socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}

void HttpServer::pushToStreams(const QByteArray& bytes) {
    for (auto& [id, c] : connections_) {
        if (c->streaming && !c->closing) {
            writeChunk(*c, bytes);
        }
    }
}

void HttpServer::closeStreams(const QString& tag) {
    for (auto& [id, c] : connections_) {
        if (c->streaming && !c->closing && c->tag == tag && c->socket) {
            c->closing = true;
            // The zero-size chunk ends the chunked body. The map entry is removed later, by
            // closeConnection, when the socket reports it is disconnected.
            c->socket->write("0\r\n\r\n");
            c->socket->disconnectFromHost();
        }
    }
}

void HttpServer::closeConnection(int id) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) {
        return;
    }
    // The entry is moved out before erasing, so the Connection lives until this scope ends. The
    // socket is deleted later, because this runs from its own disconnected signal.
    std::unique_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    if (QTcpSocket* socket = c->socket) {
        socket->disconnect(this);
        socket->deleteLater();
    }
}

}  // namespace store_server
