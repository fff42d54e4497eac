// Labels printed on a real CUPS queue: a private cupsd with a cups-pdf queue, chosen in Qt's
// print dialog like any printer. The queue is handed the label PDF and writes what it would
// print; every label of that output reads as the product's barcode, on the labels' own paper,
// whatever paper the dialog set up for the queue. Skipped, with the reason, where cupsd cannot
// run.
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

#include "core/local_failure.h"
#include "platform/cups_queue.h"
#include "services/barcode_label_printer.h"
#include "support/await.h"
#include "support/label_pdf_reading.h"
#include "support/print_dialog_driving.h"
#include "support/private_cups_server.h"
#include "support/test_main.h"
#include "platform_ui/system_label_print_service.h"

namespace test_cups_label_printing {

namespace {

Product product() {
    Product p;
    p.id = 1;
    p.sku = QStringLiteral("CUPS-1");
    p.name = QStringLiteral("حليب كامل الدسم 1 لتر");
    p.barcode = QStringLiteral("6130000100012");
    p.salePrice = 120;
    return p;
}

// The files the queue wrote for the product's jobs, in the queue's own folder.
QStringList outputs(const QDir& folder, const Product& p) {
    return folder.entryList({QStringLiteral("barcode-") + p.sku + QStringLiteral("*.pdf")},
                            QDir::Files);
}

// The finished file of a job: cups-pdf writes it whole, then it ends with the trailer.
bool finishedPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() > 0 &&
           (file.seek(std::max<qint64>(0, file.size() - 32)), file.readAll().contains("%%EOF"));
}

}  // namespace

class CupsLabelPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aCupsQueueIsHandedTheLabels_data();
    void aCupsQueueIsHandedTheLabels();
    void aRefusalIsToldInArabicAndLoggedInCupsWords();

private:
    std::unique_ptr<PrivateCupsServer> cups_;
    QString unavailable_;
};

void CupsLabelPrintingTest::initTestCase() {
    cups_ = std::make_unique<PrivateCupsServer>();
    if (!cups_->start(&unavailable_)) {
        return;
    }
    // Before anything in this process asks CUPS: libcups and Qt's printer list read it once.
    qputenv("CUPS_SERVER", QFile::encodeName(cups_->socketPath()));
}

void CupsLabelPrintingTest::cleanupTestCase() {
    cups_.reset();
}

void CupsLabelPrintingTest::aCupsQueueIsHandedTheLabels_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QPageSize>("paper");
    QTest::newRow("30 on A4") << int(BarcodeLabelFormat::a4) << 30 << QPageSize(QPageSize::A4);
    QTest::newRow("5 thermal labels")
        << int(BarcodeLabelFormat::thermal50x30) << 5
        << QPageSize(QSizeF(50, 30), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void CupsLabelPrintingTest::aCupsQueueIsHandedTheLabels() {
    QFETCH(int, format);
    QFETCH(int, copies);
    QFETCH(QPageSize, paper);
    if (!unavailable_.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("no private cupsd: ") + unavailable_));
    }
    if (zbarimgPath().isEmpty()) {
        QFAIL("zbarimg is missing: scripts/install-deps.sh installs zbar-tools");
    }
    const Product labelled = product();
    QDir output(cups_->outputFolder());
    for (const QString& file : outputs(output, labelled)) {
        output.remove(file);
    }
    SystemLabelPrintService service;
    LabelPrintService* previous = LabelPrintService::install(&service);
    const auto restore = qScopeGuard([previous] { LabelPrintService::install(previous); });
    RunningTask<void> printing(
        BarcodeLabelPrinter::print(labelled, {BarcodeLabelFormat(format), copies, true, true}));
    QPrintDialog* dialog = waitForPrintDialog();
    QVERIFY(dialog);
    QVERIFY2(choosePrinter(dialog, PrivateCupsServer::queue), "the queue is not in the dialog");
    QVERIFY(pressDialogButton(dialog, QDialogButtonBox::Ok));
    QTRY_VERIFY_WITH_TIMEOUT(printing.done, 30000);
    if (printing.failure) {
        std::rethrow_exception(printing.failure);
    }

    // cups-pdf runs the job through CUPS's filters, then writes its PDF.
    QString written;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QStringList files = outputs(output, labelled);
                     written = files.isEmpty() ? QString() : output.filePath(files.front());
                     return !written.isEmpty() && finishedPdf(written);
                 },
                 90000),
             "cups-pdf wrote no file");
    // The job asked the queue for the labels' paper, and the queue printed on it.
    QCOMPARE(cups_->jobAttribute(BarcodeLabelPrinter::jobName(labelled), "media"),
             std::optional(CupsQueue::mediaName(paper)));
    QPdfDocument printed;
    QCOMPARE(printed.load(written), QPdfDocument::Error::None);
    const QSizeF expected = paper.size(QPageSize::Point);
    for (int i = 0; i < printed.pageCount(); ++i) {
        const QSizeF page = printed.pagePointSize(i);
        QVERIFY2(std::abs(page.width() - expected.width()) < 3 &&
                     std::abs(page.height() - expected.height()) < 3,
                 qPrintable(QStringLiteral("page %1 is %2 x %3 pt")
                                .arg(i)
                                .arg(page.width())
                                .arg(page.height())));
    }

    constexpr int dpi = 300;
    const std::optional<QList<QImage>> pages = renderWithPdftoppm(written, dpi);
    QVERIFY2(pages, "pdftoppm is missing or cannot read the file");
    QStringList read;
    for (const QImage& page : *pages) {
        read += readLabels(page, BarcodeLabelFormat(format), dpi);
    }
    read.removeAll(QString());
    QCOMPARE(read.size(), copies);
    QCOMPARE(read.count(labelled.barcode.value()), copies);
}

// What the print system refuses is told in the user's words alone; CUPS's own, in English, go
// to the log.
void CupsLabelPrintingTest::aRefusalIsToldInArabicAndLoggedInCupsWords() {
    if (!unavailable_.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("no private cupsd: ") + unavailable_));
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^cupsGetNamedDest: .*[A-Za-z]")));
    std::optional<QString> told;
    try {
        CupsQueue::submitPdf(QStringLiteral("orvane-no-such-queue"), QStringLiteral("labels"),
                             QByteArray("%PDF-1.4\n%%EOF\n"), {});
    } catch (const LocalOperationException& refused) {
        told = refused.message();
    }
    QCOMPARE(told, std::optional(QStringLiteral("رفضت الطابعة مهمة الطباعة.")));
}

ORVANE_TEST_MAIN(CupsLabelPrintingTest)
#include "test_cups_label_printing.moc"
}  // namespace test_cups_label_printing
