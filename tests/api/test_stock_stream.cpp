/*
 * Tests the live stock-event feed at two levels: the incremental parser, fed byte chunks directly,
 * and the whole stream, run against a scripted local HTTP server. The parser tests feed chunks
 * through StockEventParser::feed, then finish, and record each emitted event or the first
 * exception thrown. The stream tests build an ApiClient, wrap it in a StockEventStream, attach a
 * Listener to its eventReceived and ended signals, call start(), and then drive the server to
 * push, cut or close a held answer. Each test checks the request sent, the events delivered, and
 * the one ended signal with its failure's code, message and status.
 */
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <vector>

#include "api/api_client.h"
#include "api/stock_stream.h"
#include "core/api_exception.h"
#include "core/text.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "support/peak_memory.h"
#include "support/queued_calls.h"
#include "support/refusing_port.h"
#include "support/scaled_limits.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_stock_stream {

using namespace std::chrono_literals;

namespace {

// Fixed user-facing texts that several stream failures must carry exactly; the tests compare them
// character for character.
const QString invalidEventText = QStringLiteral("وصل تحديث مخزون غير صالح من الخادم.");
const QString timeoutText = QStringLiteral("انتهت مهلة الاتصال بالتحديث اللحظي للمخزون.");

// Builds one stock event's JSON body; QByteArray::number prints 7 as "7" and 0.5 as "0.5", which
// is how describe() later shows the quantity.
QByteArray stockData(int id, double quantity, const QByteArray& at = "2026-12-15T10:00:00Z") {
    return R"({"productId":)" + QByteArray::number(id) + R"(,"stockQuantity":)" +
           QByteArray::number(quantity) + R"(,"changedAtUtc":")" + at + R"("})";
}

// Renders an event as one comparable string. It dereferences the three optionals unchecked, so it
// relies on every non-ready event having all of them set.
QString describe(const ProductStockStreamEvent& event) {
    if (event.isReady) {
        return QStringLiteral("ready");
    }
    return QStringLiteral("stock %1 %2 %3")
        .arg(*event.productId)
        .arg(*event.stockQuantity)
        .arg(event.changedAtUtc->toUtcIsoString());
}

struct Parsed {
    QStringList events;
    QString failure;  // "", "format", "shape" or "other"
};

// Feeds every chunk to one parser in order, then calls finish() so an unterminated last line is
// still read. The sink records each event and returns true. The first exception stops parsing and
// is mapped by catch order: the format exception is tried before ApiException, then the shape
// exception, and anything else is "other".
Parsed parseChunks(const QList<QByteArray>& chunks) {
    Parsed parsed;
    StockEventParser parser;
    const StockEventParser::Sink sink = [&](const ProductStockStreamEvent& event) {
        parsed.events.push_back(describe(event));
        return true;
    };
    try {
        for (const QByteArray& chunk : chunks) {
            parser.feed(chunk, sink);
        }
        parser.finish(sink);
    } catch (const StockStreamFormatException&) {
        parsed.failure = QStringLiteral("format");
    } catch (const ApiException&) {
        parsed.failure = QStringLiteral("api");
    } catch (const JsonShapeException&) {
        parsed.failure = QStringLiteral("shape");
    } catch (...) {
        parsed.failure = QStringLiteral("other");
    }
    return parsed;
}

// What one stream said, collected from its signals.
struct Listener {
    QStringList events;
    bool ended = false;
    std::exception_ptr failure;

    // The ended handler fails the test if the signal fires a second time, so every stream test
    // also checks that a stream ends at most once.
    explicit Listener(StockEventStream& stream) {
        QObject::connect(
            &stream, &StockEventStream::eventReceived,
            [this](const ProductStockStreamEvent& e) { events.push_back(describe(e)); });
        QObject::connect(&stream, &StockEventStream::ended, [this](std::exception_ptr f) {
            QVERIFY2(!ended, "a stream ends once");
            ended = true;
            failure = f;
        });
    }
    bool waitEnded(int ms = 5000) {
        return QTest::qWaitFor([this] { return ended; }, ms);
    }
    bool waitEvents(qsizetype count) {
        return QTest::qWaitFor([&] { return events.size() >= count; }, 5000);
    }
    // Rethrows the stored failure to recover its type. It returns the ApiException, or nothing
    // when the stream ended cleanly or with any other exception type.
    std::optional<ApiException> apiFailure() const {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const ApiException& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

// Sets a token so start() gets past its token check. The name "Till 1" and the token "tok-1" are
// the values the header test expects to see sent.
std::shared_ptr<ApiClient> loggedInClient(const QString& baseUrl,
                                          const QString& deviceId = QStringLiteral("dev-1")) {
    auto client = std::make_shared<ApiClient>(baseUrl, deviceId, QStringLiteral("Till 1"));
    client->setAccessToken(QStringLiteral("tok-1"));
    return client;
}

}  // namespace

class StockStreamTest : public QObject {
    Q_OBJECT

private slots:
    void parsesEvents_data();
    void parsesEvents();

