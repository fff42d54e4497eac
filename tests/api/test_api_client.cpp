/*
 * Tests ApiClient against a local scripted HTTP server. They cover address normalization, request
 * paths and headers, JSON bodies, reading success answers, and turning refusals and transport
 * failures into ApiException with an Arabic message, status, problem code and reach. Most tests
 * start a ScriptedHttpServer, queue answers or set a fallback, build an ApiClient on its baseUrl
 * and drive one coroutine request to its end through awaitTask. They then check both the outcome
 * and what the server recorded. Each data-driven test pairs a _data slot that adds rows with a
 * slot of the same name that fetches the columns.
 */
#include <qcoro/qcorotask.h>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "api/api_client.h"
#include "api/api_operations.h"
#include "api/api_product_editing.h"
#include "api/api_scale_barcodes.h"
#include "api/api_session.h"
#include "api/api_suspended_carts.h"
#include "core/api_exception.h"
#include "core/problem_messages.h"
#include "core/text.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "support/refusing_port.h"
#include "support/scaled_limits.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_api_client {

using namespace std::chrono_literals;

namespace {

// Holds what one request ended with: a JSON value, an ApiException, or a flag for any other
// exception. After perform at most one of them is set. A success with allowingNoContent and no
// body leaves all three empty.
struct Outcome {
    std::optional<Json> value;
    std::optional<ApiException> failure;
    bool otherFailure = false;
};

// Blocks on the request coroutine through awaitTask and turns a thrown exception into fields, so a
// test can assert on failures without its own try block.
Outcome perform(ApiClient& client, QByteArray method, QString path,
                RequestOptions options = RequestOptions()) {
    Outcome outcome;
    try {
        outcome.value = awaitTask(client.request(method, path, options));
    } catch (const ApiException& e) {
        // The exception is copied so its message, code, status and reach can be checked after the
        // handler ends.
        outcome.failure = e;
    } catch (...) {
        // Any other exception type is recorded instead of escaping, so a wrong kind of failure
        // fails an assertion rather than the whole run.
        outcome.otherFailure = true;
    }
    return outcome;
}

// Builds the message expected for a connection that could not be made. The Latin base URL is
// wrapped by leftToRightIsolate so it keeps its direction inside the right-to-left text. The
// refused-port, opening-timeout and closed-client tests compare against it.
QString socketFailureText(const QString& baseUrl) {
    return QStringLiteral("تعذر الاتصال بالخادم ") + leftToRightIsolate(baseUrl) +
           QStringLiteral(". تحقق من تشغيل الخادم والشبكة.");
}

}  // namespace

// QtTest runs the private slots in declaration order and feeds each name_data slot's rows to the
// slot of the same name.
class ApiClientTest : public QObject {
    Q_OBJECT

private slots:
    void normalizesAddresses_data();
    void normalizesAddresses();
    void requestPathIsChecked();
    void deviceNameHeader_data();
    void deviceNameHeader();
    void guidAndDate();

    void sendsHeadersInOrderWithoutTokenUntilLogin();
    void pictureRequestSendsNoAccept();
    void sendsJsonBody();
    void readsSuccessAnswers_data();
    void readsSuccessAnswers();
    void aDeepDocumentIsNoAnswer_data();
    void aDeepDocumentIsNoAnswer();
    void refusalCarriesProblemCodeAndStatus();
    void refusedPortIsSocketFailure();
    void headTimeoutNamesPathWithoutQuery();
    void openingTimeout();
    void connectionClosedMidAnswerIsProtocolFailure();
    void everyTransportFailureIsToldInArabic_data();
    void everyTransportFailureIsToldInArabic();
    void aRequestLibcurlRefusesSendsNothing();
    void secureConnectionFailure();
    void unsafeHeaderValueSendsNothing();
    void redirectIsAnAnswerNotFollowed();
    void closeEndsRequestsInFlight();
    void changesAreNeverResent_data();
    void changesAreNeverResent();
    void healthCheck_data();
    void healthCheck();
    void doneAnswersIgnoreTheirBody();
};

// Each row gives typed text and either the normalized URL or the expected error, never both. Only
// http and https are accepted. A user part, query, fragment, path, empty host or space in the host
// makes the address invalid. Text that is blank once spaces and invisible marks are removed gets
// the separate "empty" message.
void ApiClientTest::normalizesAddresses_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("عنوان الخادم غير صحيح.");
    const QString empty = QStringLiteral("أدخل عنوان الخادم المحلي.");
    QTest::newRow("ip, port, slashes, invisible marks")
        << QStringLiteral(" 192.168.1.20:5088///\u200B\u200F") << "http://192.168.1.20:5088"
        << "";
    QTest::newRow("starts with ://") << "://10.0.0.2:5088"
                                     << "http://10.0.0.2:5088"
                                     << "";
    QTest::newRow("no scheme") << "pos.local"
                               << "http://pos.local"
                               << "";
    // A port equal to its scheme's default is dropped: 80 for http here, 443 for https in the next
    // row. A non-default port such as 8443 stays, while scheme and host are lower-cased.
    QTest::newRow("default http port dropped") << "http://shop:80"
                                               << "http://shop"
                                               << "";
    QTest::newRow("default https port dropped") << "https://shop:443/"
                                                << "https://shop"
                                                << "";
    QTest::newRow("upper case") << "HTTPS://SHOP.LOCAL:8443/"
                                << "https://shop.local:8443"
                                << "";
    // Embedding marks inside the host are removed, not rejected, so the result is a plain host.
    QTest::newRow("bidi marks inside") << "http://\u202Ashop\u202C:5088"
                                       << "http://shop:5088"
                                       << "";
    QTest::newRow("ftp") << "ftp://shop"
                         << "" << invalid;
    QTest::newRow("user info") << "http://user:pw@shop"
                               << "" << invalid;
    QTest::newRow("query") << "http://shop?x=1"
                           << "" << invalid;
    QTest::newRow("fragment") << "http://shop#top"
                              << "" << invalid;
    QTest::newRow("path") << "http://shop/api"
                          << "" << invalid;
    QTest::newRow("bare scheme") << "http://"
                                 << "" << invalid;
    QTest::newRow("spaces inside host") << "http://my shop"
                                        << "" << invalid;
    // A no-break space and a byte order mark count as blank as well, so this row gets the empty
    // message and not the invalid one.
    QTest::newRow("only spaces and marks") << QStringLiteral(" \u200B\uFEFF\u00A0 ") << "" << empty;
    QTest::newRow("empty") << ""
                           << "" << empty;
}

