#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/json.h"

namespace store_server {

using HeaderFields = QList<QPair<QByteArray, QByteArray>>;

// One request as it came off the wire: request line, header fields in order, the whole body.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent, e.g. "/api/products?search=a+b&limit=200"
    QByteArray path;    // the target up to "?", still percent-encoded
    QByteArray query;   // after "?", without it
    HeaderFields headers;
    QByteArray body;

    // First value of that header (names compared case-insensitively); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The query read as a form: "+" is a space, %XX bytes are UTF-8; a bare name has an empty
    // value. The first occurrence of a name wins.
    std::optional<QString> queryValue(const QString& name) const;
};

// What the server writes back. An event stream keeps its connection for pushes until either
// side ends it. A cut answer writes its head and half of its body, then closes: the client gets
// no usable answer. A dropped answer closes the connection before any byte of it. A delayed
// answer is written that much later (the connection's next requests wait for it).
struct HttpResponse {
    enum class Kind { Normal, EventStream, Cut, Dropped };

    Kind kind = Kind::Normal;
    int status = 200;
    HeaderFields headers;
    QByteArray body;
    QString streamTag;  // EventStream: lets the owner end the streams of one session
    int delayMs = 0;

    static HttpResponse json(int status, const Json& value);
    static HttpResponse problem(int status, const QString& code, const QString& message);
    static HttpResponse noContent();
    static HttpResponse bytes(QByteArray contentType, QByteArray data);
    static HttpResponse eventStream(QByteArray firstBytes, QString tag);
};

QByteArray reasonPhrase(int status);

// A small HTTP/1.1 server: keep-alive, bodies by Content-Length or chunked, requests on one
// connection answered in turn, and held event-stream answers framed as chunks. Everything runs
// on the event loop of the thread that owns it.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return tcpServer_.serverPort(); }
    QString errorString() const { return tcpServer_.errorString(); }

    // Writes an event-stream piece to every open stream (or to the streams of one tag).
    void pushToStreams(const QByteArray& bytes);
    void closeStreams(const QString& tag);
    int streamCount() const;
    // A comment line on every stream this often, so that a dead peer is noticed.
    void setKeepAliveInterval(int ms);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(int id);
    // Answers the requests waiting in the connection's buffer, in turn.
    void serveBuffered(int id);
    void answer(int id, const HttpRequest& request, const HttpResponse& response);
    void refuse(int id, int status, const QString& code, const QString& message);
    void closeConnection(int id);
    void writeChunk(Connection& c, const QByteArray& bytes);

    Handler handler_;
    QTcpServer tcpServer_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextId_ = 0;
    QTimer keepAlive_;
};

}  // namespace store_server