    void sendsHeadersInOrderAndReadsAsItArrives();
    void refusesWithoutTokenBeforeSending();
    void unsafeHeaderValueSendsNothing();
    void refusal_data();
    void refusal();
    void headTimeoutThenNoLimit();
    void connectionFailures();
    void formatFailureEndsTheStream();
    void protocolFailurePassesUnchanged();
    void ownManagerAndCloseEndsTheStream();
    void cancelSilencesTheStream();
    void oversizedStreamsEndInBoundedMemory_data();
    void oversizedStreamsEndInBoundedMemory();
};

// Each row gives the chunks fed in order, the described events expected, and the failure label
// from parseChunks, where an empty label means the parse ended without an exception.
void StockStreamTest::parsesEvents_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("failure");
    const QString s1 = QStringLiteral("stock 1 7 2026-12-15T10:00:00.000Z");
    const QString s2 = QStringLiteral("stock 2 0.5 2026-12-15T10:00:00.000Z");
    // Each of these ends in a single LF, so it does not close the event block: the event name set
    // earlier still applies to the next data line.
    const QByteArray d1 = "data: " + stockData(1, 7) + "\n";
    const QByteArray d2 = "data: " + stockData(2, 0.5) + "\n";
    using L = QList<QByteArray>;

    QTest::newRow("ready, empty data, empty line")
        << L{"event: ready\ndata:\n\n"} << QStringList{"ready"} << "";
    // A ready event is emitted by a data line, not by the name alone; the empty line only resets
    // the name, so nothing comes out.
    QTest::newRow("ready without data line") << L{"event: ready\n\n"} << QStringList{} << "";
    // Under the ready name the data is never parsed, so even broken JSON yields a ready event.
    QTest::newRow("ready data is not read")
        << L{"event: ready\ndata: {oops\n"} << QStringList{"ready"} << "";
    // Unlike joined data lines, each data line under the stock name is its own event, so two lines
    // give two events from one block.
    QTest::newRow("two data lines, two events")
        << L{"event: stock\n" + d1 + d2 + "\n"} << QStringList{s1, s2} << "";
    QTest::newRow("comment, id and retry keep the name")
        << L{"event: stock\n: keep-alive\nid: 7\nretry: 10\n" + d1} << QStringList{s1} << "";
    // The value after "event:" is trimmed of spaces and tabs either way, so both lines select the
    // stock name.
    QTest::newRow("no space after event:, name trimmed")
        << L{"event:stock\ndata:" + stockData(1, 7) + "\nevent: \t stock \n" + d2}
        << QStringList{s1, s2} << "";
    // d1 comes before any name, and the empty line after "event: stock" clears the name again, so
    // d2 is skipped too.
    QTest::newRow("data before any event, after an empty line")
        << L{d1 + "event: stock\n\n" + d2} << QStringList{} << "";
    // Names and field names are case-sensitive, and a line with a leading space is not a data
    // field, so all four data lines are ignored.
    QTest::newRow("other names and cases skipped")
        << L{"event: price\n" + d1 + "event: Stock\n" + d1 + "Event: stock\n" + d1 +
             "event: stock\n DATA\n data: x\n"}
        << QStringList{} << "";
    QTest::newRow("stock with blank data skipped")
        << L{"event: stock\ndata:   \n" + d2} << QStringList{s2} << "";
    // Data that parses as JSON but is not an object is skipped silently, unlike text that is not
    // JSON at all.
    QTest::newRow("array and number data skipped")
        << L{"event: stock\ndata: [1,2]\ndata: 5\ndata: \"x\"\n" + d2} << QStringList{s2} << "";
    // Non-JSON data throws, so s1 is kept but d2, which comes after the bad line, is never
    // reached.
    QTest::newRow("non-JSON data ends the stream")
        << L{"event: stock\n" + d1 + "data: {\"productId\":\n" + d2} << QStringList{s1} << "format";
    // As deep as a line of 64 KiB holds, the event's members around the deep one.
    const QByteArray members =
        R"("productId":3,"stockQuantity":2,"changedAtUtc":"2026-12-15T10:00:00Z")";
    // The deeply nested data fails as a format error rather than exhausting the stack, and the
    // event after it is not read.
    QTest::newRow("data nested too deep ends the stream")
        << L{"event: stock\n" + d1 + "data: " + nestedJson(32000, members) + "\n" + d2}
        << QStringList{s1} << "format";
    QTest::newRow("data nested to the limit is read")
        << L{"event: stock\ndata: " + nestedJson(64, members) + "\n"}
        << QStringList{"stock 3 2 2026-12-15T10:00:00.000Z"} << "";
    // 12.0 is accepted as id 12 and -4.9 becomes -4, so the fraction is dropped toward zero.
    // Unknown members such as "x" are ignored.
    QTest::newRow("zero fraction id, fractions cut toward zero")
        << L{"event: stock\n"
             R"(data: {"productId":12.0,"stockQuantity":3,"changedAtUtc":"2026-12-15T10:00:00Z"})"
             "\n"
             R"(data: {"productId":-4.9,"stockQuantity":2.25,"changedAtUtc":"2026-12-15T10:00:00Z","x":[]})"
             "\n"}
        << QStringList{"stock 12 3 2026-12-15T10:00:00.000Z",
                       "stock -4 2.25 2026-12-15T10:00:00.000Z"}
        << "";
    // Missing, wrongly typed or null members throw the shape exception, while an unreadable change
    // time throws the format one.
    QTest::newRow("missing member") << L{"event: stock\n"
                                         R"(data: {"productId":1,"stockQuantity":2})"
                                         "\n"}
                                    << QStringList{} << "shape";
    QTest::newRow("id as text")
        << L{"event: stock\n"
             R"(data: {"productId":"1","stockQuantity":2,"changedAtUtc":"2026-12-15T10:00:00Z"})"
             "\n"}
        << QStringList{} << "shape";
    QTest::newRow("null quantity")
        << L{"event: stock\n"
             R"(data: {"productId":1,"stockQuantity":null,"changedAtUtc":"2026-12-15T10:00:00Z"})"
             "\n"}
        << QStringList{} << "shape";
    QTest::newRow("change time no date")
        << L{"event: stock\ndata: " + stockData(1, 2, "soon") + "\n"} << QStringList{} << "format";

