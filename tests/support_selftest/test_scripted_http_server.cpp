// Self-test of the scripted HTTP server, driven by Qt's own QNetworkAccessManager (HTTP/1.1, no
// HTTP/2, no proxy, manual redirects), a client apart from the transport under test, and, for
// what Qt never sends (a chunked request body, pipelined requests), a raw QTcpSocket.

#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace test_scripted_http_server {

namespace {

// Turning off HTTP/2 and automatic redirects makes each exchange a single plain HTTP/1.1 request,
// and any status the server scripts, including 3xx, reaches the test as sent.
QNetworkRequest clientRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Watches one reply: when the head came, each piece of body as it came, when it finished.
class Watch : public QObject {
public:
    // The clock starts when the Watch is built, right after the request is issued, so headAtMs,
    // piece times and finishedAtMs are all milliseconds since the request. The handlers are
    // connected with this object as context, so they stop when the Watch is destroyed.
    explicit Watch(QNetworkReply* reply) : reply_(reply) {
        clock_.start();
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            // metaDataChanged can fire again later. Only the first firing marks the head, and the
            // status is copied at that moment. closeMidBodyFailsAfterTheHead relies on that copy
            // after the reply has failed.
            if (headAtMs < 0) {
                headAtMs = clock_.elapsed();
                statusAtHead = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
        // Leftover bytes are drained before the time is stamped. So once finishedAtMs is
        // non-negative, which is what waitFinished polls for, `body` is complete.
        connect(reply, &QNetworkReply::finished, this, [this] {
            take();
            finishedAtMs = clock_.elapsed();
        });
    }
    // reply_ is a QPointer, so a reply already deleted elsewhere reads as null and is skipped.
    // Otherwise the reply is aborted before it is deleted, so no request stays open once the Watch
    // is gone.
    ~Watch() override {
        if (reply_) {
            reply_->abort();
            delete reply_;
        }
    }

    QNetworkReply* reply() const { return reply_; }
    // qWaitFor runs the event loop while it polls, which is what lets the reply's signals reach
    // the handlers at all. Returns false once the timeout passes.
    bool waitFinished(int timeoutMs = 5000) {
        return QTest::qWaitFor([this] { return finishedAtMs >= 0; }, timeoutMs);
    }
    int status() const {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    qint64 headAtMs = -1;
    qint64 finishedAtMs = -1;
    int statusAtHead = 0;
    QByteArray body;
    // Each entry is one readAll that returned bytes. Two server writes the client reads together
    // count as one piece, which is why the timing checks allow for that.
    QList<QPair<qint64, QByteArray>> pieces;  // (ms since start, bytes)

private:
    void take() {
        // abort() closes the reply's device and still emits finished. This check stops the
        // finished handler from reading a closed reply.
        if (!reply_->isOpen()) {
            return;  // aborted
        }
        const QByteArray bytes = reply_->readAll();
        if (!bytes.isEmpty()) {
            pieces.append({clock_.elapsed(), bytes});
            body += bytes;
        }
    }

    QPointer<QNetworkReply> reply_;
    QElapsedTimer clock_;
};

// Reads from a raw socket until `responses` whole answers with Content-Length are in.
QList<QPair<QByteArray, QByteArray>> readAnswers(QTcpSocket& socket, int responses) {
    // Splits answers out of the stream as bytes arrive. It finds the blank line that ends a head,
    // takes its Content-Length (0 when absent), and cuts the answer only once the whole body is
    // in. The inner loop handles several answers arriving in one read. After 5 s it returns
    // whatever it has, so the caller's count check fails instead of hanging.
    QByteArray input;
    QList<QPair<QByteArray, QByteArray>> answers;  // (head, body)
    (void)QTest::qWaitFor(
        [&] {
            input += socket.readAll();
            for (;;) {
                const qsizetype end = input.indexOf("\r\n\r\n");
                if (end < 0) {
                    break;
                }
                const QByteArray head = input.left(end);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n')) {
                    // Lowering the line makes the match ignore case. mid(15) skips the 15
                    // characters of "content-length:" and keeps the number.
                    if (line.toLower().startsWith("content-length:")) {
                        length = line.mid(15).trimmed().toLongLong();
                    }
                }
                // end + 4 skips past "\r\n\r\n". Example: head "HTTP/1.1 200 OK\r\nContent-Length:
                // 1" has end 33, so the body "A" is at offset 37 and the buffer needs 38 bytes
                // before the answer is cut.
                if (input.size() < end + 4 + length) {
                    break;
                }
                answers.append({head, input.mid(end + 4, length)});
                input.remove(0, end + 4 + length);
            }
            return answers.size() >= responses;
        },
        5000);
    return answers;
}

}  // namespace

class ScriptedHttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsTheRequestAsSent();
    void fallbackIs404UnlessChanged();
    void delaysTheHead();
    void streamsTheBodyInPieces_data();
    void streamsTheBodyInPieces();
    void closeBeforeHeadIsRemoteHostClosed();
    void qtResendsAfterACloseBeforeTheHead();
    void garbageStatusLineIsRemoteHostClosed();
    void closeMidBodyFailsAfterTheHead();
    void survivesTheClientAbortingMidAnswer();
    void holdPushAndClose_data();
    void holdPushAndClose();
    void heldAnswerEndsWhenTheClientGoesAway();
    void handlerDecidesEveryAnswer();
    void gateHoldsTheAnswerUntilOpened();
    void keepAliveServesSeveralRequestsOnOneConnection();
    void chunkedAndPipelinedRequestsFromARawClient();
    void closeAllConnectionsEndsHeldAndIdleOnes();

private:
    // init and cleanup make both of these fresh for every test function, so queued answers,
    // recorded requests and connection ids never leak from one test into the next.
    std::unique_ptr<ScriptedHttpServer> server_;
    std::unique_ptr<QNetworkAccessManager> nam_;

