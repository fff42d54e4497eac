/*
 * Tests friendlyMessage, which picks the text shown for a problem. With no code, or with a code it
 * does not know, it returns the given message unchanged; with a known code it returns that code's
 * fixed text, whatever the message was. Codes match only exactly, so case, spaces, prefixes and
 * longer strings all fall through. The table's size is pinned, and parseApiProblem is given an
 * empty body with a path and status to check which codes it infers and what text they produce. The
 * request-failure texts are checked to wrap a path or address in left-to-right isolates, so it is
 * drawn in reading order inside right-to-left text.
 */
#include <QTest>

#include <optional>

#include "core/api_response_parser.h"
#include "core/problem_messages.h"
#include "core/text.h"
#include "support/drawn_order.h"
#include "support/test_main.h"

namespace test_problem_messages {

namespace {

// The table's text for insufficient_stock. It is both the expected replacement and a message that
// must pass through untouched when no code is given.
const QString kInsufficientStock = QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون.");

}  // namespace

// Each slot ending in _data supplies the rows for the slot of the same name, following QTest's
// naming rule.
class ProblemMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void keepsMessageWithoutCode_data();
    void keepsMessageWithoutCode();
    void replacesKnownCode_data();
    void replacesKnownCode();
    void keepsMessageForUnknownCode_data();
    void keepsMessageForUnknownCode();
    void tableTexts_data();
    void tableTexts();
    void tableHoldsEveryCode();
    void inferredCodes_data();
    void inferredCodes();
    void aPathOrAnAddressReadsLeftToRight_data();
    void aPathOrAnAddressReadsLeftToRight();
};

void ProblemMessagesTest::keepsMessageWithoutCode_data() {
    QTest::addColumn<QString>("message");

    // The messages include the table's own text and an Arabic default text, to show that without a
    // code nothing is looked up from the message. An empty message comes back empty.
    QTest::newRow("server text") << "Only 2 left";
    QTest::newRow("default text") << QStringLiteral("فشل الطلب إلى الخادم (HTTP 502).");
    QTest::newRow("table text") << kInsufficientStock;
    QTest::newRow("empty") << "";
}

void ProblemMessagesTest::keepsMessageWithoutCode() {
    QFETCH(QString, message);

    QCOMPARE(friendlyMessage(std::nullopt, message), message);
}

void ProblemMessagesTest::replacesKnownCode_data() {
    QTest::addColumn<QString>("message");

    // Server text, Arabic text, a default text and an empty string all lead to the same result, so
    // once the code is known the message plays no part.
    QTest::newRow("server text") << "Not enough stock for product 17";
    QTest::newRow("arabic server text") << QStringLiteral("لا يوجد مخزون");
    QTest::newRow("default text") << QStringLiteral("تعذر تنفيذ العملية بسبب تعارض في البيانات.");
    QTest::newRow("empty") << "";
}

void ProblemMessagesTest::replacesKnownCode() {
    QFETCH(QString, message);

    QCOMPARE(friendlyMessage(QStringLiteral("insufficient_stock"), message), kInsufficientStock);
}

void ProblemMessagesTest::keepsMessageForUnknownCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // An empty string is a code that is present but unknown, unlike the std::nullopt used in
    // keepsMessageWithoutCode, and it still keeps the message.
    QTest::newRow("code of a newer server") << "loyalty_card_expired"
                                            << "Card expired";
    QTest::newRow("unknown code, default text")
        << "quota_exceeded" << QStringLiteral("فشل الطلب إلى الخادم (HTTP 429).");
    // These rows show the lookup is an exact, case-sensitive match on the whole code, with no
    // trimming or prefix matching.
    QTest::newRow("upper case") << "INSUFFICIENT_STOCK"
                                << "Not enough";
    QTest::newRow("mixed case") << "Insufficient_Stock"
                                << "Not enough";
    QTest::newRow("leading space") << " insufficient_stock"
                                   << "Not enough";
    QTest::newRow("trailing space") << "insufficient_stock "
                                    << "Not enough";
    QTest::newRow("prefix of a code") << "insufficient"
                                      << "Not enough";
    QTest::newRow("longer than a code") << "insufficient_stock_now"
                                        << "Not enough";
    QTest::newRow("empty code") << ""
                                << "Server text";
}

void ProblemMessagesTest::keepsMessageForUnknownCode() {
    QFETCH(QString, code);
    QFETCH(QString, message);

    QCOMPARE(friendlyMessage(code, message), message);
}

