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
    void fullAndCleanTexts();
};

void LocalFailureTest::fullAndCleanTexts() {
    const QString printing = QStringLiteral("تعذرت الطباعة.");
    struct Case {
        std::exception_ptr failure;
        QString full;
        QString clean;
    };
    const QList<Case> table = {
        {failureOf(ApiException(QStringLiteral("الخادم رفض."), 409, QStringLiteral("x"))),
         QStringLiteral("الخادم رفض."), QStringLiteral("الخادم رفض.")},
        {failureOf(FileSystemException(printing, QStringLiteral("/tmp/r.txt"))),
         QStringLiteral("FileSystemException: تعذرت الطباعة., path = '/tmp/r.txt'"), printing},
        {failureOf(FileSystemException(printing, QStringLiteral("/tmp/r.txt"),
                                       QStringLiteral("No space left on device"))),
         QStringLiteral("FileSystemException: تعذرت الطباعة., path = '/tmp/r.txt' (OS Error: No "
                        "space left on device)"),
         printing},
        {failureOf(FormatException(QStringLiteral("صورة تالفة"))),
         QStringLiteral("FormatException: صورة تالفة"), QStringLiteral("صورة تالفة")},
        {failureOf(ProcessException(QStringLiteral("لم يبدأ"), QStringLiteral("lp"))),
         QStringLiteral("ProcessException: لم يبدأ, program = 'lp'"), QStringLiteral("لم يبدأ")},
        {failureOf(std::runtime_error("disk gone")), QStringLiteral("disk gone"),
         QStringLiteral("disk gone")},
        {failureOf(42), QStringLiteral("حدث خطأ غير متوقع."), QStringLiteral("حدث خطأ غير متوقع.")},
    };
    for (const Case& c : table) {
        QCOMPARE(fullFailureText(c.failure), c.full);
        QCOMPARE(cleanFailureText(c.failure), c.clean);
    }
}

ORVANE_TEST_MAIN(LocalFailureTest)
#include "test_local_failure.moc"
}  // namespace test_local_failure