// If normalizeServerUrl returns, the row must expect no error. If it throws, the message must
// match, and the exception carries no status and no code because no request was made.
void ApiClientTest::normalizesAddresses() {
    QFETCH(QString, typed);
    QFETCH(QString, normalized);
    QFETCH(QString, error);
    try {
        QCOMPARE(ApiClient::normalizeServerUrl(typed), normalized);
        QVERIFY(error.isEmpty());
    } catch (const ApiException& e) {
        QCOMPARE(e.message(), error);
        QVERIFY(!e.statusCode());
        QVERIFY(!e.code());
    }
}

// requestUri joins the base and the path without re-encoding the query. A literal '+' and existing
// percent escapes such as %2B come out unchanged.
void ApiClientTest::requestPathIsChecked() {
    ApiClient client(QStringLiteral("http://127.0.0.1:5088"), QStringLiteral("id"), QString());
    QCOMPARE(client.requestUri(QStringLiteral("/api/products?search=a+b&limit=200"))
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:5088/api/products?search=a+b&limit=200"));
    QCOMPARE(client.requestUri(QStringLiteral("/api/products?search=%D8%A8%2B"))
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:5088/api/products?search=%D8%A8%2B"));
    // A path without a leading slash is refused with invalid_request_path before any URL is built.
    try {
        client.requestUri(QStringLiteral("api/health"));
        QFAIL("a path without a leading slash must be refused");
    } catch (const ApiException& e) {
        QCOMPARE(e.code(), QStringLiteral("invalid_request_path"));
        QCOMPARE(e.message(), QStringLiteral("مسار الطلب داخل التطبيق غير صالح."));
    }
    // Nothing is sent for a refused path.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ApiClient local(server.baseUrl(), QStringLiteral("id"), QString());
    const Outcome outcome = perform(local, "GET", QStringLiteral("no-slash"));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->code(), QStringLiteral("invalid_request_path"));
    QCOMPARE(server.connectionCount(), 0);
}

// With no usable name, the header is a fixed prefix plus the last six characters of the device id,
// upper-cased: 28950e becomes 28950E. The five-character id ab-12 gets the fixed MOBILE suffix
// instead. Non-Latin letters are dropped and whitespace runs collapse to one space: the tab pair
// and the Arabic letter leave "Till 1 PC". Names are cut to 80 characters.
void ApiClientTest::deviceNameHeader_data() {
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("header");
    QTest::newRow("short id, empty name") << "ab-12"
                                          << ""
                                          << "Orvane POS MOBILE";
    QTest::newRow("id tail upper case") << "6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e"
                                        << ""
                                        << "Orvane POS 28950E";
    QTest::newRow("arabic only") << "6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e"
                                 << QStringLiteral("حاسوب الكاشير") << "Orvane POS 28950E";
    QTest::newRow("mixed runs collapse")
        << "x" << QStringLiteral("  Till\t\t1 \u0645 PC  ") << "Till 1 PC";
    QTest::newRow("cut to 80") << "x" << QString(100, u'a') << QString(80, u'a');
}

void ApiClientTest::deviceNameHeader() {
    QFETCH(QString, deviceId);
    QFETCH(QString, deviceName);
    QFETCH(QString, header);
    // The address here is never contacted; only the computed header is read.
    ApiClient client(QStringLiteral("localhost"), deviceId, deviceName);
    QCOMPARE(client.deviceNameHeader(), header);
}

// Each GUID must be lower-case version-4 form: the third group starts with 4 and the fourth with
// 8, 9, a or b. The 200 calls must give 200 distinct values.
void ApiClientTest::guidAndDate() {
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString guid = ApiClient::newGuid();
        QVERIFY2(form.match(guid).hasMatch(), qPrintable(guid));
        seen.insert(guid);
    }
    QCOMPARE(seen.size(), 200);
    // dateValue writes yyyy-MM-dd with zero padding, so a three-digit year gets a leading zero to
    // make four digits.
    QCOMPARE(ApiClient::dateValue(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
    QCOMPARE(ApiClient::dateValue(QDate(987, 11, 30)), QStringLiteral("0987-11-30"));
}

void ApiClientTest::sendsHeadersInOrderWithoutTokenUntilLogin() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The count 2 queues the same answer twice, one for each request below.
    server.enqueue(ScriptedResponse::json(200, R"({"status":"ok"})"), 2);
    ApiClient client(server.baseUrl(), QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e"),
                     QStringLiteral("Till 1"));

    // The first request goes before any token is set, so it must carry no Authorization header.
    QVERIFY(perform(client, "GET", QStringLiteral("/api/health")).value);
    client.setAccessToken(QStringLiteral("tok-123"));
    QVERIFY(perform(client, "GET", QStringLiteral("/api/health")).value);

    QCOMPARE(server.requests().size(), 2);
    const RecordedRequest& first = server.requests().at(0);
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.target, QByteArray("/api/health"));
    QVERIFY(!first.hasHeader("authorization"));
    // A GET without a body sends no content type.
    QVERIFY(!first.hasHeader("content-type"));
    QCOMPARE(first.header("accept"), QByteArray("application/json"));
    QCOMPARE(first.header("x-device-id"), QByteArray("6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e"));
    QCOMPARE(first.header("x-device-name"), QByteArray("Till 1"));
    QCOMPARE(first.header("x-client-version"), QByteArray("0.15.0+34"));

    const RecordedRequest& second = server.requests().at(1);
    QCOMPARE(second.header("authorization"), QByteArray("Bearer tok-123"));
    // Only this client's headers are kept for the order check, so headers the HTTP library adds
    // itself, such as Host, do not disturb it. Authorization comes after the device and version
    // headers.
    QList<QByteArray> ours;
    for (const QByteArray& name : second.headerNames()) {
        const QByteArray lower = name.toLower();
        if (lower == "accept" || lower.startsWith("x-") || lower == "authorization") {
            ours.push_back(lower);
        }
    }
    QCOMPARE(ours, (QList<QByteArray>{"accept", "x-device-id", "x-device-name", "x-client-version",
                                      "authorization"}));
}