    QTest::newRow("CR LF") << L{"event: ready\r\ndata:\r\n\r\nevent: stock\r\n" + d1}
                           << QStringList{"ready", s1} << "";
    // A lone CR ends a line, so "\r\r" is an empty line that clears the name, and the "data: x"
    // after it is skipped.
    QTest::newRow("lone CR") << L{"event: stock\rdata: " + stockData(1, 7) + "\r\rdata: x\r"}
                             << QStringList{s1} << "";
    // The parser remembers a trailing CR, so the LF at the start of the next piece is not counted
    // as a second, empty line.
    QTest::newRow("CR LF split across pieces is one terminator")
        << L{"event: stock\r", "\ndata: " + stockData(1, 7) + "\r", "\n", d2} << QStringList{s1, s2}
        << "";
    // Two CRs in separate pieces still make an empty line, which clears the name before d1
    // arrives.
    QTest::newRow("CR then CR across pieces is an empty line")
        << L{"event: stock\r", "\r" + d1} << QStringList{} << "";
    QTest::newRow("line split across pieces")
        << L{"event: st", "ock\nda", "ta: " + stockData(1, 7), "\n"} << QStringList{s1} << "";
    QTest::newRow("last line without terminator")
        << L{"event: stock\n", "data: " + stockData(1, 7)} << QStringList{s1} << "";
    // The trailing CR already ends the data line, so finish() has nothing left to flush.
    QTest::newRow("ending in a lone CR")
        << L{"event: ready\ndata:\r"} << QStringList{"ready"} << "";

