// A library opened when its first function is asked for: the function of a library that is
// there, and a refusal naming the library when it or the function is not.
#include "core/local_failure.h"
#include "core/on_demand_library.h"
#include "support/test_main.h"

#include <QTest>

#include <cstring>

namespace test_on_demand_library {

class OnDemandLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void givesTheFunctionOfTheLibrary() {
#if !defined(Q_OS_LINUX)
        QSKIP("The library named here is the C library of Linux.");
#endif
        OnDemandLibrary library(QStringLiteral("c"), 6);
        const auto length = library.function<decltype(std::strlen)>("strlen");
        QCOMPARE(length("till"), size_t(4));
    }

    void refusesWhatIsNotThere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("symbol");
        QTest::newRow("no such library") << QStringLiteral("orvane-nowhere") << 3
                                         << QByteArray("strlen");
        QTest::newRow("no such function") << QStringLiteral("c") << 6
                                          << QByteArray("orvane_nowhere");
    }

    void refusesWhatIsNotThere() {
        QFETCH(QString, name);
        QFETCH(int, version);
        QFETCH(QByteArray, symbol);
#if !defined(Q_OS_LINUX)
        QSKIP("The library named here is the C library of Linux.");
#endif
        OnDemandLibrary library(name, version);
        // Asked again, it refuses again rather than handing out nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                library.function<void()>(symbol.constData());
                QFAIL("a function that is not there was given");
            } catch (const FileSystemException& failure) {
                QVERIFY2(failure.path().contains(name), qPrintable(failure.path()));
                QVERIFY(failure.osError().has_value() && !failure.osError()->isEmpty());
                QVERIFY(!failure.message().isEmpty());
            }
        }
    }
};

ORVANE_TEST_MAIN(OnDemandLibraryTest)
#include "test_on_demand_library.moc"
}  // namespace test_on_demand_library
