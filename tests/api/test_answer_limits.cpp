// Answers too large, too slow or unreadable for their kind, from a scripted server that makes
// hundreds of megabytes as fast as the client takes them, to every method: each ends within
// its time limit, with its Arabic message, in bounded memory, and the client answers the next
// request.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_client.h"
#include "api/api_operations.h"
#include "core/api_exception.h"
#include "support/await.h"
#include "support/compressed_bomb.h"
#include "support/peak_memory.h"
#include "support/scaled_limits.h"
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

// Rows of a CSV export, over and over.
QByteArray csvPattern() {
    QByteArray pattern;
    while (pattern.size() < 64 * 1024) {
        pattern += "17,6281234567890,Tea,24.500\r\n";
    }
    return pattern;
}

// What an export left in its folder, hidden files and temporary ones included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A change carries a body like the login's or a sale's; a deletion carries none.
QCoro::Task<std::optional<Json>> requestBy(ApiClient& client, const QByteArray& method,
                                           const char* path) {
    RequestOptions options;
    if (method == "POST" || method == "PUT") {
        options = options.withBody(Json{{"username", "cashier"}, {"password", "cashier1234"}});
    }
    return client.request(method, QString::fromLatin1(path), options);
}

// A scripted server that gives one hostile answer, and a client of it whose time limits are
// scaled down. The client must still answer afterwards: the next request gets its answer.
class HostileServer {
public:
    HostileServer(const ScriptedResponse& answer, double scale) {
        listening_ = server_.listen();
        server_.enqueue(answer);
        client_ = std::make_unique<ApiClient>(server_.baseUrl(), QStringLiteral("dev-1"),
                                              QStringLiteral("Till 1"));
        client_->setTimeouts(answerLimitsScaled(scale));
    }

    bool isListening() const { return listening_; }
    ApiClient& client() { return *client_; }
    const RecordedRequest& firstRequest() const { return server_.requests().front(); }

    bool answersTheNextRequest() {
        server_.enqueue(ScriptedResponse::json(200, R"([{"id":7}])"));
        const std::optional<Json> answer =
            awaitTask(client_->request("GET", QStringLiteral("/api/registers")));
        return answer && answer->is_array() && answer->size() == 1;
    }

private:
    ScriptedHttpServer server_;
    bool listening_ = false;
    std::unique_ptr<ApiClient> client_;
};

// How one request against a hostile answer ended: its failure, when, and how far memory rose
// meanwhile (logged, so that a run shows the figures).
struct Ending {
    std::exception_ptr failure;
    qint64 elapsedMs = 0;
    double riseMiB = 0;

    std::optional<ApiException> apiFailure() const {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const ApiException& api) {
            return api;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <typename T>
Ending endingOf(const QString& row, QCoro::Task<T>&& task) {
    const PeakMemory memory;
    QElapsedTimer clock;
    clock.start();
    Ending ending;
    try {
        awaitTask(std::move(task), 20000);
    } catch (...) {
        ending.failure = std::current_exception();
    }
    ending.elapsedMs = clock.elapsed();
    ending.riseMiB = memory.riseMiB();
    qInfo("%s: ended after %lld ms, peak %.1f MiB above the start", qPrintable(row),
          ending.elapsedMs, ending.riseMiB);
    return ending;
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
        // Qt's network access withheld a 401 or 407 answer's head and kept its whole body: the
        // login's refusal.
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
        HostileServer hostile(c.answer, 0.1);
        QVERIFY(hostile.isListening());
        const Ending ending = endingOf(QTest::currentDataTag(),
                                       requestBy(hostile.client(), method, "/api/auth/login"));
        const std::optional<ApiException> failure = ending.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(), tooLargeText);
        QCOMPARE(failure->code(), ApiException::answerTooLargeCode);
        // The status tells a refusal from a success whose change may be recorded.
        QCOMPARE(failure->statusCode(), c.status);
        QCOMPARE(failure->reach(), c.status ? RequestReach::Answered : RequestReach::Unanswered);
        QVERIFY2(ending.riseMiB < riseLimitMiB, qPrintable(QString::number(ending.riseMiB)));
        QVERIFY(hostile.answersTheNextRequest());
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
        HostileServer hostile(ScriptedResponse::streamed(status, QList<QByteArray>(60, "1"), 200),
                              0.05);
        QVERIFY(hostile.isListening());
        const Ending ending = endingOf(
            QTest::currentDataTag(), requestBy(hostile.client(), method, "/api/products?search=a"));
        const std::optional<ApiException> failure = ending.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(),
                 QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/products\u2069."));
        QVERIFY(!failure->statusCode());
        QCOMPARE(failure->reach(), RequestReach::Unanswered);
        // The body's timer is precise: it never fires before its time.
        QVERIFY2(ending.elapsedMs >= 1500 && ending.elapsedMs < 10000,
                 qPrintable(QString::number(ending.elapsedMs)));
        QVERIFY2(ending.riseMiB < riseLimitMiB, qPrintable(QString::number(ending.riseMiB)));
        QVERIFY(hostile.answersTheNextRequest());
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
        HostileServer hostile(
            ScriptedResponse::withStatus(
                200, bomb(), {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}),
            0.1);
        QVERIFY(hostile.isListening());
        const Ending ending =
            endingOf(QTest::currentDataTag(), requestBy(hostile.client(), method, "/api/products"));
        const std::optional<ApiException> failure = ending.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->code(), QStringLiteral("http_transport_error"));
        QVERIFY2(failure->message().startsWith(
                     QStringLiteral("فشل طلب الخادم للمسار \u2066/api/products\u2069: ")),
                 qPrintable(failure->message()));
        QCOMPARE(failure->reach(), RequestReach::Unanswered);
        QCOMPARE(hostile.firstRequest().header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(ending.elapsedMs < 2000);
        QVERIFY2(ending.riseMiB < riseLimitMiB, qPrintable(QString::number(ending.riseMiB)));
        QVERIFY(hostile.answersTheNextRequest());
    }