    const QByteArray arabic = QStringLiteral("حليب").toUtf8();  // two bytes per letter
    const QByteArray named =
        "event: stock\ndata: " + stockData(1, 7).chopped(1) + R"(,"name":")" + arabic + "\"}\n";
    // Each letter takes two bytes, so the offset after the first letter's start byte splits inside
    // that letter. Decoding must wait for the next piece.
    const qsizetype mid = named.indexOf(arabic) + 1;
    QTest::newRow("UTF-8 sequence split across pieces")
        << L{named.left(mid), named.mid(mid)} << QStringList{s1} << "";
    // "\xE2\x82" starts a three-byte sequence and the next piece's "(" is not a continuation byte,
    // so the stream fails after s1.
    QTest::newRow("malformed UTF-8 split across pieces")
        << L{"event: stock\n" + d1 + "event: \xE2\x82", "(\n" + d2} << QStringList{s1} << "format";
    QTest::newRow("good event then a bad byte in one piece")
        << L{"event: stock\n" + d1 + "\xFF" + d2} << QStringList{s1} << "format";
    // ": " plus maxLineBytes - 2 bytes gives a comment line of exactly maxLineBytes, the longest
    // line accepted.
    const QByteArray longest = ": " + QByteArray(EventStreamLineSplitter::maxLineBytes - 2, 'x');
    QTest::newRow("a line of 64 KiB is read")
        << L{"event: stock\n" + longest + "\n" + d1} << QStringList{s1} << "";
    // One byte past the limit throws an ApiException rather than the format exception, both when
    // the extra byte arrives in the same piece and when it arrives in a later one.
    QTest::newRow("a line past 64 KiB ends the stream, in one piece")
        << L{"event: stock\n" + d1 + longest + "x\n" + d2} << QStringList{s1} << "api";
    QTest::newRow("a line past 64 KiB ends the stream, across pieces")
        << L{"event: stock\n" + d1 + longest, "x", "\n" + d2} << QStringList{s1} << "api";
    QTest::newRow("lone continuation byte")
        << L{"event: ready\ndata:\n", "\x80\n"} << QStringList{"ready"} << "format";
    // "\xC0\xAF" is an overlong encoding, which counts as malformed UTF-8 even inside a comment
    // line.
    QTest::newRow("overlong encoding")
        << L{QByteArray(": \xC0\xAF\n")} << QStringList{} << "format";
    // The body ends after a lead byte, so finish() reports the unfinished sequence as a format
    // failure.
    QTest::newRow("body ends inside a sequence")
        << L{"event: ready\ndata:\n\xD8"} << QStringList{"ready"} << "format";
}

void StockStreamTest::parsesEvents() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, events);
    QFETCH(QString, failure);
    const Parsed parsed = parseChunks(chunks);
    QCOMPARE(parsed.events, events);
    QCOMPARE(parsed.failure, failure);
}

// The hold response keeps the answer open, so the test can check the request and then push body
// bytes piece by piece.
void StockStreamTest::sendsHeadersInOrderAndReadsAsItArrives() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::hold());
    auto client = loggedInClient(server.baseUrl(), QStringLiteral("6f1c2d3e-0d1e2f28950e"));
    StockEventStream stream(client);
    Listener listener(stream);
    stream.start();
    QVERIFY(server.waitForHeld(1));

    const RecordedRequest& request = server.requests().at(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/api/products/stock-events"));
    QVERIFY(request.body.isEmpty());
    QList<QByteArray> ours;
    // Only the client's own headers are kept, in the order sent, so the comparison checks both the
    // order and the exact case of each name.
    for (const QByteArray& name : request.headerNames()) {
        const QByteArray lower = name.toLower();
        if (lower == "accept" || lower == "cache-control" || lower.startsWith("x-") ||
            lower == "authorization") {
            ours.push_back(name);
        }
    }
    QCOMPARE(ours, (QList<QByteArray>{"accept", "Cache-Control", "X-Device-Id", "X-Device-Name",
                                      "X-Client-Version", "authorization"}));
    QCOMPARE(request.header("accept"), QByteArray("text/event-stream"));
    QCOMPARE(request.header("cache-control"), QByteArray("no-cache"));
    QCOMPARE(request.header("x-device-id"), QByteArray("6f1c2d3e-0d1e2f28950e"));
    QCOMPARE(request.header("x-device-name"), QByteArray("Till 1"));
    QCOMPARE(request.header("x-client-version"), QByteArray("0.15.0+34"));
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));

    // Each event comes out as soon as its line is complete, while the answer stays open.
    server.pushHeld("event: ready\ndata:\n\nevent: stock\ndata: " + stockData(3, 4));
    // The stock line has no terminator yet, so only ready can arrive. The 50 ms wait confirms the
    // stock event is not emitted early.
    QVERIFY(listener.waitEvents(1));
    QVERIFY(nothingHappensWithin(50, [&] { return listener.events.size() == 1; }));
    QCOMPARE(listener.events, QStringList{"ready"});
    server.pushHeld("\n");
    QVERIFY(listener.waitEvents(2));
    QCOMPARE(listener.events.at(1), QStringLiteral("stock 3 4 2026-12-15T10:00:00.000Z"));
    QVERIFY(!listener.ended);

    // The server ending the answer is a clean end; an unterminated last line still counts.
    server.pushHeld("data: " + stockData(3, 2));
    server.closeHeld();
    QVERIFY(listener.waitEnded());
    QVERIFY(!listener.failure);
    QCOMPARE(listener.events.size(), 3);
    QVERIFY(!stream.isActive());
}