void ProblemMessagesTest::tableTexts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    // One row per code checked here, each with its exact text; changing a text in the table means
    // changing it here too.
    QTest::newRow("invalid_credentials")
        << QStringLiteral("invalid_credentials")
        << QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");
    QTest::newRow("login_forbidden") << QStringLiteral("login_forbidden")
                                     << QStringLiteral(
                                            "رفض الخادم تسجيل الدخول لهذا الجهاز. إذا كان الهاتف "
                                            "جديدًا، استخدم رمز الاقتران من جهاز المالك.");
    QTest::newRow("invalid_server_response")
        << QStringLiteral("invalid_server_response")
        << QStringLiteral(
               "وصل التطبيق إلى الخادم، لكن تعذر قراءة استجابته. حدّث الخادم والتطبيق إلى النسخة "
               "المتوافقة.");
    QTest::newRow("invalid_product_image_size")
        << QStringLiteral("invalid_product_image_size")
        << QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت.");
    QTest::newRow("access_denied")
        << QStringLiteral("access_denied") << QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية.");
    QTest::newRow("resource_not_found") << QStringLiteral("resource_not_found")
                                        << QStringLiteral("المسار المطلوب غير موجود على الخادم.");
    QTest::newRow("authentication_required")
        << QStringLiteral("authentication_required")
        << QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.");
    QTest::newRow("insufficient_stock") << QStringLiteral("insufficient_stock")
                                        << QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون.");
    QTest::newRow("invalid_ean13_checksum")
        << QStringLiteral("invalid_ean13_checksum")
        << QStringLiteral("الباركود EAN-13 غير صحيح: رقم التحقق الأخير لا يطابق الكود.");
    QTest::newRow("manual_weight_not_allowed")
        << QStringLiteral("manual_weight_not_allowed")
        << QStringLiteral("هذا المنتج لا يقبل الوزن اليدوي؛ استعمل ملصق الميزان.");
    QTest::newRow("system_scale_profile_cannot_be_deleted")
        << QStringLiteral("system_scale_profile_cannot_be_deleted")
        << QStringLiteral("يمكن تعديل القالب المدمج أو تعطيله، ولا يمكن حذفه.");
    QTest::newRow("weak_password")
        << QStringLiteral("weak_password")
        << QStringLiteral("يجب أن تتكون كلمة المرور من 8 محارف على الأقل.");
    QTest::newRow("maintenance_credential_not_configured")
        << QStringLiteral("maintenance_credential_not_configured")
        << QStringLiteral("اعتماد صيانة MySQL المشفر غير مهيأ على جهاز الخادم.");
    QTest::newRow("invalid_export_kind") << QStringLiteral("invalid_export_kind")
                                         << QStringLiteral("نوع التصدير المطلوب غير مدعوم.");
}

void ProblemMessagesTest::tableTexts() {
    QFETCH(QString, code);
    QFETCH(QString, text);

    // "server text" is passed as the message, so a code missing from the table shows up as that
    // text coming back.
    QCOMPARE(friendlyMessage(code, QStringLiteral("server text")), text);
}

void ProblemMessagesTest::tableHoldsEveryCode() {
    // The count of codes the table holds. Adding or removing a code must change this number, even
    // if no row above checks that code.
    QCOMPARE(knownProblemCodeCount(), qsizetype(86));
}

// The codes the problem reader infers from a bare status: two of them keep the status's default
// text, the others replace it.
void ProblemMessagesTest::inferredCodes_data() {
    // A path and status go in with no body, and the text the user would see comes out. The login
    // path changes what 401 and 403 mean and adds a code for 400.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");

    QTest::newRow("403 access_denied")
        << "/api/products" << 403 << QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية.");
    QTest::newRow("404 resource_not_found")
        << "/api/products" << 404 << QStringLiteral("المسار المطلوب غير موجود على الخادم.");
    QTest::newRow("401 authentication_required")
        << "/api/products" << 401 << QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.");
    // The same 401 that gives authentication_required elsewhere means wrong credentials on the
    // login path.
    QTest::newRow("login 401 invalid_credentials")
        << "/api/auth/login" << 401 << QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");
    QTest::newRow("login 400 invalid_login_request")
        << "/api/auth/login" << 400 << QStringLiteral("تحقق من اسم المستخدم وكلمة المرور.");
    QTest::newRow("login 403 login_forbidden")
        << "/api/auth/login" << 403
        << QStringLiteral(
               "رفض الخادم تسجيل الدخول لهذا الجهاز. إذا كان الهاتف جديدًا، استخدم رمز الاقتران من "
               "جهاز المالك.");
    QTest::newRow("409 without code")
        << "/api/products" << 409 << QStringLiteral("تعذر تنفيذ العملية بسبب تعارض في البيانات.");
}

