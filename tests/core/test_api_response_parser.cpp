/*
 * Table-driven Qt tests for three parsing functions: parseApiProblem, which turns an error body,
 * request path and HTTP status into a payload with an optional lower-cased code and a message;
 * decodeApiJson, which decodes a body into a Json value or throws JsonFormatException; and
 * extractJsonPayload, which cuts a candidate JSON slice out of surrounding text. Each test slot
 * has a _data twin that QTest runs first to build named rows. The slot then fetches the columns by
 * name and type, so each addColumn must match its QFETCH exactly. Expected decode failures are not
 * hard-coded: they are computed at run time by asking the JSON library itself, so the rows follow
 * the library's own wording.
 */
#include <QTest>

#include <string>

#include "core/api_exception.h"
#include "core/api_response_parser.h"
#include "support/deep_json.h"
#include "support/test_main.h"

namespace test_api_response_parser {

namespace {

// The path matters only when the body gives no code. Rows show that 400, 401 and 403 get
// login-specific results only when the path equals this string exactly.
const QString kLogin = QStringLiteral("/api/auth/login");
const QString kProducts = QStringLiteral("/api/products");

// These are the fallback messages expected when the body supplies none. Each is paired in the rows
// with the status in its name, and k403Login is used only for 403 on the login path.
const QString k400 = QStringLiteral("رفض الخادم البيانات المرسلة.");
const QString k401 = QStringLiteral("يجب تسجيل الدخول من جديد.");
const QString k403 = QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية.");
const QString k403Login = QStringLiteral("رفض الخادم تسجيل الدخول لهذا الجهاز.");
const QString k404 = QStringLiteral("المسار المطلوب غير موجود على الخادم.");
const QString k409 = QStringLiteral("تعذر تنفيذ العملية بسبب تعارض في البيانات.");
const QString k503 = QStringLiteral("الخادم أو قاعدة البيانات غير متاحين مؤقتًا.");

// A null QString in the expected-code column stands for "no code".
const QString kNoCode;

// This is the expected what() for any body nested more than 64 levels. Rows expect it at 65 and at
// 100000 levels, while 64 levels still decode.
const QString kTooDeep = QStringLiteral("JSON nested deeper than 64 levels");

// Reads the bytes from nestedJson as Latin-1 text. members is passed through unchanged. Rows that
// pass code and message members expect them to be read at 64 levels but lost at 100000.
QString nested(int levels, const QByteArray& members = {}) {
    return QString::fromLatin1(nestedJson(levels, members));
}

// What the JSON library itself reports for a text it cannot read as exactly one value.
QString parserFailure(const QString& text) {
    // Json::parse takes the whole text, so trailing text after the first value, a lone opener or a
    // comment makes it throw. The caught what() becomes the expected failure.
    try {
        [[maybe_unused]] const Json value = Json::parse(text.toUtf8().toStdString());
    } catch (const Json::exception& error) {
        return QString::fromUtf8(error.what());
    }
    // This is a sentinel for text that parses. refusesUnreadableJson rejects it, so a row can
    // never quietly expect a failure that does not happen.
    return QStringLiteral("<parsed>");
}

}  // namespace

// QTest runs each private slot as a test function, and supplies rows to each slot from its _data
// twin.
class ApiResponseParserTest : public QObject {
    Q_OBJECT

private slots:
    void readsProblemBodies_data();
    void readsProblemBodies();
    void decodesJson_data();
    void decodesJson();
    void refusesUnreadableJson_data();
    void refusesUnreadableJson();
    void extractsJsonPayload_data();
    void extractsJsonPayload();
};

// A null code column means the row expects no code at all, which differs from expecting an empty
// code.
void ApiResponseParserTest::readsProblemBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Codes and messages taken from the body.
    QTest::newRow("code lowered, message kept")
        << R"({"code":"Insufficient_Stock","message":"Only 2 left"})" << kProducts << 409
        << "insufficient_stock"
        << "Only 2 left";
    // A title counts as a code only when it is one word. "Bad Request" has a space, so no code
    // results, and detail supplies the message.
    QTest::newRow("two-word title is no code")
        << R"({"type":"about:blank","title":"Bad Request","status":400,"detail":"Name is required."})"
        << kProducts << 400 << kNoCode << "Name is required.";
    // The numeric code is not a string, so it is skipped and the one-word title is lowered to
    // productmissing. With no message member, the 404 fallback message applies.
    QTest::newRow("numeric code passed over for one-word title")
        << R"({"code":404,"title":"ProductMissing"})" << kProducts << 404 << "productmissing"
        << k404;
    // An error string with spaces becomes the message only. The missing code is then filled by the
    // 403 default, access_denied.
    QTest::newRow("error text with spaces is only a message")
        << R"({"error":"You may not do this"})" << kProducts << 403 << "access_denied"
        << "You may not do this";
    QTest::newRow("error word beside error_description")
        << R"({"error":"invalid_grant","error_description":"Password expired"})" << kLogin << 400
        << "invalid_grant"
        << "Password expired";
    // The message is the first non-blank string found across the errors arrays, so the empty entry
    // in Name's array is passed over.
    QTest::newRow("validation array skips blank texts")
        << R"({"title":"One or more validation errors occurred.","errors":{"Name":["","Name is too long"]}})"
        << kProducts << 400 << kNoCode << "Name is too long";
    // Trimming removes tabs, newlines and spaces before lowering. Inner spaces, as in "Only  one",
    // would stay, but here the double space trails and is cut.
    QTest::newRow("values trimmed")
        << "{\"code\":\"  Out_Of_Stock \\t\",\"message\":\"\\n  Only one  \"}" << kProducts << 409
        << "out_of_stock"
        << "Only one";
    // Candidates are tried in a fixed priority, not in body order: code comes before title, and
    // detail before message.
    QTest::newRow("code before title whatever the body order")
        << R"({"title":"second","code":"first"})" << kProducts << 409 << "first" << k409;
    QTest::newRow("detail before message whatever the body order")
        << R"({"message":"second","detail":"first"})" << kProducts << 409 << kNoCode << "first";
    // A blank string counts as absent. The blank code falls through to title Conflict, lowered to
    // conflict, and the empty detail falls through to message Taken.
    QTest::newRow("blank members passed over")
        << R"({"code":"   ","title":"Conflict","detail":"","message":"Taken"})" << kProducts << 409
        << "conflict"
        << "Taken";
    // Only string values are candidates. true, null, 5, the array and the object are all skipped
    // until errorCode E_17 and description Plain supply strings.
    QTest::newRow("non-text members passed over")
        << R"({"code":true,"title":null,"errorCode":"E_17","detail":5,"message":["x"],"error_description":{"a":"b"},"description":"Plain"})"
        << kProducts << 409 << "e_17"
        << "Plain";
    QTest::newRow("error_code and description")
        << R"({"error_code":"Stock_Low","description":"Low"})" << kProducts << 409 << "stock_low"
        << "Low";
    // Lowering covers non-ASCII letters as well, so É becomes é and Δ becomes δ.
    QTest::newRow("unicode code lowered")
        << R"({"code":"ÉCHEC_Δ","message":"m"})" << kProducts << 409 << "échec_δ"
        << "m";

