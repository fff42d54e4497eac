// The transport under every server request, given an answer of outside bytes: a loopback
// server reads the request and writes the input as its answer, in pieces as a network might,
// then closes. Whatever the bytes, the exchange ends, with an answer within its limits or
// with one of the failures of an exchange, and nothing else escapes.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

#include "core/api_exception.h"
#include "core/http_exchange.h"
#include "fuzz_pieces.h"

namespace {

// Small limits, so that an input can pass them.
constexpr qint64 successBytes = 4096;

// Answers each connection's request with the bytes of the present input.
class AnswerServer : public QObject {
public:
    AnswerServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                serve(socket);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void setAnswer(QByteArrayView answer) { answer_ = answer; }

private:
    void serve(QTcpSocket* socket) {
        struct Request {
            QByteArray bytes;
            bool answered = false;
        };
        auto request = std::make_shared<Request>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->bytes += socket->readAll();
            const qsizetype headEnd = request->bytes.indexOf("\r\n\r\n");
            if (request->answered || headEnd < 0) {
                return;
            }
            // The whole request, its body by its length, is read before the answer.
            const QByteArray head = request->bytes.left(headEnd).toLower();
            const qsizetype field = head.indexOf("\r\ncontent-length:");
            const qint64 length =
                field < 0 ? 0 : head.mid(field + 17).split('\r').value(0).trimmed().toLongLong();
            if (request->bytes.size() < headEnd + 4 + length) {
                return;
            }
            request->answered = true;
            for (QByteArrayView piece : fuzz_pieces::cut(answer_)) {
                socket->write(piece.data(), piece.size());
                socket->flush();
            }
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QByteArrayView answer_;
};

QCoro::Task<void> exchange(HttpExchanger& exchanger, OutgoingRequest request, bool* done) {
    try {
        const HttpAnswer answer =
            co_await exchanger.send(std::move(request), std::chrono::milliseconds(2000),
                                    AnswerLimits{successBytes, std::chrono::milliseconds(2000)});
        const bool success = answer.status >= 200 && answer.status <= 299;
        if (answer.body.size() > (success ? successBytes : AnswerLimits::refusalBytes)) {
            std::abort();
        }
        qsizetype headBytes = 0;
        for (const auto& [name, value] : answer.headers) {
            headBytes += name.size() + value.size();
        }
        if (headBytes > HttpTransfer::maxHeadBytes) {
            std::abort();
        }
    } catch (const TransportException&) {
    } catch (const ApiException& failure) {
        if (failure.code() != ApiException::answerTooLargeCode) {
            std::abort();
        }
    }
    *done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_http_answer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static AnswerServer server;
    static HttpTransport transport;
    static HttpExchanger exchanger(&transport);
    exchanger.setTimeouts({.scale = 0.25});

    const QByteArrayView answer(reinterpret_cast<const char*>(data), qsizetype(size));
    server.setAnswer(answer);
    // The input's length picks a change or a read, which the transport sends apart.
    const bool change = (size & 1) != 0;
    OutgoingRequest request{change ? "POST" : "GET",
                            QUrl(QStringLiteral("http://127.0.0.1:%1/api/x").arg(server.port())),
                            {{"accept", "application/json"}},
                            change ? QByteArray(R"({"a":1})") : QByteArray()};
    bool done = false;
    QCoro::Task<void> task = exchange(exchanger, std::move(request), &done);
    QTimer stuck;
    stuck.setSingleShot(true);
    stuck.start(20000);
    while (!done) {
        if (!stuck.isActive()) {
            // Every limit is far shorter: an exchange that never ends is the finding.
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
