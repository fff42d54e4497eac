/*
 * Tests the client's file transfers against a scripted HTTP server that records every request: the
 * product picture upload, the workbook upload, plain and saved downloads, and the template
 * download that posts JSON. The helper perform runs any one transfer by name and turns its result
 * or exception into an Outcome, including the files a failed saved download left in its temporary
 * folder. successFor gives each transfer a matching good answer. The tests check multipart bodies
 * byte for byte, header order, size and file-name rules applied before sending, scaled-down time
 * limits, and how refusals and socket, TLS and protocol failures become ApiException codes and
 * messages.
 */
#include <qcoro/qcorotask.h>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_client.h"
#include "api/api_operations.h"
#include "api/api_transfers.h"
#include "core/api_exception.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "support/await.h"
#include "support/refusing_port.h"
#include "support/scaled_limits.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

namespace test_api_transfers {

using namespace std::chrono_literals;

namespace {

// The spreadsheet media type. It appears in the downloads' Accept header, the template's Accept
// header, the workbook part's Content-Type and the successful download answers.
const QByteArray kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// A device id made only of ASCII letters, digits and hyphens. unsafeHeaderSendsNothing keeps it in
// the rows where the token carries the unsupported character instead.
const QString kDeviceId = QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e");
// A download path with a query, used to show that the query goes out in the request target.
const QString kDownloadPath =
    QStringLiteral("/api/sales/export.xlsx?from=2025-01-01&to=2025-01-31");

// The product a picture upload returns. Its image time has six fractional digits, which
// pictureUploadBodyIsExact reads back as 123456 microseconds.
const QByteArray kProductJson =
    R"({"id":42,"sku":"SKU-42","barcode":null,"name":"Tea","unitName":"box","salePrice":3.5,)"
    R"("costPrice":2,"stockQuantity":10,"minimumStock":1,"trackStock":true,"isActive":true,)"
    R"("hasImage":true,"imageUpdatedAtUtc":"2025-03-05T10:00:00.123456Z"})";

// The result of one transfer, whichever it was.
struct Outcome {
    // Each success sets exactly one of these: product for the picture, json for the workbook, and
    // bytes for every kind of download.
    std::optional<Product> product;
    std::optional<Json> json;
    std::optional<QByteArray> bytes;
    // failure holds a copy of an ApiException. other holds any other exception, which holds<E> can
    // test by type.
    std::optional<ApiException> failure;
    std::exception_ptr other;
    // What a saved download left in its folder when it failed.
    QStringList leftBehind;