// A picture request carries the device headers and the token in the same order, but names no
// type it accepts: neither ours nor the "*/*" libcurl would add by itself.
void ApiClientTest::pictureRequestSendsNoAccept() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::withStatus(200, "picture", {{"Content-Type", "image/png"}}));
    ApiClient client(server.baseUrl(), QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e"),
                     QStringLiteral("Till 1"));
    client.setAccessToken(QStringLiteral("tok-123"));

    // fetchPicture returns the raw body bytes rather than parsing JSON, so an image/png answer
    // passes.
    QCOMPARE(awaitTask(client.fetchPicture(QStringLiteral("/api/products/7/image?v=12"))),
             QByteArray("picture"));

    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest& picture = server.requests().at(0);
    QCOMPARE(picture.target, QByteArray("/api/products/7/image?v=12"));
    // On failure the raw request head is printed, to show which Accept header was sent.
    QVERIFY2(!picture.hasHeader("accept"), picture.rawHead.constData());
    QList<QByteArray> ours;
    for (const QByteArray& name : picture.headerNames()) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("x-") || lower == "authorization") {
            ours.push_back(lower);
        }
    }
    QCOMPARE(ours, (QList<QByteArray>{"x-device-id", "x-device-name", "x-client-version",
                                      "authorization"}));
    QCOMPARE(picture.header("authorization"), QByteArray("Bearer tok-123"));
}

void ApiClientTest::sendsJsonBody() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // A 204 answer counts as a success with a value here, since allowingNoContent is not set.
    server.enqueue(ScriptedResponse::empty(204), 2);
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QStringLiteral("pc"));
    // The expected text keeps b before a, so the body is written in insertion order. The Arabic
    // value is sent as raw UTF-8, not escaped.
    Json body = {{"b", 1}, {"a", "نص"}};
    QVERIFY(
        perform(client, "POST", QStringLiteral("/api/x"), RequestOptions().withBody(body)).value);
    QVERIFY(perform(client, "POST", QStringLiteral("/api/y")).value);

    const RecordedRequest& withBody = server.requests().at(0);
    // The charset is named only when a body is attached; the bodiless POST below has neither body
    // nor content type.
    QCOMPARE(withBody.header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(withBody.body, QString(R"({"b":1,"a":"نص"})").toUtf8());
    const RecordedRequest& without = server.requests().at(1);
    QCOMPARE(without.method, QByteArray("POST"));
    QVERIFY(without.body.isEmpty());
    QVERIFY(!without.hasHeader("content-type"));
}

// Without allowingNoContent, an empty 200 or a 204 reads as an empty object {}. With it, a 204 or
// a body of only whitespace gives no value at all. The guard prefix )]}' plus newline is stripped
// before parsing. Text that is not JSON is an error that keeps the status.
void ApiClientTest::readsSuccessAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("allowNoContent");
    QTest::addColumn<QString>("expected");  // JSON text, "none" or "error"
    QTest::newRow("object") << 200 << QByteArray(R"({"z":1,"a":2})") << false << R"({"z":1,"a":2})";
    QTest::newRow("scalar") << 200 << QByteArray("42") << false << "42";
    QTest::newRow("empty 200") << 200 << QByteArray() << false << "{}";
    QTest::newRow("blank 200, no content allowed") << 200 << QByteArray(" \r\n") << true << "none";
    QTest::newRow("204 with a body") << 204 << QByteArray() << false << "{}";
    QTest::newRow("204 no content allowed") << 204 << QByteArray() << true << "none";
    QTest::newRow("guarded prefix") << 200 << QByteArray(")]}'\n[1]") << false << "[1]";
    QTest::newRow("plain text") << 200 << QByteArray("hello") << false << "error";
}