    // The "error" member.
    QTest::newRow("error text fills only what is missing")
        << R"({"code":"own_code","error":"Something failed"})" << kProducts << 409 << "own_code"
        << "Something failed";
    // The error string only fills gaps. Here code and message are both present, so other_code is
    // used for neither.
    QTest::newRow("error text changes nothing already found")
        << R"({"code":"own_code","message":"Own","error":"other_code"})" << kProducts << 409
        << "own_code"
        << "Own";
    // A blank error string is ignored, leaving both 403 defaults in place.
    QTest::newRow("blank error text ignored")
        << R"({"error":"   "})" << kProducts << 403 << "access_denied" << k403;
    // An error object is searched with the same member names as the top level, and its values are
    // lowered and kept as they are elsewhere.
    QTest::newRow("error object")
        << R"({"error":{"code":"Nested_Code","message":"Nested message"}})" << kProducts << 409
        << "nested_code"
        << "Nested message";
    QTest::newRow("error object title and detail")
        << R"({"error":{"title":"Locked","detail":"In use"}})" << kProducts << 409 << "locked"
        << "In use";
    QTest::newRow("error object errorCode and description")
        << R"({"error":{"errorCode":"X1","description":"Described"}})" << kProducts << 409 << "x1"
        << "Described";
    // Inside an error object, error_code and error_description are not read, although the top
    // level reads them. The 403 defaults therefore apply.
    QTest::newRow("error object reads no error_code nor error_description")
        << R"({"error":{"error_code":"hidden","error_description":"hidden"}})" << kProducts << 403
        << "access_denied" << k403;
    // Top-level values win. The top title gives the code top, and the nested object supplies only
    // the missing message.
    QTest::newRow("error object fills only what is missing")
        << R"({"title":"Top","error":{"code":"inner","message":"Inner"}})" << kProducts << 409
        << "top"
        << "Inner";
    // An error array is neither a string nor an object, so it is skipped and the 404 defaults
    // apply.
    QTest::newRow("error array ignored")
        << R"({"error":["a_code"]})" << kProducts << 404 << "resource_not_found" << k404;
    // The error member is consulted before the errors map, even though errors comes first in the
    // body.
    QTest::newRow("error before errors")
        << R"({"errors":{"a":["From errors"]},"error":"From error"})" << kProducts << 400 << kNoCode
        << "From error";