    // A failure in either catch leaves all three results empty, so this is false exactly when
    // something was thrown.
    bool succeeded() const { return product || json || bytes; }
};

// Runs one of the transfers with ordinary arguments: "picture", "workbook", "download",
// "saved" (the download saved into a file as it comes) or "template".
Outcome perform(ApiClient& client, const QString& operation, const QString& path = kDownloadPath) {
    // The temporary folder exists only for this call. Files left in it have to be listed before it
    // is removed at return.
    Outcome outcome;
    const QTemporaryDir folder;
    try {
        if (operation == u"picture") {
            outcome.product = awaitTask(ApiTransfers::uploadProductImage(
                client, QByteArray("\xFF\xD8"), QStringLiteral("p.jpg"), 42));
        } else if (operation == u"workbook") {
            outcome.json = awaitTask(ApiTransfers::uploadWorkbook(client, QByteArray("PK\x03\x04"),
                                                                  QStringLiteral("items.xlsx")));
        } else if (operation == u"download") {
            // The workbook byte limit caps the plain download.
            outcome.bytes = awaitTask(client.download(path, ApiClient::maxWorkbookBytes));
        } else if (operation == u"saved") {
            // saveDownload returns the path of the finished file, and reading it back lets saved
            // and plain downloads be checked alike. A file that cannot be opened gives empty
            // bytes, which still counts as a success.
            QFile file(awaitTask(client.saveDownload(path, ApiOperations::maxCsvExportBytes,
                                                     folder.path(), QStringLiteral("x.csv"))));
            outcome.bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        } else {
            // Every other name, in practice "template", posts the object {"items":[]} and expects
            // bytes back.
            outcome.bytes =
                awaitTask(ApiTransfers::postDownloadJson(client, Json{{"items", Json::array()}}));
        }
    } catch (const ApiException& e) {
        outcome.failure = e;
    } catch (...) {
        outcome.other = std::current_exception();
    }
    // The folder is listed only after a failure. Hidden also counts dot-files, so a hidden partial
    // file left behind would show up too.
    if (!outcome.succeeded()) {
        outcome.leftBehind = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    }
    return outcome;
}

// The picture gets the product JSON, the workbook an object with an empty rows list, and every
// download kind the same bytes with the spreadsheet type.
ScriptedResponse successFor(const QString& operation) {
    if (operation == u"picture") {
        return ScriptedResponse::json(200, kProductJson);
    }
    if (operation == u"workbook") {
        return ScriptedResponse::json(200, R"({"rows":[]})");
    }
    return ScriptedResponse::withStatus(200, "PK-bytes", {{"Content-Type", kXlsx}});
}

template <typename E>
bool holds(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The boundary of a multipart request, after checking the content type's whole form.
QByteArray boundaryOf(const RecordedRequest& request, const QByteArray& prefix) {
    const QRegularExpression form(
        QStringLiteral("^multipart/form-data; boundary=(%1\\d+)$")
            .arg(QRegularExpression::escape(QString::fromLatin1(prefix))));
    const QRegularExpressionMatch match =
        form.match(QString::fromLatin1(request.header("content-type")));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Names of the headers the client sets itself, in the order sent (the transport adds its own
// around them).
QList<QByteArray> ownHeaderNames(const RecordedRequest& request) {
    QList<QByteArray> names;
    for (const QByteArray& name : request.headerNames()) {
        const QByteArray lower = name.toLower();
        if (lower == "accept" || lower == "content-type" || lower.startsWith("x-") ||
            lower == "authorization") {
            names.push_back(lower);
        }
    }
    return names;
}

}  // namespace

// Each test builds its own ScriptedHttpServer and ApiClient, so scripted answers and recorded
// requests never carry over from one test to another.
class ApiTransfersTest : public QObject {
    Q_OBJECT

private slots:
    void pictureUploadBodyIsExact();
    void headersInOrder_data();
    void headersInOrder();
    void pictureSizeLimit_data();
    void pictureSizeLimit();
    void fileNameIsCleaned_data();
    void fileNameIsCleaned();
    void downloadsReturnBodyUnchanged();
    void pictureAnswerMustBeJson_data();
    void pictureAnswerMustBeJson();
    void workbookAnswer_data();
    void workbookAnswer();
    void refusals_data();
    void refusals();
    void socketFailures_data();
    void socketFailures();
    void headTimeouts_data();
    void headTimeouts();
    void bodyStreamsPastHeadLimit();
    void savedDownloadTakesItsNameOnlyWhenWhole();
    void unsafeHeaderSendsNothing_data();
    void unsafeHeaderSendsNothing();
    void secureAndProtocolFailuresReadAsForAnyRequest_data();
    void secureAndProtocolFailuresReadAsForAnyRequest();
};

// The two clock readings bracket the upload, so the digits in the boundary can be checked as the
// microsecond moment of sending.
void ApiTransfersTest::pictureUploadBodyIsExact() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // One answer for each of the two uploads in this test.
    server.enqueue(ScriptedResponse::json(200, kProductJson), 2);
    ApiClient client(server.baseUrl(), kDeviceId, QStringLiteral("Till 1"));

    const qint64 before = Timestamp::now().microsecondsSinceEpoch();
    const Product product = awaitTask(ApiTransfers::uploadProductImage(
        client, QByteArray(1, '\xFF'), QStringLiteral("p.jpg"), 42));
    const qint64 after = Timestamp::now().microsecondsSinceEpoch();
    QCOMPARE(product.id, 42);
    QCOMPARE(product.name, QStringLiteral("Tea"));
    QCOMPARE(product.imageUpdatedAtUtc->microsecondsSinceEpoch() % 1000000, 123456);

    const RecordedRequest& request = server.requests().at(0);
    QCOMPARE(request.method, QByteArray("PUT"));
    QCOMPARE(request.target, QByteArray("/api/products/42/image"));
    const QByteArray boundary = boundaryOf(request, "----orvane-");
    QVERIFY2(!boundary.isEmpty(), request.header("content-type").constData());
    // Microseconds of the moment of the upload, not milliseconds or seconds.
    const qint64 stamp = boundary.mid(11).toLongLong();
    QVERIFY(stamp >= before && stamp <= after);

    // The exact multipart form: the boundary after two dashes, a disposition naming the field
    // image and the file p.jpg, the type image/jpeg, a blank line, the one byte, then the closing
    // boundary with its trailing dashes, all lines ending in CRLF.
    const QByteArray expected = "--" + boundary +
                                "\r\n"
                                "Content-Disposition: form-data; name=\"image\"; "
                                "filename=\"p.jpg\"\r\n"
                                "Content-Type: image/jpeg\r\n"
                                "\r\n"
                                "\xFF"
                                "\r\n--" +
                                boundary + "--\r\n";
    QCOMPARE(request.body, expected);
    // content-length matching the expected size shows that nothing is sent beyond this body.
    QCOMPARE(request.header("content-length"), QByteArray::number(expected.size()));

    // Each upload makes its own boundary.
    awaitTask(
        ApiTransfers::uploadProductImage(client, QByteArray(1, 'x'), QStringLiteral("p.jpg"), 42));
    const QByteArray second = boundaryOf(server.requests().at(1), "----orvane-");
    QVERIFY(!second.isEmpty());
    QVERIFY(second != boundary);
}

// Uploads lead with content-type and then accept. Plain and saved downloads send only accept,
// whether or not a token is set. The template sends accept and then a JSON content-type.
void ApiTransfersTest::headersInOrder_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QList<QByteArray>>("leadingNames");
    QTest::addColumn<QList<QByteArray>>("leadingValues");  // "" where a pattern is checked

    const QList<QByteArray> uploadNames{"content-type", "accept"};
    QTest::newRow("picture") << "picture" << true << QByteArray("PUT")
                             << QByteArray("/api/products/42/image") << uploadNames
                             << QList<QByteArray>{"", "application/json"};
    QTest::newRow("workbook") << "workbook" << true << QByteArray("POST")
                              << QByteArray("/api/product-import/parse-xlsx") << uploadNames
                              << QList<QByteArray>{"", "application/json"};
    QTest::newRow("download, query kept")
        << "download" << true << QByteArray("GET") << kDownloadPath.toLatin1()
        << QList<QByteArray>{"accept"}
        << QList<QByteArray>{"application/octet-stream, application/zip, " + kXlsx};
    QTest::newRow("download, no token")
        << "download" << false << QByteArray("GET") << kDownloadPath.toLatin1()
        << QList<QByteArray>{"accept"}
        << QList<QByteArray>{"application/octet-stream, application/zip, " + kXlsx};
    QTest::newRow("saved download")
        << "saved" << true << QByteArray("GET") << kDownloadPath.toLatin1()
        << QList<QByteArray>{"accept"}
        << QList<QByteArray>{"application/octet-stream, application/zip, " + kXlsx};
    QTest::newRow("template") << "template" << true << QByteArray("POST")
                              << QByteArray("/api/product-import/template.xlsx")
                              << QList<QByteArray>{"accept", "content-type"}
                              << QList<QByteArray>{kXlsx, "application/json; charset=utf-8"};
}

// After the leading headers come the three device headers and then, only when a token is set,
// authorization, as the last of the client's own headers.
void ApiTransfersTest::headersInOrder() {
    QFETCH(QString, operation);
    QFETCH(bool, withToken);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QList<QByteArray>, leadingNames);
    QFETCH(QList<QByteArray>, leadingValues);

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(successFor(operation));
    ApiClient client(server.baseUrl(), kDeviceId, QStringLiteral("Till 1"));
    if (withToken) {
        client.setAccessToken(QStringLiteral("tok-123"));
    }
    const Outcome outcome = perform(client, operation);
    QVERIFY(outcome.succeeded());

