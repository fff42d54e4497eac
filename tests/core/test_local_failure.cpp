/*
 * Checks the three FailureDetail levels of describeFailure and the log line of failureDetailLine
 * against one table. Each row wraps an error in an exception_ptr and gives the text expected from
 * all four; rows cover a server refusal, file-system, format and process failures, a standard
 * exception and a thrown int.
 */
#include <QTest>

#include "core/api_exception.h"
#include "core/local_failure.h"
#include "support/test_main.h"

namespace test_local_failure {

namespace {

// make_exception_ptr stores a copy of the error, so the functions under test meet it as a captured
// exception of its own type rather than as a plain value.
template <typename E>
std::exception_ptr failureOf(E error) {
    return std::make_exception_ptr(std::move(error));
}

}  // namespace

class LocalFailureTest : public QObject {
    Q_OBJECT

private slots:
    void theArabicSentenceComesFirst();
};

// Every failure reads its Arabic sentence first; in full the kind and what the system said
// follow on a line of their own that runs left to right, with its subject only the file or
// program it was about. What the full text adds is one plain line for a log.
void LocalFailureTest::theArabicSentenceComesFirst() {
    const QString printing = QStringLiteral("تعذرت الطباعة.");
    const QString unexpected = QStringLiteral("حدث خطأ غير متوقع.");
    // Wraps text in U+2066 and U+2069, the Unicode left-to-right isolate and its closing mark,
    // which keep a path or a log line from being reordered inside the Arabic text.
    const auto ltr = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
    // One row: name labels a failing check; message, subject and full are the texts for the three
    // detail levels; logged is the log line, empty where there is none.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString message;
        QString subject;
        QString full;
        QString logged;
    };
    // With no system words the log line holds the kind and the path only; saveLine shows the
    // system's words set between the two.
    const QString receiptLine = QStringLiteral("FileSystemException: path = '/tmp/orvane_S-1.txt'");
    const QString saveLine =
        QStringLiteral("FileSystemException: Permission denied, path = '/home/amina/تقرير.xlsx'");
    // A process failure names its program in place of a path.
    const QString startLine =
        QStringLiteral("ProcessException: execvp: No such file or directory, program = 'lp'");
    // A server refusal gives its message at every level and no log line; an empty path still shows
    // as path = '' in full; whitespace-only system words, as in the OCR row, are dropped; a
    // standard exception is isolated with U+2068, first-strong, rather than ltr; a thrown int gets
    // the generic sentence and no log line.
    const QList<Case> table = {
        {"server refusal: its message, never a kind",
         failureOf(ApiException(QStringLiteral("الخادم رفض."), 409, QStringLiteral("x"))),
         QStringLiteral("الخادم رفض."), QStringLiteral("الخادم رفض."),
         QStringLiteral("الخادم رفض."), QString()},
        {"printing refused: the receipt file",
         failureOf(FileSystemException(printing, QStringLiteral("/tmp/orvane_S-1.txt"))), printing,
         printing + u'\n' + ltr(QStringLiteral("/tmp/orvane_S-1.txt")),
         printing + u'\n' + ltr(receiptLine), receiptLine},
        {"a save refused: the system's words and the file",
         failureOf(FileSystemException(QStringLiteral("تعذر حفظ الملف."),
                                       QStringLiteral("/home/amina/تقرير.xlsx"),
                                       QStringLiteral("Permission denied"))),
         QStringLiteral("تعذر حفظ الملف."),
         QStringLiteral("تعذر حفظ الملف.\n") + ltr(QStringLiteral("/home/amina/تقرير.xlsx")),
         QStringLiteral("تعذر حفظ الملف.\n") + ltr(saveLine), saveLine},
        {"a font not found has an empty path",
         failureOf(FileSystemException(QStringLiteral("لم يوجد الخط."), QString())),
         QStringLiteral("لم يوجد الخط."), QStringLiteral("لم يوجد الخط."),
         QStringLiteral("لم يوجد الخط.\n") + ltr(QStringLiteral("FileSystemException: path = ''")),
         QStringLiteral("FileSystemException: path = ''")},
        {"a bad picture", failureOf(FormatException(QStringLiteral("صورة تالفة"))),
         QStringLiteral("صورة تالفة"), QStringLiteral("صورة تالفة"),
         QStringLiteral("صورة تالفة\n") + ltr("FormatException"),
         QStringLiteral("FormatException")},
        {"a program that did not start: the platform's words and the program",
         failureOf(ProcessException(QStringLiteral("تعذر تشغيل برنامج الطباعة."),
                                    QStringLiteral("lp"),
                                    QStringLiteral("execvp: No such file or directory"))),
         QStringLiteral("تعذر تشغيل برنامج الطباعة."),
         QStringLiteral("تعذر تشغيل برنامج الطباعة.\n") + ltr(QStringLiteral("lp")),
         QStringLiteral("تعذر تشغيل برنامج الطباعة.\n") + ltr(startLine), startLine},
        {"a program that said nothing",
         failureOf(ProcessException(QStringLiteral("لم يكتب برنامج OCR أي نتيجة."),
                                    QStringLiteral("orvane-ocr"), QStringLiteral(" \n"))),
         QStringLiteral("لم يكتب برنامج OCR أي نتيجة."),
         QStringLiteral("لم يكتب برنامج OCR أي نتيجة.\n") + ltr(QStringLiteral("orvane-ocr")),
         QStringLiteral("لم يكتب برنامج OCR أي نتيجة.\n") +
             ltr(QStringLiteral("ProcessException: program = 'orvane-ocr'")),
         QStringLiteral("ProcessException: program = 'orvane-ocr'")},
        {"anything else: the generic sentence, its own words in full",
         failureOf(std::runtime_error("disk gone")), unexpected, unexpected,
         unexpected + u'\n' + QChar(0x2068) + QStringLiteral("disk gone") + QChar(0x2069),
         QStringLiteral("disk gone")},
        {"not even an exception", failureOf(42), unexpected, unexpected, unexpected, QString()},
    };
    // The loop is not data-driven, so each check carries the row name to say which row failed.
    for (const Case& c : table) {
        QVERIFY2(describeFailure(c.failure, FailureDetail::message) == c.message, c.name);
        QVERIFY2(describeFailure(c.failure, FailureDetail::subject) == c.subject, c.name);
        QVERIFY2(describeFailure(c.failure, FailureDetail::full) == c.full, c.name);
        QVERIFY2(failureDetailLine(c.failure) == c.logged, c.name);
    }
}

ORVANE_TEST_MAIN(LocalFailureTest)
#include "test_local_failure.moc"
}  // namespace test_local_failure
