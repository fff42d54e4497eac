#include <QTest>

#include "core/api_exception.h"
#include "core/local_failure.h"
#include "support/test_main.h"

namespace test_local_failure {

namespace {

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
// follow on a line of their own that runs left to right.
void LocalFailureTest::theArabicSentenceComesFirst() {
    const QString printing = QStringLiteral("تعذرت الطباعة.");
    const QString unexpected = QStringLiteral("حدث خطأ غير متوقع.");
    const auto ltr = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString message;
        QString full;
    };
    const QList<Case> table = {
        {"server refusal: its message, never a kind",
         failureOf(ApiException(QStringLiteral("الخادم رفض."), 409, QStringLiteral("x"))),
         QStringLiteral("الخادم رفض."), QStringLiteral("الخادم رفض.")},
        {"printing refused: the receipt file",
         failureOf(FileSystemException(printing, QStringLiteral("/tmp/orvane_S-1.txt"))), printing,
         printing + u'\n' +
             ltr(QStringLiteral("FileSystemException: path = '/tmp/orvane_S-1.txt'"))},
        {"a save refused: the system's words and the file",
         failureOf(FileSystemException(QStringLiteral("تعذر حفظ الملف."),
                                       QStringLiteral("/home/amina/تقرير.xlsx"),
                                       QStringLiteral("Permission denied"))),
         QStringLiteral("تعذر حفظ الملف."),
         QStringLiteral("تعذر حفظ الملف.\n") +
             ltr(QStringLiteral("FileSystemException: Permission denied, path = "
                                "'/home/amina/تقرير.xlsx'"))},
        {"a font not found has an empty path",
         failureOf(FileSystemException(QStringLiteral("لم يوجد الخط."), QString())),
         QStringLiteral("لم يوجد الخط."),
         QStringLiteral("لم يوجد الخط.\n") + ltr(QStringLiteral("FileSystemException: path = ''"))},
        {"a bad picture", failureOf(FormatException(QStringLiteral("صورة تالفة"))),
         QStringLiteral("صورة تالفة"), QStringLiteral("صورة تالفة\n") + ltr("FormatException")},
        {"a program that did not start: the platform's words and the program",
         failureOf(ProcessException(QStringLiteral("تعذر تشغيل برنامج الطباعة."),
                                    QStringLiteral("lp"),
                                    QStringLiteral("execvp: No such file or directory"))),
         QStringLiteral("تعذر تشغيل برنامج الطباعة."),
         QStringLiteral("تعذر تشغيل برنامج الطباعة.\n") +
             ltr(QStringLiteral("ProcessException: execvp: No such file or directory, program = "
                                "'lp'"))},
        {"a program that said nothing",
         failureOf(ProcessException(QStringLiteral("لم يكتب برنامج OCR أي نتيجة."),
                                    QStringLiteral("orvane-ocr"), QStringLiteral(" \n"))),
         QStringLiteral("لم يكتب برنامج OCR أي نتيجة."),
         QStringLiteral("لم يكتب برنامج OCR أي نتيجة.\n") +
             ltr(QStringLiteral("ProcessException: program = 'orvane-ocr'"))},
        {"anything else: the generic sentence, its own words in full",
         failureOf(std::runtime_error("disk gone")), unexpected,
         unexpected + u'\n' + QChar(0x2068) + QStringLiteral("disk gone") + QChar(0x2069)},
        {"not even an exception", failureOf(42), unexpected, unexpected},
    };
    for (const Case& c : table) {
        QVERIFY2(describeFailure(c.failure, FailureDetail::message) == c.message, c.name);
        QVERIFY2(describeFailure(c.failure, FailureDetail::full) == c.full, c.name);
    }
}

ORVANE_TEST_MAIN(LocalFailureTest)
#include "test_local_failure.moc"
}  // namespace test_local_failure
