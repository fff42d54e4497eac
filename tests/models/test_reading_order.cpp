// Phones, signed figures, file names and paths read left to right inside the Arabic lines
// that carry them.
#include "support/test_main.h"

#include <QtTest>

#include "core/text.h"
#include "models/inventory.h"
#include "models/operations.h"
#include "models/product_import.h"
#include "models/supplier.h"
#include "support/drawn_order.h"

namespace test_reading_order {

class ReadingOrderTest : public QObject {
    Q_OBJECT

private slots:
    void runsReadLeftToRight();
    void typedTextsKeepTheirNumbersInOrder_data();
    void typedTextsKeepTheirNumbersInOrder();
};

void ReadingOrderTest::runsReadLeftToRight() {
    Supplier supplier;
    supplier.phone = QStringLiteral("0550 12 34 56");
    supplier.address = QStringLiteral("حي النصر");
    const QString exported =
        QStringLiteral("/home/amina/Documents/OrvanePOS Exports/orvane_products_20261216.csv");
    struct Case {
        const char* name;
        QString text;
        QString run;  // what must read left to right, isolated
    };
    const QList<Case> table = {
        {"phone after the address", supplierContactLine(supplier), QStringLiteral("0550 12 34 56")},
        {"increase caption", adjustmentTotalCaption(u'+', 12), QStringLiteral("+12")},
        {"decrease caption", adjustmentTotalCaption(u'-', 3.5), QStringLiteral("-3.5")},
        {"backup file name", backupCreatedNotice(QStringLiteral("orvane_backup_2026-12-16.dump")),
         QStringLiteral("orvane_backup_2026-12-16.dump")},
        {"exported file's path", dataExportedNotice(QStringLiteral("المنتجات"), exported),
         exported},
        {"support bundle's path",
         supportBundleSavedNotice(QStringLiteral("/home/amina/orvane_support_1.zip")),
         QStringLiteral("/home/amina/orvane_support_1.zip")},
        {"picture folder", importFolderLine(QStringLiteral("/home/amina/6135873000773.jpg")),
         QStringLiteral("/home/amina/6135873000773.jpg")},
    };
    for (const Case& c : table) {
        const qsizetype at = c.text.indexOf(leftToRightIsolate(c.run));
        QVERIFY2(at >= 0, c.name);
        // Drawn as read: the run's first character left of its last.
        QVERIFY2(drawnBefore(c.text, at + 1, at + c.run.size()), c.name);
    }
    // Without the isolate the same line reverses them: the check above sees the fault.
    QVERIFY(!drawnBefore(QStringLiteral("+12 إجمالي كمية").prepend(QStringLiteral("قبل ")), 4, 6));

    // A recognition engine's own words keep their own direction after the Arabic sentence.
    const QString error = importRecognitionErrorLine(QStringLiteral(" Unsupported image format "));
    QVERIFY(error.startsWith(QStringLiteral("تعذرت قراءة النص: ")));
    QVERIFY(error.endsWith(ownDirectionIsolate(QStringLiteral("Unsupported image format"))));
    QVERIFY(importRecognitionErrorBox(QStringLiteral("Unsupported image format"))
                .startsWith(QStringLiteral("تعذر على OCR قراءة هذه الصورة.\n")));
}

void ReadingOrderTest::typedTextsKeepTheirNumbersInOrder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("run");  // isolated and drawn as read; empty: the text is untouched
    QTest::newRow("phone in a parked cart's title")
        << QStringLiteral("زبون ينتظر 0550 12 34 56") << QStringLiteral("0550 12 34 56");
    QTest::newRow("phone first") << QStringLiteral("0550 12 34 56 زبون")
                                 << QStringLiteral("0550 12 34 56");
    QTest::newRow("international phone")
        << QStringLiteral("المورد +213 550 12 34") << QStringLiteral("+213 550 12 34");
    QTest::newRow("a sign before a figure") << QStringLiteral("فرق -3 قطع") << QStringLiteral("-3");
    QTest::newRow("a slash between spaces")
        << QStringLiteral("الرف 12 / 5") << QStringLiteral("12 / 5");
    QTest::newRow("no-break spaces keep it whole")
        << QStringLiteral("هاتف 0550\u00A012\u00A034") << QString();
    QTest::newRow("one plain number") << QStringLiteral("الكاشير 2") << QString();
    QTest::newRow("a decimal") << QStringLiteral("حليب 1.5 لتر") << QString();
    QTest::newRow("a date as one number") << QStringLiteral("دفعة 2025-03-07") << QString();
    QTest::newRow("a hyphen inside a code") << QStringLiteral("C-3PO") << QString();
    QTest::newRow("already isolated") << QStringLiteral("هاتف \u20660550 12 34\u2069") << QString();
    QTest::newRow("no digits") << QStringLiteral("سلة السيدة أمينة") << QString();
}

// A typed text shown in a list reads as typed: a number split by spaces or led by a sign is
// drawn in its own order inside the right-to-left line; a text that needs nothing keeps its
// characters.
void ReadingOrderTest::typedTextsKeepTheirNumbersInOrder() {
    QFETCH(QString, typed);
    QFETCH(QString, run);
    const QString shown = isolateNumberRuns(typed);
    if (run.isEmpty()) {
        QCOMPARE(shown, typed);
        return;
    }
    QCOMPARE(QString(shown).remove(QChar(0x2066)).remove(QChar(0x2069)), typed);
    const qsizetype at = shown.indexOf(leftToRightIsolate(run));
    QVERIFY(at >= 0);
    QVERIFY(drawnBefore(shown, at + 1, at + run.size()));
    // As typed, the same line draws the run's ends the other way round: the check sees it.
    const qsizetype bare = typed.indexOf(run);
    QVERIFY(!drawnBefore(typed, bare, bare + run.size() - 1));
}

ORVANE_TEST_MAIN(ReadingOrderTest)
#include "test_reading_order.moc"
}  // namespace test_reading_order
