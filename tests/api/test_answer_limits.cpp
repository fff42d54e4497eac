// Answers too large or too slow for their kind, from a scripted server that makes hundreds of
// megabytes as fast as the client takes them: each ends within its time limit, with its Arabic
// message, in bounded memory, and the client answers the next request.
#include <QElapsedTimer>
#include <QTest>

#include "api/api_client.h"
#include "core/api_exception.h"
#include "support/await.h"
#include "support/peak_memory.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_answer_limits {

using namespace std::chrono_literals;

namespace {

const QString tooLargeText = QStringLiteral("استجابة الخادم أكبر من المسموح.");
constexpr qint64 megabyte = 1000 * 1000;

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

struct OversizedCase {
    const char* name;
    int status;
    qint64 bytes;  // -1: never ends
    bool chunked;
};

const OversizedCase oversizedCases[] = {
    {"endless chunked body", 200, -1, true},
    {"200 MB body with Content-Length", 200, 200 * megabyte, false},
    {"200 MB refusal body", 500, 200 * megabyte, true},
    {"200 MB refusal body with Content-Length", 500, 200 * megabyte, false},
};

std::optional<ApiException> failureOf(QCoro::Task<std::optional<Json>>&& task) {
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

}  // namespace

class AnswerLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void oversizedAnswersAreCutOff_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(oversizedCases)); ++i) {
            QTest::newRow(oversizedCases[i].name) << i;
        }
    }
    void oversizedAnswersAreCutOff() {
        QFETCH(int, index);
        const OversizedCase& c = oversizedCases[index];
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::generated(
            c.status, jsonPattern(), c.bytes,
            c.chunked ? chunkedJson() : HttpHeaderList{{"Content-Type", "application/json"}}));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QStringLiteral("Till 1"));
        client.setTimeouts({.scale = 0.1});

        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> failure =
            failureOf(client.request("GET", QStringLiteral("/api/products")));
        const double rise = memory.riseMiB();
        qInfo("%s: ended after %lld ms, peak %.1f MiB above the start", c.name, clock.elapsed(),
              rise);
        QVERIFY(failure);
        QCOMPARE(failure->message(), tooLargeText);
        QCOMPARE(failure->code(), ApiException::answerTooLargeCode);
        // The status tells a refusal from a success whose change may be recorded.
        QCOMPARE(failure->statusCode(), std::optional<int>(c.status));
        QVERIFY2(rise < 100, qPrintable(QString::number(rise)));
        QVERIFY(answersTheNextRequest(server, client));
    }

    // A body that keeps coming, a byte a second, ends at the whole-body limit (30 s, here
    // scaled to 3 s) as a time-out of its path.
    void tricklingBodyTimesOut() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedResponse::streamed(200, QList<QByteArray>(60, "1"), 1000));
        ApiClient client(server.baseUrl(), QStringLiteral("dev-1"), QStringLiteral("Till 1"));
        client.setTimeouts({.scale = 0.1});
        QElapsedTimer clock;
        clock.start();
        const std::optional<ApiException> failure =
            failureOf(client.request("GET", QStringLiteral("/api/products?search=a")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("انتهت مهلة الاتصال بالمسار /api/products."));
        QVERIFY(!failure->statusCode());
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 2850 && clock.elapsed() < 20000,
                 qPrintable(QString::number(clock.elapsed())));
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
};

ORVANE_TEST_MAIN(AnswerLimitsTest)
#include "test_answer_limits.moc"

}  // namespace test_answer_limits