    const RecordedRequest& request = server.requests().at(0);
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, target);
    QList<QByteArray> expectedNames = leadingNames;
    expectedNames << "x-device-id"
                  << "x-device-name"
                  << "x-client-version";
    if (withToken) {
        expectedNames << "authorization";
    }
    QCOMPARE(ownHeaderNames(request), expectedNames);
    // Values left empty in the data row are skipped, because a multipart content-type carries a
    // boundary that changes on every upload.
    for (qsizetype i = 0; i < leadingNames.size(); ++i) {
        if (!leadingValues.at(i).isEmpty()) {
            QCOMPARE(request.header(leadingNames.at(i)), leadingValues.at(i));
        }
    }
    QCOMPARE(request.header("x-device-id"), kDeviceId.toLatin1());
    QCOMPARE(request.header("x-device-name"), QByteArray("Till 1"));
    QCOMPARE(request.header("x-client-version"), QByteArray("0.15.0+34"));
    if (withToken) {
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
    }

    // The workbook uses its own boundary prefix, a field named workbook and the spreadsheet part
    // type, and its answer comes back as the same JSON text.
    if (operation == u"workbook") {
        const QByteArray boundary = boundaryOf(request, "----orvane-xlsx-");
        QVERIFY2(!boundary.isEmpty(), request.header("content-type").constData());
        QCOMPARE(request.body, "--" + boundary +
                                   "\r\nContent-Disposition: form-data; name=\"workbook\"; "
                                   "filename=\"items.xlsx\"\r\nContent-Type: " +
                                   kXlsx + "\r\n\r\nPK\x03\x04\r\n--" + boundary + "--\r\n");
        QCOMPARE(outcome.json->dump(), std::string(R"({"rows":[]})"));
    } else if (operation == u"picture") {
        QVERIFY(!boundaryOf(request, "----orvane-").isEmpty());
    } else if (operation == u"template") {
        QCOMPARE(request.body, QByteArray(R"({"items":[]})"));
        QCOMPARE(*outcome.bytes, QByteArray("PK-bytes"));
    } else {
        QVERIFY(request.body.isEmpty());
        QCOMPARE(*outcome.bytes, QByteArray("PK-bytes"));
    }
}

// 4 MiB is 4 × 1024 × 1024 = 4194304 bytes and is still sent. One byte more is refused, and so is
// an empty picture.
void ApiTransfersTest::pictureSizeLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("exactly 4 MiB") << qsizetype(4194304) << true;
    QTest::newRow("4 MiB and one byte") << qsizetype(4194305) << false;
    QTest::newRow("empty") << qsizetype(0) << false;
}

