// The transport under every exchange, against a scripted server: what goes on the wire, the
// order and the moment of what it reports, interim answers, a body handed on in bounded
// pieces however fast it comes, and the libcurl it runs on.
#include "core/http_transport.h"
#include "core/text.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace test_http_transport {

namespace {

OutgoingRequest requestTo(const ScriptedHttpServer& server, QByteArray method,
                          HeaderList headers = {}, QByteArray body = {}) {
    return {std::move(method), QUrl(server.baseUrl() + QStringLiteral("/api/x?a=1%202")),
            std::move(headers), std::move(body)};
}

// What a listener saw, in order.
struct Seen {
    QStringList steps;
    qsizetype largestPiece = 0;
    qint64 bodyBytes = 0;
};

void watch(HttpTransfer* transfer, Seen* seen) {
    QObject::connect(transfer, &HttpTransfer::connecting, [seen] { seen->steps << "connecting"; });
    QObject::connect(transfer, &HttpTransfer::opened, [seen] { seen->steps << "opened"; });
    QObject::connect(transfer, &HttpTransfer::headReceived, [seen] { seen->steps << "head"; });
    QObject::connect(transfer, &HttpTransfer::bodyReceived, [seen](const QByteArray& piece) {
        if (seen->steps.isEmpty() || seen->steps.back() != "body") {
            seen->steps << "body";
        }
        seen->largestPiece = std::max(seen->largestPiece, piece.size());
        seen->bodyBytes += piece.size();
    });
    QObject::connect(transfer, &HttpTransfer::finished, [seen] { seen->steps << "finished"; });
}

bool waitUntilFinished(HttpTransfer* transfer) {
    return QTest::qWaitFor([transfer] { return transfer->isFinished(); }, 30000);
}

}  // namespace

