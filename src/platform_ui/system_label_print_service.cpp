#include "platform_ui/system_label_print_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "core/local_failure.h"
#include "core/off_event_loop.h"
#include "platform/cups_queue.h"
#include "platform/whole_file.h"
#include "widgets/dialog_run.h"

const QString SystemLabelPrintService::dialogFailedText =
    QStringLiteral("تعذر فتح نافذة الطباعة.");
const QString SystemLabelPrintService::printerFailedText =
    QStringLiteral("تعذر بدء الطباعة على الطابعة المختارة.");
const QString SystemLabelPrintService::printerStoppedText =
    QStringLiteral("توقفت الطابعة قبل أن تنتهي الطباعة.");
const QString SystemLabelPrintService::fileFailedText = QStringLiteral("تعذر حفظ ملف اللاصقات.");

QPrintDialog* SystemLabelPrintService::makeDialog(QPrinter* printer, QWidget* parent) {
    return new QPrintDialog(printer, parent);
}

QCoro::Task<void> SystemLabelPrintService::print(LabelPrintJob job) {
    // 1. A printer on the job's page format and name, and its dialog over the window in front.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(job.pageLayout);
    printer->setDocName(job.documentName);
    printer->setFullPage(true);
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                        : QApplication::activeWindow();
    const QPointer<QPrintDialog> dialog = makeDialog(printer.get(), parent);
    // Every page is printed: the number of labels is chosen before this dialog.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);

    // 2. Wait for the user's answer, however the dialog ends.
    auto answering = openAndWait(dialog);
    const int answer = co_await std::move(answering);
    // The printer outlives its dialog, which reads it until it is gone.
    delete dialog.data();
    if (answer == dialogNotShown) {
        throw LocalOperationException(dialogFailedText);
    }
    if (answer != QDialog::Accepted) {
        co_return;
    }

    // 3. Hand the job over off the event loop.
    switch (routeFor(*printer)) {
    case Route::file: {
        auto writing = runOffEventLoop(
            [pdf = job.pdf, path = printer->outputFileName()] { writeFile(pdf, path); });
        co_await std::move(writing);
        break;
    }
    case Route::cupsQueue: {
        CupsQueue::JobOptions options;
        options.copies = printer->copyCount();
        options.collate = printer->collateCopies();
        // The labels' own paper: a CUPS queue sets up the printer on its default (Letter,
        // say) in the dialog, and a thermal roll asked for Letter feeds the wrong length.
        options.media = job.pageLayout.pageSize();
        auto sending = runOffEventLoop([pdf = job.pdf, queue = printer->printerName(),
                                        title = job.documentName, options] {
            CupsQueue::submitPdf(queue, title, pdf, options);
        });
        co_await std::move(sending);
        break;
    }
    case Route::drawnPages: {
        auto drawing =
            runOffEventLoop([pages = job.pages, printer] { drawPages(*pages, *printer); });
        co_await std::move(drawing);
        break;
    }
    }
}

SystemLabelPrintService::Route SystemLabelPrintService::routeFor(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return Route::file;
    }
    if (CupsQueue::available() && !printer.printerName().isEmpty()) {
        return Route::cupsQueue;
    }
    return Route::drawnPages;
}

void SystemLabelPrintService::writeFile(const QByteArray& pdf, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty()) {
        throw FileSystemException(fileFailedText, shown, QStringLiteral("No file name"));
    }
    // A device (a printer port, say) is written as it is: a file saved beside it and renamed
    // would take its place.
    if (const QFileInfo existing(path); existing.exists() && !existing.isFile()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            device.write(pdf) != pdf.size()) {
            throw FileSystemException(fileFailedText, shown, device.errorString());
        }
        return;
    }
    try {
        writeWholeFile(path, pdf, Durability::whenTheSystemFlushes);
    } catch (const WholeFileError& error) {
        throw FileSystemException(fileFailedText, shown, error.reason());
    }
}

void SystemLabelPrintService::drawPages(const LabelPages& pages, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw LocalOperationException(printerFailedText);
    }
    // The pages' unit is 1/1200 inch from the page's corner; the printer's is its own dot, from
    // the paper's corner (full page).
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double toDots = printer.resolution() / double(LabelPages::unitsPerInch);
    const QSizeF page = pages.pageSizePoints() * (printer.resolution() / 72.0);
    const double fit = std::min({1.0, paper.width() / page.width(), paper.height() / page.height()});
    painter.scale(toDots * fit, toDots * fit);
    pages.paint(painter, [&printer] { return printer.newPage(); });
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted) {
        throw LocalOperationException(printerStoppedText);
    }
}