void ProblemMessagesTest::inferredCodes() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, shown);

    // With an empty body, the code and message can come only from the path and the status.
    const ApiProblemPayload payload = parseApiProblem(QString(), path, status);
    // The parsed code and message go through friendlyMessage just as a caller would pass them, so
    // inference and the table are checked together.
    QCOMPARE(friendlyMessage(payload.code, payload.message), shown);
}

void ProblemMessagesTest::aPathOrAnAddressReadsLeftToRight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("run");  // what must read left to right, isolated
    QTest::addColumn<QString>("opening");
    QTest::addColumn<bool>("bareTurns");  // whether without the isolates it is drawn turned
    // The same path is used for two rows, so each text is checked with the same run.
    const QString sales = QStringLiteral("/api/sales");
    QTest::newRow("a protocol failure")
        << RequestFailureTexts::protocolFailed(sales, QStringLiteral("انقطع الاتصال.")) << sales
        << QStringLiteral("فشل طلب الخادم للمسار ") << true;
    QTest::newRow("an unreadable answer")
        << RequestFailureTexts::unreadableAnswer(sales) << sales
        << QStringLiteral("وصل التطبيق إلى الخادم، لكن استجابة المسار ") << true;
    QTest::newRow("a time-out") << RequestFailureTexts::timedOut(QStringLiteral("/api/products"))
                                << QStringLiteral("/api/products")
                                << QStringLiteral("انتهت مهلة الاتصال بالمسار ") << true;
    QTest::newRow("headers that cannot be sent")
        << RequestFailureTexts::headersNotSendable(QStringLiteral("/api/health"))
        << QStringLiteral("/api/health") << QStringLiteral("تعذر تجهيز طلب ") << true;
    QTest::newRow("an address not formed")
        << RequestFailureTexts::addressNotFormed(QStringLiteral("/api/x y"))
        << QStringLiteral("/api/x y") << QStringLiteral("تعذر تكوين عنوان الطلب ") << true;
    // This row reuses the address-not-formed text but looks for an isolated example address in it
    // rather than the path. An address starting with a Latin letter keeps its order even without
    // isolates, which is why bareTurns is false; only a path that starts with the neutral "/" is
    // turned.
    QTest::newRow("the example address")
        << RequestFailureTexts::addressNotFormed(QStringLiteral("/api/x y"))
        << QStringLiteral("http://192.168.1.10:5088") << QStringLiteral("تعذر تكوين عنوان الطلب ")
        << false;
    // The unreachable text isolates the server address it was given.
    QTest::newRow("the server's address")
        << RequestFailureTexts::unreachable(QStringLiteral("http://192.168.1.20:5088"))
        << QStringLiteral("http://192.168.1.20:5088") << QStringLiteral("تعذر الاتصال بالخادم ")
        << false;
}

// "/api/sales" inside the Arabic line is drawn "api/sales/" unless it is isolated: the text
// keeps its own words, with the path or address between the isolates, and is drawn as read.
void ProblemMessagesTest::aPathOrAnAddressReadsLeftToRight() {
    QFETCH(QString, text);
    QFETCH(QString, run);
    QFETCH(QString, opening);
    QFETCH(bool, bareTurns);
    // Each text must begin with its fixed Arabic opening, so the run is not placed ahead of the
    // words.
    QVERIFY(text.startsWith(opening));
    // at is where the wrapped run starts, which is the position of the opening isolate character,
    // so the run's first character is at at + 1 and its last at at + run.size(). For "/api/sales"
    // (10 characters) those are at + 1 and at + 10.
    const qsizetype at = text.indexOf(leftToRightIsolate(run));
    // On failure, the whole text is printed so the missing or different wrapping can be seen.
    QVERIFY2(at >= 0, qPrintable(text));
    // The run's first character ("/" or "h") left of its last.
    QVERIFY(drawnBefore(text, at + 1, at + run.size()));
    // Without the isolates a path is drawn turned ("api/sales/"): the check sees the fault.
    if (bareTurns) {
        QString bare = text;
        // 0x2066 and 0x2069 are the left-to-right isolate and the pop directional isolate that
        // leftToRightIsolate places around the run; removing both leaves the bare text.
        bare.remove(QChar(0x2066)).remove(QChar(0x2069));
        const qsizetype from = bare.indexOf(run);
        // Without the isolates, the run starts at from and ends at from + run.size() - 1.
        // Expecting the first character not to be drawn before the last shows that drawnBefore
        // detects the turned path, so the positive check above is not true by default.
        QVERIFY(!drawnBefore(bare, from, from + run.size() - 1));
    }
}

ORVANE_TEST_MAIN(ProblemMessagesTest)
#include "test_problem_messages.moc"
}  // namespace test_problem_messages