class HttpTransportTest : public QObject {
    Q_OBJECT

private slots:
    // A change goes with its length, even an empty body's, and libcurl adds nothing of its own
    // that the request did not ask for; every request asks for no encoding.
    void sendsTheRequestAsGiven_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::newRow("POST, empty") << QByteArray("POST") << QByteArray();
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("x");
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
    }
    void sendsTheRequestAsGiven() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::json(200, "{}"));
        HttpTransport transport;
        std::unique_ptr<HttpTransfer> transfer(transport.start(
            requestTo(server, method, {{"X-One", "1"}, {"X-Empty", ""}, {"X-Two", "2"}}, body)));
        QVERIFY(waitUntilFinished(transfer.get()));
        QVERIFY(!transfer->failure());

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest& sent = server.requests().front();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.target, QByteArray("/api/x?a=1%202"));
        QCOMPARE(sent.version, QByteArray("HTTP/1.1"));
        QCOMPARE(sent.body, body);
        QVERIFY(!sent.chunkedBody);
        QStringList names;
        for (const QByteArray& name : sent.headerNames()) {
            names << QString::fromLatin1(name.toLower());
        }
        const QStringList ours{"x-one", "x-empty", "x-two"};
        QCOMPARE(names.mid(names.indexOf("x-one"), 3), ours);
        QVERIFY(sent.hasHeader("X-Empty"));
        QCOMPARE(sent.header("X-Empty"), QByteArray());
        QCOMPARE(sent.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(!sent.hasHeader("Accept"));
        QVERIFY(!sent.hasHeader("Expect"));
        QVERIFY(!sent.hasHeader("Content-Type"));
        QVERIFY(!sent.hasHeader("Transfer-Encoding"));
        if (method == "GET") {
            QVERIFY(!sent.hasHeader("Content-Length"));
        } else {
            QCOMPARE(sent.header("Content-Length"), QByteArray::number(body.size()));
        }
    }

    // Nothing is reported from inside start(); then each step once, in order, the end last.
    void reportsEachStepInOrder() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::streamed(200, {"ab", "cd"}, 20));
        HttpTransport transport;
        Seen seen;
        std::unique_ptr<HttpTransfer> transfer(transport.start(requestTo(server, "POST")));
        watch(transfer.get(), &seen);
        QVERIFY(seen.steps.isEmpty());
        QVERIFY(waitUntilFinished(transfer.get()));
        QCOMPARE(seen.steps, (QStringList{"connecting", "opened", "head", "body", "finished"}));
        QCOMPARE(seen.bodyBytes, 4);
        QCOMPARE(transfer->status(), std::optional<int>(200));
        QVERIFY(!transfer->failure());
    }

    // Interim answers are passed over; the answer's own fields come in their order, a folded
    // line joined to the one before it.
    void readsTheAnswersHead() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(
            ScriptedResponse::raw("HTTP/1.1 100 Continue\r\n\r\n"
                                  "HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
                                  "HTTP/1.1 409 Conflict\r\nX-B: 1\r\nX-A: two\r\n"
                                  "  lines\r\nContent-Length: 2\r\n\r\n{}"));
        HttpTransport transport;
        std::unique_ptr<HttpTransfer> transfer(transport.start(requestTo(server, "GET")));
        QVERIFY(waitUntilFinished(transfer.get()));
        QVERIFY(!transfer->failure());
        QCOMPARE(transfer->status(), std::optional<int>(409));
        const HeaderList expected{{"X-B", "1"}, {"X-A", "two lines"}, {"Content-Length", "2"}};
        QCOMPARE(transfer->headers(), expected);
        QCOMPARE(transfer->header("x-a"), std::optional<QByteArray>("two lines"));
        QVERIFY(!transfer->header("Link"));
    }

    // However fast a body comes, it is handed on in pieces of at most what waits to be read
    // and one read of libcurl's.
    void handsTheBodyOnInBoundedPieces() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        constexpr qint64 total = 8 * 1024 * 1024;
        server.enqueue(ScriptedResponse::generated(200, QByteArray(64 * 1024, 'z'), total,
                                                   {{"Transfer-Encoding", "chunked"}}));
        HttpTransport transport;
        Seen seen;
        std::unique_ptr<HttpTransfer> transfer(transport.start(requestTo(server, "GET")));
        watch(transfer.get(), &seen);
        QVERIFY(waitUntilFinished(transfer.get()));
        QVERIFY(!transfer->failure());
        QCOMPARE(seen.bodyBytes, total);
        QVERIFY2(seen.largestPiece <= HttpTransfer::readAheadBytes + 64 * 1024,
                 qPrintable(QString::number(seen.largestPiece)));
    }

    // A libcurl older than what the transport relies on is refused before anything is sent, in
    // Arabic words that name the library, its version and the one needed.
    void aLibcurlBelowTheFloorIsRefused() {
        const HttpTransport running;  // the libcurl of this machine is new enough
        HttpTransport::requireLibraryVersion(HttpTransport::minimumLibraryVersion);
        try {
            HttpTransport::requireLibraryVersion(0x074F00);
            QFAIL("libcurl 7.79.0 was taken");
        } catch (const ApiException& refused) {
            QCOMPARE(refused.code(), QStringLiteral("http_library_too_old"));
            QCOMPARE(refused.reach(), RequestReach::BeforeSending);
            const QString message = refused.message();
            QVERIFY2(message.startsWith(QStringLiteral("مكتبة الاتصال ")), qPrintable(message));
            QVERIFY(message.contains(leftToRightIsolate(QStringLiteral("7.79.0"))));
            QVERIFY(message.contains(leftToRightIsolate(QStringLiteral("7.85.0"))));
            QVERIFY(message.contains(QStringLiteral("حدّث حزمة المكتبة")));
        }
    }

    // abort() ends the exchange before it returns, also from inside a report; nothing follows.
    void abortEndsAtOnce_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before any step") << "start";
        QTest::newRow("at the head") << "head";
        QTest::newRow("in the body") << "body";
    }
    void abortEndsAtOnce() {
        QFETCH(QString, when);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::generated(200, QByteArray(1024, 'z'), -1,
                                                   {{"Transfer-Encoding", "chunked"}}));
        HttpTransport transport;
        Seen seen;
        std::unique_ptr<HttpTransfer> transfer(transport.start(requestTo(server, "POST")));
        HttpTransfer* raw = transfer.get();
        const auto stop = [raw, &seen] {
            raw->abort();
            seen.steps << "aborted";
        };
        watch(raw, &seen);
        if (when == "head") {
            QObject::connect(raw, &HttpTransfer::headReceived, stop);
        } else if (when == "body") {
            QObject::connect(raw, &HttpTransfer::bodyReceived, stop);
        }
        if (when == "start") {
            stop();
        }
        QVERIFY(QTest::qWaitFor([&] { return seen.steps.contains("aborted"); }, 30000));
        QVERIFY(raw->isFinished());
        QCOMPARE(seen.steps.count("finished"), 1);
        QCOMPARE(seen.steps.back(), QStringLiteral("aborted"));
        QCOMPARE(seen.steps.at(seen.steps.size() - 2), QStringLiteral("finished"));
        QVERIFY(raw->failure());
        QCOMPARE(raw->failure()->kind(), TransportFailureKind::Socket);
        QCOMPARE(raw->failure()->reach(),
                 when == "start" ? RequestReach::BeforeSending : RequestReach::Unanswered);
    }
};

ORVANE_TEST_MAIN(HttpTransportTest)
#include "test_http_transport.moc"

}  // namespace test_http_transport
