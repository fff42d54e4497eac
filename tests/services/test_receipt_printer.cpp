/*
 * Tests ReceiptPrinter from both ends. composeText turns a sale into the receipt's fixed text:
 * header, item lines, totals, payments and footer. receiptFileName cleans a sale number into a
 * file name. printSale writes that text to a file and hands it to the program named by
 * ORVANE_PRINT_COMMAND. For the print tests, a shell script stands in for that program: it records
 * its arguments and the permissions of the folder it was given, copies the file, and exits as
 * told. init points TMPDIR at an empty folder of the test's own, and cleanup empties it again, so
 * each test can check that printing leaves nothing behind.
 */
#include "platform/receipt_print_adapter.h"
#include "services/receipt_printer.h"
#include "support/await.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace test_receipt_printer {

namespace {

// Leaves measureMode at its default and sets no price basis, giving a line sold by the piece.
SaleDetailLine pieceLine(const QString& name, double quantity, double unitPrice, double lineTotal) {
    SaleDetailLine line;
    line.productName = name;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.lineTotal = lineTotal;
    return line;
}

// A weighed line's unit price is for basis kilograms; a basis of 0.5 with a price of 800 means 800
// per 0.5 kg.
SaleDetailLine weightLine(const QString& name, double quantity, double unitPrice, double basis,
                          double lineTotal) {
    SaleDetailLine line = pieceLine(name, quantity, unitPrice, lineTotal);
    line.measureMode = ProductMeasureMode::weight;
    line.priceBasisQuantity = basis;
    return line;
}

// A cash sale of two piece lines, no discount, 500 handed over.
SaleDetails cashSale() {
    SaleDetails sale;
    sale.id = 77;
    sale.saleNumber = QStringLiteral("S-000123");
    sale.soldAtUtc = *Timestamp::parse(QStringLiteral("2025-03-07T08:05:00Z"));
    sale.cashierName = QStringLiteral("Sara");
    sale.registerName = QStringLiteral("Till 1");
    // 2 × 150 = 300 and 1.5 × 20 = 30 add up to 330, and 500 handed over leaves 170 change.
    sale.items = {pieceLine(QStringLiteral("حليب"), 2, 150, 300),
                  pieceLine(QStringLiteral("Bread"), 1.5, 20, 30)};
    sale.subtotal = 330;
    sale.total = 330;
    sale.netTotal = 330;
    sale.payments = {{SalePaymentMethod::cash, 330}};
    sale.cashReceived = 500;
    sale.changeDue = 170;
    return sale;
}

// Gives the first seven lines of every receipt, from the shop line to the dashes, with the sale
// number and local time put in; cashier and register are the ones cashSale sets.
QString header(const QString& number, const QString& when) {
    return QStringLiteral(
               "              Orvane POS\n"
               "==========================================\n"
               "وصل رقم: ") +
           number + QStringLiteral("\nالتاريخ: ") + when +
           QStringLiteral(
               "\nالكاشير: Sara\nالصندوق: Till 1\n"
               "------------------------------------------\n");
}

const QString footer = QStringLiteral(
    "==========================================\n"
    "             شكرا لزيارتكم\n");

// The fake print program's folder, outside the temporary folder under test: the program records
// its arguments and copies the file it is given.
struct FakePrinter {
    QTemporaryDir folder;
    QString program;