void ApiClientTest::readsSuccessAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, allowNoContent);
    QFETCH(QString, expected);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // A 204 is sent through empty() because it carries no body; every other status sends the row's
    // body as text.
    server.enqueue(status == 204 ? ScriptedResponse::empty(204)
                                 : ScriptedResponse::text(status, body));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    const Outcome outcome =
        perform(client, "GET", QStringLiteral("/api/thing?q=1"),
                allowNoContent ? RequestOptions().allowingNoContent() : RequestOptions());
    // The error names the path without its query: /api/thing, wrapped in the U+2066 and U+2069
    // isolate marks.
    if (expected == u"error") {
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), QStringLiteral("invalid_server_response"));
        QCOMPARE(outcome.failure->statusCode(), status);
        QCOMPARE(
            outcome.failure->message(),
            QStringLiteral("وصل التطبيق إلى الخادم، لكن استجابة المسار \u2066/api/thing\u2069 ليست "
                           "بصيغة JSON المتوقعة. تحقق من توافق إصدار الخادم."));
    } else if (expected == u"none") {
        QVERIFY(!outcome.failure && !outcome.otherFailure);
        QVERIFY(!outcome.value);
    } else {
        QVERIFY(outcome.value);
        // The dump is compared as text, so key order (z before a) and compact spacing both matter.
        QCOMPARE(fromStd(outcome.value->dump()), expected);
    }
}

// Nested far past the limit, then more members: an answer that cannot be read, a problem that
// says nothing but its status.
void ApiClientTest::aDeepDocumentIsNoAnswer_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // unreadableAnswer builds the same message the client gives a success answer it cannot parse,
    // for the given path.
    const auto unreadable = [](const char* path) {
        return RequestFailureTexts::unreadableAnswer(QLatin1String(path));
    };
    // On a success status (200 or 201) the unreadable document becomes invalid_server_response. On
    // 400, the client falls back to what it says for that status and path. The login gets
    // invalid_login_request and its own text; a sale gets no code and the generic rejected-data
    // text. The document's deep_code and Deep words never reach the exception.
    QTest::newRow("the login's answer")
        << QByteArray("POST") << "/api/auth/login" << 200 << "invalid_server_response"
        << unreadable("/api/auth/login");
    QTest::newRow("the product list") << QByteArray("GET") << "/api/products" << 200
                                      << "invalid_server_response" << unreadable("/api/products");
    QTest::newRow("a sale's answer") << QByteArray("POST") << "/api/sales" << 201
                                     << "invalid_server_response" << unreadable("/api/sales");
    QTest::newRow("a problem to the login")
        << QByteArray("POST") << "/api/auth/login" << 400 << "invalid_login_request"
        << QStringLiteral("تحقق من اسم المستخدم وكلمة المرور.");
    QTest::newRow("a problem to a sale") << QByteArray("POST") << "/api/sales" << 400 << ""
                                         << QStringLiteral("رفض الخادم البيانات المرسلة.");
}

void ApiClientTest::aDeepDocumentIsNoAnswer() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // nestedJson nests a document 100000 levels deep, with the given members after it.
    server.enqueue(ScriptedResponse::json(
        status, nestedJson(100000, R"("code":"deep_code","message":"Deep words")")));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    const Outcome outcome = perform(client, method, path);
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), status);
    // An absent code reads as an empty string, so an empty column stands for no code.
    QCOMPARE(outcome.failure->code().value_or(QString()), code);
    QCOMPARE(outcome.failure->message(), message);
}

void ApiClientTest::refusalCarriesProblemCodeAndStatus() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The three answers are taken in queue order, one per request below.
    server.enqueue(ScriptedResponse::text(404, QByteArray()));
    server.enqueue(ScriptedResponse::json(
        409, R"({"code":"Insufficient_Stock","message":"not enough of it"})"));
    server.enqueue(ScriptedResponse::json(422, R"({"message":"server words"})"));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());

    Outcome notFound = perform(client, "GET", QStringLiteral("/api/missing"));
    QVERIFY(notFound.failure);
    QCOMPARE(notFound.failure->statusCode(), 404);
    // An empty 404 gets the resource_not_found code and a fixed client message.
    QCOMPARE(notFound.failure->code(), QStringLiteral("resource_not_found"));
    QCOMPARE(notFound.failure->message(), QStringLiteral("المسار المطلوب غير موجود على الخادم."));

    Outcome stock = perform(client, "POST", QStringLiteral("/api/sales"));
    QCOMPARE(stock.failure->statusCode(), 409);
    // The server's code is lower-cased before matching, and a known code is told in the client's
    // words rather than the server's message.
    QCOMPARE(stock.failure->code(), QStringLiteral("insufficient_stock"));
    QCOMPARE(stock.failure->message(), QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون."));

    Outcome unknown = perform(client, "POST", QStringLiteral("/api/sales"));
    QCOMPARE(unknown.failure->statusCode(), 422);
    // With no code, the server's own message is shown as it is.
    QVERIFY(!unknown.failure->code());
    QCOMPARE(unknown.failure->message(), QStringLiteral("server words"));
}