void StockStreamTest::refusesWithoutTokenBeforeSending() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setFallback(ScriptedResponse::hold());
    // No token is set, so the stream must refuse before it opens any connection.
    auto client = std::make_shared<ApiClient>(server.baseUrl(), QStringLiteral("dev"), QString());
    StockEventStream stream(client);
    Listener listener(stream);
    stream.start();
    // The failure is delivered later, not from inside start(), so a listener connected before
    // start() still receives it.
    QVERIFY2(!listener.ended, "nothing is emitted from inside start()");
    QVERIFY(listener.waitEnded());
    const auto failure = listener.apiFailure();
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد."));
    QCOMPARE(failure->statusCode(), 401);
    QCOMPARE(failure->code(), QStringLiteral("authentication_required"));
    // A short wait shows that no connection is opened even a little later.
    QVERIFY(nothingHappensWithin(50, [&] { return server.connectionCount() == 0; }));
    QCOMPARE(server.connectionCount(), 0);
}

void StockStreamTest::unsafeHeaderValueSendsNothing() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setFallback(ScriptedResponse::hold());
    // Each case carries a value that is not valid in a header: a CR LF in the device id, or a
    // non-ASCII letter in the token. The stream ends with the invalid-event failure, has no
    // status, and sends nothing.
    for (const auto& [deviceId, token] :
         {std::pair{QStringLiteral("dev\r\nX-Evil: 1"), QStringLiteral("tok")},
          std::pair{QStringLiteral("dev"), QStringLiteral("tok\u00e9n")}}) {
        auto client = std::make_shared<ApiClient>(server.baseUrl(), deviceId, QString());
        client->setAccessToken(token);
        StockEventStream stream(client);
        Listener listener(stream);
        stream.start();
        QVERIFY(listener.waitEnded());
        const auto failure = listener.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->code(), QStringLiteral("invalid_stock_stream_event"));
        QCOMPARE(failure->message(), invalidEventText);
        QVERIFY(!failure->statusCode());
    }
    QVERIFY(nothingHappensWithin(50, [&] { return server.connectionCount() == 0; }));
    QCOMPARE(server.connectionCount(), 0);
}

void StockStreamTest::refusal_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no endpoint") << 404 << QByteArray() << "resource_not_found"
                                 << QStringLiteral("المسار المطلوب غير موجود على الخادم.");
    // The body's code is returned lower-cased, and a 401 carries the fixed session text instead of
    // the body's message.
    QTest::newRow("session refused")
        << 401 << QByteArray(R"({"code":"Authentication_Required","message":"expired"})")
        << "authentication_required" << QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.");
    // The server's own message is passed through, and with no code in the body the code is empty.
    QTest::newRow("server words") << 503 << QByteArray(R"({"message":"صيانة"})") << ""
                                  << QStringLiteral("صيانة");
}

void StockStreamTest::refusal() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // A refusal whose body looks like events is still a refusal.
    server.enqueue(
        ScriptedResponse::text(status, body.isEmpty() ? body : body + "\n",
                               body.isEmpty() ? "text/event-stream" : "application/json"));
    StockEventStream stream(loggedInClient(server.baseUrl()));
    Listener listener(stream);
    stream.start();
    QVERIFY(listener.waitEnded());
    const auto failure = listener.apiFailure();
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), status);
    // The code is optional, so value_or lets the rows with no code compare against an empty
    // string.
    QCOMPARE(failure->code().value_or(QString()), code);
    QCOMPARE(failure->message(), message);
    QVERIFY(listener.events.isEmpty());
}