    // Validation maps.
    QTest::newRow("errors only when no message")
        << R"({"message":"Top","errors":{"a":["From errors"]}})" << kProducts << 400 << kNoCode
        << "Top";
    // Map members are scanned in body order, which relies on the Json type keeping insertion
    // order. Sorted order would give "Alpha second" instead.
    QTest::newRow("errors members in body order")
        << R"({"errors":{"zeta":["Zeta first"],"alpha":["Alpha second"]}})" << kProducts << 400
        << kNoCode << "Zeta first";
    // A map member may hold a plain string instead of an array. The blank "a" is skipped and " B
    // text " is trimmed.
    QTest::newRow("errors member text")
        << R"({"errors":{"a":"  ","b":" B text "}})" << kProducts << 400 << kNoCode << "B text";
    // Objects, numbers and nested arrays are skipped. Inside c's array, 1, the blank string and
    // ["x"] are passed over until "C text".
    QTest::newRow("errors other members passed over")
        << R"({"errors":{"a":{"x":"nested"},"b":7,"c":[1,"  ",["x"],"C text"]}})" << kProducts
        << 400 << kNoCode << "C text";
    QTest::newRow("errors member with blank array then text")
        << R"({"errors":{"a":["",""],"b":"B"}})" << kProducts << 400 << kNoCode << "B";
    // errors must be an object. An array or a string there is ignored, leaving the 400 fallback
    // message.
    QTest::newRow("errors array is no map")
        << R"({"errors":["Not read"]})" << kProducts << 400 << kNoCode << k400;
    QTest::newRow("errors text is no map")
        << R"({"errors":"Not read"})" << kProducts << 400 << kNoCode << k400;

    // Candidates that do not look like codes.
    QTest::newRow("URI code refused, title not consulted")
        << R"({"code":"https://example.com/problems/stock","title":"stock"})" << kProducts << 403
        << "access_denied" << k403;
    // A candidate with a scheme is refused as a code. The URI row above also shows that a refused
    // code ends the code search, so its title is never tried.
    QTest::newRow("URN code refused")
        << R"({"code":"urn:problem:stock","message":"m"})" << kProducts << 409 << kNoCode << "m";
    // A slash also disqualifies a candidate. The 404 default code still fills in, while the
    // message member is kept.
    QTest::newRow("path code refused")
        << R"({"title":"stock/low","message":"m"})" << kProducts << 404 << "resource_not_found"
        << "m";

