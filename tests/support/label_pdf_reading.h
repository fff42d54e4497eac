#pragma once

// Reading barcode label documents back in tests: pages rendered with QtPdf, their text, and
// the bars decoded by zbarimg as a scanner would.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/barcode_label_printer.h"

class QPdfDocument;

// The document loaded from bytes; its buffer lives as long as the object.
class LabelPdf {
public:
    explicit LabelPdf(const QByteArray& bytes);
    ~LabelPdf();
    LabelPdf(const LabelPdf&) = delete;
    LabelPdf& operator=(const LabelPdf&) = delete;

    bool isLoaded() const;
    int pageCount() const;
    // Page size in points.
    QSizeF pageSize(int page) const;
    QString text(int page) const;
    QString title() const;
    QString author() const;
    // The page on white at `dpi`.
    QImage render(int page, int dpi) const;

private:
    QByteArray bytes_;
    struct Private;
    Private* d_;
};

// The data of every barcode zbarimg finds in the picture, in its order; nothing when zbarimg is
// not installed (see zbarimgPath).
std::optional<QStringList> decodeBarcodes(const QImage& image);
QString zbarimgPath();

// The pages of a PDF file rendered by poppler's pdftoppm at `dpi`, in order; nothing when
// pdftoppm is not installed or cannot read the file.
std::optional<QList<QImage>> renderWithPdftoppm(const QString& pdfFile, int dpi);

// What a scanner reads from each label place of a page rendered at `dpi`: the whole page of a
// thermal label, or each of the 27 boxes of an A4 sheet (drawn at `scale` from the page's
// corner); an empty text where it reads nothing.
QStringList readLabels(const QImage& page, BarcodeLabelFormat format, int dpi, double scale = 1);

// The bounding box of the dark pixels (luma below 128) inside `within`, in pixels; empty when
// there are none.
QRect darkBounds(const QImage& image, const QRect& within);
inline double pixelsToMm(double pixels, int dpi) {
    return pixels * 25.4 / dpi;
}
inline int mmToPixels(double mm, int dpi) {
    return static_cast<int>(mm * dpi / 25.4 + 0.5);
}
