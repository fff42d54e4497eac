// An exchange whose success body goes to a sink, against a scripted server: the body is written
// as it comes and not kept, a refusal's body is still kept to be read, and a sink that stops
// taking bytes ends the exchange at once.
#include "core/http_exchange.h"
#include "core/local_failure.h"
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

namespace test_http_exchange {

namespace {

using namespace std::chrono_literals;

OutgoingRequest getFrom(const ScriptedHttpServer& server) {
    return {"GET", QUrl(server.baseUrl() + QStringLiteral("/api/x")), {}, {}};
}

}  // namespace

class HttpExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void onlyASuccessBodyGoesToTheSink_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("length");
        QTest::newRow("success") << 200 << false << qint64(3 * 1024 * 1024 + 17);
        QTest::newRow("success, chunked") << 200 << true << qint64(3 * 1024 * 1024 + 17);
        QTest::newRow("refusal") << 404 << false << qint64(102);
    }
    void onlyASuccessBodyGoesToTheSink() {
        QFETCH(int, status);
        QFETCH(bool, chunked);
        QFETCH(qint64, length);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        HttpHeaderList headers{{"Content-Type", "text/csv"}};
        if (chunked) {
            headers.push_back({"Transfer-Encoding", "chunked"});
        }
        server.enqueue(ScriptedResponse::generated(status, "1,a\r\n", length, headers));
        HttpTransport transport;
        HttpExchanger exchanger(&transport);
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));
        const HttpAnswer answer =
            awaitTask(exchanger.send(getFrom(server), 5s, AnswerLimits::download(length), &sink));
        QCOMPARE(answer.status, status);
        const QByteArray expected = QByteArray("1,a\r\n").repeated(length / 5 + 1).left(length);
        if (status == 200) {
            QVERIFY(answer.body.isEmpty());
            QCOMPARE(sink.data(), expected);
        } else {
            // A refusal's body is read as a problem, within its own limit.
            QCOMPARE(answer.body, expected);
            QCOMPARE(sink.data(), QByteArray());
        }
    }

    // A disk that is full: the exchange ends at the first piece that is not written, with the
    // file and the system's words, rather than reading the rest of an endless answer.
    void aSinkThatStopsTakingEndsTheExchange() {
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly)) {
            QSKIP("no /dev/full here");
        }
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::generated(200, QByteArray(64 * 1024, 'z'), -1,
                                                   {{"Transfer-Encoding", "chunked"}}));
        HttpTransport transport;
        HttpExchanger exchanger(&transport);
        try {
            awaitTask(exchanger.send(getFrom(server), 5s,
                                     AnswerLimits::download(1024LL * 1024 * 1024), &full),
                      20000);
            QFAIL("the exchange went on");
        } catch (const FileSystemException& failure) {
            QCOMPARE(failure.message(), QStringLiteral("تعذر حفظ الملف."));
            QCOMPARE(failure.path(), QStringLiteral("/dev/full"));
            QVERIFY(failure.osError() && !failure.osError()->isEmpty());
        }
    }
};

ORVANE_TEST_GUILESS_MAIN(HttpExchangeTest)
#include "test_http_exchange.moc"

}  // namespace test_http_exchange
