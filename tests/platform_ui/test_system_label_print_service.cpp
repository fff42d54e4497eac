// The print flow through Qt's real print dialog, driven as a user drives it: every way the
// dialog can end ends the flow, a file gets the label PDF itself, and pages drawn on a printer
// read back as the product's barcode.
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "core/local_failure.h"
#include "services/barcode_label_printer.h"
#include "support/await.h"
#include "support/label_pdf_reading.h"
#include "support/print_dialog_driving.h"
#include "support/test_main.h"
#include "support/unopenable_print_service.h"
#include "platform_ui/system_label_print_service.h"

namespace test_system_label_print_service {

namespace {

// The code every printed label must read as; the printer test counts it on each page, and milk()
// puts it on the product.
const QString milkBarcode = QStringLiteral("6130000100012");

// The one product every job here is built from; its sku gives the job name checked against the
// dialog's printer, "barcode-MLK-001.pdf".
Product milk() {
    Product p;
    p.id = 1;
    p.sku = QStringLiteral("MLK-001");
    p.name = QStringLiteral("حليب كامل الدسم 1 لتر");
    p.barcode = milkBarcode;
    p.salePrice = 120;
    return p;
}

// Builds the label document by waiting on the printer's task through awaitTask. It then packs the
// document's PDF bytes, its pages, the product's job name and the page layout of the chosen format
// into the job that goes to the service or to drawPages.
LabelPrintJob jobFor(const BarcodeLabelOptions& options) {
    BarcodeLabelDocument document = awaitTask(BarcodeLabelPrinter::buildDocument(milk(), options));
    return {document.pdf, document.pages, BarcodeLabelPrinter::jobName(milk()),
            BarcodeLabelPrinter::printPageLayout(options.format)};
}

// Meant to be polled under QTRY_VERIFY, so a dialog torn down only after the flow ends is still
// waited for. Any top-level QPrintDialog counts as left, visible or not.
bool noPrintDialogLeft() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QPrintDialog*>(widget)) {
            return false;
        }
    }
    return true;
}

// Turns a task's failure into text that can be compared. A null pointer gives an empty string, so
// comparing with QString() asserts success and prints the message when it fails. A failure not
// derived from std::exception propagates out of the test.
QString failureMessage(const std::exception_ptr& failure) {
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const LocalOperationException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// An unreadable file yields empty bytes, so a comparison with the job's PDF fails instead of the
// test stopping.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SystemLabelPrintServiceTest : public QObject {
    Q_OBJECT

private slots:
    void everyEndingOfTheDialogEndsTheFlow_data();
    void everyEndingOfTheDialogEndsTheFlow();
    void aDialogThatCannotOpenEndsTheFlowWithAFailure();
    void pagesDrawnOnAPrinterReadAsTheBarcode_data();
    void pagesDrawnOnAPrinterReadAsTheBarcode();
    void aPrinterThatCannotStartFails();
    void aFileThatCannotBeWrittenFails_data();
    void aFileThatCannotBeWrittenFails();
};

namespace {

// The ways a user ends the print dialog.
enum class Ending { printToFile, printWithEnter, cancel, escape, close, destroy };

// Performs one ending on the open dialog and returns whether it could. A false result fails the
// caller's QVERIFY, and an int outside the enum reaches the final false.
bool end(QPrintDialog* dialog, Ending ending, const QString& folder) {
    switch (ending) {
        case Ending::printToFile:
            return printToFile(dialog, folder + QStringLiteral("/labels.pdf"));
        // Ends the dialog from the keyboard: a printer is chosen through the helper, a file name
        // is typed into the dialog's "filename" line edit, and Return is pressed there, so the
        // dialog is accepted without any button being clicked.
        case Ending::printWithEnter: {
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!choosePrinter(dialog) || !file) {
                return false;
            }
            file->setText(folder + QStringLiteral("/typed.pdf"));
            QTest::keyClick(file, Qt::Key_Return);
            return true;
        }
        case Ending::cancel:
            return pressDialogButton(dialog, QDialogButtonBox::Cancel);
        case Ending::escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        case Ending::close:
            return dialog->close();
        // Deletes the dialog while the service still waits on it; this row expects the flow to end
        // without a failure and without a file.
        case Ending::destroy:
            delete dialog;
            return true;
    }
    return false;
}

}  // namespace

