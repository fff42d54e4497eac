// The one reader of JSON text: it reads what the library reads, fails with the library's
// words, and refuses a document nested past maximumJsonDepth however deep it goes.
#include <QTest>

#include <string>

#include "core/json_parse.h"
#include "support/deep_json.h"
#include "support/test_main.h"

namespace test_json_parse {

namespace {

// Gives a text nested exactly levels deep with nothing else in it: arrays(3) is [[[]]].
QByteArray arrays(int levels) {
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

// Nests levels objects, each the only member "a" of the one outside it: objects(2) gives {"a":{}},
// so the innermost {} is the levels-th level open.
QByteArray objects(int levels) {
    return QByteArray(R"({"a":)").repeated(levels - 1) + "{}" + QByteArray(levels - 1, '}');
}

// What the library itself says of a text it cannot read as exactly one value.
QString libraryFailure(const QByteArray& text) {
    // Parses with the library straight from the bytes and hands back its what() text, or a
    // sentinel when the text is read without a throw.
    try {
        [[maybe_unused]] const Json value = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        return QString::fromUtf8(error.what());
    }
    // The sentinel lets the failure test tell a row the library accepts from one it refuses,
    // instead of comparing parseJson's words with nothing.
    return QStringLiteral("<parsed>");
}

// The exact refusal parseJson gives for depth; the rows below read at 64 open levels and fail at
// 65, so the limit is inclusive.
const QString tooDeep = QStringLiteral("JSON nested deeper than 64 levels");

}  // namespace

class JsonParseTest : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatNestsPastTheLimit_data();
    void refusesWhatNestsPastTheLimit();
    void readsWhatTheLibraryReads_data();
    void readsWhatTheLibraryReads();
    void failsWithTheLibrarysWords_data();
    void failsWithTheLibrarysWords();
};

void JsonParseTest::refusesWhatNestsPastTheLimit_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");

    QTest::newRow("arrays at the limit") << arrays(64) << true;
    QTest::newRow("arrays past the limit") << arrays(65) << false;
    QTest::newRow("objects at the limit") << objects(64) << true;
    QTest::newRow("objects past the limit") << objects(65) << false;
    QTest::newRow("a member at the limit, more after it") << nestedJson(64) << true;
    QTest::newRow("a member past the limit, more after it") << nestedJson(65) << false;
    // Only the levels still open count: a closed one leaves room for its siblings.
    QTest::newRow("siblings each at the limit")
        << '[' + arrays(63) + ',' + objects(63) + ',' + arrays(63) + ']' << true;
    // The shallow members close before the deep one starts, and the deep array sits inside the
    // outer one, so it reaches 65 open levels.
    QTest::newRow("past the limit after shallow members")
        << "[1,{\"b\":[]}," + arrays(64) + ']' << false;
    // These rows go far past the limit, and the cut-off one never closes at all, yet each must
    // fail with the depth words and not with a truncation error.
    QTest::newRow("far too deep, more members after") << nestedJson(100000) << false;
    QTest::newRow("far too deep, arrays") << arrays(100000) << false;
    QTest::newRow("far too deep, objects") << objects(100000) << false;
    QTest::newRow("far too deep and cut off") << QByteArray(100000, '[') << false;
}

void JsonParseTest::refusesWhatNestsPastTheLimit() {
    QFETCH(QByteArray, text);
    QFETCH(bool, read);

    std::string failure;
    const std::optional<Json> value = parseJson(text, &failure);
    QCOMPARE(value.has_value(), read);
    if (read) {
        // dump() writes compact text, so these rows, written without spaces, must come back byte
        // for byte.
        QCOMPARE(QByteArray::fromStdString(value->dump()), text);
        QVERIFY(failure.empty());
    } else {
        QCOMPARE(QString::fromStdString(failure), tooDeep);
    }
}

void JsonParseTest::readsWhatTheLibraryReads_data() {
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("key order and every kind of value")
        << QByteArray(R"({"z":1,"a":-2,"m":1.0,"u":18446744073709551615,"t":"نص","n":null,)"
                      R"("b":[true,false,{}],"e":"\u00e9\n"})");
    QTest::newRow("a repeated key keeps its last value") << QByteArray(R"({"a":1,"a":2})");
    QTest::newRow("a scalar alone") << QByteArray(" 42 ");
    QTest::newRow("white space around") << QByteArray("\r\n\t[1, 2]\n");
    QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("a large list") << '[' + QByteArray(R"({"id":7,"name":"شاي"},)").repeated(5000) +
                                         "{}]";
}

void JsonParseTest::readsWhatTheLibraryReads() {
    QFETCH(QByteArray, text);

    const std::optional<Json> value = parseJson(text);
    QVERIFY(value);
    const Json expected = Json::parse(text.begin(), text.end());
    // The dumped texts are compared, not the values, so key order and number forms must match as
    // well as content.
    QCOMPARE(QString::fromStdString(value->dump()), QString::fromStdString(expected.dump()));
}

void JsonParseTest::failsWithTheLibrarysWords_data() {
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("white space only") << QByteArray(" \n ");
    QTest::newRow("trailing text") << QByteArray("{} x");
    QTest::newRow("two documents") << QByteArray("[1][2]");
    QTest::newRow("a member without a value") << QByteArray(R"({"a":})");
    QTest::newRow("cut off") << QByteArray(R"({"a":[1,)");
    // 1e999 is past the range of a double, and the row expects the library to refuse it.
    QTest::newRow("a number too large") << QByteArray("[1e999]");
    QTest::newRow("not UTF-8") << QByteArray("\"\xff\"");
    QTest::newRow("a comment") << QByteArray("// c\n1");
}

void JsonParseTest::failsWithTheLibrarysWords() {
    QFETCH(QByteArray, text);

    // Taken from the library at run time, so the expectation follows whatever words the linked
    // library gives.
    const QString expected = libraryFailure(text);
    QVERIFY(expected != u"<parsed>");
    std::string failure;
    QVERIFY(!parseJson(text, &failure));
    QCOMPARE(QString::fromStdString(failure), expected);
    // Without a place for the words, the same refusal.
    QVERIFY(!parseJson(text));
}

ORVANE_TEST_MAIN(JsonParseTest)
#include "test_json_parse.moc"
}  // namespace test_json_parse