    // A download ends with a clear failure whatever the encoding: compressed, it is no file
    // the client asked for, and it fails as a compressed answer to any request does.
    void compressedDownloadFailsClearly() {
        HostileServer hostile(
            ScriptedResponse::withStatus(
                200, bomb(), {{"Content-Type", "application/zip"}, {"Content-Encoding", "gzip"}}),
            1.0);
        QVERIFY(hostile.isListening());
        QTemporaryDir folder;
        const Ending ending =
            endingOf("download", ApiOperations::saveSupportBundle(hostile.client(), folder.path(),
                                                                  QStringLiteral("b.zip")));
        const std::optional<ApiException> failure = ending.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->code(), QStringLiteral("http_transport_error"));
        QCOMPARE(failure->message(),
                 QStringLiteral(
                     "فشل طلب الخادم للمسار \u2066/api/admin/operations/support-bundle\u2069: "
                     "وصل الرد مضغوطًا بترميز لم يطلبه التطبيق."));
        QCOMPARE(failure->reach(), RequestReach::Unanswered);
        QCOMPARE(filesIn(folder.path()), QStringList());
        QVERIFY(ending.elapsedMs < 2000);
        QVERIFY2(ending.riseMiB < riseLimitMiB, qPrintable(QString::number(ending.riseMiB)));
        QVERIFY(hostile.answersTheNextRequest());
    }

    // An export may be 256 MiB, more than the client may hold: it is written to its file as it
    // comes, so that one endless or past its limit is cut there in bounded memory, and no
    // part of it is left in the folder.
    void oversizedExportIsCutInBoundedMemory_data() {
        QTest::addColumn<qint64>("length");  // -1: endless
        QTest::addColumn<bool>("chunked");
        QTest::newRow("endless chunked") << qint64(-1) << true;
        QTest::newRow("300 MB chunked") << 300 * megabyte << true;
        QTest::newRow("300 MB with Content-Length") << 300 * megabyte << false;
    }
    void oversizedExportIsCutInBoundedMemory() {
        QFETCH(qint64, length);
        QFETCH(bool, chunked);
        HttpHeaderList headers{{"Content-Type", "text/csv; charset=utf-8"}};
        if (chunked) {
            headers.push_back({"Transfer-Encoding", "chunked"});
        }
        HostileServer hostile(ScriptedResponse::generated(200, csvPattern(), length, headers), 1.0);
        QVERIFY(hostile.isListening());
        QTemporaryDir folder;
        const Ending ending = endingOf(
            QTest::currentDataTag(),
            ApiOperations::saveOperationsExport(hostile.client(), QStringLiteral("sales"),
                                                folder.path(), QStringLiteral("orvane_sales.csv")));
        const std::optional<ApiException> failure = ending.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(), tooLargeText);
        QCOMPARE(failure->statusCode(), std::optional<int>(200));
        // Held whole, the body would rise by the limit itself.
        static_assert(ApiOperations::maxCsvExportBytes > riseLimitMiB * 1024 * 1024);
        QVERIFY2(ending.riseMiB < riseLimitMiB, qPrintable(QString::number(ending.riseMiB)));
        QCOMPARE(filesIn(folder.path()), QStringList());
        QVERIFY(hostile.answersTheNextRequest());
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