// Endings are stored as int and cast back in the test. "written" names the one file expected in
// the temporary folder, and an empty string means the folder must stay empty.
void SystemLabelPrintServiceTest::everyEndingOfTheDialogEndsTheFlow_data() {
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("written");  // the file that holds the job's PDF afterwards
    QTest::newRow("Print to a file") << int(Ending::printToFile) << QStringLiteral("labels.pdf");
    QTest::newRow("Print with Enter") << int(Ending::printWithEnter) << QStringLiteral("typed.pdf");
    QTest::newRow("Cancel") << int(Ending::cancel) << QString();
    QTest::newRow("Escape") << int(Ending::escape) << QString();
    QTest::newRow("closed by its window") << int(Ending::close) << QString();
    QTest::newRow("destroyed") << int(Ending::destroy) << QString();
}

// Opens the real print dialog for an A4 job of two labels, checks what reached the dialog's
// printer, ends the dialog one way per row, then checks that the flow ended, no dialog is left,
// and which file the folder holds.
void SystemLabelPrintServiceTest::everyEndingOfTheDialogEndsTheFlow() {
    QFETCH(int, ending);
    QFETCH(QString, written);
    QTemporaryDir folder;
    SystemLabelPrintService service;
    const LabelPrintJob job = jobFor({BarcodeLabelFormat::a4, 2, true, true});
    // The task starts at once but stays pending while the dialog is open, which the check of
    // printing.done below relies on.
    RunningTask<void> printing(service.print(job));
    QPrintDialog* dialog = waitForPrintDialog();
    QVERIFY(dialog);
    QVERIFY(!printing.done);
    // The page format and the job's name reach the dialog's printer.
    QCOMPARE(dialog->printer()->docName(), QStringLiteral("barcode-MLK-001.pdf"));
    QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    // Both print endings write into the temporary folder, so the listing below sees exactly what
    // the flow left there.
    QVERIFY(end(dialog, Ending(ending), folder.path()));
    // Allows up to 15 seconds for the flow to end. Every row, cancelling and destruction included,
    // must end it without a failure message.
    QTRY_VERIFY_WITH_TIMEOUT(printing.done, 15000);
    QCOMPARE(failureMessage(printing.failure), QString());
    QTRY_VERIFY(noPrintDialogLeft());
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    // Only the two print rows leave a file, and its bytes must equal job.pdf exactly: the label
    // PDF is written as built, not redrawn through a printer.
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        QCOMPARE(contents(folder.filePath(written)), job.pdf);
    }
}

// Here the service fails to open its dialog; the flow must still end, with the dialog failure text
// as its message, and leave no print dialog behind.
void SystemLabelPrintServiceTest::aDialogThatCannotOpenEndsTheFlowWithAFailure() {
    UnopenablePrintService service;
    const LabelPrintJob job = jobFor({BarcodeLabelFormat::thermal50x30, 1, true, true});
    RunningTask<void> printing(service.print(job));
    QTRY_VERIFY_WITH_TIMEOUT(printing.done, 15000);
    QCOMPARE(failureMessage(printing.failure), SystemLabelPrintService::dialogFailedText);
    QTRY_VERIFY(noPrintDialogLeft());
}

// One row per case: the format, the copies, how many labels each printed page carries, the paper
// set on the printer and the page size expected back.
void SystemLabelPrintServiceTest::pagesDrawnOnAPrinterReadAsTheBarcode_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("labelsPerPage");
    QTest::addColumn<QSizeF>("paperMm");  // what the user set the printer to
    QTest::addColumn<QSizeF>("pageMm");   // the page as printed
    const int thermal = int(BarcodeLabelFormat::thermal50x30);
    const int a4 = int(BarcodeLabelFormat::a4);
    QTest::newRow("3 thermal labels")
        << thermal << 3 << QList<int>{1, 1, 1} << QSizeF(50, 30) << QSizeF(50, 30);
    // Thirty A4 labels come out as a full sheet of 27 and a second sheet of 3, while thermal
    // labels print one per 50 by 30 mm page.
    QTest::newRow("30 on A4") << a4 << 30 << QList<int>{27, 3} << QSizeF(210, 297)
                              << QSizeF(210, 297);
    // A sheet on smaller paper is scaled down whole rather than cut off.
    QTest::newRow("A4 sheet on A5 paper")
        << a4 << 4 << QList<int>{4} << QSizeF(148, 210) << QSizeF(148, 210);
}