void StockStreamTest::headTimeoutThenNoLimit() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The first answer delays its head by 3 s, well past the limit set below; the second answer
    // sends its head at once and then stays silent.
    server.enqueue(ScriptedResponse::hold().withHeadDelay(3000));
    server.enqueue(ScriptedResponse::hold());
    {
        auto client = loggedInClient(server.baseUrl());
        // Scaling every answer limit by 0.01 makes the head wait short enough to expire during the
        // test.
        client->setTimeouts(answerLimitsScaled(0.01));  // a 100 ms head limit
        StockEventStream stream(client);
        Listener listener(stream);
        stream.start();
        // Ended by the time-out, before the head that would have come after 3 s.
        QVERIFY(listener.waitEnded());
        const auto failure = listener.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(), timeoutText);
        QCOMPARE(failure->code(), QStringLiteral("stock_stream_timeout"));
        QVERIFY(!failure->statusCode());
    }
    {
        // Once the head is there, a silent stream is never cut off.
        auto client = loggedInClient(server.baseUrl());
        client->setTimeouts(answerLimitsScaled(0.01));
        StockEventStream stream(client);
        Listener listener(stream);
        stream.start();
        QVERIFY(server.waitForHeld(1));
        // 400 ms of silence is four times the head limit, yet the stream stays open, so the limit
        // applies only until the head arrives.
        QVERIFY(nothingHappensWithin(400, [&] { return !listener.ended; }));
        QVERIFY(!listener.ended);
        server.pushHeld("event: ready\ndata:\n");
        QVERIFY(listener.waitEvents(1));
        QVERIFY(!listener.ended);
    }
}

void StockStreamTest::connectionFailures() {
    // Nothing accepts connections on this port, so connecting fails at once.
    const RefusingPort nobody;
    QVERIFY(nobody.port());
    {
        const QString base = nobody.baseUrl();
        StockEventStream stream(loggedInClient(base));
        Listener listener(stream);
        stream.start();
        QVERIFY(listener.waitEnded());
        const auto failure = listener.apiFailure();
        QVERIFY(failure);
        // The disconnect message embeds the base URL wrapped in a left-to-right isolate, so the
        // URL keeps its direction inside the Arabic text.
        QCOMPARE(failure->message(), QStringLiteral("انقطع اتصال التحديث اللحظي بالخادم ") +
                                         leftToRightIsolate(base) + u'.');
        QCOMPARE(failure->code(), QStringLiteral("stock_stream_disconnected"));
        QVERIFY(!failure->statusCode());
    }
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(ScriptedResponse::raw("HTTP/1.1 400 Bad Request\r\n\r\n"));
        // An https URL pointed at a plain server that answers a raw 400 makes the TLS handshake
        // fail, which has its own failure code.
        StockEventStream stream(
            loggedInClient(QStringLiteral("https://127.0.0.1:%1").arg(server.port())));
        Listener listener(stream);
        stream.start();
        QVERIFY(listener.waitEnded());
        const auto failure = listener.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("فشل الاتصال الآمن بالتحديث اللحظي للمخزون."));
        QCOMPARE(failure->code(), QStringLiteral("stock_stream_handshake_failed"));
    }
}

void StockStreamTest::formatFailureEndsTheStream() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::hold());
    StockEventStream stream(loggedInClient(server.baseUrl()));
    Listener listener(stream);
    stream.start();
    QVERIFY(server.waitForHeld(1));
    server.pushHeld("event: stock\ndata: " + stockData(1, 7) +
                    "\ndata: not json\ndata: " + stockData(2, 1) + "\n");
    // The bad second line ends the stream, so the third line's event is never delivered, even
    // though it arrived in the same piece.
    QVERIFY(listener.waitEnded());
    QCOMPARE(listener.events, QStringList{"stock 1 7 2026-12-15T10:00:00.000Z"});
    const auto failure = listener.apiFailure();
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("invalid_stock_stream_event"));
    QCOMPARE(failure->message(), invalidEventText);
    // The client hangs up on a stream it no longer reads.
    QVERIFY(QTest::qWaitFor([&] { return server.heldCount() == 0; }, 5000));
}