void ApiClientTest::refusedPortIsSocketFailure() {
    // RefusingPort gives a port that refuses connections; a zero port would mean none could be
    // reserved.
    const RefusingPort nobody;
    QVERIFY(nobody.port());
    const QString base = nobody.baseUrl();
    ApiClient client(base, QStringLiteral("dev"), QString());
    const Outcome outcome = perform(client, "GET", QStringLiteral("/api/health"));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->message(), socketFailureText(base));
    QVERIFY(!outcome.failure->statusCode());
    QVERIFY(!outcome.failure->code());
    // BeforeSending records that nothing reached the server, as no status or code could exist.
    QCOMPARE(outcome.failure->reach(), RequestReach::BeforeSending);
}

void ApiClientTest::headTimeoutNamesPathWithoutQuery() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // withHeadDelay holds the answer's head for 2000 ms.
    server.enqueue(ScriptedResponse::json(200, "{}").withHeadDelay(2000));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    // The answer would have come after 2 s: the time-out's words show the 150 ms limit ended
    // the exchange first.
    const Outcome outcome = perform(client, "GET", QStringLiteral("/api/products?search=x"),
                                    RequestOptions().withResponseTimeout(150ms));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->message(),
             QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/products\u2069."));
    QVERIFY(!outcome.failure->statusCode());
    QVERIFY(!outcome.failure->code());
    // Unanswered means the request may have arrived, since the connection was made and the head
    // never came.
    QCOMPARE(outcome.failure->reach(), RequestReach::Unanswered);
}

void ApiClientTest::openingTimeout() {
    // A server that accepts nothing keeps the request from ever being sent.
    QTcpServer silent;
    // pauseAccepting leaves connections in the kernel queue without any HTTP answer.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    ApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()),
                     QStringLiteral("dev"), QString());
    // The scale shortens the limits so the failure arrives quickly.
    client.setTimeouts({.connect = 5000ms, .opening = 8000ms, .scale = 0.02});
    const Outcome outcome = perform(client, "GET", QStringLiteral("/api/health?x=1"));
    QVERIFY(outcome.failure);
    // The loopback connect itself succeeds in the kernel backlog, so it is the opening limit
    // (or, where the platform reports the connection late, the connect limit) that fires.
    const QStringList expected{
        QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/health\u2069."),
        socketFailureText(client.baseUrl())};
    // Either message passes; the actual one is printed on failure.
    QVERIFY2(expected.contains(outcome.failure->message()), qPrintable(outcome.failure->message()));
}

void ApiClientTest::connectionClosedMidAnswerIsProtocolFailure() {
    // With "Connection: close", an HTTP client may take the close for the end of the body
    // although the announced length never arrived (Qt's network access did, under load); it is
    // a lost answer either way. Such a race is the client's, so each kind of cut is tried
    // several times.
    const ScriptedResponse cuts[] = {
        ScriptedResponse::closeMidBody(200, R"({"a":"0123456789"})", 5),
        ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 19\r\nConnection: close\r\n\r\n{\"a\":\"01"),
    };
    for (const ScriptedResponse& cut : cuts) {
        // Each attempt uses a fresh server and client, so every try opens a new connection.
        for (int attempt = 0; attempt < 10; ++attempt) {
            ScriptedHttpServer server;
            QVERIFY(server.listen());
            server.enqueue(cut);
            ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
            const Outcome outcome =
                perform(client, "GET", QStringLiteral("/api/products?search=q"));
            QVERIFY(outcome.failure);
            // Even with a 200 head received, the lost body leaves no status, and the message names
            // the path without its query.
            QCOMPARE(outcome.failure->code(), QStringLiteral("http_transport_error"));
            QVERIFY(outcome.failure->message().startsWith(
                QStringLiteral("فشل طلب الخادم للمسار \u2066/api/products\u2069: ")));
            QVERIFY(!outcome.failure->statusCode());
        }
    }
}

// Whatever ends an exchange without an answer, the user reads Arabic words of this client: no
// Latin word but the server's address and the path, libcurl's own words going to the log.
void ApiClientTest::everyTransportFailureIsToldInArabic_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("code");   // empty: none
    QTest::addColumn<QString>("words");  // part of the message; empty: none in particular
    const QString protocol = QStringLiteral("http_transport_error");
    // Both size rows expect the same code, whichever limit the head passes.
    const QString tooLarge = ApiException::answerTooLargeCode;
    const QList<std::tuple<const char*, QString, QString>> failures{
        {"reset", QString(), QStringLiteral("تعذر الاتصال بالخادم")},
        {"refused", QString(), QStringLiteral("تعذر الاتصال بالخادم")},
        {"connect time-out", QString(), QStringLiteral("تعذر الاتصال بالخادم")},
        {"closed before the head", protocol, QString()},
        {"cut body", protocol, QStringLiteral("انقطع الاتصال قبل وصول الرد كاملًا")},
        {"cut chunked body", protocol, QStringLiteral("انقطع الاتصال قبل وصول الرد كاملًا")},
        {"broken chunk", protocol, QString()},
        {"garbage status line", protocol, QString()},
        {"silence", QString(), QStringLiteral("انتهت مهلة")},
        {"unasked encoding", protocol, QString()},
        {"head line past libcurl's limit", tooLarge,
         QStringLiteral("استجابة الخادم أكبر من المسموح.")},
        {"head past ours", tooLarge, QStringLiteral("استجابة الخادم أكبر من المسموح.")},
    };
    // Each failure becomes two rows, one per operation: twelve failures give 24 rows. The tag is
    // "failure, operation", and the test reads the operation back from its end.
    for (const auto& [failure, code, words] : failures) {
        for (const char* operation : {"request", "download"}) {
            QTest::addRow("%s, %s", failure, operation)
                << QString::fromLatin1(failure) << code << words;
        }
    }
}