void SystemLabelPrintServiceTest::pagesDrawnOnAPrinterReadAsTheBarcode() {
    QFETCH(int, format);
    QFETCH(int, copies);
    QFETCH(QList<int>, labelsPerPage);
    QFETCH(QSizeF, paperMm);
    QFETCH(QSizeF, pageMm);
    // A missing zbarimg fails the test rather than skipping it, since reading the barcodes back is
    // the whole check.
    if (zbarimgPath().isEmpty()) {
        QFAIL("zbarimg is missing: scripts/install-deps.sh installs zbar-tools");
    }
    const BarcodeLabelOptions options{BarcodeLabelFormat(format), copies, true, true};
    const LabelPrintJob job = jobFor(options);
    QTemporaryDir folder;
    // A printer whose engine writes what it is drawn: the drawing path of any other printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("drawn.pdf")));
    // Full-page mode with zero margins makes the printable area the whole paper, so each drawn
    // page keeps the paper's size.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(paperMm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    // Draws through the static drawing step with no dialog, onto a PDF printer whose output can be
    // read back.
    SystemLabelPrintService::drawPages(*job.pages, printer);

    const LabelPdf drawn(contents(folder.filePath(QStringLiteral("drawn.pdf"))));
    QVERIFY(drawn.isLoaded());
    QCOMPARE(drawn.pageCount(), labelsPerPage.size());
    for (int page = 0; page < drawn.pageCount(); ++page) {
        // The page size comes back in points, and 25.4 / 72 converts it to millimetres: for
        // example, 595.28 pt × 25.4 / 72 ≈ 210.0 mm, which is within the 0.5 mm tolerance.
        QVERIFY(std::abs(drawn.pageSize(page).width() * 25.4 / 72 - pageMm.width()) < 0.5);
        QVERIFY(std::abs(drawn.pageSize(page).height() * 25.4 / 72 - pageMm.height()) < 0.5);
        // Rendered at 300 dpi; the same resolution is passed to readLabels to locate each label
        // place.
        const QImage picture = drawn.render(page, 300);
        // Every label place reads as on the label PDF, at the scale the page was drawn.
        const double scale = std::min({1.0, paperMm.width() / 210, paperMm.height() / 297});
        const QStringList read = readLabels(picture, BarcodeLabelFormat(format), 300,
                                            format == int(BarcodeLabelFormat::a4) ? scale : 1.0);
        QCOMPARE(read.count(milkBarcode), labelsPerPage.at(page));
        // Every label place that does not hold the product's code must read as empty, so no place
        // reads as some other code.
        QCOMPARE(read.count(QString()), read.size() - labelsPerPage.at(page));
    }
}

// A PDF printer aimed into a folder that does not exist cannot begin painting. drawPages must
// throw with the printer failure text, and a normal return fails the test.
void SystemLabelPrintServiceTest::aPrinterThatCannotStartFails() {
    const LabelPrintJob job = jobFor({BarcodeLabelFormat::thermal50x30, 1, true, true});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/drawn.pdf"));
    try {
        SystemLabelPrintService::drawPages(*job.pages, printer);
        QFAIL("drawing on a printer that cannot start succeeded");
    } catch (const LocalOperationException& e) {
        QCOMPARE(e.message(), SystemLabelPrintService::printerFailedText);
    }
}

// The print dialog refuses a folder that does not exist before it ends; what is left (a
// folder typed as the file, a folder gone meanwhile) fails on writing.
void SystemLabelPrintServiceTest::aFileThatCannotBeWrittenFails_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("no name") << QString();
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("in a folder gone meanwhile") << QStringLiteral("gone/labels.pdf");
#if defined(Q_OS_LINUX)
    // A device is written in place, never replaced by a saved file, and its error is seen.
    QTest::newRow("a device that is full") << QStringLiteral("/dev/full");
#endif
}

void SystemLabelPrintServiceTest::aFileThatCannotBeWrittenFails() {
    QFETCH(QString, path);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // Empty and absolute paths are used as given, and a relative one is placed in the temporary
    // folder. There "folder" exists as a directory and "gone" does not.
    const QString target =
        path.isEmpty() || QDir::isAbsolutePath(path) ? path : folder.filePath(path);
    try {
        // Writing 4096 bytes must throw FileSystemException carrying the file failure text, the
        // target in native separators and a non-empty system error text; a normal return fails the
        // test.
        SystemLabelPrintService::writeFile(QByteArray(4096, 'x'), target);
        QFAIL("writing succeeded");
    } catch (const FileSystemException& e) {
        QCOMPARE(e.message(), SystemLabelPrintService::fileFailedText);
        QCOMPARE(e.path(), QDir::toNativeSeparators(target));
        QVERIFY(e.osError() && !e.osError()->isEmpty());
    }
    // No file may be left in the temporary folder after the failure; the "folder" directory is not
    // listed under QDir::Files.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    // An absolute target such as /dev/full must not have been replaced by a regular file.
    if (QDir::isAbsolutePath(path)) {
        QVERIFY(!QFileInfo(path).isFile());
    }
}

ORVANE_TEST_MAIN(SystemLabelPrintServiceTest)
#include "test_system_label_print_service.moc"
}  // namespace test_system_label_print_service
