// The one check before any request goes out: the transport sends a CR or LF in a header as it
// is, so a device name or token from outside could add headers of its own.
#include "core/header_list.h"
#include "support/test_main.h"

#include <QTest>

namespace test_header_list {

class HeaderListTest : public QObject {
    Q_OBJECT

private slots:
    void sendsOnlyPrintableHeaders_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("ordinary") << QByteArray("X-Device-Id") << QByteArray("a1b2-c3") << true;
        QTest::newRow("bearer token")
            << QByteArray("authorization") << QByteArray("Bearer abc.DEF~_-+/=") << true;
        QTest::newRow("empty value") << QByteArray("X-Device-Name") << QByteArray() << true;
        QTest::newRow("tab and tilde") << QByteArray("X-A") << QByteArray("a\t~") << true;
        QTest::newRow("line feed") << QByteArray("X-A") << QByteArray("a\nX-Role: admin") << false;
        QTest::newRow("carriage return") << QByteArray("X-A") << QByteArray("a\r") << false;
        QTest::newRow("nul") << QByteArray("X-A") << QByteArray("a\0b", 3) << false;
        QTest::newRow("delete") << QByteArray("X-A") << QByteArray("a\x7f") << false;
        QTest::newRow("UTF-8 Arabic")
            << QByteArray("X-A") << QStringLiteral("صندوق").toUtf8() << false;
        QTest::newRow("empty name") << QByteArray() << QByteArray("a") << false;
        QTest::newRow("colon in name") << QByteArray("X-A: b") << QByteArray("a") << false;
        QTest::newRow("space in name") << QByteArray("X A") << QByteArray("a") << false;
        QTest::newRow("line feed in name") << QByteArray("X-A\nX-B") << QByteArray("a") << false;
    }
    void sendsOnlyPrintableHeaders() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, sendable);
        // The bad header after a good one: every header is looked at, not the first.
        const HeaderList headers{{"accept", "application/json"}, {name, value}};
        QCOMPARE(headersAreSendable(headers), sendable);
    }
};

ORVANE_TEST_MAIN(HeaderListTest)
#include "test_header_list.moc"

}  // namespace test_header_list
