#pragma once

#include <QCoreApplication>
#include <QTest>

#include <ctime>
#include <type_traits>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>

#include "theme/app_theme.h"
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

// The test files of a folder are linked into one executable (and compiled in batches), so a file
// cannot define main(): it registers its test class under the file's name instead, and the
// executable runs the one its first argument names. Each file's names sit in a namespace named
// after the file, so two files of a batch may both have a `Rig`; the file's entry and its moc
// output end that namespace (moc loses track of it after some raw string literals, and its
// unqualified names must still find the test class).
namespace test_main {

using TestRun = int (*)(int argc, char* argv[]);

// Registers the test of `sourceFile` (by its name without folder and extension).
struct TestEntry {
    TestEntry(const char* sourceFile, TestRun run);
};

// Every test runs one hour ahead of UTC all year, so that local times are known and differ from
// UTC on any machine; a test's initMain may choose another zone.
inline void useTestTimeZone() {
    qputenv("TZ", "<+01>-1");
    tzset();
}

// The client's look before any widget is made: right to left and, with widgets, the theme.
template <typename Application>
void prepareApplication(Application& app) {
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if constexpr (requires { Application::setLayoutDirection(Qt::RightToLeft); }) {
        Application::setLayoutDirection(Qt::RightToLeft);
    }
#if defined(QT_WIDGETS_LIB)
    if constexpr (std::is_base_of_v<QApplication, Application>) {
        AppTheme::apply(app);
    }
#endif
}

// What QTest's own main does (the test's initMain, the application, the test object, its run),
// in the time zone and with the look every test shares.
template <typename TestObject, typename Application>
int runTest(int argc, char* argv[], const char* sourceFile) {
    useTestTimeZone();
    if constexpr (requires { TestObject::initMain(); }) {
        TestObject::initMain();
    }
    const auto run = [&] {
        TestObject test;
        QTest::setMainSourcePath(sourceFile);
        return QTest::qExec(&test, argc, argv);
    };
    if constexpr (std::is_void_v<Application>) {
        return run();
    } else {
        Application app(argc, argv);
        prepareApplication(app);
        return run();
    }
}

}  // namespace test_main

#if defined(QT_WIDGETS_LIB)
#define ORVANE_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#define ORVANE_TEST_APPLICATION QGuiApplication
#else
#define ORVANE_TEST_APPLICATION QCoreApplication
#endif

#define ORVANE_TEST_ENTRY(TestObject, Application)                                               \
    namespace {                                                                                  \
    const test_main::TestEntry testEntry{__FILE__, [](int argc, char* argv[]) {                  \
                                             return test_main::runTest<TestObject, Application>( \
                                                 argc, argv, __FILE__);                          \
                                         }};                                                     \
    }

// In place of QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN, inside the file's namespace;
// a test's initTestCase need not set the zone, the direction or the theme again.
#define ORVANE_TEST_MAIN(TestObject) ORVANE_TEST_ENTRY(TestObject, ORVANE_TEST_APPLICATION)
#define ORVANE_TEST_GUILESS_MAIN(TestObject) ORVANE_TEST_ENTRY(TestObject, QCoreApplication)
#define ORVANE_TEST_APPLESS_MAIN(TestObject) ORVANE_TEST_ENTRY(TestObject, void)