    // Empty and unreadable bodies: the status and path decide.
    QTest::newRow("login 401 empty") << "" << kLogin << 401 << "invalid_credentials" << k401;
    // Off the login path a 401 maps to authentication_required; on it, the row above gives
    // invalid_credentials.
    QTest::newRow("other 401 empty") << "" << kProducts << 401 << "authentication_required" << k401;
    QTest::newRow("login 400 empty") << "" << kLogin << 400 << "invalid_login_request" << k400;
    QTest::newRow("login 403 empty") << "" << kLogin << 403 << "login_forbidden" << k403Login;
    // A 404 on the login path gets no code at all, unlike a 404 on any other path.
    QTest::newRow("login 404 empty") << "" << kLogin << 404 << kNoCode << k404;
    // A status without a fixed message gets a generic one that embeds the number, as 500 does here
    // and 502 and 418 do below.
    QTest::newRow("login 500 empty")
        << "" << kLogin << 500 << kNoCode << QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
    QTest::newRow("other 403 empty") << "" << kProducts << 403 << "access_denied" << k403;
    QTest::newRow("other 404 empty") << "" << kProducts << 404 << "resource_not_found" << k404;
    // Off the login path, 400, 409 and 503 have a fixed message but no code.
    QTest::newRow("other 400 empty") << "" << kProducts << 400 << kNoCode << k400;
    QTest::newRow("409 empty") << "" << kProducts << 409 << kNoCode << k409;
    QTest::newRow("503 empty") << "" << kProducts << 503 << kNoCode << k503;
    // The path is compared exactly, so a trailing slash makes this a non-login path.
    QTest::newRow("login path with trailing slash is another path")
        << ""
        << "/api/auth/login/" << 401 << "authentication_required" << k401;
    // The comparison is case-sensitive, so this 403 gets the general access_denied rather than
    // login_forbidden.
    QTest::newRow("login path case matters") << ""
                                             << "/api/Auth/Login" << 403 << "access_denied" << k403;
    // A byte-order mark, CR LF and a no-break space all trim away, so this body counts as empty.
    QTest::newRow("blank body with byte-order mark")
        << "\uFEFF \r\n\u00A0" << kProducts << 401 << "authentication_required" << k401;
    // This HTML holds no brace or bracket, so nothing can be extracted and the 502 generic message
    // applies.
    QTest::newRow("502 html page")
        << "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>" << kProducts
        << 502 << kNoCode << QStringLiteral("فشل الطلب إلى الخادم (HTTP 502).");
    // Truncated JSON fails to decode, and the row expects the same result as an empty body.
    QTest::newRow("truncated JSON")
        << R"({"code":"x")" << kProducts << 404 << "resource_not_found" << k404;
    // Bodies that decode but are not objects have no members, so the status defaults apply.
    QTest::newRow("array body") << R"(["denied"])" << kProducts << 403 << "access_denied" << k403;
    QTest::newRow("text body") << R"("denied")" << kProducts << 403 << "access_denied" << k403;
    QTest::newRow("number body") << "42" << kLogin << 401 << "invalid_credentials" << k401;
    // An empty object supplies no code or message, and 418 has neither a fixed code nor a fixed
    // message.
    QTest::newRow("empty object") << "{}" << kProducts << 418 << kNoCode
                                  << QStringLiteral("فشل الطلب إلى الخادم (HTTP 418).");
    // Past 64 levels the body is refused before any member is read. The deep code and message are
    // lost, and only the status and path decide the result.
    QTest::newRow("nested far too deep to the login")
        << nested(100000, R"("code":"deep_code","message":"Deep words")") << kLogin << 400
        << "invalid_login_request" << k400;
    QTest::newRow("nested far too deep to a sale")
        << nested(100000, R"("code":"deep_code","message":"Deep words")")
        << QStringLiteral("/api/sales") << 409 << kNoCode << k409;
    // Exactly 64 levels still decodes, and the members inside are found and lowered as usual.
    QTest::newRow("nested to the limit")
        << nested(64, R"("code":"deep_code","message":"Deep words")") << kLogin << 400
        << "deep_code"
        << "Deep words";

    // Bodies the tolerant decoder still reads.
    QTest::newRow("anti-hijacking line")
        << ")]}'\n{\"code\":\"Wrapped\",\"message\":\"Read\"}" << kProducts << 409 << "wrapped"
        << "Read";
    // Log text on both sides of the object is cut away before decoding, so code and detail are
    // read.
    QTest::newRow("log line around the object")
        << "2024-01-01 ERROR {\"code\":\"logged\",\"detail\":\"Read\"} (end)" << kProducts << 500
        << "logged"
        << "Read";
    // The non-ASCII message is compared exactly, with no change beyond trimming.
    QTest::newRow("arabic message") << R"({"code":"x","message":"رسالة الخادم"})" << kProducts
                                    << 409 << "x" << QStringLiteral("رسالة الخادم");
}

void ApiResponseParserTest::readsProblemBodies() {
    QFETCH(QString, body);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);

    const ApiProblemPayload payload = parseApiProblem(body, path, status);
    QCOMPARE(payload.message, message);
    // Comparing has_value with !isNull checks that a code is absent as well as present, before the
    // value itself is compared.
    QCOMPARE(payload.code.has_value(), !code.isNull());
    if (payload.code) {
        QCOMPARE(*payload.code, code);
    }
}