void StockStreamTest::protocolFailurePassesUnchanged() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Declaring a chunked body and then cutting it without the last chunk makes the transport
    // report a protocol failure.
    HttpHeaderList chunked = ScriptedResponse::eventStreamHeaders();
    chunked.push_back({"Transfer-Encoding", "chunked"});
    server.enqueue(ScriptedResponse::hold(chunked));
    server.enqueue(ScriptedResponse::hold());
    {
        StockEventStream stream(loggedInClient(server.baseUrl()));
        Listener listener(stream);
        stream.start();
        QVERIFY(server.waitForHeld(1));
        server.pushHeld("event: ready\ndata:\n");
        QVERIFY(listener.waitEvents(1));
        server.cutHeld();  // no terminating chunk: the body is cut short
        QVERIFY(listener.waitEnded());
        // The failure is there but is not an ApiException: the transport's exception reaches the
        // listener unwrapped, as checked below.
        QVERIFY(listener.failure);
        QVERIFY(!listener.apiFailure());
        try {
            std::rethrow_exception(listener.failure);
        } catch (const TransportException& e) {
            QCOMPARE(e.kind(), TransportFailureKind::Protocol);
        } catch (...) {
            QFAIL("a protocol failure passes as it is");
        }
    }
    {
        // Stock data without its members is a shape failure, not a stream failure.
        StockEventStream stream(loggedInClient(server.baseUrl()));
        Listener listener(stream);
        stream.start();
        QVERIFY(server.waitForHeld(1));
        // The data lacks two members, so the parser's shape exception ends the stream, and the
        // listener receives it unchanged, not wrapped.
        server.pushHeld("event: stock\ndata: {\"productId\":1}\n");
        QVERIFY(listener.waitEnded());
        QVERIFY(!listener.apiFailure());
        bool shape = false;
        try {
            std::rethrow_exception(listener.failure);
        } catch (const JsonShapeException&) {
            shape = true;
        } catch (...) {
        }
        QVERIFY(shape);
    }
}

void StockStreamTest::ownManagerAndCloseEndsTheStream() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Only the stream path is held open; every other path never gets an answer, so the slow
    // requests occupy their connections for the whole test.
    server.setHandler([](const RecordedRequest& request) {
        return request.path() == "/api/products/stock-events" ? ScriptedResponse::hold()
                                                              : ScriptedResponse::neverAnswer();
    });
    auto client = loggedInClient(server.baseUrl());
    // Six slow requests, as many connections as Qt's network access opened to one host; the
    // transport sets no such limit, and the stream must not wait behind them.
    std::vector<QCoro::Task<std::optional<Json>>> slow;
    // The tasks are kept in a vector so the six requests stay pending until the end of the test.
    for (int i = 0; i < 6; ++i) {
        slow.push_back(client->request("GET", QStringLiteral("/api/slow")));
    }
    QVERIFY(server.waitForRequests(6));
    StockEventStream stream(client);
    Listener listener(stream);
    stream.start();
    // The stream must reach the server within 3 s even though six requests are already waiting on
    // the same host.
    QVERIFY2(server.waitForHeld(1, 3000), "the stream must not wait for a request's connection");

    // Closing the client ends the open stream with the disconnected failure within a second.
    client->close();
    QVERIFY(listener.waitEnded(1000));
    const auto failure = listener.apiFailure();
    QVERIFY(failure);
    QCOMPARE(failure->code(), QStringLiteral("stock_stream_disconnected"));

    // A closed client opens no stream.
    StockEventStream after(client);
    Listener afterListener(after);
    after.start();
    QVERIFY(afterListener.waitEnded());
    QCOMPARE(afterListener.apiFailure()->code(), QStringLiteral("stock_stream_disconnected"));
    // Six slow requests plus the first stream make seven. The stream started after close() sent no
    // request.
    QCOMPARE(server.requests().size(), 7);
}