// Each row either uploads and checks that the picture went out whole, or expects a refusal that
// never opens a connection.
void ApiTransfersTest::pictureSizeLimit() {
    QFETCH(qsizetype, size);
    QFETCH(bool, sent);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setFallback(ScriptedResponse::json(200, kProductJson));
    ApiClient client(server.baseUrl(), kDeviceId, QString());

    QByteArray picture(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        // A varying pattern, so a byte that is shifted or dropped would break the comparison
        // below.
        picture[i] = static_cast<char>(i * 31 % 251);
    }
    try {
        awaitTask(ApiTransfers::uploadProductImage(client, picture, QStringLiteral("big.jpg"), 7));
        // Reaching this line means the upload went through, which only the exactly-4 MiB row
        // allows.
        QVERIFY(sent);
        const QByteArray& body = server.requests().at(0).body;
        const QByteArray head = "Content-Type: image/jpeg\r\n\r\n";
        // The picture starts right after its part type and the blank line that follows it.
        const qsizetype start = body.indexOf(head) + head.size();
        QCOMPARE(body.mid(start, size), picture);
        QVERIFY(body.endsWith("--\r\n"));
    } catch (const ApiException& e) {
        QVERIFY(!sent);
        QCOMPARE(e.code(), QStringLiteral("invalid_product_image_size"));
        QCOMPARE(e.message(), QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت."));
        QVERIFY(!e.statusCode());
        // A refusal opens no connection: the server's count must stay at zero during the wait and
        // after it.
        QVERIFY(nothingHappensWithin(20, [&] { return server.connectionCount() == 0; }));
        QCOMPARE(server.connectionCount(), 0);
    }
}

// Each character that is not an ASCII letter, digit, underscore, hyphen or dot becomes one
// underscore per UTF-16 unit. The four Arabic letters give four underscores, and the emoji, one
// character but two units, gives two. CR and LF become underscores too, so they cannot end the
// disposition line and start another header.
void ApiTransfersTest::fileNameIsCleaned_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("sentName");
    QTest::newRow("arabic letters")
        << "picture" << QStringLiteral("صورة.jpg") << QByteArray("____.jpg");
    QTest::newRow("quote and spaces")
        << "picture" << QStringLiteral("my \"best\" pic.jpg") << QByteArray("my__best__pic.jpg");
    QTest::newRow("outside the basic plane")
        << "picture" << QStringLiteral("\U0001F600.jpg") << QByteArray("__.jpg");
    QTest::newRow("line break cannot add a header")
        << "picture" << QStringLiteral("a\r\nX-Evil: 1.jpg") << QByteArray("a__X-Evil__1.jpg");
    QTest::newRow("kept characters") << "workbook" << QStringLiteral("Items_2025-03.v2.xlsx")
                                     << QByteArray("Items_2025-03.v2.xlsx");
    QTest::newRow("workbook, arabic")
        << "workbook" << QStringLiteral("صورة.xlsx") << QByteArray("____.xlsx");
}

// The body's first line is the boundary, so the second is the part's disposition. Splitting on LF
// leaves its CR at the end.
void ApiTransfersTest::fileNameIsCleaned() {
    QFETCH(QString, operation);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, sentName);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(successFor(operation));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    if (operation == u"picture") {
        awaitTask(ApiTransfers::uploadProductImage(client, "x", fileName, 1));
    } else {
        awaitTask(ApiTransfers::uploadWorkbook(client, "x", fileName));
    }
    const QList<QByteArray> lines = server.requests().at(0).body.split('\n');
    QVERIFY(lines.size() > 2);
    const QByteArray field = operation == u"picture" ? "image" : "workbook";
    QCOMPARE(lines.at(1), "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
                              sentName + "\"\r");
}

// Three answers in order: zip bytes, an empty 204 and spreadsheet bytes, for the three requests
// below.
void ApiTransfersTest::downloadsReturnBodyUnchanged() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The length is given explicitly because the data holds a NUL byte, along with CR LF and high
    // bytes, none of which may be altered on the way through.
    const QByteArray binary("PK\x03\x04\x00\xFF\xFE\r\n\x80 end", 14);
    server.enqueue(
        ScriptedResponse::withStatus(200, binary, {{"Content-Type", "application/zip"}}));
    server.enqueue(ScriptedResponse::empty(204));
    server.enqueue(ScriptedResponse::withStatus(200, binary, {{"Content-Type", kXlsx}}));
    ApiClient client(server.baseUrl(), kDeviceId, QString());

    QCOMPARE(awaitTask(client.download(QStringLiteral("/api/operations/export"),
                                       ApiOperations::maxCsvExportBytes)),
             binary);
    // A 204 with no body gives an empty result, not an error.
    const QByteArray nothing = awaitTask(client.download(QStringLiteral("/api/support/bundle"),
                                                         ApiOperations::maxSupportBundleBytes));
    QVERIFY(nothing.isEmpty());

    // The posted document keeps its key order and its text as UTF-8.
    Json rows = Json::array();
    rows.push_back(Json{{"name", "شاي"}, {"barcode", "6281234567890"}});
    QCOMPARE(awaitTask(ApiTransfers::postDownloadJson(client, Json{{"items", rows}})), binary);
    QCOMPARE(server.requests().at(2).body,
             QStringLiteral(R"({"items":[{"name":"شاي","barcode":"6281234567890"}]})").toUtf8());
}