void ApiResponseParserTest::decodesJson_data() {
    QTest::addColumn<QString>("text");
    // The expected text is compared with dump() at no indent, so it must be written without
    // spaces.
    QTest::addColumn<QString>("json");  // the decoded value, written back compactly

    QTest::newRow("object") << R"({"a":1})"
                            << R"({"a":1})";
    QTest::newRow("key order kept") << R"({"b":1,"a":2})"
                                    << R"({"b":1,"a":2})";
    QTest::newRow("white space around") << " \r\n\t[1, 2]\n "
                                        << "[1,2]";
    QTest::newRow("byte-order mark") << "\uFEFF{\"a\":true}"
                                     << R"({"a":true})";
    // Byte-order marks are stripped like white space at both ends, even when repeated and mixed
    // with spaces.
    QTest::newRow("byte-order mark behind white space") << " \uFEFF \uFEFF{\"a\":true}\uFEFF"
                                                        << R"({"a":true})";
    // Unicode spaces beyond ASCII white space are trimmed too, while the é inside the string
    // stays.
    QTest::newRow("unicode spaces trimmed") << "\u00A0\u2003{\"a\":\"\u00E9\"}\u3000\u202F"
                                            << "{\"a\":\"\u00E9\"}";
    QTest::newRow("arabic text") << R"({"m":"رفض"})"
                                 << R"({"m":"رفض"})";
    // A leading )]}' prefix followed by a line feed is dropped.
    QTest::newRow("anti-hijacking line") << ")]}'\n{\"a\":1}"
                                         << R"({"a":1})";
    // A comma after the prefix and a CR LF line end are accepted as well.
    QTest::newRow("anti-hijacking line with comma") << ")]}',\r\n   [\"x\"]"
                                                    << R"(["x"])";
    QTest::newRow("anti-hijacking after white space") << "\n )]}'\n\n{}"
                                                      << "{}";
    // Only one prefix is dropped. The text left still fails as a whole, and the slice from the
    // first [ to the last ] yields [1].
    QTest::newRow("second anti-hijacking line cut by the slice") << ")]}'\n)]}'\n[1]"
                                                                 << "[1]";
    // The slice runs from the first opener to the last closer of the same kind, so log text on
    // both sides is cut away.
    QTest::newRow("log line on both sides") << "INFO 12:00 answer={\"a\":{\"b\":[2]}} status=ok"
                                            << R"({"a":{"b":[2]}})";
    QTest::newRow("html wrapper") << "<html><body><pre>{\"a\":1}</pre></body></html>"
                                  << R"({"a":1})";
    QTest::newRow("array then trailing word") << "[1,2] done"
                                              << "[1,2]";
    // The first opener, [, decides the closer kind, so the trailing } falls outside the slice.
    QTest::newRow("array opener first") << "rows: [{\"a\":1}] }"
                                        << R"([{"a":1}])";
    QTest::newRow("object opener first") << "x {\"a\":[1]} ]"
                                         << R"({"a":[1]})";
    QTest::newRow("number") << "42"
                            << "42";
    QTest::newRow("negative fraction") << "-1.5"
                                       << "-1.5";
    QTest::newRow("text") << R"("text")"
                          << R"("text")";
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("false") << " false "
                           << "false";
    // Exactly 64 levels decode and dump back to identical text.
    QTest::newRow("nested to the limit") << nested(64) << nested(64);
}

void ApiResponseParserTest::decodesJson() {
    QFETCH(QString, text);
    QFETCH(QString, json);

    // dump() with no arguments writes compact JSON, which the expected column matches.
    QCOMPARE(QString::fromStdString(decodeApiJson(text).dump()), json);
}