void StockStreamTest::cancelSilencesTheStream() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::hold());
    auto client = loggedInClient(server.baseUrl());
    {
        // The canceling lambda is connected after the Listener, so the Listener records the first
        // event before cancel() runs.
        StockEventStream stream(client);
        Listener listener(stream);
        // Cancelling from inside a listener stops the events still queued in the same piece.
        QObject::connect(&stream, &StockEventStream::eventReceived, &stream,
                         [&stream] { stream.cancel(); });
        stream.start();
        QVERIFY(server.waitForHeld(1));
        // One ready name with three data lines would give three events; the cancel during the
        // first one drops the other two.
        server.pushHeld("event: ready\ndata:\ndata:\ndata:\n");
        QVERIFY(listener.waitEvents(1));
        // After cancel the client hangs up, so the server's held answer goes away.
        QVERIFY(QTest::qWaitFor([&] { return server.heldCount() == 0; }, 15000));
        // Anything the cancelled stream had queued has been delivered by now.
        QVERIFY(queuedCallsHaveRun(&stream));
        QCOMPARE(listener.events.size(), 1);
        // A cancelled stream never emits ended.
        QVERIFY(!listener.ended);
    }
    {
        // Cancelled before the early failure was delivered: nothing at all.
        auto anonymous =
            std::make_shared<ApiClient>(server.baseUrl(), QStringLiteral("d"), QString());
        StockEventStream stream(anonymous);
        Listener listener(stream);
        stream.start();
        // cancel() runs before the queued early failure is delivered, so that failure is dropped
        // and ended never fires.
        stream.cancel();
        QVERIFY(queuedCallsHaveRun(&stream));
        QVERIFY(!listener.ended);
    }
}

// A line that never ends, a 100 MB line and a 200 MB refusal each end the stream with the
// too-large failure in bounded memory; the next stream of the same client reads events again.
void StockStreamTest::oversizedStreamsEndInBoundedMemory_data() {
    // Each row sets the answer status, the total body size (-1 for an endless body) and whether
    // the body is chunked or sent with a Content-Length.
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bytes");  // -1: never ends
    QTest::addColumn<bool>("chunked");
    QTest::newRow("endless line") << 200 << qint64(-1) << true;
    QTest::newRow("100 MB line") << 200 << qint64(100'000'000) << false;
    QTest::newRow("200 MB refusal body") << 503 << qint64(200'000'000) << true;
    QTest::newRow("200 MB refusal body with Content-Length")
        << 503 << qint64(200'000'000) << false;
}

void StockStreamTest::oversizedStreamsEndInBoundedMemory() {
    QFETCH(int, status);
    QFETCH(qint64, bytes);
    QFETCH(bool, chunked);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    HttpHeaderList headers = ScriptedResponse::eventStreamHeaders();
    if (chunked) {
        headers.push_back({"Transfer-Encoding", "chunked"});
    }
    // The body is generated from a repeated 64 KiB block, so the server never holds the full body
    // in memory. The second queued answer serves the follow-up stream.
    server.enqueue(ScriptedResponse::generated(status, QByteArray(64 * 1024, 'a'), bytes, headers));
    server.enqueue(ScriptedResponse::hold());
    auto client = loggedInClient(server.baseUrl());
    {
        // Peak memory is measured from here, so the stream's buffering must stay within the bound
        // checked below, whatever the body size.
        const PeakMemory memory;
        QElapsedTimer clock;
        clock.start();
        StockEventStream stream(client);
        Listener listener(stream);
        stream.start();
        QVERIFY(listener.waitEnded(20000));
        const double rise = memory.riseMiB();
        qInfo("ended after %lld ms, peak %.1f MiB above the start", clock.elapsed(), rise);
        const auto failure = listener.apiFailure();
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("استجابة الخادم أكبر من المسموح."));
        QCOMPARE(failure->code(), ApiException::answerTooLargeCode);
        // Staying under 100 MiB shows the stream stops reading at the size limit rather than
        // buffering the whole 100 or 200 MB body.
        QVERIFY2(rise < 100, qPrintable(QString::number(rise)));
    }
    // The same client opens a new stream, which shows that the oversized answer left it able to
    // read events again.
    StockEventStream again(client);
    Listener listener(again);
    again.start();
    QVERIFY(server.waitForHeld(1));
    server.pushHeld("event: ready\ndata:\n\n");
    QVERIFY(listener.waitEvents(1));
    QCOMPARE(listener.events, QStringList{"ready"});
}

// Expands to the test program's entry point for StockStreamTest. The moc include after it is
// needed because the class declares Q_OBJECT in this source file.
ORVANE_TEST_MAIN(StockStreamTest)
#include "test_stock_stream.moc"
}  // namespace test_stock_stream
