#pragma once

// Reading barcode label documents back in tests: pages rendered with QtPdf, their text, and
// the bars decoded by zbarimg as a scanner would.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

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

// The bounding box of the dark pixels (luma below 128) inside `within`, in pixels; empty when
// there are none.
QRect darkBounds(const QImage& image, const QRect& within);
inline double pixelsToMm(double pixels, int dpi) {
    return pixels * 25.4 / dpi;
}
inline int mmToPixels(double mm, int dpi) {
    return static_cast<int>(mm * dpi / 25.4 + 0.5);
}