void ApiResponseParserTest::refusesUnreadableJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");

    // This is the failure for a body that is blank after trimming white space, byte-order marks
    // and Unicode spaces.
    const QString empty = QStringLiteral("The response body is empty.");
    QTest::newRow("empty") << "" << empty;
    QTest::newRow("white space only") << " \r\n\t " << empty;
    // U+2028, the line separator, is trimmed as space too.
    QTest::newRow("byte-order marks and unicode spaces") << "\uFEFF\u00A0\uFEFF\u2028" << empty;

    // The whole text is the slice, so the first failure stands.
    QTest::newRow("two objects in a row")
        << R"({"a":1}{"b":2})" << parserFailure(R"({"a":1}{"b":2})");
    // A lone opener has no closer, so no slice exists and the whole-text failure is reported.
    QTest::newRow("opener alone") << "{" << parserFailure("{");
    // Without a line feed the prefix is not dropped, and the text fails as it stands.
    QTest::newRow("anti-hijacking without line feed") << ")]}'" << parserFailure(")]}'");
    // Trimming comes first, so a line feed that only trails the prefix is gone before it counts.
    QTest::newRow("anti-hijacking line alone") << ")]}'\n  \n" << parserFailure(")]}'");
    // With no opener there is no slice, so the library's failure for the whole text stands.
    QTest::newRow("no opener") << "not json" << parserFailure("not json");
    QTest::newRow("closer before opener") << "] [" << parserFailure("] [");
    QTest::newRow("no matching closer") << "x { ]" << parserFailure("x { ]");
    QTest::newRow("comment") << "// c\n1" << parserFailure("// c\n1");
    // The row expects decodeApiJson to fail with whatever the library reports for 1e999, not to
    // return a value.
    QTest::newRow("number too large") << "1e999" << parserFailure("1e999");

    // A shorter slice that fails too: its failure is the one reported.
    QTest::newRow("bad slice") << "log {bad} end" << parserFailure("{bad}");
    // The slice runs from the first { to the last }, so both objects stay inside it and it fails
    // as two values.
    QTest::newRow("two objects inside a log line")
        << R"(log {"a":1} {"b":2} end)" << parserFailure(R"({"a":1} {"b":2})");

    // Read no deeper than the limit, whatever follows.
    QTest::newRow("nested past the limit") << nested(65) << kTooDeep;
    // The depth check reports kTooDeep instead of the library's own error, even for 100000 levels
    // and inside a log line.
    QTest::newRow("nested far too deep") << nested(100000) << kTooDeep;
    QTest::newRow("nested far too deep inside a log line")
        << "log " + nested(100000) + " end" << kTooDeep;
}

// The row's expected failure must be non-empty and not the parsed sentinel. Any decoded value
// fails the row with its dump. Only JsonFormatException is caught, so any other exception type
// fails the test.
void ApiResponseParserTest::refusesUnreadableJson() {
    QFETCH(QString, text);
    QFETCH(QString, failure);

    QVERIFY(!failure.isEmpty());
    QVERIFY(failure != QStringLiteral("<parsed>"));
    try {
        const Json value = decodeApiJson(text);
        QFAIL(
            qPrintable(QStringLiteral("decoded as %1").arg(QString::fromStdString(value.dump()))));
    } catch (const JsonFormatException& error) {
        QCOMPARE(QString::fromUtf8(error.what()), failure);
    }
}

// found=false rows carry a null slice, which is never compared.
void ApiResponseParserTest::extractsJsonPayload_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("slice");

    QTest::newRow("no opener") << "plain text ] }" << false << QString();
    QTest::newRow("object in a line") << "a {\"x\":1} b" << true << "{\"x\":1}";
    QTest::newRow("array in a line") << "a [1] b" << true << "[1]";
    QTest::newRow("whole text") << "{}" << true << "{}";
    // The first opener fixes the closer kind, so {2} is left out even though it follows.
    QTest::newRow("first opener decides the closer") << "[1] {2}" << true << "[1]";
    // The slice ends at the last closer of the opener's kind, taking in any other brackets
    // between.
    QTest::newRow("last closer of that kind") << "{a} [b] {c} ]" << true << "{a} [b] {c}";
    // No bracket matching is done. The inner } is plain text, and the slice ends at the last ].
    QTest::newRow("not bracket-matched") << "x [y} ] z" << true << "[y} ]";
    // A closer counts only after the opener, so the leading } is ignored and the final { has
    // nothing to close it.
    QTest::newRow("closer only before opener") << "} {" << false << QString();
    QTest::newRow("opener alone") << "{" << false << QString();
    // A closer of the other kind does not end the slice, so no slice is found.
    QTest::newRow("other closer only") << "{ ]" << false << QString();
}

void ApiResponseParserTest::extractsJsonPayload() {
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, slice);

    const std::optional<QString> result = ::extractJsonPayload(text);
    QCOMPARE(result.has_value(), found);
    if (result) {
        QCOMPARE(*result, slice);
    }
}

// The moc include after this line supplies the meta-object code for the Q_OBJECT test class
// defined in this .cpp file.
ORVANE_TEST_MAIN(ApiResponseParserTest)
#include "test_api_response_parser.moc"
}  // namespace test_api_response_parser