// A picture upload must be answered with a JSON object. An answer that is empty, blank or not JSON
// is reported as a bad upload request, while a JSON array reaches the product reader and fails
// there on its shape.
void ApiTransfersTest::pictureAnswerMustBeJson_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shapeFailure");  // JSON, but no product
    QTest::newRow("empty 200") << 200 << QByteArray() << false;
    QTest::newRow("empty 204") << 204 << QByteArray() << false;
    QTest::newRow("blank") << 200 << QByteArray(" \r\n") << false;
    QTest::newRow("html") << 200 << QByteArray("<html>ok</html>") << false;
    QTest::newRow("array") << 200 << QByteArray("[1]") << true;
}

void ApiTransfersTest::pictureAnswerMustBeJson() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, shapeFailure);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // A 204 is built with no body at all, where every other row is sent as text with its status.
    server.enqueue(status == 204 ? ScriptedResponse::empty(204)
                                 : ScriptedResponse::text(status, body));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    const Outcome outcome = perform(client, QStringLiteral("picture"));
    if (shapeFailure) {
        QVERIFY(holds<JsonShapeException>(outcome.other));
        return;
    }
    QVERIFY(outcome.failure);
    // The code and the Arabic message come with no status, even though the server answered 200 or
    // 204.
    QCOMPARE(outcome.failure->code(), QStringLiteral("invalid_product_image_request"));
    QCOMPARE(outcome.failure->message(), QStringLiteral("تعذر تجهيز طلب رفع صورة المنتج."));
    QVERIFY(!outcome.failure->statusCode());
}

// A leading )]}' line is stripped before parsing, and object keys keep their order. Text that is
// not JSON, or an empty body, throws JsonFormatException, and an array throws JsonShapeException.
void ApiTransfersTest::workbookAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");  // JSON text returned, "format" or "shape"
    QTest::newRow("object, key order kept")
        << QByteArray(R"({"z":[1],"a":{"b":"c"}})") << R"({"z":[1],"a":{"b":"c"}})";
    QTest::newRow("guarded object") << QByteArray(")]}'\n{\"rows\":[]}") << R"({"rows":[]})";
    QTest::newRow("not json") << QByteArray("parsed fine") << "format";
    QTest::newRow("empty") << QByteArray() << "format";
    QTest::newRow("array") << QByteArray("[]") << "shape";
}

void ApiTransfersTest::workbookAnswer() {
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::text(200, body, "application/json"));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    const Outcome result = perform(client, QStringLiteral("workbook"));
    // None of these answers may be reported as an ApiException; they either succeed or fail as
    // JSON errors.
    QVERIFY(!result.failure);
    if (outcome == u"format") {
        QVERIFY(holds<JsonFormatException>(result.other));
    } else if (outcome == u"shape") {
        QVERIFY(holds<JsonShapeException>(result.other));
    } else {
        QVERIFY(result.json);
        QCOMPARE(fromStd(result.json->dump()), outcome);
    }
}

// A known code is lowercased, so Unsupported_Product_Image matches unsupported_product_image, and
// the message then comes from the client's own Arabic text rather than the server's words. A bare
// 404 maps to resource_not_found. With no code, as in the template row, the server's message is
// kept.
void ApiTransfersTest::refusals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");  // downloads only
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");  // empty: none
    QTest::addColumn<QString>("message");
    QTest::newRow("workbook too large")
        << "workbook" << QString() << 413
        << QByteArray(R"({"code":"product_import_workbook_too_large","message":"too many rows"})")
        << "product_import_workbook_too_large"
        << QStringLiteral("ملف Excel يحتوي عددًا أكبر من المنتجات المسموح به في دفعة واحدة.");
    QTest::newRow("picture of another kind")
        << "picture" << QString() << 415 << QByteArray(R"({"code":"Unsupported_Product_Image"})")
        << "unsupported_product_image" << QStringLiteral("اختر صورة بصيغة JPEG أو PNG أو WebP.");
    QTest::newRow("download with a query, not found")
        << "download" << kDownloadPath << 404 << QByteArray() << "resource_not_found"
        << QStringLiteral("المسار المطلوب غير موجود على الخادم.");
    QTest::newRow("saved download, not found")
        << "saved" << kDownloadPath << 404 << QByteArray() << "resource_not_found"
        << QStringLiteral("المسار المطلوب غير موجود على الخادم.");
    // The one path the problem reader tells apart shows that the query is left out.
    QTest::newRow("download, problem path without query")
        << "download" << QStringLiteral("/api/auth/login?next=1") << 401 << QByteArray()
        << "invalid_credentials" << QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");
    QTest::newRow("template, server words")
        << "template" << QString() << 422 << QByteArray(R"({"message":"server words"})") << ""
        << "server words";
}

// Each answer is sent as problem+json. The status must survive into the exception, a refused saved
// download must leave no file, and a download's target keeps its query.
void ApiTransfersTest::refusals() {
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(ScriptedResponse::text(status, body, "application/problem+json"));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    const Outcome outcome = perform(client, operation, path);
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->statusCode(), status);
    QCOMPARE(outcome.failure->code().value_or(QString()), code);
    QCOMPARE(outcome.failure->message(), message);
    QCOMPARE(outcome.leftBehind, QStringList());
    if (operation == u"download" || operation == u"saved") {
        QCOMPARE(server.requests().at(0).target, path.toLatin1());
    }
}

