/*
 * Tests the barcode label dialog: its static helpers for reading the copies text and formatting
 * failures, its preview, built in the background as a PDF, and its print path through a
 * LabelPrintService. Apart from the pure helper tests, each test parents the dialog to a shown
 * Host window, waits for previews with previewSettles, and prints through a FakeLabelPrintService,
 * Qt's own print dialog, or an unopenable service that is installed for the test and restored by a
 * scope guard. A product with a zero price basis drives the failure paths: its labels fail with a
 * FormatException text, shown both as the preview failure and as the print error.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/local_failure.h"
#include "screens/catalogue/barcode_label_dialog.h"
#include "support/fake_label_print_service.h"
#include "support/label_pdf_reading.h"
#include "support/print_dialog_driving.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/unopenable_print_service.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "platform_ui/system_label_print_service.h"

namespace test_barcode_label_dialog {

namespace {

// The barcode digits are what the PDF text tests count on each page.
Product milk() {
    Product p;
    p.id = 1;
    p.sku = QStringLiteral("MLK-001");
    p.name = QStringLiteral("حليب كامل الدسم 1 لتر");
    p.barcode = QStringLiteral("6130000100012");
    p.unitName = QStringLiteral("قطعة");
    p.salePrice = 120;
    return p;
}

// A weighed product whose price basis no label can print.
Product badBasis() {
    // Same as milk except for weighed measuring with a zero price basis.
    Product p = milk();
    p.measureMode = ProductMeasureMode::weight;
    p.priceBasisQuantity = 0;
    return p;
}

// A large window, shown and exposed before any dialog parented to it opens. A failed QVERIFY here
// only returns from the constructor; it does not stop the test.
struct Host {
    QWidget window;
    Host() {
        window.resize(1100, 860);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Picks an entry as the user does (setCurrentIndex alone is no choice).
void choose(OptionDropdown* dropdown, int index) {
    // The index is set first, so handlers of the hand-emitted activated signal see the new entry.
    dropdown->setCurrentIndex(index);
    emit dropdown->activated(index);
}

// The preview's pages are painted by a worker: wait until the view shows ink.
void waitForPaintedPages(BarcodeLabelDialog& dialog) {
    // Found by object name, so the dialog must give its view that name.
    auto* view = dialog.findChild<QWidget*>(QStringLiteral("labelPdfView"));
    QVERIFY(view);
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Bars are black; the view's own grey background is not.
            const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Samples every second pixel in each direction, a quarter of them; a gray value under
            // 40 counts as ink. With no ink after 10 seconds the wait fails.
            for (int y = 0; y < shot.height(); y += 2) {
                for (int x = 0; x < shot.width(); x += 2) {
                    if (qGray(shot.pixel(x, y)) < 40) {
                        return true;
                    }
                }
            }
            return false;
        },
        10000));
}

// Waits for the preview of the present options to be shown.
bool previewSettles(BarcodeLabelDialog& dialog) {
    // Returns false if a build is still running after 10 seconds; callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return !dialog.isPreviewBuilding(); }, 10000);
}

}  // namespace

class BarcodeLabelDialogTest : public QObject {
    Q_OBJECT

private slots:
    void copiesText_data();
    void copiesText();
    void failureTexts();
    void opensWithDefaultsAndAPreview();
    void invalidCopiesShowTheHintAndDisablePrinting();
    void a4WithThirtyCopiesPreviewsTwoSheets();
    void chipsOffLeaveBarsAndDigits();
    void aStaleBuildNeverReplacesANewerOne();
    void failedPrintKeepsItsMessageUntilFormatOrCopiesChange();
    void successfulPrintLeavesTheDialogOpen();
    void everyEndingOfThePrintDialogLeavesTheDialogUsable_data();
    void everyEndingOfThePrintDialogLeavesTheDialogUsable();
};

void BarcodeLabelDialogTest::copiesText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copies");  // 0: no options
    // Accepted values run from 1 to 500 after trimming, with leading zeros dropped however many
    // there are. So "0501" reads as 501 and is refused, a 25-character run of zeros ending in 12
    // gives 12, and "99999999999" is refused. Signs, decimals, inner blanks and non-ASCII digits
    // are refused too.
    QTest::newRow("1") << "1" << 1;
    QTest::newRow(" 12 ") << " 12 " << 12;
    QTest::newRow("500") << "500" << 500;
    QTest::newRow("007") << "007" << 7;
    // Leading zeros do not change the number, however many there are.
    QTest::newRow("0007") << "0007" << 7;
    QTest::newRow("0500") << "0500" << 500;
    QTest::newRow("zeros past any integer") << "0000000000000000000000012" << 12;
    QTest::newRow("0501") << "0501" << 0;
    QTest::newRow("00") << "00" << 0;
    QTest::newRow("blank inside") << "1 2" << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("501") << "501" << 0;
    QTest::newRow("1.5") << "1.5" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("sign") << "+5" << 0;
    QTest::newRow("Arabic-Indic digits") << "١٢" << 0;
    QTest::newRow("huge") << "99999999999" << 0;
}

void BarcodeLabelDialogTest::copiesText() {
    QFETCH(QString, text);
    QFETCH(int, copies);
    // Format and both flags pass straight into the options, so only the copies decide whether a
    // value comes back.
    const auto options = BarcodeLabelDialog::optionsFrom(BarcodeLabelFormat::a4, text, true, false);
    QCOMPARE(options.has_value(), copies > 0);
    if (options) {
        QCOMPARE(*options, (BarcodeLabelOptions{BarcodeLabelFormat::a4, copies, true, false}));
    }
}

void BarcodeLabelDialogTest::failureTexts() {
    // A FormatException is shown as its type name followed by its message.
    QCOMPARE(BarcodeLabelDialog::failureText(
                 std::make_exception_ptr(FormatException(QStringLiteral("سعر المنتج غير صالح للطباعة.")))),
             QStringLiteral("FormatException: سعر المنتج غير صالح للطباعة."));
    // A FileSystemException with no path still shows path = '' after its message.
    QCOMPARE(BarcodeLabelDialog::failureText(std::make_exception_ptr(FileSystemException(
                 QStringLiteral("لم يُعثر على خط Windows يدعم العربية لطباعة اللاصقة."), QString()))),
             QStringLiteral("FileSystemException: لم يُعثر على خط Windows يدعم العربية لطباعة "
                            "اللاصقة., path = ''"));
    // A path reads left to right inside the Arabic message.
    QCOMPARE(BarcodeLabelDialog::failureText(std::make_exception_ptr(FileSystemException(
                 QStringLiteral("تعذر حفظ الملف."), QStringLiteral("/home/amina/labels.pdf"),
                 QStringLiteral("Permission denied")))),
             QStringLiteral("FileSystemException: تعذر حفظ الملف., path = '\u2066/home/amina/"
                            "labels.pdf\u2069' (OS Error: Permission denied)"));
    // A LocalOperationException shows its message alone, with no type prefix.
    QCOMPARE(BarcodeLabelDialog::failureText(
                 std::make_exception_ptr(LocalOperationException(QStringLiteral("الطابعة متوقفة")))),
             QStringLiteral("الطابعة متوقفة"));
    // The thermal preview has no margins, while A4 has 20 mm on every side.
    QCOMPARE(BarcodeLabelDialog::previewFormat(BarcodeLabelFormat::thermal50x30).margins(),
             QMarginsF());
    QCOMPARE(BarcodeLabelDialog::previewFormat(BarcodeLabelFormat::a4)
                 .margins(QPageLayout::Millimeter),
             QMarginsF(20, 20, 20, 20));
}

void BarcodeLabelDialogTest::opensWithDefaultsAndAPreview() {
    Host host;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.title(), QStringLiteral("طباعة لاصقات: حليب كامل الدسم 1 لتر"));
    // Defaults are the thermal 50 × 30 mm format, one copy and both chips on; a thermal preview
    // has one label per page, hence one page.
    QCOMPARE(dialog.format(), BarcodeLabelFormat::thermal50x30);
    QCOMPARE(dialog.formatDropdown()->shownText(), QStringLiteral("حراري 50 × 30 مم"));
    QCOMPARE(dialog.copiesField()->text(), QStringLiteral("1"));
    QVERIFY(dialog.nameChip()->isChecked() && dialog.priceChip()->isChecked());
    QVERIFY(!dialog.errorLabel()->isVisible());
    QVERIFY(previewSettles(dialog));
    QVERIFY(dialog.previewDocument());
    QCOMPARE(dialog.previewDocument()->pageCount(), 1);
    QVERIFY(dialog.printButton()->isEnabled());
    waitForPaintedPages(dialog);
    renderOver(&host.window, &dialog, QStringLiteral("barcode_label_dialog_thermal"));
}

void BarcodeLabelDialogTest::invalidCopiesShowTheHintAndDisablePrinting() {
    Host host;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    // Each invalid text shows the hint at once, drops the preview and disables printing, with no
    // wait needed.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("501"), QStringLiteral("1.5"),
                                QString()}) {
        dialog.copiesField()->setText(text);
        QVERIFY2(dialog.isShowingHint(), qPrintable(text));
        QVERIFY(!dialog.previewDocument());
        QVERIFY(!dialog.printButton()->isEnabled());
    }
    renderOver(&host.window, &dialog, QStringLiteral("barcode_label_dialog_hint"));
    dialog.copiesField()->setText(QStringLiteral(" 12 "));
    QVERIFY(!dialog.isShowingHint());
    QVERIFY(previewSettles(dialog));
    // Twelve thermal labels make twelve pages.
    QCOMPARE(dialog.previewDocument()->pageCount(), 12);
    QVERIFY(dialog.printButton()->isEnabled());
}

void BarcodeLabelDialogTest::a4WithThirtyCopiesPreviewsTwoSheets() {
    Host host;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    choose(dialog.formatDropdown(), 1);  // "صفحة A4 لاصقات"
    QCOMPARE(dialog.format(), BarcodeLabelFormat::a4);
    typeInto(dialog.copiesField()->lineEdit(), QStringLiteral("30"));
    QVERIFY(previewSettles(dialog));
    QPdfDocument* document = dialog.previewDocument();
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 2);
    // An A4 sheet holds 27 labels, so 30 copies fill one sheet and put the remaining 3 on a
    // second.
    QCOMPARE(document->getAllText(0).text().count(QStringLiteral("6130000100012")), 27);
    QCOMPARE(document->getAllText(1).text().count(QStringLiteral("6130000100012")), 3);
    waitForPaintedPages(dialog);
    renderOver(&host.window, &dialog, QStringLiteral("barcode_label_dialog_a4"));
}

void BarcodeLabelDialogTest::chipsOffLeaveBarsAndDigits() {
    Host host;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    QTest::mouseClick(dialog.nameChip(), Qt::LeftButton);
    QTest::mouseClick(dialog.priceChip(), Qt::LeftButton);
    // Both chips off leave only the barcode digits as text on the page.
    QVERIFY(!dialog.showName() && !dialog.showPrice());
    QVERIFY(!dialog.nameChip()->isChecked() && !dialog.priceChip()->isChecked());
    QVERIFY(previewSettles(dialog));
    QCOMPARE(dialog.previewDocument()->getAllText(0).text().trimmed(),
             QStringLiteral("6130000100012"));
}

void BarcodeLabelDialogTest::aStaleBuildNeverReplacesANewerOne() {
    Host host;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    // The format is set directly here, unlike choose(), so the flow does not go through the
    // dropdown.
    dialog.setFormat(BarcodeLabelFormat::a4);
    QVERIFY(previewSettles(dialog));
    QLineEdit* copies = dialog.copiesField()->lineEdit();
    copies->setFocus();
    copies->selectAll();
    // Emptying the copies drops the preview and shows the hint, so the next preview to be shown is
    // one of the three builds below.
    QTest::keyClick(copies, Qt::Key_Backspace);
    QVERIFY(dialog.isShowingHint());
    QSignalSpy shown(&dialog, &BarcodeLabelDialog::previewShown);
    const quint64 before = dialog.previewBuildsStarted();
    // Three changes faster than any build ends (no event is handled between them): builds for
    // 5, 50 and 500 all start, only the last one is shown.
    for (const QString& text : {QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("500")}) {
        copies->setText(text);
    }
    // Each setText starts its own build synchronously.
    QCOMPARE(dialog.previewBuildsStarted(), before + 3);
    QVERIFY(previewSettles(dialog));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(dialog.previewOptions()->copies, 500);
    // 500 labels at 27 per sheet take 19 pages: 18 full sheets hold 486, and the last holds 14.
    QCOMPARE(dialog.previewDocument()->pageCount(), 19);
    // The builds for 5 and 50 ended too, but were dropped unseen.
    QCOMPARE(shown.size(), 1);
}

void BarcodeLabelDialogTest::failedPrintKeepsItsMessageUntilFormatOrCopiesChange() {
    Host host;
    FakeLabelPrintService printing;
    // The bad price basis makes both the preview and any print attempt fail.
    BarcodeLabelDialog dialog(badBasis(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    // The preview shows its own failure; the error line stays empty.
    QCOMPARE(dialog.previewFailure(),
             QStringLiteral("FormatException: قاعدة سعر المنتج الموزون غير صالحة للطباعة."));
    QVERIFY(!dialog.errorText());
    const QString failed =
        QStringLiteral("FormatException: قاعدة سعر المنتج الموزون غير صالحة للطباعة.");
    // A failed QVERIFY inside the lambda returns only from the lambda; the failure is still
    // recorded.
    const auto printAndFail = [&] {
        QVERIFY(clickWhenReady(dialog.printButton()));
        QTRY_VERIFY(!dialog.isPrinting());
        QCOMPARE(dialog.errorText(), std::optional(failed));
        QVERIFY(dialog.errorLabel()->isVisible());
    };
    printAndFail();
    // The failure happens before anything reaches the print service.
    QVERIFY(printing.jobs.isEmpty());
    renderOver(&host.window, &dialog, QStringLiteral("barcode_label_dialog_failed"));
    // A chip leaves it; the format and the copies field clear it.
    QTest::mouseClick(dialog.nameChip(), Qt::LeftButton);
    QCOMPARE(dialog.errorText(), std::optional(failed));
    // Choosing A4 from the dropdown clears the error, after which a second failed print sets it
    // again.
    choose(dialog.formatDropdown(), 1);
    QVERIFY(!dialog.errorText());
    QVERIFY(!dialog.errorLabel()->isVisible());
    printAndFail();
    typeInto(dialog.copiesField()->lineEdit(), QStringLiteral("2"));
    QVERIFY(!dialog.errorText());
}

void BarcodeLabelDialogTest::successfulPrintLeavesTheDialogOpen() {
    Host host;
    FakeLabelPrintService printing;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    typeInto(dialog.copiesField()->lineEdit(), QStringLiteral("3"));
    QVERIFY(clickWhenReady(dialog.printButton()));
    QTRY_VERIFY(!dialog.isPrinting());
    QCOMPARE(printing.jobs.size(), 1);
    // The job is named from the product's SKU and holds one page per copy on the thermal format.
    QCOMPARE(printing.jobs.front().documentName, QStringLiteral("barcode-MLK-001.pdf"));
    QCOMPARE(LabelPdf(printing.jobs.front().pdf).pageCount(), 3);
    // After printing, the dialog stays open with its controls enabled and no error.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.printButton()->isEnabled());
    QVERIFY(dialog.closeButton()->isEnabled());
    QVERIFY(!dialog.errorText());
}

namespace {

// Ways a print request can end: printing to a file from Qt's print dialog, cancelling it, closing
// it, or a service that cannot open the dialog at all.
enum class PrintEnding { printToFile, cancel, close, cannotOpen };

}  // namespace

void BarcodeLabelDialogTest::everyEndingOfThePrintDialogLeavesTheDialogUsable_data() {
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("error");
    QTest::newRow("Print to a file") << int(PrintEnding::printToFile) << QString();
    QTest::newRow("Cancel") << int(PrintEnding::cancel) << QString();
    QTest::newRow("closed") << int(PrintEnding::close) << QString();
    // Only the service that cannot open reports a failure, using the system service's own text.
    QTest::newRow("cannot open") << int(PrintEnding::cannotOpen)
                                 << SystemLabelPrintService::dialogFailedText;
}

// Through Qt's real print dialog: whatever ends it, the label dialog comes back out of its
// printing state with its controls enabled, and shows a failure only when there is one.
void BarcodeLabelDialogTest::everyEndingOfThePrintDialogLeavesTheDialogUsable() {
    QFETCH(int, ending);
    QFETCH(QString, error);
    Host host;
    SystemLabelPrintService system;
    UnopenablePrintService unopenable;
    // install() returns the service it replaces, and the scope guard puts it back even when a
    // QVERIFY returns early.
    LabelPrintService* previous = LabelPrintService::install(
        PrintEnding(ending) == PrintEnding::cannotOpen ? &unopenable : &system);
    const auto restore = qScopeGuard([previous] { LabelPrintService::install(previous); });
    QTemporaryDir folder;
    BarcodeLabelDialog dialog(milk(), &host.window);
    dialog.open();
    QVERIFY(previewSettles(dialog));
    typeInto(dialog.copiesField()->lineEdit(), QStringLiteral("2"));
    // A second round checks that the dialog can print again after each ending.
    for (int round = 0; round < 2; ++round) {  // and once more from the same dialog
        QVERIFY(clickWhenReady(dialog.printButton()));
        if (PrintEnding(ending) != PrintEnding::cannotOpen) {
            QPrintDialog* printDialog = waitForPrintDialog();
            QVERIFY(printDialog);
            QVERIFY(dialog.isPrinting());
            // While Qt's print dialog is open, the label dialog is printing and its print and
            // close buttons are disabled.
            QVERIFY(!dialog.printButton()->isEnabled() && !dialog.closeButton()->isEnabled());
            const QString file = folder.filePath(QStringLiteral("labels-%1.pdf").arg(round));
            switch (PrintEnding(ending)) {
            case PrintEnding::printToFile:
                QVERIFY(printToFile(printDialog, file));
                break;
            case PrintEnding::cancel:
                QVERIFY(pressDialogButton(printDialog, QDialogButtonBox::Cancel));
                break;
            // Covers closing, the one ending left.
            default:
                QVERIFY(printDialog->close());
            }
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPrinting(), 15000);
            // A file is written only when the print dialog is used to print to a file.
            QCOMPARE(QFileInfo::exists(file), PrintEnding(ending) == PrintEnding::printToFile);
        }
        // For the unopenable service no print dialog appears, so this is its only wait for
        // printing to end.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPrinting(), 15000);
        // value_or turns a missing error into an empty string, so the rows that expect no error
        // compare equal.
        QCOMPARE(dialog.errorText().value_or(QString()), error);
        QVERIFY(dialog.isVisible());
        for (QWidget* control :
             std::initializer_list<QWidget*>{dialog.printButton(), dialog.closeButton(),
                                             dialog.copiesField(), dialog.formatDropdown(),
                                             dialog.nameChip(), dialog.priceChip()}) {
            QVERIFY(control->isEnabled());
        }
    }
}

ORVANE_TEST_MAIN(BarcodeLabelDialogTest)
#include "test_barcode_label_dialog.moc"
}  // namespace test_barcode_label_dialog