void ApiClientTest::everyTransportFailureIsToldInArabic() {
    QFETCH(QString, failure);
    QFETCH(QString, code);
    QFETCH(QString, words);
    // The operation is taken from the data tag because it is no column.
    const bool download = QByteArray(QTest::currentDataTag()).endsWith("download");
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    QString address = server.baseUrl();
    // The 3000-byte body serves the cut-body and unasked-encoding rows.
    const QByteArray body(3000, 'x');
    // These three are declared outside the branches so the listener, the queued socket and the
    // refusing port stay alive until the request ends.
    QTcpServer full;
    QTcpSocket queued;
    const RefusingPort nobody;
    if (failure == "connect time-out") {
        // A listener whose queue of connections not yet taken is full: the kernel drops the
        // next connection's first packet, so the connect waits past its limit.
        full.setListenBacklogSize(0);
        QVERIFY(full.listen(QHostAddress::LocalHost));
        full.pauseAccepting();
        // The queued socket takes the listener's queue first, and waitForConnected confirms it got
        // in, so the client's connect is the one left waiting.
        queued.connectToHost(QHostAddress::LocalHost, full.serverPort());
        QVERIFY(queued.waitForConnected(5000));
        address = QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort());
    } else if (failure == "reset") {
        server.setFallback(ScriptedResponse::reset());
    } else if (failure == "refused") {
        address = nobody.baseUrl();
    } else if (failure == "closed before the head") {
        server.setFallback(ScriptedResponse::closeBeforeHead());
    } else if (failure == "cut body") {
        // Closes partway into the 3000-byte body after sending its head.
        server.setFallback(ScriptedResponse::closeMidBody(200, body, 100));
    } else if (failure == "cut chunked body") {
        // Announces a chunk of 0x10, which is 16 bytes, but sends only 10 before the exchange
        // ends.
        server.setFallback(ScriptedResponse::raw(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789"));
    } else if (failure == "broken chunk") {
        // zz is not a hexadecimal chunk size.
        server.setFallback(ScriptedResponse::raw(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"));
    } else if (failure == "garbage status line") {
        // A first line that is no HTTP status line.
        server.setFallback(ScriptedResponse::raw("garbage\r\n\r\n"));
    } else if (failure == "silence") {
        server.setFallback(ScriptedResponse::neverAnswer());
    } else if (failure == "unasked encoding") {
        // The body claims a gzip encoding the client never asked for.
        server.setFallback(
            ScriptedResponse::text(200, body).withHeader("Content-Encoding", "gzip"));
    } else if (failure == "head line past libcurl's limit") {
        // A single 200 KB header line passes libcurl's own header limit.
        server.setFallback(
            ScriptedResponse::json(200, "{}").withHeader("X-Big", QByteArray(200 * 1024, 'a')));
    } else if (failure == "head past ours") {
        // A 70 KB head stays under libcurl's limit but passes the client's own head limit, which
        // gives the same code.
        server.setFallback(
            ScriptedResponse::json(200, "{}").withHeader("X-Big", QByteArray(70 * 1024, 'a')));
    }
    ApiClient client(address, QStringLiteral("dev"), QString());
    // Only the row that waits a limit out has it short; every other limit is the client's own,
    // which a loaded machine's stall never reaches before the failure the row plays. A connect
    // that waits ends at 20 ms, well before the opening limit; the head limits of a request
    // (15 s) and of a download (300 s) shrink to 0.3 s and 6 s while connecting and opening
    // keep 5 s and 8 s.
    if (failure == "connect time-out") {
        // 1000 ms scaled by 0.02 gives the 20 ms connect limit named above.
        client.setTimeouts({.connect = 1000ms, .opening = 8000ms, .scale = 0.02});
    } else if (failure == "silence") {
        client.setTimeouts(answerLimitsScaled(0.02));
    }
    // A change by POST, or a file by GET.
    const QString path = download ? QStringLiteral("/api/admin/operations/export/sales")
                                  : QStringLiteral("/api/cash-movements");
    std::optional<ApiException> caught;
    try {
        if (download) {
            // The 1 MB cap limits the download size. The 20000 ms wait in awaitTask makes a hang
            // fail the test instead of blocking it.
            awaitTask(client.download(path + QStringLiteral("?from=2026-01-01"), 1024 * 1024),
                      20000);
        } else {
            awaitTask(client.request("POST", path, RequestOptions().withBody(Json{{"amount", 5}})),
                      20000);
        }
    } catch (const ApiException& e) {
        caught = e;
    }
    QVERIFY(caught);
    const QString message = caught->message();
    QCOMPARE(caught->code().value_or(QString()), code);
    // An empty words column is contained in any message, so such rows check only the code.
    QVERIFY2(message.contains(words), qPrintable(message));
    // Only a connection refused or never made is known to have sent nothing; a reset may
    // follow the request.
    QCOMPARE(caught->reach(), failure == "refused" || failure == "connect time-out"
                                  ? RequestReach::BeforeSending
                                  : RequestReach::Unanswered);
    // With the base URL and the path removed, any Latin letter left fails the row. The download's
    // query (from=) is not removed, so its message must name the path without the query.
    QString rest = message;
    rest.remove(client.baseUrl());
    rest.remove(path);
    QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(message));
}

// libcurl takes an address of at most 8 MB: one longer is refused there, told in Arabic, and
// never sent.
void ApiClientTest::aRequestLibcurlRefusesSendsNothing() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    // 8,000,000 letters in the query alone reach libcurl's limit, so the whole address passes it.
    const Outcome outcome = perform(
        client, "GET", QStringLiteral("/api/products?search=") + QString(8 * 1000 * 1000, u'a'));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->code(), QStringLiteral("http_library_option_refused"));
    QVERIFY2(outcome.failure->message().startsWith(QStringLiteral("رفضت مكتبة الاتصال")),
             qPrintable(outcome.failure->message()));
    QCOMPARE(outcome.failure->reach(), RequestReach::BeforeSending);
    // The refusal happens while the request is being set up, so no connection is made.
    QCOMPARE(server.connectionCount(), 0);
}

