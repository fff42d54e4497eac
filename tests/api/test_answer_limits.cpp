// Answers too large, too slow or unreadable for their kind, from a scripted server that makes
// hundreds of megabytes as fast as the client takes them, to every method: each ends within
// its time limit, with its Arabic message, in bounded memory, and the client answers the next
// request.
#include <QElapsedTimer>
#include <QTest>

#include "api/api_client.h"
#include "core/api_exception.h"
#include "support/await.h"
#include "support/compressed_bomb.h"
#include "support/peak_memory.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_answer_limits {

using namespace std::chrono_literals;

namespace {

const QString tooLargeText = QStringLiteral("استجابة الخادم أكبر من المسموح.");
constexpr qint64 megabyte = 1000 * 1000;
// Well above what a cut answer may leave behind, far below an answer kept whole.
constexpr double riseLimitMiB = 100;

// A JSON array's opening, over and over: a body that looks like an answer until it ends.
QByteArray jsonPattern() {
    QByteArray pattern("[");
    while (pattern.size() < 64 * 1024) {
        pattern += R"({"id":1,"name":"x"},)";
    }
    return pattern;
}

HttpHeaderList chunkedJson() {
    return {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}};
}

// A change carries a body like the login's or a sale's; a deletion carries none.
QCoro::Task<std::optional<Json>> requestBy(ApiClient& client, const QByteArray& method,
                                           const QString& path) {
    RequestOptions options;
    if (method == "POST" || method == "PUT") {
        options = options.withBody(Json{{"username", "cashier"}, {"password", "cashier1234"}});
    }
    return client.request(method, path, options);
}

template <typename T>
std::optional<ApiException> failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const ApiException& failure) {
        return failure;
    }
    return std::nullopt;
}

// The client still answers: a request after the failure gets its answer.
bool answersTheNextRequest(ScriptedHttpServer& server, ApiClient& client) {
    server.enqueue(ScriptedResponse::json(200, R"([{"id":7}])"));
    const std::optional<Json> answer =
        awaitTask(client.request("GET", QStringLiteral("/api/registers")));
    return answer && answer->is_array() && answer->size() == 1;
}

const QByteArray methods[] = {"GET", "POST", "PUT", "DELETE"};

struct OversizedCase {
    const char* name;
    ScriptedResponse answer;
    std::optional<int> status;  // the status the failure carries
};

QList<OversizedCase> oversizedCases() {
    // Far past every head a server sends, never ending its last line.
    QByteArray endlessHead("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
    while (endlessHead.size() < 1024 * 1024) {
        endlessHead += "X-Filler: " + QByteArray(100, 'f') + "\r\n";
    }
    return {
        {"endless chunked body", ScriptedResponse::generated(200, jsonPattern(), -1, chunkedJson()),
         200},
        {"200 MB body with Content-Length",
         ScriptedResponse::generated(200, jsonPattern(), 200 * megabyte,
                                     {{"Content-Type", "application/json"}}),
         200},
        {"200 MB refusal body",
         ScriptedResponse::generated(500, jsonPattern(), 200 * megabyte, chunkedJson()), 500},
        {"200 MB refusal body with Content-Length",
         ScriptedResponse::generated(500, jsonPattern(), 200 * megabyte,
                                     {{"Content-Type", "application/json"}}),
         500},
        // Qt withheld a 401 or 407 answer's head and kept its whole body: the login's refusal.
        {"endless 401 body", ScriptedResponse::generated(401, jsonPattern(), -1, chunkedJson()),
         401},
        {"endless 407 body", ScriptedResponse::generated(407, jsonPattern(), -1, chunkedJson()),
         407},
        {"endless head", ScriptedResponse::raw(endlessHead), std::nullopt},
    };
}

}  // namespace

class AnswerLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void oversizedAnswersAreCutOff_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("index");
        const QList<OversizedCase> cases = oversizedCases();
        for (const QByteArray& method : methods) {
            for (int i = 0; i < int(cases.size()); ++i) {
                QTest::addRow("%s, %s", method.constData(), cases[i].name) << method << i;
            }
        }
    }
    void oversizedAnswersAreCutOff() {
        QFETCH(QByteArray, method);
        QFETCH(int, index);
        const OversizedCase c = oversizedCases().at(index);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(c.answer);
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QStringLiteral("Till 1"));
        client.setTimeouts({.scale = 0.1});

        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> failure =
            failureOf(requestBy(client, method, QStringLiteral("/api/auth/login")));
        const double rise = memory.riseMiB();
        qInfo("%s %s: ended after %lld ms, peak %.1f MiB above the start", method.constData(),
              c.name, clock.elapsed(), rise);
        QVERIFY(failure);
        QCOMPARE(failure->message(), tooLargeText);
        QCOMPARE(failure->code(), ApiException::answerTooLargeCode);
        // The status tells a refusal from a success whose change may be recorded.
        QCOMPARE(failure->statusCode(), c.status);
        QCOMPARE(failure->reach(), c.status ? RequestReach::Answered : RequestReach::Unanswered);
        QVERIFY2(rise < riseLimitMiB, qPrintable(QString::number(rise)));
        QVERIFY(answersTheNextRequest(server, client));
    }

    // A body that keeps coming, a byte at a time, ends at the whole-body limit (30 s, here
    // scaled to 1.5 s) as a time-out of its path, for a success and a refusal alike.
    void tricklingBodyTimesOut_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        for (const QByteArray& method : methods) {
            QTest::addRow("%s", method.constData()) << method << 200;
        }
        QTest::newRow("POST, refused") << QByteArray("POST") << 401;
    }
    void tricklingBodyTimesOut() {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::streamed(status, QList<QByteArray>(60, "1"), 200));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QStringLiteral("Till 1"));
        client.setTimeouts({.scale = 0.05});
        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> failure =
            failureOf(requestBy(client, method, QStringLiteral("/api/products?search=a")));
        qInfo("%s %d: ended after %lld ms, peak %.1f MiB above the start", method.constData(),
              status, clock.elapsed(), memory.riseMiB());
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("انتهت مهلة الاتصال بالمسار /api/products."));
        QVERIFY(!failure->statusCode());
        QCOMPARE(failure->reach(), RequestReach::Unanswered);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 1425 && clock.elapsed() < 10000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(memory.riseMiB() < riseLimitMiB, qPrintable(QString::number(memory.riseMiB())));
        QVERIFY(answersTheNextRequest(server, client));
    }

    // The client asks for no encoding; an answer that comes compressed anyway (a megabyte or
    // so that would inflate to a gibibyte) cannot be read, and ends at once as a lost answer.
    void compressedBombIsRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
    }
    void compressedBombIsRefused() {
        QFETCH(QByteArray, method);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::withStatus(
            200, bomb(), {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QStringLiteral("Till 1"));
        client.setTimeouts({.scale = 0.1});
        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> failure =
            failureOf(requestBy(client, method, QStringLiteral("/api/products")));
        const double rise = memory.riseMiB();
        qInfo("%s: ended after %lld ms, peak %.1f MiB above the start", method.constData(),
              clock.elapsed(), rise);
        QVERIFY(failure);
        QCOMPARE(failure->code(), QStringLiteral("http_transport_error"));
        QVERIFY2(
            failure->message().startsWith(QStringLiteral("فشل طلب الخادم للمسار /api/products: ")),
            qPrintable(failure->message()));
        QCOMPARE(failure->reach(), RequestReach::Unanswered);
        QCOMPARE(server.requests().front().header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY2(rise < riseLimitMiB, qPrintable(QString::number(rise)));
        QVERIFY(answersTheNextRequest(server, client));
    }

    // A download ends with a clear failure whatever the encoding: compressed, it is no file
    // the client asked for; a refusal's body is read as it came.
    void compressedDownloadFailsClearly() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::withStatus(
            200, bomb(), {{"Content-Type", "application/zip"}, {"Content-Encoding", "gzip"}}));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QString());
        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        QString failure;
        try {
            awaitTask(client.downloadSupportBundle(), 20000);
        } catch (const TransportException& transport) {
            QCOMPARE(transport.kind(), TransportFailureKind::Protocol);
            failure = transport.detail();
        } catch (const std::exception& other) {
            failure = QString::fromUtf8(other.what());
        }
        qInfo("download: ended after %lld ms, peak %.1f MiB above the start", clock.elapsed(),
              memory.riseMiB());
        QVERIFY2(failure.contains(QStringLiteral("gzip")), qPrintable(failure));
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY2(memory.riseMiB() < riseLimitMiB, qPrintable(QString::number(memory.riseMiB())));
        QVERIFY(answersTheNextRequest(server, client));
    }

    // A download's limit is its kind's: a body of the limit itself is read, one byte more is
    // not, whether announced or counted as it comes.
    void downloadsStopAtTheirKindsLimit_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("extra");
        QTest::newRow("announced, at the limit") << false << qint64(0);
        QTest::newRow("announced, a byte over") << false << qint64(1);
        QTest::newRow("counted, at the limit") << true << qint64(0);
        QTest::newRow("counted, a byte over") << true << qint64(1);
    }
    void downloadsStopAtTheirKindsLimit() {
        QFETCH(bool, chunked);
        QFETCH(qint64, extra);
        constexpr qint64 limit = 3 * 1024 * 1024;
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        HttpHeaderList headers{{"Content-Type", "application/octet-stream"}};
        if (chunked) {
            headers.push_back({"Transfer-Encoding", "chunked"});
        }
        server.enqueue(
            ScriptedResponse::generated(200, QByteArray(10000, 'b'), limit + extra, headers));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QString());
        try {
            const QByteArray bytes =
                awaitTask(client.download(QStringLiteral("/api/sales/export.xlsx"), limit));
            QCOMPARE(extra, qint64(0));
            QCOMPARE(bytes.size(), limit);
        } catch (const ApiException& failure) {
            QCOMPARE(extra, qint64(1));
            QCOMPARE(failure.message(), tooLargeText);
            QCOMPARE(failure.statusCode(), std::optional<int>(200));
        }
    }

private:
    static const QByteArray& bomb() {
        static const QByteArray bytes = gzipOfZeros(1024LL * 1024 * 1024);
        return bytes;
    }
};

ORVANE_TEST_MAIN(AnswerLimitsTest)
#include "test_answer_limits.moc"

}  // namespace test_answer_limits