    // Uses the shared manager unless another is given. The tests pass a second manager whenever
    // they need a connection of their own, e.g. for a held stream or for counting open
    // connections.
    std::unique_ptr<Watch> get(const QByteArray& target, QNetworkAccessManager* nam = nullptr) {
        QNetworkAccessManager* m = nam ? nam : nam_.get();
        return std::make_unique<Watch>(m->get(clientRequest(server_->baseUrl() + target)));
    }
};

void ScriptedHttpServerTest::init() {
    server_ = std::make_unique<ScriptedHttpServer>();
    // listen() without a port picks a free one, which is why the test checks that the port is not
    // zero and that baseUrl is built from it.
    QVERIFY(server_->listen());
    QVERIFY(server_->port() != 0);
    QCOMPARE(server_->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server_->port()));
    nam_ = std::make_unique<QNetworkAccessManager>();
    nam_->setProxy(QNetworkProxy::NoProxy);
}

void ScriptedHttpServerTest::cleanup() {
    // The client manager is released before the server, so its connections are torn down while the
    // server still exists.
    nam_.reset();
    server_.reset();
}

void ScriptedHttpServerTest::recordsTheRequestAsSent() {
    QSignalSpy received(server_.get(), &ScriptedHttpServer::requestReceived);
    // The body {"id":7} is 8 bytes, which is where the Content-Length of "8" checked below comes
    // from.
    server_->enqueue(ScriptedResponse::json(201, R"({"id":7})").withHeader("X-Answer", "yes"));

    QNetworkRequest request = clientRequest(server_->baseUrl() + "/api/sales?store=3&q=a%20b");
    request.setRawHeader("X-Device-Id", "dev-1");
    request.setRawHeader("x-client-version", "0.15.0");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("authorization", "Bearer t0k");
    const QByteArray sent = R"({"total":12.5,"lines":[]})";
    Watch watch(nam_->sendCustomRequest(request, "POST", sent));
    QVERIFY(watch.waitFinished());

    // The answer as scripted, Content-Length added.
    QCOMPARE(watch.reply()->error(), QNetworkReply::NoError);
    QCOMPARE(watch.status(), 201);
    QCOMPARE(watch.reply()->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
             QStringLiteral("Created"));
    QCOMPARE(watch.reply()->rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(watch.reply()->rawHeader("X-Answer"), QByteArray("yes"));
    QCOMPARE(watch.reply()->rawHeader("Content-Length"), QByteArray("8"));
    QCOMPARE(watch.body, QByteArray(R"({"id":7})"));

    // The request as sent.
    QCOMPARE(received.count(), 1);
    // The signal's first argument is the request's index in requests(), 0 for the first one.
    QCOMPARE(received.at(0).at(0).toInt(), 0);
    QCOMPARE(server_->requests().size(), 1);
    const RecordedRequest& got = server_->requests().at(0);
    QCOMPARE(got.method, QByteArray("POST"));
    QCOMPARE(got.target, QByteArray("/api/sales?store=3&q=a%20b"));
    QCOMPARE(got.path(), QByteArray("/api/sales"));
    QCOMPARE(got.query(), QByteArray("store=3&q=a%20b"));
    QCOMPARE(got.version, QByteArray("HTTP/1.1"));
    QCOMPARE(got.body, sent);
    QVERIFY(!got.chunkedBody);
    QCOMPARE(got.header("content-length"), QByteArray::number(sent.size()));
    // header() and hasHeader() match names regardless of case, while headerNames() and rawHead
    // keep the spelling and order the client sent.
    QCOMPARE(got.header("X-DEVICE-ID"), QByteArray("dev-1"));
    QCOMPARE(got.header("Authorization"), QByteArray("Bearer t0k"));
    QVERIFY(got.hasHeader("HOST"));
    QVERIFY(!got.hasHeader("x-missing"));
    QCOMPARE(got.header("x-missing"), QByteArray());
    QCOMPARE(got.header("host"), QByteArray("127.0.0.1:") + QByteArray::number(server_->port()));

    // Names as sent, in the order the client put them.
    const QList<QByteArray> names = got.headerNames();
    QVERIFY(names.contains("X-Device-Id"));
    QVERIFY(names.contains("x-client-version"));
    QVERIFY(names.contains("authorization"));
    QVERIFY(!names.contains("X-Client-Version"));
    QVERIFY(names.indexOf("X-Device-Id") < names.indexOf("x-client-version"));
    QVERIFY(names.indexOf("x-client-version") < names.indexOf("Content-Type"));
    QVERIFY(names.indexOf("Content-Type") < names.indexOf("authorization"));
    QCOMPARE(got.headers.at(names.indexOf("x-client-version")).second, QByteArray("0.15.0"));
    QVERIFY(got.rawHead.startsWith("POST /api/sales?store=3&q=a%20b HTTP/1.1\r\n"));
    QVERIFY(got.rawHead.contains("\r\nX-Device-Id: dev-1\r\n"));
    QVERIFY(got.rawHead.endsWith("\r\n\r\n"));

    // clearRequests empties the record; the server keeps serving.
    server_->clearRequests();
    QVERIFY(server_->requests().isEmpty());
}

void ScriptedHttpServerTest::fallbackIs404UnlessChanged() {
    // With nothing queued and no fallback set, the server answers 404 with an empty body.
    auto first = get("/nothing/scripted");
    QVERIFY(first->waitFinished());
    QCOMPARE(first->status(), 404);
    QCOMPARE(first->reply()->error(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(first->body, QByteArray());

    // Queued answers are used first, one per request. Once the queue is empty, the fallback
    // answers every request.
    server_->setFallback(ScriptedResponse::text(503, "busy"));
    server_->enqueue(ScriptedResponse::text(200, "queued first"));
    QCOMPARE(server_->queuedCount(), 1);
    auto second = get("/a");
    QVERIFY(second->waitFinished());
    QCOMPARE(second->status(), 200);
    QCOMPARE(second->body, QByteArray("queued first"));
    QCOMPARE(server_->queuedCount(), 0);
    auto third = get("/b");
    QVERIFY(third->waitFinished());
    QCOMPARE(third->status(), 503);
    QCOMPARE(third->body, QByteArray("busy"));
    // text() sets this Content-Type by itself.
    QCOMPARE(third->reply()->rawHeader("Content-Type"), QByteArray("text/plain; charset=utf-8"));
    QCOMPARE(server_->requests().size(), 3);
}

void ScriptedHttpServerTest::delaysTheHead() {
    server_->enqueue(ScriptedResponse::text(200, "late").withHeadDelay(400));
    auto watch = get("/slow");
    // The request is recorded at once; only the answer waits.
    QVERIFY(server_->waitForRequests(1, 300));
    QCOMPARE(watch->headAtMs, -1);
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->reply()->error(), QNetworkReply::NoError);
    QCOMPARE(watch->body, QByteArray("late"));
    // 380 rather than 400 leaves 5 % slack for a coarse timer that fires early.
    QVERIFY2(watch->headAtMs >= 380, qPrintable(QString::number(watch->headAtMs)));
}

void ScriptedHttpServerTest::streamsTheBodyInPieces_data() {
    QTest::addColumn<bool>("chunkedFraming");
    QTest::newRow("content-length") << false;
    QTest::newRow("transfer-encoding chunked") << true;
}

void ScriptedHttpServerTest::streamsTheBodyInPieces() {
    QFETCH(bool, chunkedFraming);
    HttpHeaderList headers{{"Content-Type", "text/plain"}};
    if (chunkedFraming) {
        headers.emplaceBack("Transfer-Encoding", "chunked");
    }
    // Three pieces 150 ms apart. "one," + "two," + "three" is 4 + 4 + 5 = 13 bytes, which is the
    // Content-Length checked when chunked framing is off.
    server_->enqueue(ScriptedResponse::streamed(200, {"one,", "two,", "three"}, 150, headers));
    auto watch = get("/stream");
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->reply()->error(), QNetworkReply::NoError);
    QCOMPARE(watch->body, QByteArray("one,two,three"));
    if (chunkedFraming) {
        QVERIFY(!watch->reply()->hasRawHeader("Content-Length"));
    } else {
        QCOMPARE(watch->reply()->rawHeader("Content-Length"), QByteArray("13"));
    }
    // The head came before any body, the body in separate pieces over ~450 ms. Under load the
    // client may read a piece late, next to the one after it: each piece is checked against the
    // earliest it can have been written (a coarse timer may fire 5 % early), never against the
    // time the client read the one before.
    QVERIFY(watch->headAtMs >= 0);
    QVERIFY(watch->pieces.size() >= 2);
    QVERIFY(watch->pieces.first().first >= watch->headAtMs);
    // The first piece cannot be written before the first 150 ms delay, and the last not before
    // three delays, about 450 ms. The lower bounds allow a little early firing.
    QVERIFY2(watch->pieces.first().first >= 140,
             qPrintable(QString::number(watch->pieces.first().first)));
    QVERIFY2(watch->pieces.last().first >= 430,
             qPrintable(QString::number(watch->pieces.last().first)));
    QVERIFY2(watch->finishedAtMs >= 430, qPrintable(QString::number(watch->finishedAtMs)));
    // The connection stays usable for the next request.
    auto next = get("/after");
    QVERIFY(next->waitFinished());
    QCOMPARE(next->status(), 404);
    // Both requests carry the same connection id, so the keep-alive connection was reused after
    // the streamed answer.
    QCOMPARE(server_->requests().at(1).connectionId, server_->requests().at(0).connectionId);
}

void ScriptedHttpServerTest::closeBeforeHeadIsRemoteHostClosed() {
    // Qt resends a request whose connection closed before the head, so every attempt must
    // meet the close: the fallback, not a single queued answer.
    server_->setFallback(ScriptedResponse::closeBeforeHead());
    auto watch = get("/api/products");
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->reply()->error(), QNetworkReply::RemoteHostClosedError);
    QCOMPARE(watch->headAtMs, -1);
    QVERIFY(!watch->reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QVERIFY(server_->requests().size() >= 1);
    for (const RecordedRequest& attempt : server_->requests()) {
        QCOMPARE(attempt.target, QByteArray("/api/products"));
    }
    // Every attempt came on its own connection: the connection count equals the number of recorded
    // requests.
    QCOMPARE(server_->connectionCount(), server_->requests().size());
    qInfo() << "attempts by Qt for one request closed before the head:"
            << server_->requests().size();
}

void ScriptedHttpServerTest::qtResendsAfterACloseBeforeTheHead() {
    // The trap the header warns about: the resend takes the next queued answer.
    server_->enqueue(ScriptedResponse::closeBeforeHead());
    server_->enqueue(ScriptedResponse::text(200, "meant for another request"));
    auto watch = get("/api/sales");
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->reply()->error(), QNetworkReply::NoError);
    QCOMPARE(watch->body, QByteArray("meant for another request"));
    // Two requests were recorded: the first met the close, and Qt's resend took the answer queued
    // for someone else.
    QCOMPARE(server_->requests().size(), 2);
    QCOMPARE(server_->requests().at(1).target, QByteArray("/api/sales"));
}