    // Fills the script's %1 with the folder for the records and %2 with the exit line. $# gives
    // the argument count, and stat -c %A gives the permission string of the given file's folder.
    FakePrinter(const QString& base, const QString& exitLine,
                const QString& name = QStringLiteral("print"))
        : folder(base + QStringLiteral("/printer-XXXXXX")) {
        program = folder.filePath(name);
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly)) {
            qFatal("cannot write the fake print program");
        }
        const QString out = folder.path();
        script.write(
            QStringLiteral(
                "#!/bin/sh\n"
                "printf '%s\\n' \"$#\" \"$1\" \"$(stat -c %A \"$(dirname \"$1\")\")\" > '%1/args'\n"
                "cp \"$1\" '%1/received'\n"
                "%2\n")
                .arg(out, exitLine)
                .toUtf8());
        script.close();
        // Only the owner may run the script; it is never run through a shell command line.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QByteArray received() const {
        QFile file(folder.filePath(QStringLiteral("received")));
        // Empty when the program never ran or never got as far as the copy.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList arguments() const {
        QFile file(folder.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // One record per line, so the count, the path and the permissions come back as three
        // entries.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

}  // namespace

class ReceiptPrinterTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test; with TMPDIR set, QDir::tempPath() resolves to this folder, and the
    // check makes sure the redirect took.
    void init() {
        QVERIFY(tempFolder_.isValid());
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempFolder_.path().toUtf8());
        QCOMPARE(QDir::tempPath(), QDir(tempFolder_.path()).canonicalPath());
    }

    // Recreates the emptied folder so the next test's init still finds it.
    void cleanup() {
        qputenv("TMPDIR", previousTmp_);
        qunsetenv("ORVANE_PRINT_COMMAND");
        QDir(tempFolder_.path()).removeRecursively();
        QDir().mkpath(tempFolder_.path());
    }

    // The expected time is one hour after the UTC stamp. A whole quantity prints without decimals,
    // 2; any other prints with three, 1.500.
    void cashSaleWithoutDiscount() {
        const QString expected =
            header(QStringLiteral("S-000123"), QStringLiteral("2025-03-07 09:05")) +
            QStringLiteral(
                "حليب\n"
                "2 x 150.00 = 300.00 DZD\n"
                "Bread\n"
                "1.500 x 20.00 = 30.00 DZD\n"
                "------------------------------------------\n"
                "المجموع: 330.00 DZD\n"
                "الإجمالي: 330.00 DZD\n"
                "------------------------------------------\n"
                "نقدي: 330.00 DZD\n"
                "النقد المستلم: 500.00 DZD\n"
                "الباقي: 170.00 DZD\n") +
            footer;
        QCOMPARE(ReceiptPrinter::composeText(cashSale()), expected);
    }

    // A discount adds its own line between subtotal and total. A card-only payment prints no
    // cash-received or change lines.
    void cardSaleWithDiscountAndWeighedLine() {
        SaleDetails sale = cashSale();
        sale.items = {weightLine(QStringLiteral("Cheese"), 0.75, 1200, 1, 900)};
        sale.subtotal = 900;
        sale.discountAmount = 12.5;
        sale.total = 887.5;
        sale.netTotal = 887.5;
        sale.payments = {{SalePaymentMethod::card, 887.5}};
        sale.cashReceived = 0;
        sale.changeDue = 0;
        const QString expected =
            header(QStringLiteral("S-000123"), QStringLiteral("2025-03-07 09:05")) +
            QStringLiteral(
                "Cheese\n"
                "0.750 kg x 1200.00 DZD / 1.000 kg = 900.00 DZD\n"
                "------------------------------------------\n"
                "المجموع: 900.00 DZD\n"
                "الخصم: 12.50 DZD\n"
                "الإجمالي: 887.50 DZD\n"
                "------------------------------------------\n"
                "بطاقة: 887.50 DZD\n") +
            footer;
        QCOMPARE(ReceiptPrinter::composeText(sale), expected);
    }

    // Returns add the returned amount and what remains, 520 − 120 = 400. Payments print in their
    // given order, and cash received and change appear because cash is among them, even with a
    // change of 0.
    void mixedSaleWithReturnsLate() {
        SaleDetails sale = cashSale();
        sale.saleNumber = QStringLiteral("S-9");
        // 23:30 UTC is already the next day here.
        sale.soldAtUtc = *Timestamp::parse(QStringLiteral("2025-03-31T23:30:00Z"));
        sale.items = {weightLine(QStringLiteral("Olives"), 0.25, 800, 0.5, 400),
                      pieceLine(QStringLiteral("Water"), 3, 40, 120)};
        sale.subtotal = 520;
        sale.total = 520;
        sale.returnedAmount = 120;
        sale.netTotal = 400;
        sale.payments = {{SalePaymentMethod::card, 220}, {SalePaymentMethod::cash, 300}};
        sale.cashReceived = 300;
        sale.changeDue = 0;
        const QString expected = header(QStringLiteral("S-9"), QStringLiteral("2025-04-01 00:30")) +
                                 QStringLiteral(
                                     "Olives\n"
                                     "0.250 kg x 800.00 DZD / 0.500 kg = 400.00 DZD\n"
                                     "Water\n"
                                     "3 x 40.00 = 120.00 DZD\n"
                                     "------------------------------------------\n"
                                     "المجموع: 520.00 DZD\n"
                                     "الإجمالي: 520.00 DZD\n"
                                     "------------------------------------------\n"
                                     "بطاقة: 220.00 DZD\n"
                                     "نقدي: 300.00 DZD\n"
                                     "النقد المستلم: 300.00 DZD\n"
                                     "الباقي: 0.00 DZD\n"
                                     "المرتجع: 120.00 DZD\n"
                                     "المتبقي: 400.00 DZD\n") +
                                 footer;
        QCOMPARE(ReceiptPrinter::composeText(sale), expected);
    }

    void unknownPaymentMethodPrintsCash() {
        SaleDetails sale = cashSale();
        sale.payments = {SalePayment::fromJson(Json::parse(R"({"method":9,"amount":330})"))};
        // Method 9 matches no payment method and is printed under the cash label.
        QVERIFY(ReceiptPrinter::composeText(sale).contains(QStringLiteral("\nنقدي: 330.00 DZD\n")));
    }

    // A mode of 0 builds a piece line and 1 a weighed one. Piece rows set a basis as well, to show
    // it is ignored.
    void quantityLines_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("basis");
        QTest::addColumn<double>("lineTotal");
        QTest::addColumn<QString>("line");
        QTest::newRow("whole piece")
            << 0 << 3.0 << 150.0 << 1.0 << 450.0 << "3 x 150.00 = 450.00 DZD";
        QTest::newRow("half piece") << 0 << 0.5 << 10.0 << 1.0 << 5.0 << "0.500 x 10.00 = 5.00 DZD";
        // The expected price 7.26 shows a price of 7.255 is printed with two decimals, rounded up.
        QTest::newRow("piece ignores basis")
            << 0 << 2.0 << 7.255 << 0.5 << 14.51 << "2 x 7.26 = 14.51 DZD";
        QTest::newRow("large whole piece")
            << 0 << 120000.0 << 0.1 << 1.0 << 12000.0 << "120000 x 0.10 = 12000.00 DZD";
        QTest::newRow("weight basis 1") << 1 << 1.0 << 1200.0 << 1.0 << 1200.0
                                        << "1.000 kg x 1200.00 DZD / 1.000 kg = 1200.00 DZD";
        // A weight is printed with three decimals: 0.3456 becomes 0.346.
        QTest::newRow("weight basis 0.1") << 1 << 0.3456 << 95.5 << 0.1 << 330.05
                                          << "0.346 kg x 95.50 DZD / 0.100 kg = 330.05 DZD";
        QTest::newRow("negative total keeps sign")
            << 0 << 1.0 << -5.0 << 1.0 << -5.0 << "1 x -5.00 = -5.00 DZD";
    }

    void quantityLines() {
        QFETCH(int, mode);
        QFETCH(double, quantity);
        QFETCH(double, unitPrice);
        QFETCH(double, basis);
        QFETCH(double, lineTotal);
        QFETCH(QString, line);
        SaleDetails sale = cashSale();
        sale.items = {mode == 1
                          ? weightLine(QStringLiteral("X"), quantity, unitPrice, basis, lineTotal)
                          : [&] {
                                SaleDetailLine piece =
                                    pieceLine(QStringLiteral("X"), quantity, unitPrice, lineTotal);
                                piece.priceBasisQuantity = basis;
                                return piece;
                            }()};
        const QStringList lines = ReceiptPrinter::composeText(sale).split(u'\n');
        QCOMPARE(lines.at(7), QStringLiteral("X"));
        QCOMPARE(lines.at(8), line);
    }

    // Only ASCII letters, digits, '-', '.' and '_' are kept; each other character becomes '_'.
    // "فتح7" gives three underscores and the 7. A character outside the BMP counts as one
    // character and gives one '_'. Slashes are replaced, so "../../etc/x" cannot leave the folder.
    void fileNameKeepsTheTemporaryFolder_data() {
        QTest::addColumn<QString>("saleNumber");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "S-000123"
                               << "orvane_S-000123.txt";
        QTest::newRow("dots and underscores") << "a.b_c"
                                              << "orvane_a.b_c.txt";
        QTest::newRow("parent folder") << "../../etc/x"
                                       << "orvane_.._.._etc_x.txt";
        QTest::newRow("backslash and drive") << "C:\\Windows\\x"
                                             << "orvane_C__Windows_x.txt";
        QTest::newRow("blank and shell") << "1 2;$(rm)"
                                         << "orvane_1_2___rm_.txt";
        QTest::newRow("arabic") << QStringLiteral("فتح7") << "orvane____7.txt";
        QTest::newRow("one character outside the BMP")
            << QString::fromUcs4(U"A\U0001F600B") << "orvane_A_B.txt";
        QTest::newRow("empty") << ""
                               << "orvane_.txt";
    }

    void fileNameKeepsTheTemporaryFolder() {
        QFETCH(QString, saleNumber);
        QFETCH(QString, fileName);
        QCOMPARE(ReceiptPrinter::receiptFileName(saleNumber), fileName);
        const QDir folder(QDir::tempPath());
        // The cleaned name, joined to the temporary folder, must resolve to a file directly inside
        // it.
        QCOMPARE(QFileInfo(folder.filePath(fileName)).absolutePath(), folder.absolutePath());
    }

    void printsTheFileAndDeletesIt_data() {
        QTest::addColumn<QString>("exitLine");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("exit 0") << "exit 0" << true;
        QTest::newRow("exit 1") << "exit 1" << false;
        QTest::newRow("exit 3") << "exit 3" << false;
        // The script kills itself, so the program ends by a signal rather than with an exit code.
        QTest::newRow("crash") << "kill -9 $$" << false;
    }

    void printsTheFileAndDeletesIt() {
#if !defined(Q_OS_LINUX)
        QSKIP("the print program is replaceable on Linux only");
#endif
        QFETCH(QString, exitLine);
        QFETCH(bool, succeeds);
        FakePrinter printer(programs_.path(), exitLine);
        qputenv("ORVANE_PRINT_COMMAND", printer.program.toUtf8());
        const SaleDetails sale = cashSale();

        // Only a FileSystemException is caught; any other exception fails the test.
        std::optional<FileSystemException> failure;
        try {
            awaitTask(ReceiptPrinter::printSale(sale), 10000);
        } catch (const FileSystemException& error) {
            failure = error;
        }
        QCOMPARE(!failure.has_value(), succeeds);
        // The program got the one file, under its cleaned name in a folder of its own inside
        // the temporary folder, as UTF-8 without a byte-order mark.
        const QStringList arguments = printer.arguments();
        QCOMPARE(arguments.size(), 3);
        QCOMPARE(arguments.at(0), QStringLiteral("1"));
        const QString path = arguments.at(1);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("orvane_S-000123.txt"));
        const QFileInfo folder(QFileInfo(path).absolutePath());
        // Compared through canonicalFilePath because init checked tempPath() against the canonical
        // path as well.
        QCOMPARE(QFileInfo(folder.absolutePath()).canonicalFilePath(), QDir::tempPath());
        QVERIFY(folder.fileName().startsWith(QStringLiteral("orvane_receipt_")));
        // The folder made for the receipt is readable only by its owner.
        QCOMPARE(arguments.at(2), QStringLiteral("drwx------"));
        if (failure) {
            // A program that ran but failed gives the print-failed text, the file's path and no OS
            // error.
            QCOMPARE(failure->message(), ReceiptPrintAdapter::printFailedText);
            QCOMPARE(failure->path(), path);
            QVERIFY(!failure->osError().has_value());
        }
        const QByteArray bytes = printer.received();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes, ReceiptPrinter::composeText(sale).toUtf8());
        // The file and its folder are deleted whether the print succeeded or not, leaving the
        // temporary folder empty.
        QVERIFY(!QFile::exists(path));
        QVERIFY(
            QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void programPathIsNeverSplit() {
#if !defined(Q_OS_LINUX)
        QSKIP("the print program is replaceable on Linux only");
#endif
        // A program name with a space and "--now" runs only if the path is given whole as the
        // program, never split into words.
        FakePrinter printer(programs_.path(), QStringLiteral("exit 0"),
                            QStringLiteral("fake printer --now"));
        qputenv("ORVANE_PRINT_COMMAND", printer.program.toUtf8());
        SaleDetails sale = cashSale();
        sale.saleNumber = QStringLiteral("../S 1");
        awaitTask(ReceiptPrinter::printSale(sale), 10000);
        const QStringList arguments = printer.arguments();
        QCOMPARE(arguments.value(0), QStringLiteral("1"));
        // "../S 1" becomes "orvane_.._S_1.txt": the slash and the space each turn into '_'.
        QCOMPARE(QFileInfo(arguments.value(1)).fileName(), QStringLiteral("orvane_.._S_1.txt"));
        QVERIFY(!QFile::exists(arguments.value(1)));
        QVERIFY(
            QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void programThatCannotStartFailsAtOnce() {
#if !defined(Q_OS_LINUX)
        QSKIP("the print program is replaceable on Linux only");
#endif
        // Inside the temporary folder, but never created.
        const QString missing = tempFolder_.filePath(QStringLiteral("no-such-printer"));
        qputenv("ORVANE_PRINT_COMMAND", missing.toUtf8());
        const SaleDetails sale = cashSale();
        QElapsedTimer clock;
        clock.start();
        std::optional<ProcessException> failure;
        try {
            awaitTask(ReceiptPrinter::printSale(sale), 10000);
        } catch (const ProcessException& error) {
            failure = error;
        }
        QVERIFY(failure.has_value());
        // A program that cannot start throws ProcessException, not FileSystemException, carrying
        // the path it tried and the system's own error text.
        QCOMPARE(failure->program(), missing);
        QCOMPARE(failure->message(), ReceiptPrintAdapter::notStartedText);
        QVERIFY(failure->systemText().has_value() && !failure->systemText()->isEmpty());
        // Well under the 10000 ms wait, so the failure comes from the start error rather than a
        // timeout.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(
            QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // A receipt file left under the fixed name in the shared temporary folder (by a crash, or
    // by another user) used to make every print of that sale fail. Two prints of the same
    // sale, one after the other, both print, and the file there is not touched.
    void aLeftoverFileNeitherBlocksNorIsTouched() {
#if !defined(Q_OS_LINUX)
        QSKIP("the print program is replaceable on Linux only");
#endif
        FakePrinter printer(programs_.path(), QStringLiteral("exit 0"));
        qputenv("ORVANE_PRINT_COMMAND", printer.program.toUtf8());
        const SaleDetails sale = cashSale();
        // The name printSale gives this sale, placed directly in the temporary folder where each
        // print's own folder is made.
        const QString leftover =
            QDir(QDir::tempPath()).filePath(QStringLiteral("orvane_S-000123.txt"));
        {
            QFile other(leftover);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("someone else's");
        }
        QStringList printedPaths;
        for (int print = 0; print < 2; ++print) {
            awaitTask(ReceiptPrinter::printSale(sale), 10000);
            QCOMPARE(printer.received(), ReceiptPrinter::composeText(sale).toUtf8());
            // Each print runs in a fresh folder of its own, so neither path can be the leftover's.
            printedPaths.append(printer.arguments().value(1));
            QVERIFY(!QFile::exists(printedPaths.last()));
        }
        QVERIFY(!printedPaths.contains(leftover));
        // After both prints, only the leftover remains in the temporary folder.
        QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("orvane_S-000123.txt")});
        QFile other(leftover);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
    }

    void printCommandOfThisPlatform() {
        // Unset, so the platform's own print command is used.
        qunsetenv("ORVANE_PRINT_COMMAND");
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("orvane_S-1.txt"));
        const ReceiptPrintAdapter::Command command = ReceiptPrintAdapter::printCommand(path);
#if defined(Q_OS_WIN)
        // Notepad prints with /p and is given the path with Windows separators.
        QCOMPARE(command.program, QStringLiteral("notepad.exe"));
        QCOMPARE(command.arguments,
                 QStringList({QStringLiteral("/p"), QDir::toNativeSeparators(path)}));
#else
        QCOMPARE(command.program, QStringLiteral("lp"));
        QCOMPARE(command.arguments, QStringList({path}));
#endif
    }

private:
    // Both made before the temporary folder is redirected.
    QTemporaryDir programs_;
    // Points TMPDIR at this folder in init; its contents are removed and the folder recreated in
    // cleanup.
    QTemporaryDir tempFolder_;
    // TMPDIR as it was before init, set back in cleanup.
    QByteArray previousTmp_;
};

ORVANE_TEST_GUILESS_MAIN(ReceiptPrinterTest)
#include "test_receipt_printer.moc"
}  // namespace test_receipt_printer