// Only the picture upload adds a code to the message. The other transfers report the address with
// an empty code.
void ApiTransfersTest::socketFailures_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("prefix");  // the message is prefix + server address + suffix
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("code");
    QTest::newRow("picture") << "picture" << QStringLiteral("تعذر رفع صورة المنتج إلى الخادم ")
                             << "."
                             << "product_image_upload_disconnected";
    QTest::newRow("workbook") << "workbook" << QStringLiteral("تعذر رفع ملف Excel إلى الخادم ")
                              << "."
                              << "";
    QTest::newRow("download") << "download" << QStringLiteral("تعذر الاتصال بالخادم ")
                              << QStringLiteral(". تحقق من تشغيل الخادم والشبكة.") << "";
    QTest::newRow("saved download") << "saved" << QStringLiteral("تعذر الاتصال بالخادم ")
                                    << QStringLiteral(". تحقق من تشغيل الخادم والشبكة.") << "";
    QTest::newRow("template") << "template" << QStringLiteral("تعذر الاتصال بالخادم ") << "."
                              << "";
}

// The client points at the address from RefusingPort, so connecting is expected to fail before any
// answer arrives.
void ApiTransfersTest::socketFailures() {
    QFETCH(QString, operation);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, code);
    const RefusingPort nobody;
    const QString base = nobody.baseUrl();
    ApiClient client(base, kDeviceId, QString());
    const Outcome outcome = perform(client, operation);
    QVERIFY(outcome.failure);
    // The expected message is the row's prefix, the address as wrapped by leftToRightIsolate, and
    // the suffix.
    QCOMPARE(outcome.failure->message(), prefix + leftToRightIsolate(base) + suffix);
    QCOMPARE(outcome.failure->code().value_or(QString()), code);
    QVERIFY(!outcome.failure->statusCode());
    QCOMPARE(outcome.leftBehind, QStringList());
}

void ApiTransfersTest::headTimeouts_data() {
    // With the limits scaled by 0.003 the heads may take 90 ms (picture), 540 ms (workbook,
    // template) and 900 ms (download); an ordinary request would get 45 ms.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("headDelayMs");
    QTest::addColumn<QString>("message");  // empty: the answer arrives in time
    QTest::addColumn<QString>("code");
    // Dividing the scaled limits by 0.003 gives 30 s for the picture, 180 s for the workbook and
    // the template, 300 s for downloads, and 15 s for an ordinary request. A delay of 400 ms is
    // well past the picture's 90 ms.
    QTest::newRow("picture late") << "picture" << 400
                                  << QStringLiteral("انتهت مهلة رفع صورة المنتج.")
                                  << "product_image_upload_timeout";
    // 300 ms is past the 45 ms an ordinary request would get, so success shows that the workbook
    // has its own, longer limit.
    QTest::newRow("workbook in time") << "workbook" << 300 << QString() << "";
    QTest::newRow("workbook late")
        << "workbook" << 1200 << QStringLiteral("انتهت مهلة قراءة ملف Excel.") << "";
    QTest::newRow("template in time") << "template" << 300 << QString() << "";
    QTest::newRow("template late")
        << "template" << 1200 << QStringLiteral("انتهت مهلة إنشاء ملف Excel.") << "";
    // 650 ms is under the download's 900 ms, but 1800 ms, in the late rows, is past it.
    QTest::newRow("download in time") << "download" << 650 << QString() << "";
    QTest::newRow("download late")
        << "download" << 1800 << QStringLiteral("انتهت مهلة تنزيل الملف.") << "";
    QTest::newRow("saved download late")
        << "saved" << 1800 << QStringLiteral("انتهت مهلة تنزيل الملف.") << "";
}

void ApiTransfersTest::headTimeouts() {
    QFETCH(QString, operation);
    QFETCH(int, headDelayMs);
    QFETCH(QString, message);
    QFETCH(QString, code);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(successFor(operation).withHeadDelay(headDelayMs));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    // The same scale factor applies to every limit, so the rows can compare delays against the
    // scaled limits.
    client.setTimeouts(answerLimitsScaled(0.003));
    const Outcome outcome = perform(client, operation);
    if (message.isEmpty()) {
        QVERIFY(outcome.succeeded());
        return;
    }
    // The answer would have come after headDelayMs: the time-out's words show that the limit
    // ended the exchange first, where a wall clock would also count a stall of the test itself.
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->message(), message);
    QCOMPARE(outcome.failure->code().value_or(QString()), code);
    QVERIFY(!outcome.failure->statusCode());
    QCOMPARE(outcome.leftBehind, QStringList());
}

