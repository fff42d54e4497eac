/*
 * Reads back label documents in tests. A PDF held in memory is loaded into QtPdf through a buffer
 * and rendered on white. Barcodes are decoded by the zbarimg tool, and whole files can be rendered
 * by pdftoppm; both tools run as child processes that read or write PNG files in a temporary
 * folder. readLabels crops each label place out of a rendered sheet and hands it to the decoder.
 * darkBounds measures where ink landed.
 */
#include "support/label_pdf_reading.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// The document is declared after the buffer, so it is destroyed first and never outlives the
// device it reads from.
struct LabelPdf::Private {
    QBuffer buffer;
    QPdfDocument document;
};

// The buffer is opened before load so the document can read from it at once; a failed load shows
// only in isLoaded.
LabelPdf::LabelPdf(const QByteArray& bytes) : bytes_(bytes), d_(new Private) {
    d_->buffer.setData(bytes_);
    d_->buffer.open(QIODevice::ReadOnly);
    d_->document.load(&d_->buffer);
}

LabelPdf::~LabelPdf() {
    delete d_;
}

// Any status other than Ready, an error or a load still under way among them, counts as not
// loaded.
bool LabelPdf::isLoaded() const {
    return d_->document.status() == QPdfDocument::Status::Ready;
}

int LabelPdf::pageCount() const {
    return d_->document.pageCount();
}

QSizeF LabelPdf::pageSize(int page) const {
    return d_->document.pagePointSize(page);
}

QString LabelPdf::text(int page) const {
    return d_->document.getAllText(page).text();
}

QString LabelPdf::title() const {
    return d_->document.metaData(QPdfDocument::MetaDataField::Title).toString();
}

QString LabelPdf::author() const {
    return d_->document.metaData(QPdfDocument::MetaDataField::Author).toString();
}

QImage LabelPdf::render(int page, int dpi) const {
    const QSizeF points = pageSize(page);
    // There are 72 points to the inch: an A4 page of 595.28 × 841.89 pt at 300 dpi becomes 2480 ×
    // 3508 pixels.
    const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
    const QImage drawn = d_->document.render(page, pixels);
    // The rendered page may carry transparency where nothing is painted; drawing it over an opaque
    // white image makes blank areas white for zbarimg and darkBounds.
    QImage white(pixels, QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, drawn);
    return white;
}

QString zbarimgPath() {
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// zbarimg reads files only, so the picture is saved as a PNG in a temporary folder that is removed
// on return, after the process has ended or timed out. The exit code is not checked: a picture
// with no barcode gives an empty list rather than nothing.
std::optional<QStringList> decodeBarcodes(const QImage& image) {
    const QString program = zbarimgPath();
    if (program.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("label.png"));
    if (!image.save(file)) {
        return std::nullopt;
    }
    QProcess zbar;
    zbar.start(program, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    zbar.waitForFinished(60000);
    QStringList found;
    // With --raw, each decoded text comes on its own line; empty lines, such as the one after the
    // final newline, are dropped.
    for (const QString& line : QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n')) {
        if (!line.isEmpty()) {
            found.push_back(line);
        }
    }
    return found;
}

// pdftoppm writes one PNG per page under the prefix "page" in a temporary folder, and the images
// are loaded from there before it is removed.
std::optional<QList<QImage>> renderWithPdftoppm(const QString& pdfFile, int dpi) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (program.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    QProcess render;
    render.start(program, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                           pdfFile, folder.filePath(QStringLiteral("page"))});
    // A run that takes longer than two minutes or exits with a nonzero code gives nothing.
    if (!render.waitForFinished(120000) || render.exitCode() != 0) {
        return std::nullopt;
    }
    // pdftoppm numbers pages with as many digits as the last one needs.
    QStringList files = QDir(folder.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files,
                                                      QDir::Name);
    QList<QImage> pages;
    for (const QString& file : files) {
        pages.push_back(QImage(folder.filePath(file)));
    }
    return pages;
}

QStringList readLabels(const QImage& page, BarcodeLabelFormat format, int dpi, double scale) {
    // Only the first barcode found is kept; an empty text stands for both a missing zbarimg and no
    // barcode.
    const auto read = [](const QImage& picture) {
        const std::optional<QStringList> found = decodeBarcodes(picture);
        return found && !found->isEmpty() ? found->front() : QString();
    };
    if (format == BarcodeLabelFormat::thermal50x30) {
        return {read(page)};
    }
    QStringList labels;
    // Example: at 300 dpi and scale 1, one point is 4.1667 pixels.
    const double pixelsPerPoint = dpi / 72.0 * scale;
    // The sheet boxes are given from the printable area, so they are moved by the 8 mm margin to
    // page coordinates.
    const double margin = BarcodeLabelPrinter::mmToPoints(8);
    for (int i = 0; i < BarcodeLabelPrinter::labelsPerSheet; ++i) {
        const QRectF box = BarcodeLabelPrinter::sheetBox(i).translated(margin, margin);
        // Each corner is rounded on its own, and the two-point constructor includes both corners,
        // so a box keeps its far edge.
        const QRect pixels(QPoint(qRound(box.left() * pixelsPerPoint), qRound(box.top() * pixelsPerPoint)),
                           QPoint(qRound(box.right() * pixelsPerPoint), qRound(box.bottom() * pixelsPerPoint)));
        labels.push_back(read(page.copy(pixels)));
    }
    return labels;
}

// Each scan line is read as QRgb, so the image must have 32 bits per pixel, as render's RGB32
// does. Intersecting with the image keeps the scan inside its lines.
QRect darkBounds(const QImage& image, const QRect& within) {
    QRect bounds;
    const QRect area = within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(line[x]) < 128) {
                // Joining with an empty rectangle yields the other rectangle, so the first dark
                // pixel starts the bounds.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}