void ApiClientTest::secureConnectionFailure() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The server speaks plain HTTP, so the TLS handshake started by the https address meets a
    // plain 400 answer.
    server.setFallback(ScriptedResponse::raw("HTTP/1.1 400 Bad Request\r\n\r\n"));
    ApiClient client(QStringLiteral("https://127.0.0.1:%1").arg(server.port()),
                     QStringLiteral("dev"), QString());
    const Outcome outcome = perform(client, "GET", QStringLiteral("/api/health"));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->message(),
             QStringLiteral("فشل الاتصال الآمن بالخادم. تحقق من عنوان الخادم والشهادة."));
    QVERIFY(!outcome.failure->code());
    // The handshake failed before the request could go out, so nothing counts as sent and there is
    // no code.
    QCOMPARE(outcome.failure->reach(), RequestReach::BeforeSending);
}

void ApiClientTest::unsafeHeaderValueSendsNothing() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QString expected = QStringLiteral(
        "تعذر تجهيز طلب \u2066/api/health\u2069 بسبب محارف غير مدعومة في معلومات الجهاز. أعد فتح "
        "التطبيق ثم حاول مجددًا.");
    {
        // A CR LF inside the device id would add a header of its own; the request is refused with
        // invalid_request_headers instead.
        ApiClient client(server.baseUrl(), QStringLiteral("dev\r\nX-Evil: 1"), QString());
        const Outcome outcome = perform(client, "GET", QStringLiteral("/api/health?x=1"));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), QStringLiteral("invalid_request_headers"));
        QCOMPARE(outcome.failure->message(), expected);
    }
    {
        ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
        // A non-ASCII character in the token is refused the same way.
        client.setAccessToken(QStringLiteral("tok\u00e9n"));
        const Outcome outcome = perform(client, "GET", QStringLiteral("/api/health"));
        QCOMPARE(outcome.failure->code(), QStringLiteral("invalid_request_headers"));
    }
    // Waits 50 ms for any late connection to show before checking that none was made.
    QVERIFY(nothingHappensWithin(50, [&] { return server.connectionCount() == 0; }));
    QCOMPARE(server.connectionCount(), 0);
}

void ApiClientTest::redirectIsAnAnswerNotFollowed() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The Location points elsewhere on purpose. A client that followed it would record a second
    // request or send the token away.
    server.enqueue(ScriptedResponse::withStatus(302, QByteArray(),
                                                {{"Location", "http://127.0.0.1:1/elsewhere"}}));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    client.setAccessToken(QStringLiteral("secret"));
    const Outcome outcome = perform(client, "GET", QStringLiteral("/api/registers"));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), 302);
    // The redirect is a failure whose message gives the 302 status.
    QCOMPARE(outcome.failure->message(), QStringLiteral("فشل الطلب إلى الخادم (HTTP 302)."));
    QCOMPARE(server.requests().size(), 1);
}

void ApiClientTest::closeEndsRequestsInFlight() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setFallback(ScriptedResponse::neverAnswer());
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    // Both requests start and stay pending, because the fallback never answers.
    auto first = client.request("GET", QStringLiteral("/api/a"));
    auto second = client.request("GET", QStringLiteral("/api/b"));
    // Waiting until both requests arrived makes close end exchanges that are really in flight.
    QVERIFY(server.waitForRequests(2));
    client.close();
    for (auto* task : {&first, &second}) {
        try {
            // Each task is moved into awaitTask because a task is awaited only once.
            awaitTask(std::move(*task));
            QFAIL("a closed client's request must fail");
        } catch (const ApiException& e) {
            QCOMPARE(e.message(), socketFailureText(client.baseUrl()));
        }
    }
    // A closed client sends nothing more.
    const Outcome after = perform(client, "GET", QStringLiteral("/api/c"));
    QVERIFY(after.failure);
    QCOMPARE(server.requests().size(), 2);
}