void ScriptedHttpServerTest::garbageStatusLineIsRemoteHostClosed() {
    server_->setFallback(ScriptedResponse::raw("SMTP ready, not HTTP\r\n\r\n"));
    auto watch = get("/api/login");
    QVERIFY(watch->waitFinished());
    // A status line that is not HTTP gives no status attribute at all; Qt reports it as the host
    // closing.
    QCOMPARE(watch->reply()->error(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(!watch->reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    QVERIFY(server_->requests().size() >= 1);

    // Raw bytes also make a valid answer written by hand (then the connection closes).
    server_->setFallback(ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"));
    auto valid = get("/raw");
    QVERIFY(valid->waitFinished());
    QCOMPARE(valid->reply()->error(), QNetworkReply::NoError);
    QCOMPARE(valid->body, QByteArray("hi"));
}

void ScriptedHttpServerTest::closeMidBodyFailsAfterTheHead() {
    // Promises 16 bytes with Content-Length but closes after writing 6 of them. The answer queued
    // next checks that no resend takes it.
    ScriptedResponse r = ScriptedResponse::closeMidBody(200, "0123456789abcdef", 6,
                                                        {{"Content-Type", "text/plain"}});
    r.chunkDelayMs = 150;
    server_->enqueue(r);
    server_->enqueue(ScriptedResponse::text(200, "must not be taken by a resend"));
    auto watch = get("/api/receipt");
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->reply()->error(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(watch->headAtMs >= 0);
    QCOMPARE(watch->statusAtHead, 200);
    QCOMPARE(watch->reply()->rawHeader("Content-Length"), QByteArray("16"));
    QVERIFY(watch->finishedAtMs - watch->headAtMs >= 200);
    QCOMPARE(watch->body, QByteArray("012345"));
    QCOMPARE(server_->requests().size(), 1);  // no resend once the head came
    // The second queued answer is still waiting, which confirms the failed request was not resent.
    QCOMPARE(server_->queuedCount(), 1);
}

void ScriptedHttpServerTest::survivesTheClientAbortingMidAnswer() {
    // Aborted while the head is delayed, while the body is streaming, and while silent.
    server_->enqueue(ScriptedResponse::text(200, "never seen").withHeadDelay(300));
    server_->enqueue(ScriptedResponse::streamed(200, {"a", "b", "c", "d"}, 150));
    server_->enqueue(ScriptedResponse::neverAnswer());

    auto delayed = get("/delayed");
    QVERIFY(server_->waitForRequests(1));
    delayed->reply()->abort();
    // abort() sets the error at once, so the check needs no waiting.
    QCOMPARE(delayed->reply()->error(), QNetworkReply::OperationCanceledError);

    auto streaming = get("/streaming");
    QVERIFY(server_->waitForRequests(2));
    // Waiting for the first piece makes the abort land in the middle of the stream, not before it
    // starts.
    QTRY_VERIFY(!streaming->body.isEmpty());
    streaming->reply()->abort();

    auto silent = get("/silent");
    QVERIFY(server_->waitForRequests(3));
    // neverAnswer leaves the reply unfinished: it is still open after 300 ms of waiting.
    QVERIFY(nothingHappensWithin(300, [&] { return silent->finishedAtMs == -1; }));
    QCOMPARE(silent->finishedAtMs, -1);  // still waiting: nothing was said
    // One connection is open, the silent one. The two aborted requests no longer count as open.
    QCOMPARE(server_->openConnectionCount(), 1);
    silent->reply()->abort();

    // The pending timers fire into closed connections without harm.
    QTRY_COMPARE(server_->openConnectionCount(), 0);
    // The aborted answers still have timers pending: the 300 ms head delay and four pieces 150 ms
    // apart, 600 ms in all. Waiting 700 ms lets them all fire. The request count staying at 3 and
    // the answer that follows show the server is unharmed.
    QVERIFY(nothingHappensWithin(700, [&] { return server_->requests().size() == 3; }));
    QCOMPARE(server_->requests().size(), 3);
    server_->enqueue(ScriptedResponse::text(200, "still serving"));
    auto after = get("/after");
    QVERIFY(after->waitFinished());
    QCOMPARE(after->body, QByteArray("still serving"));
}

void ScriptedHttpServerTest::holdPushAndClose_data() {
    QTest::addColumn<bool>("chunkedFraming");
    QTest::addColumn<bool>("cut");
    QTest::newRow("until close") << false << false;
    QTest::newRow("transfer-encoding chunked") << true << false;
    QTest::newRow("chunked, cut short") << true << true;
}

// hold() sends the head and keeps the answer open. pushHeld writes bytes into it, closeHeld ends
// it, and cutHeld drops the connection. With chunked framing a cut leaves out the last chunk, so
// the client sees an error. Without chunked framing the body simply runs until the close, which
// counts as success.
void ScriptedHttpServerTest::holdPushAndClose() {
    QFETCH(bool, chunkedFraming);
    QFETCH(bool, cut);
    HttpHeaderList headers = ScriptedResponse::eventStreamHeaders();
    if (chunkedFraming) {
        headers.emplaceBack("Transfer-Encoding", "chunked");
    }
    QSignalSpy started(server_.get(), &ScriptedHttpServer::heldStarted);
    QSignalSpy ended(server_.get(), &ScriptedHttpServer::heldEnded);
    server_->enqueue(ScriptedResponse::hold(headers));

    QNetworkRequest request = clientRequest(server_->baseUrl() + "/api/products/stock-events");
    request.setRawHeader("accept", "text/event-stream");
    Watch watch(nam_->get(request));
    QVERIFY(server_->waitForHeld(1));
    QCOMPARE(started.count(), 1);
    // heldStarted passes the held answer's index, 0 for the first.
    QCOMPARE(started.at(0).at(0).toInt(), 0);
    QCOMPARE(server_->heldCount(), 1);
    QCOMPARE(server_->requests().at(0).header("Accept"), QByteArray("text/event-stream"));

    QTRY_VERIFY(watch.headAtMs >= 0);
    QCOMPARE(watch.statusAtHead, 200);
    QCOMPARE(watch.reply()->rawHeader("Content-Type"), QByteArray("text/event-stream"));
    QCOMPARE(watch.reply()->rawHeader("Cache-Control"), QByteArray("no-cache"));
    // No Content-Length is sent, because a held body has no known length.
    QVERIFY(!watch.reply()->hasRawHeader("Content-Length"));

    const QByteArray ready = "event: ready\ndata: {}\n\n";
    const QByteArray stock = "event: stock\ndata: {\"productId\":4,\"stock\":2}\n\n";
    server_->pushHeld(ready);
    QTRY_COMPARE(watch.body, ready);
    // An index of 0 picks the oldest held answer; with only one held answer that is the same
    // stream.
    server_->pushHeld(stock, 0);
    QTRY_COMPARE(watch.body, ready + stock);
    QVERIFY(nothingHappensWithin(100, [&] { return watch.finishedAtMs == -1; }));
    QCOMPARE(watch.finishedAtMs, -1);  // held open

    if (cut) {
        server_->cutHeld();  // the stream fails: no last chunk
    } else {
        server_->closeHeld();  // the stream ends
    }
    QVERIFY(watch.waitFinished());
    QCOMPARE(watch.reply()->error(),
             cut ? QNetworkReply::RemoteHostClosedError : QNetworkReply::NoError);
    QCOMPARE(watch.body, ready + stock);
    // Each push was read before the next was sent, so the body arrived as exactly two pieces, one
    // per push.
    QCOMPARE(watch.pieces.size(), 2);
    QCOMPARE(server_->heldCount(), 0);
    QCOMPARE(ended.count(), 1);
    QVERIFY(nothingHappensWithin(100, [&] { return server_->requests().size() == 1; }));
    QCOMPARE(server_->requests().size(), 1);  // nothing resent behind our back
}

void ScriptedHttpServerTest::heldAnswerEndsWhenTheClientGoesAway() {
    QSignalSpy ended(server_.get(), &ScriptedHttpServer::heldEnded);
    server_->setFallback(ScriptedResponse::hold());
    auto first = get("/api/products/stock-events");
    QVERIFY(server_->waitForHeld(1));
    // The second manager opens a second connection, so two answers are held at once.
    QNetworkAccessManager second_manager;
    second_manager.setProxy(QNetworkProxy::NoProxy);
    auto second = get("/api/products/stock-events", &second_manager);
    QVERIFY(server_->waitForHeld(2));
    QTRY_VERIFY(second->headAtMs >= 0);

    // Index -1 is the newest held answer, 0 the oldest.
    server_->pushHeld("data: to second\n\n");
    server_->pushHeld("data: to first\n\n", 0);
    QTRY_COMPARE(second->body, QByteArray("data: to second\n\n"));
    QTRY_COMPARE(first->body, QByteArray("data: to first\n\n"));

    first->reply()->abort();  // logout: the client stops the stream
    // After the abort the server drops the first connection from its held answers and emits
    // heldEnded once.
    QTRY_COMPARE(server_->heldCount(), 1);
    QCOMPARE(ended.count(), 1);
    server_->pushHeld("data: still here\n\n", 0);  // the second one is now index 0
    QTRY_COMPARE(second->body, QByteArray("data: to second\n\ndata: still here\n\n"));
}

void ScriptedHttpServerTest::handlerDecidesEveryAnswer() {
    // While a handler is set, it decides every answer and the queue is not touched: the queued 500
    // is still there afterwards, as queuedCount shows.
    server_->enqueue(ScriptedResponse::text(500, "queue is not used while a handler is set"));
    server_->setHandler([](const RecordedRequest& request) {
        if (request.path() == "/api/products/stock-events") {
            return ScriptedResponse::hold();
        }
        if (request.method == "POST" && request.path() == "/api/echo") {
            return ScriptedResponse::json(200, request.body);
        }
        return ScriptedResponse::json(404, R"({"code":"not_found"})");
    });

    // Keeps the held stream off the main manager's connections, so the echo and missing requests
    // get their own.
    QNetworkAccessManager streamManager;
    streamManager.setProxy(QNetworkProxy::NoProxy);
    auto stream = get("/api/products/stock-events", &streamManager);
    QVERIFY(server_->waitForHeld(1));

    QNetworkRequest echoRequest = clientRequest(server_->baseUrl() + "/api/echo");
    echoRequest.setRawHeader("Content-Type", "application/json");
    Watch echo(nam_->post(echoRequest, QByteArray(R"({"x":1})")));
    QVERIFY(echo.waitFinished());
    QCOMPARE(echo.status(), 200);
    QCOMPARE(echo.body, QByteArray(R"({"x":1})"));

    auto missing = get("/api/unknown");
    QVERIFY(missing->waitFinished());
    QCOMPARE(missing->status(), 404);
    QCOMPARE(missing->body, QByteArray(R"({"code":"not_found"})"));
    QCOMPARE(server_->queuedCount(), 1);

    server_->pushHeld("event: ready\ndata: {}\n\n");
    QTRY_COMPARE(stream->body, QByteArray("event: ready\ndata: {}\n\n"));

    // An empty handler returns the server to the queue, and the waiting 500 answers the next
    // request.
    server_->setHandler({});  // back to the queue
    auto queued = get("/api/any");
    QVERIFY(queued->waitFinished());
    QCOMPARE(queued->status(), 500);
}

void ScriptedHttpServerTest::gateHoldsTheAnswerUntilOpened() {
    // The gate is shared, so it can hold more than one scripted answer. heldBy keeps an answer's
    // head back until open() is called.
    auto gate = std::make_shared<ResponseGate>();
    server_->enqueue(ScriptedResponse::text(200, "released").heldBy(gate));
    auto watch = get("/api/gated");
    QVERIFY(server_->waitForRequests(1));
    QVERIFY(nothingHappensWithin(200, [&] { return watch->headAtMs == -1; }));
    QCOMPARE(watch->headAtMs, -1);
    gate->open();
    QVERIFY(watch->waitFinished());
    QCOMPARE(watch->body, QByteArray("released"));
    // The head came only after the at least 200 ms spent waiting with the gate closed.
    QVERIFY(watch->headAtMs >= 200);

    // An open gate lets answers through at once; a client gone before the gate opens is fine.
    server_->enqueue(ScriptedResponse::text(200, "open already").heldBy(gate));
    auto second = get("/api/gated");
    QVERIFY(second->waitFinished());
    QCOMPARE(second->body, QByteArray("open already"));
    auto closed = std::make_shared<ResponseGate>();
    server_->enqueue(ScriptedResponse::text(200, "nobody listens").heldBy(closed));
    QNetworkAccessManager other;
    other.setProxy(QNetworkProxy::NoProxy);
    auto abandoned = get("/api/abandoned", &other);
    QVERIFY(server_->waitForRequests(3));
    // Two connections are open: the main manager's keep-alive one and the one that is waiting at
    // the closed gate.
    QCOMPARE(server_->openConnectionCount(), 2);
    abandoned->reply()->abort();
    QTRY_COMPARE(server_->openConnectionCount(), 1);  // the keep-alive one of nam_
    closed->open();
    // Opening the gate after its client has gone sends nothing anywhere, and no request is added.
    QVERIFY(nothingHappensWithin(50, [&] { return server_->requests().size() == 3; }));
    QCOMPARE(server_->requests().size(), 3);
}

void ScriptedHttpServerTest::keepAliveServesSeveralRequestsOnOneConnection() {
    server_->enqueue(ScriptedResponse::json(200, R"({"n":1})"));
    // closingConnection adds "Connection: close" and ends the connection after this answer, as the
    // checks further down confirm.
    server_->enqueue(ScriptedResponse::json(200, R"({"n":2})").closingConnection());
    server_->enqueue(ScriptedResponse::empty(204));

    auto one = get("/one");
    QVERIFY(one->waitFinished());
    QNetworkRequest postRequest = clientRequest(server_->baseUrl() + "/two");
    postRequest.setRawHeader("Content-Type", "text/plain");
    Watch two(nam_->sendCustomRequest(postRequest, "POST", "second body"));
    QVERIFY(two.waitFinished());
    QCOMPARE(one->body, QByteArray(R"({"n":1})"));
    QCOMPARE(two.body, QByteArray(R"({"n":2})"));
    QCOMPARE(two.reply()->rawHeader("Connection"), QByteArray("close"));

    // The second answer closed its connection: the third request opens a new one.
    auto three = get("/three");
    QVERIFY(three->waitFinished());
    QCOMPARE(three->status(), 204);
    QCOMPARE(three->reply()->error(), QNetworkReply::NoError);
    // A 204 answer carries no body and no Content-Length.
    QVERIFY(!three->reply()->hasRawHeader("Content-Length"));

    const QList<RecordedRequest>& got = server_->requests();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).target, QByteArray("/one"));
    QCOMPARE(got.at(1).target, QByteArray("/two"));
    QCOMPARE(got.at(1).body, QByteArray("second body"));
    QCOMPARE(got.at(1).connectionId, got.at(0).connectionId);
    QVERIFY(got.at(2).connectionId != got.at(1).connectionId);
    // Two connections in all: the first one served /one and /two, and the second was opened for
    // /three.
    QCOMPARE(server_->connectionCount(), 2);
}

void ScriptedHttpServerTest::chunkedAndPipelinedRequestsFromARawClient() {
    server_->enqueue(ScriptedResponse::text(200, "A"));
    // The second answer is delayed, so it would be easy to write it early or out of order. The
    // answers must still come back in request order.
    server_->enqueue(ScriptedResponse::text(201, "BB").withHeadDelay(100));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->port());
    QVERIFY(socket.waitForConnected(3000));

    // A chunked body with an extension and a trailer, cut in the middle of a chunk, and a
    // second request sent before the first answer.
    socket.write(
        "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\ntransfer-encoding: chunked\r\n"
        "Content-Type: application/octet-stream\r\n\r\n5\r\nhel");
    // Waits until the partial request has left the socket. This way the check below tests the
    // server with half a chunk in hand.
    QTRY_VERIFY(socket.bytesToWrite() == 0);
    QVERIFY(nothingHappensWithin(50, [&] { return server_->requests().isEmpty(); }));
    QVERIFY(server_->requests().isEmpty());
    // The rest of the chunked body follows. Chunks of 5 ("hello") and 7 (", world") make the
    // 12-byte body "hello, world". ";ext=1" is a chunk extension and "X-Checksum" a trailer. The
    // second request is pipelined behind them.
    socket.write(
        "lo\r\n7;ext=1\r\n, world\r\n0\r\nX-Checksum: 42\r\n\r\n"
        "GET /next HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    const auto answers = readAnswers(socket, 2);
    QCOMPARE(answers.size(), 2);
    QVERIFY(answers.at(0).first.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(answers.at(0).first.contains("\r\nContent-Length: 1"));
    QCOMPARE(answers.at(0).second, QByteArray("A"));
    QVERIFY(answers.at(1).first.startsWith("HTTP/1.1 201 Created\r\n"));
    QCOMPARE(answers.at(1).second, QByteArray("BB"));

    const QList<RecordedRequest>& got = server_->requests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).method, QByteArray("POST"));
    QVERIFY(got.at(0).chunkedBody);
    QCOMPARE(got.at(0).body, QByteArray("hello, world"));
    // The trailer is recorded on its own, apart from the headers.
    QCOMPARE(got.at(0).trailers.size(), 1);
    QCOMPARE(got.at(0).trailers.at(0).first, QByteArray("X-Checksum"));
    QCOMPARE(got.at(0).trailers.at(0).second, QByteArray("42"));
    QCOMPARE(got.at(0).header("Transfer-Encoding"), QByteArray("chunked"));
    QCOMPARE(got.at(0).headerNames().first(), QByteArray("Host"));
    QCOMPARE(got.at(1).method, QByteArray("GET"));
    QCOMPARE(got.at(1).target, QByteArray("/next"));
    QCOMPARE(got.at(1).connectionId, got.at(0).connectionId);
}

void ScriptedHttpServerTest::closeAllConnectionsEndsHeldAndIdleOnes() {
    server_->enqueue(ScriptedResponse::text(200, "idle after this"));
    server_->enqueue(ScriptedResponse::hold());
    auto idle = get("/first");
    QVERIFY(idle->waitFinished());
    QNetworkAccessManager streamManager;
    streamManager.setProxy(QNetworkProxy::NoProxy);
    auto held = get("/api/products/stock-events", &streamManager);
    QVERIFY(server_->waitForHeld(1));
    QCOMPARE(server_->openConnectionCount(), 2);

    // Closes both the idle keep-alive connection and the held one.
    server_->closeAllConnections();
    QCOMPARE(server_->openConnectionCount(), 0);
    QCOMPARE(server_->heldCount(), 0);
    QVERIFY(held->waitFinished());
    // The held answer had no length and no chunked framing, so the close ends its body normally
    // instead of failing it.
    QCOMPARE(held->reply()->error(), QNetworkReply::NoError);

    // The manager notices its idle connection is gone and opens a new one.
    server_->enqueue(ScriptedResponse::text(200, "again"));
    auto again = get("/again");
    QVERIFY(again->waitFinished());
    QCOMPARE(again->body, QByteArray("again"));
    QCOMPARE(server_->requests().size(), 3);  // nothing resent behind our back
    // Connection ids go up by one per connection: the main manager's first, the stream's, and then
    // 2 for the new one opened here.
    QCOMPARE(server_->requests().at(2).connectionId, 2);

    // A closed listener refuses new connections.
    server_->stopListening();
    QVERIFY(!server_->isListening());
    // A fresh manager has no cached connection, so it has to dial the closed listener and is
    // refused.
    QNetworkAccessManager fresh;
    fresh.setProxy(QNetworkProxy::NoProxy);
    auto refused = get("/refused", &fresh);
    QVERIFY(refused->waitFinished());
    QCOMPARE(refused->reply()->error(), QNetworkReply::ConnectionRefusedError);
}

ORVANE_TEST_MAIN(ScriptedHttpServerTest)
#include "test_scripted_http_server.moc"
}  // namespace test_scripted_http_server
