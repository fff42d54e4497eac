/*
 * Prints a PDF of labels through the system print dialog. The PDF is rendered to images at
 * renderDpi first, then the dialog is opened and awaited. On acceptance each image is drawn on its
 * own printer page, scaled to fit the paper. An unreadable document or a printer that cannot start
 * throws LocalOperationException; a cancelled dialog ends quietly.
 */
#include "widgets/system_label_print_service.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "core/local_failure.h"

QList<QImage> SystemLabelPrintService::renderPages(const QByteArray& pdf, int dpi) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        throw LocalOperationException(QStringLiteral("تعذرت قراءة مستند اللاصقات للطباعة."));
    }
    QList<QImage> pages;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // PDF points are 1/72 inch, so a page 144 points wide at 300 dpi is 600 pixels wide.
        const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
        QImage page(pixels, QImage::Format_RGB32);
        // Filled white first so transparent parts of the rendered page come out white in the
        // format without alpha.
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, document.render(i, pixels));
        painter.end();
        // Dividing by 0.0254 turns dots per inch into dots per metre.
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        pages.push_back(page);
    }
    return pages;
}

QCoro::Task<void> SystemLabelPrintService::print(LabelPrintJob job) {
    // The pages are ready before the dialog asks: a document that cannot be read fails first.
    const QList<QImage> pages = renderPages(job.pdf, renderDpi);
    // Shared ownership keeps the printer alive across the co_await while the dialog holds only its
    // raw pointer.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(job.pageLayout);
    printer->setDocName(job.documentName);
    printer->setFullPage(true);
    // A QPointer is used because the dialog deletes itself on close.
    const QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted) {
        co_return;
    }
    // Whatever page the user chose, each printed page is the document's page, scaled to fit.
    QPainter painter;
    if (!painter.begin(printer.get())) {
        throw LocalOperationException(QStringLiteral("تعذر بدء الطباعة على الطابعة المختارة."));
    }
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            printer->newPage();
        }
        // With full-page mode this is the whole sheet in device pixels, so each image starts at
        // the paper's corner.
        const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
        QSizeF size = pages.at(i).size();
        // Keeping the aspect ratio means a label is never stretched, only scaled until one side
        // meets the paper.
        size.scale(paper.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(paper.topLeft(), size), pages.at(i));
    }
    painter.end();
}