// Only GET may be sent a second time. Each change method must go once, with or without a body.
void ApiClientTest::changesAreNeverResent_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");
    QTest::addColumn<bool>("mayResend");
    QTest::newRow("POST with a body") << QByteArray("POST") << true << false;
    QTest::newRow("POST without a body") << QByteArray("POST") << false << false;
    QTest::newRow("PUT") << QByteArray("PUT") << true << false;
    QTest::newRow("DELETE") << QByteArray("DELETE") << false << false;
    QTest::newRow("PATCH") << QByteArray("PATCH") << true << false;
    QTest::newRow("GET") << QByteArray("GET") << false << true;
}

void ApiClientTest::changesAreNeverResent() {
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    QFETCH(bool, mayResend);
    // The server reads the whole request and closes without a word, every time: an HTTP
    // client may take that for a stale connection and send the request again on a new one.
    // A connection kept open from an earlier answer is the case it was made for.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The first GET gets a real answer, which leaves a connection open for reuse. Every later
    // request gets the fallback, which closes before any head.
    server.enqueue(ScriptedResponse::json(200, "{}"));
    server.setFallback(ScriptedResponse::closeBeforeHead());
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    QVERIFY(perform(client, "GET", QStringLiteral("/api/health")).value);
    RequestOptions options;
    if (withBody) {
        options = options.withBody(Json{{"amount", 1000}});
    }
    const Outcome outcome = perform(client, method, QStringLiteral("/api/cash-movements"), options);
    QVERIFY(outcome.failure);
    QVERIFY(!outcome.failure->statusCode());
    QCOMPARE(outcome.failure->reach(), RequestReach::Unanswered);
    // The two requests are the opening GET and the change itself.
    QVERIFY(server.waitForRequests(2));
    // A GET may be retried, so no further count is checked.
    if (mayResend) {
        return;
    }
    // Nothing more arrives later either: the exchange is over. It went on a connection of its
    // own, which no earlier answer left open.
    QVERIFY(!server.waitForRequests(3, 300));
    QCOMPARE(server.requests().size(), 2);
    const RecordedRequest& change = server.requests().at(1);
    QCOMPARE(change.method, method);
    QVERIFY(change.connectionId != server.requests().front().connectionId);
    if (withBody) {
        QCOMPARE(change.body, QByteArray(R"({"amount":1000})"));
    }
    // The connection closed with no head, so the failure is a transport error without status.
    QCOMPARE(outcome.failure->code(), QStringLiteral("http_transport_error"));
}

void ApiClientTest::healthCheck_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");  // "ok", "api" or "other"
    // Only status exactly "ok" passes; other members such as db are ignored.
    QTest::newRow("ok") << QByteArray(R"({"status":"ok","db":"up"})") << "ok";
    // The status match is case-sensitive, so "OK" fails with the unexpected-state message. An
    // empty body reads as {}, which has no status and fails the same way.
    QTest::newRow("degraded") << QByteArray(R"({"status":"OK"})") << "api";
    QTest::newRow("empty") << QByteArray() << "api";
    // A top-level array is not the object checkHealth reads, so JsonShapeException is thrown
    // instead of ApiException.
    QTest::newRow("array") << QByteArray(R"(["ok"])") << "other";
}

void ApiClientTest::healthCheck() {
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The body is sent as text but labeled application/json.
    server.enqueue(ScriptedResponse::text(200, body, "application/json"));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    QString result = QStringLiteral("ok");
    try {
        awaitTask(ApiOperations::checkHealth(client));
    } catch (const ApiException& e) {
        QCOMPARE(e.message(), QStringLiteral("الخادم رد بحالة غير متوقعة."));
        result = QStringLiteral("api");
    } catch (const JsonShapeException&) {
        result = QStringLiteral("other");
    }
    QCOMPARE(result, outcome);
    QCOMPARE(server.requests().at(0).target, QByteArray("/api/health"));
}

void ApiClientTest::doneAnswersIgnoreTheirBody() {
    // Operations that only answer "done" accept any success body, also one that is no JSON.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Every request gets the same non-JSON body "closed".
    server.setFallback(ScriptedResponse::text(200, "closed"));
    ApiClient client(server.baseUrl(), QStringLiteral("dev"), QString());
    client.setAccessToken(QStringLiteral("t"));
    // The nullopt note is sent as null and the amount 100 as 100.0, as the body check below shows.
    awaitTask(ApiSession::closeCashSession(client, 4, std::nullopt, 100));
    awaitTask(ApiSuspendedCarts::discardSuspendedCart(client, 5));
    awaitTask(ApiScaleBarcodes::deleteScaleBarcodeProfile(client, 6));
    awaitTask(ApiProductEditing::deleteProductImage(client, 7));
    // All four operations are expected to finish without throwing and to send one request each.
    QCOMPARE(server.requests().size(), 4);
    QCOMPARE(server.requests().at(0).body, QByteArray(R"({"countedAmount":100.0,"note":null})"));
}

// Runs the test class; the moc include supplies the meta-object code for a Q_OBJECT class defined
// in this source file.
ORVANE_TEST_MAIN(ApiClientTest)
#include "test_api_client.moc"
}  // namespace test_api_client
