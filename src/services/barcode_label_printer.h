#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

#include "core/barcode_symbol.h"
#include "models/product.h"

// The two label formats; never sent to the server.
enum class BarcodeLabelFormat { thermal50x30, a4 };

// What one print or preview asks for.
struct BarcodeLabelOptions {
    BarcodeLabelFormat format = BarcodeLabelFormat::thermal50x30;
    int copies = 1;
    bool showName = true;
    bool showPrice = true;

    friend bool operator==(const BarcodeLabelOptions&, const BarcodeLabelOptions&) = default;
};

class LabelPages;

// A built label document: its PDF, and its pages as drawings made by the same layout code.
struct BarcodeLabelDocument {
    QByteArray pdf;
    std::shared_ptr<const LabelPages> pages;
};

// Turns one product into a PDF of barcode labels and hands it to the system print flow. Every
// label holds, top to bottom, the name (optional), the bars, the barcode's digits and the price
// (optional). Lengths are millimetres on paper, points (1/72 inch) in the document.
class BarcodeLabelPrinter {
public:
    BarcodeLabelPrinter() = delete;

    static constexpr int maxCopies = 500;
    static constexpr int labelsPerSheet = 27;
    static constexpr int sheetColumns = 3;

    static const QString missingBarcodeText;  // "أدخل باركودًا للمنتج قبل طباعة اللاصقات."
    static const QString copiesText;  // "عدد النسخ يجب أن يكون بين 1 و500."
    static const QString invalidPriceText;  // "سعر المنتج غير صالح للطباعة."
    static const QString invalidBasisText;  // "قاعدة سعر المنتج الموزون غير صالحة للطباعة."
    static const QString author;  // "Orvane POS"

    // Checks in this order before any page is laid out: barcode, copies, font, then whether the
    // symbology can carry the barcode; the price texts fail while the label is laid out.
    // Failures: FormatException, FileSystemException, and the platform's own. The document is
    // written on a worker thread.
    static QCoro::Task<BarcodeLabelDocument> buildDocument(Product product,
                                                           BarcodeLabelOptions options);
    static QCoro::Task<QByteArray> buildPdf(Product product, BarcodeLabelOptions options);
    // Builds the document (its failures come first), then runs the installed print service
    // with it and completes when the flow has ended.
    static QCoro::Task<void> print(Product product, BarcodeLabelOptions options);

    // Exactly 13 ASCII digits whose last is the EAN-13 check digit of the first 12. Not trimmed.
    static bool isValidEan13(const QString& text);
    static BarcodeSymbology symbologyFor(const QString& trimmedBarcode);
    // "1 250,50 DA": blanks between thousands, a comma and two decimals when the value has a
    // fraction above 0.0001. Not finite: FormatException.
    static QString formatPrice(double amount);
    // The price, and for a weighed product "/" and its basis ("1 200 DA/0.5 kg").
    static QString formatProductPrice(const Product& product);
    static QString printedWeightUnit(const QString& unitName);
    // One line of single blanks; more than 26 code points: the first 25 and "…".
    static QString compactProductName(const QString& name);

    static QString documentTitle(const Product& product);
    static QString jobName(const Product& product);  // "barcode-" + sku + ".pdf"

    // Geometry.
    static double mmToPoints(double mm) { return mm * 72.0 / 25.4; }
    // The document's pages: thermal 50 x 30 mm with 1.5 mm margins, A4 with 8 mm margins.
    static QPageLayout documentPageLayout(BarcodeLabelFormat format);
    // The page format the print flow and the preview use: thermal 50 x 30 mm with no margins,
    // A4 portrait with the writer's standard 20 mm margins.
    static QPageLayout printPageLayout(BarcodeLabelFormat format);
    static int pageCount(const BarcodeLabelOptions& options);
    static int labelsOnSheet(int copies, int sheet);
    // The box of the index-th label of an A4 sheet, in points from the printable area's
    // top-left corner: 48 x 28 mm, 3 mm apart, three to a row.
    static QRectF sheetBox(int index);
    static QRectF sheetLabelArea(int index);  // the box less its 1.5 mm inner margin

    // Where the elements of one label go, in points, given the heights of its texts.
    struct LabelLayout {
        std::optional<QRectF> name;
        QRectF barcodeBox;  // 10.8 mm high, the area's width
        QRectF bars;        // the box less 2.8 mm left and right, 0.35 mm top and bottom
        QRectF digits;
        std::optional<QRectF> price;
    };
    static LabelLayout layoutLabel(const QRectF& area, std::optional<double> nameHeight,
                                   double digitsHeight, std::optional<double> priceHeight);
};