void ApiTransfersTest::bodyStreamsPastHeadLimit() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Six pieces with 120 ms between them make the body outlast the download's 300 ms head limit.
    // Getting every piece, after at least 600 ms, shows that the head limit stops counting once
    // the head has arrived.
    const QList<QByteArray> pieces{"PK", "\x03\x04", "part-1", "part-2", "part-3", "end"};
    server.enqueue(ScriptedResponse::streamed(200, pieces, 120, {{"Content-Type", kXlsx}}));
    QList<QByteArray> productPieces;
    // The product JSON is cut into 60-byte pieces sent 80 ms apart, so the whole answer takes
    // longer than the 150 ms body limit.
    for (qsizetype i = 0; i < kProductJson.size(); i += 60) {
        productPieces.push_back(kProductJson.mid(i, 60));
    }
    server.enqueue(ScriptedResponse::streamed(200, productPieces, 80));

    // The download's head may take 300 ms; its body takes more than twice that.
    ApiClient downloads(server.baseUrl(), kDeviceId, QString());
    downloads.setTimeouts(answerLimitsScaled(0.001));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(awaitTask(downloads.download(QStringLiteral("/api/sales/export.xlsx"),
                                          ApiClient::maxWorkbookBytes)),
             pieces.join());
    // The whole body must have arrived and at least 600 ms must have passed, so the transfer
    // outlived the 300 ms head limit.
    QVERIFY(clock.elapsed() >= 600);

    // The picture's answer is JSON, whose body has 30 s (here 150 ms) from its head: an answer
    // that takes 400 ms to come is the upload's time-out.
    ApiClient pictures(server.baseUrl(), kDeviceId, QString());
    // At 0.005 the 30 s JSON body limit becomes 150 ms.
    pictures.setTimeouts(answerLimitsScaled(0.005));
    clock.restart();
    const Outcome outcome = perform(pictures, QStringLiteral("picture"));
    QVERIFY(!outcome.product);
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->message(), QStringLiteral("انتهت مهلة رفع صورة المنتج."));
    QCOMPARE(outcome.failure->code(), QStringLiteral("product_image_upload_timeout"));
    // The failure comes only after the body has been arriving for close to its 150 ms limit, not
    // at the head.
    QVERIFY(clock.elapsed() >= 140);
}

// A saved download has its name only once the whole of it came: one cut short leaves the
// earlier file of that name whole, and nothing beside it.
void ApiTransfersTest::savedDownloadTakesItsNameOnlyWhenWhole() {
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Both answers are chunked CSV that the server holds, so the test pushes the body pieces and
    // decides when each answer ends or breaks.
    const HttpHeaderList chunkedCsv{{"Content-Type", "text/csv"}, {"Transfer-Encoding", "chunked"}};
    server.enqueue(ScriptedResponse::hold(chunkedCsv));
    server.enqueue(ScriptedResponse::hold(chunkedCsv));
    ApiClient client(server.baseUrl(), kDeviceId, QString());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sales.csv"));
    // Both runs save under the same name in the same folder, so a second run that finished would
    // replace the first file.
    const auto saving = [&] {
        return client.saveDownload(QStringLiteral("/api/admin/operations/export/sales"),
                                   ApiOperations::maxCsvExportBytes, folder.path(),
                                   QStringLiteral("sales.csv"));
    };
    const auto contents = [&] {
        QFile file(path);
        // The "(missing)" marker makes a missing file differ from every expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };

    // 300 KiB of 'a' plus "end\r\n", pushed as the first 200 KiB and then the rest.
    const QByteArray whole = QByteArray(300 * 1024, 'a') + "end\r\n";
    // RunningTask lets the download run without being awaited, so the test can feed the held
    // answer in the meantime.
    RunningTask<QString> first(saving());
    QVERIFY(server.waitForHeld(1));
    server.pushHeld(whole.first(200 * 1024));
    server.pushHeld(whole.sliced(200 * 1024));
    server.closeHeld();
    // QTRY_VERIFY keeps the event loop running until the task is done.
    QTRY_VERIFY(first.done);
    QVERIFY(!first.failure);
    QCOMPARE(*first.value, path);
    QCOMPARE(contents(), whole);

    RunningTask<QString> cut(saving());
    QVERIFY(server.waitForHeld(1));
    // A second body is cut off partway through, and the save must fail.
    server.pushHeld(QByteArray(300 * 1024, 'b'));
    server.cutHeld();
    QTRY_VERIFY(cut.done);
    QVERIFY(cut.failure);
    // The first file is still whole, and the folder holds only sales.csv, with no partial or
    // temporary file beside it.
    QCOMPARE(contents(), whole);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"sales.csv"});
}

// Each row sends either a device id with CR LF in it or a token with a non-ASCII letter. The
// picture and download rows expect an ApiException with the given code, and in every row nothing
// is sent.
void ApiTransfersTest::unsafeHeaderSendsNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("unsafeToken");  // else the device identifier is unsafe
    QTest::addColumn<QString>("message");   // empty: a failure that is no ApiException
    QTest::addColumn<QString>("code");
    QTest::newRow("picture") << "picture" << false
                             << QStringLiteral("تعذر تجهيز طلب رفع صورة المنتج.")
                             << "invalid_product_image_request";
    QTest::newRow("picture, token")
        << "picture" << true << QStringLiteral("تعذر تجهيز طلب رفع صورة المنتج.")
        << "invalid_product_image_request";
    QTest::newRow("download")
        << "download" << false
        << QStringLiteral("تعذر تجهيز طلب التنزيل بسبب محارف غير مدعومة في معلومات الجهاز.")
        << "invalid_request_headers";
    QTest::newRow("download, token")
        << "download" << true
        << QStringLiteral("تعذر تجهيز طلب التنزيل بسبب محارف غير مدعومة في معلومات الجهاز.")
        << "invalid_request_headers";
    QTest::newRow("saved download")
        << "saved" << false
        << QStringLiteral("تعذر تجهيز طلب التنزيل بسبب محارف غير مدعومة في معلومات الجهاز.")
        << "invalid_request_headers";
    QTest::newRow("workbook") << "workbook" << false << QString() << "";
    QTest::newRow("template") << "template" << true << QString() << "";
}

void ApiTransfersTest::unsafeHeaderSendsNothing() {
    QFETCH(QString, operation);
    QFETCH(bool, unsafeToken);
    QFETCH(QString, message);
    QFETCH(QString, code);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setFallback(successFor(operation));
    // In the token rows the device id is the plain one and the token carries the unsupported
    // character. In the other rows it is the device id.
    ApiClient client(server.baseUrl(), unsafeToken ? kDeviceId : QStringLiteral("dev\r\nX-Evil: 1"),
                     QString());
    if (unsafeToken) {
        client.setAccessToken(QStringLiteral("tok\u00e9n"));
    }
    const Outcome outcome = perform(client, operation);
    if (message.isEmpty()) {
        QVERIFY(!outcome.failure);
        QVERIFY(outcome.other);
    } else {
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->message(), message);
        QCOMPARE(outcome.failure->code(), code);
        QVERIFY(!outcome.failure->statusCode());
    }
    // A refused download makes no file either.
    QCOMPARE(outcome.leftBehind, QStringList());
    // Whatever kind of failure occurs, no connection is ever opened.
    QVERIFY(nothingHappensWithin(20, [&] { return server.connectionCount() == 0; }));
    QCOMPARE(server.connectionCount(), 0);
}

void ApiTransfersTest::secureAndProtocolFailuresReadAsForAnyRequest_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("shownPath");
    // A cut answer shows the path without its query in the message; the no-TLS rows send nothing,
    // so they show no path.
    QTest::newRow("picture, cut answer") << "picture" << false << "/api/products/42/image";
    QTest::newRow("workbook, cut answer")
        << "workbook" << false << "/api/product-import/parse-xlsx";
    QTest::newRow("download, cut answer") << "download" << false << "/api/sales/export.xlsx";
    QTest::newRow("saved download, cut answer") << "saved" << false << "/api/sales/export.xlsx";
    QTest::newRow("template, cut answer")
        << "template" << false << "/api/product-import/template.xlsx";
    QTest::newRow("picture, no TLS") << "picture" << true << "";
    QTest::newRow("download, no TLS") << "download" << true << "";
    QTest::newRow("saved download, no TLS") << "saved" << true << "";
}

// A failed secure connection or a broken answer gets the ordinary request's Arabic text, the
// path without its query and the transport's own words, not the generic failure.
void ApiTransfersTest::secureAndProtocolFailuresReadAsForAnyRequest() {
    QFETCH(QString, operation);
    QFETCH(bool, secure);
    QFETCH(QString, shownPath);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    if (secure) {
        // An https client meets plain HTTP text here, so the TLS handshake cannot complete.
        server.setFallback(ScriptedResponse::raw("HTTP/1.1 400 Bad Request\r\n\r\n"));
    } else {
        // The server sends a 200 but closes the connection partway through the body, so the answer
        // is broken rather than refused.
        server.setFallback(ScriptedResponse::closeMidBody(200, "0123456789abcdef", 4));
    }
    // Only the secure rows switch the scheme to https on the same port.
    const QString base =
        secure ? QStringLiteral("https://127.0.0.1:%1").arg(server.port()) : server.baseUrl();
    ApiClient client(base, kDeviceId, QString());
    const Outcome outcome = perform(client, operation);
    QVERIFY(outcome.failure);
    QVERIFY(!outcome.failure->statusCode());
    if (secure) {
        QCOMPARE(outcome.failure->message(),
                 QStringLiteral("فشل الاتصال الآمن بالخادم. تحقق من عنوان الخادم والشهادة."));
        // A failed handshake counts as a failure before sending. A cut answer counts as one where
        // the request went out but got no usable answer.
        QCOMPARE(outcome.failure->reach(), RequestReach::BeforeSending);
    } else {
        const QString prefix = QStringLiteral("فشل طلب الخادم للمسار ") +
                               leftToRightIsolate(shownPath) + QStringLiteral(": ");
        // The message must hold the prefix plus some words from the transport, so it is longer
        // than the prefix alone.
        QVERIFY2(outcome.failure->message().startsWith(prefix) &&
                     outcome.failure->message().size() > prefix.size(),
                 qPrintable(outcome.failure->message()));
        QCOMPARE(outcome.failure->code(), QStringLiteral("http_transport_error"));
        QCOMPARE(outcome.failure->reach(), RequestReach::Unanswered);
    }
    // No failure in this test may leave a file behind in the saved download's folder.
    QCOMPARE(outcome.leftBehind, QStringList());
}

ORVANE_TEST_MAIN(ApiTransfersTest)
#include "test_api_transfers.moc"
}  // namespace test_api_transfers
