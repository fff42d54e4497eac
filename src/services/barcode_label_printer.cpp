/*
 * Builds barcode label documents for a product: it checks the barcode and copy count, loads and
 * registers the label font, encodes the bars, and prepares the name, digits and price texts.
 * LabelSheets holds that content and paints either thermal pages one label each or A4 sheets of
 * bordered labels, each label drawn by a LabelDrawer that lays its LabelText blocks out once and
 * places them through layoutLabel. The PDF is written on a worker thread, with repeated pages
 * written once and then referenced, and is returned together with the sheets so a print service
 * can paint them too. The static helpers for price text, page layouts, sheet geometry and EAN-13
 * checks serve this drawing and can also be called on their own.
 */
#include "services/barcode_label_printer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <numeric>

#include "core/local_failure.h"
#include "core/off_event_loop.h"
#include "core/pdf_document_info.h"
#include "core/text.h"
#include "platform/label_font_source.h"
#include "platform/label_print_service.h"

// User-facing messages thrown as FormatException by buildDocument and the price formatters.
const QString BarcodeLabelPrinter::missingBarcodeText =
    QStringLiteral("أدخل باركودًا للمنتج قبل طباعة اللاصقات.");
const QString BarcodeLabelPrinter::copiesText = QStringLiteral("عدد النسخ يجب أن يكون بين 1 و500.");
const QString BarcodeLabelPrinter::invalidPriceText =
    QStringLiteral("سعر المنتج غير صالح للطباعة.");
const QString BarcodeLabelPrinter::invalidBasisText =
    QStringLiteral("قاعدة سعر المنتج الموزون غير صالحة للطباعة.");
// Written as the PDF's creator and again into its document information.
const QString BarcodeLabelPrinter::author = QStringLiteral("Orvane POS");

namespace {

// Pages are drawn in units of 1/1200 inch; fonts keep their point sizes.
constexpr double unitsPerPoint = LabelPages::unitsPerInch / 72.0;

// Font sizes in points for the name, the barcode digits and the price.
constexpr double nameSize = 8.2;
constexpr double digitsSize = 6.1;
constexpr double priceSize = 8.2;
// Vertical gaps between name and bar box, and between digits and price, in millimetres.
constexpr double nameGapMm = 0.8;
constexpr double priceGapMm = 0.65;
constexpr double barcodeBoxHeightMm = 10.8;
constexpr double barsSideMarginMm = 2.8;
constexpr double barsTopBottomMarginMm = 0.35;
// A thermal page is 50 x 30 mm with 1.5 mm margins, leaving a 47 x 27 mm label area.
constexpr double thermalWidthMm = 50;
constexpr double thermalHeightMm = 30;
constexpr double thermalMarginMm = 1.5;
constexpr double sheetMarginMm = 8;
// A4 boxes are 48 x 28 mm, 3 mm apart; the 1.5 mm inner margin leaves 45 x 25 mm for each label.
constexpr double boxWidthMm = 48;
constexpr double boxHeightMm = 28;
constexpr double boxGapMm = 3;
constexpr double boxInnerMarginMm = 1.5;
// Border width in points; paintPages scales it to units for the pen.
constexpr double boxBorderPoints = 0.35;

// Every coordinate is scaled alike: a rect at (10, 10) of 72 x 36 points becomes about (166.7,
// 166.7) of 1200 x 600 units.
QRectF toDevice(const QRectF& points) {
    return {points.x() * unitsPerPoint, points.y() * unitsPerPoint, points.width() * unitsPerPoint,
            points.height() * unitsPerPoint};
}

// The font's family once it is in the application's font database; the same bytes are added
// only once however many documents use them.
QString registerFont(const LabelFontSource::FontFile& file) {
    // Keyed by the SHA-256 of the bytes, not by the path, so the same font read from another path
    // is registered once; the map lives for the whole program.
    static QHash<QByteArray, QString> families;
    const QByteArray key = QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256);
    if (const auto it = families.constFind(key); it != families.constEnd()) {
        return *it;
    }
    // A negative id means the font database rejected the data; an empty family list is treated the
    // same way and throws with the file's path.
    const int id = QFontDatabase::addApplicationFontFromData(file.bytes);
    const QStringList found = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (found.isEmpty()) {
        throw FileSystemException(QStringLiteral("ملف الخط ليس خطًا صالحًا للطباعة."), file.path);
    }
    // The first family the data declares is the one labels use.
    families.insert(key, found.front());
    return found.front();
}

QFont labelFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Every glyph from this one font: no silent fallback to another installed font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    // Without hinting, glyph shapes and advances do not depend on a device's pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The device texts are laid out for: nothing but its resolution, the drawing unit's, so that
// every device (the PDF writer, a printer) is given the same layout.
const QPaintDevice& layoutDevice() {
    // thread_local gives each thread its own image, since layout runs on the worker that writes
    // the PDF as well as wherever the pages are painted.
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        // 1200 units per inch divided by 0.0254 m per inch is 47244 dots per metre; only the
        // resolution of this 1 x 1 image is ever used.
        const int dotsPerMetre = qRound(LabelPages::unitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

// One centred text of the label, wrapped to the area's width, laid out once per drawing.
class LabelText {
public:
    LabelText(const QString& text, const QFont& font, Qt::LayoutDirection direction,
              double widthPoints)
        : layout_(text, font, const_cast<QPaintDevice*>(&layoutDevice())) {
        QTextOption option(Qt::AlignHCenter);
        option.setTextDirection(direction);
        // Breaks at word boundaries, or inside a word that alone is wider than the area.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);
        const double width = widthPoints * unitsPerPoint;
        double y = 0;
        layout_.beginLayout();
        // Each line takes the full width, is placed under the previous one starting at y = 0, and
        // is centred by the alignment.
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout_.endLayout();
        // Back to points: two lines of 160 units each give 320 / 16.67, about 19.2 points.
        heightPoints_ = y / unitsPerPoint;
    }

    double heightPoints() const { return heightPoints_; }
    void draw(QPainter& painter, const QRectF& points) const {
        // Only the top-left corner is used; the block keeps the width it was laid out with, and
        // layoutLabel gives rects of that width.
        layout_.draw(&painter, toDevice(points).topLeft());
    }

private:
    QTextLayout layout_;
    double heightPoints_ = 0;
};

// The texts and bars every label of one document shares.
struct LabelContent {
    std::optional<QString> name;
    QString digits;
    std::optional<QString> price;
    BarcodeModules bars;
};

// Draws one label into an area. content_ is a reference, so the LabelContent must outlive the
// drawer, as the LabelSheets member does while paintPages runs.
class LabelDrawer {
public:
    LabelDrawer(const LabelContent& content, const QString& family, const QSizeF& areaPoints)
        : content_(content) {
        const double width = areaPoints.width();
        if (content.name) {
            // The name is laid out right to left; digits and price are laid out left to right.
            name_.emplace(*content.name, labelFont(family, nameSize, true), Qt::RightToLeft, width);
        }
        digits_ = std::make_unique<LabelText>(content.digits, labelFont(family, digitsSize, false),
                                              Qt::LeftToRight, width);
        if (content.price) {
            price_.emplace(*content.price, labelFont(family, priceSize, true), Qt::LeftToRight,
                           width);
        }
    }

    void draw(QPainter& painter, const QRectF& area) const {
        // The texts are laid out once in the constructor; each draw only recomputes where they sit
        // in the given area.
        const auto layout = BarcodeLabelPrinter::layoutLabel(
            area, name_ ? std::optional(name_->heightPoints()) : std::nullopt,
            digits_->heightPoints(), price_ ? std::optional(price_->heightPoints()) : std::nullopt);
        // layoutLabel sets a name rect exactly when a name height was passed, and likewise for the
        // price.
        if (name_ && layout.name) {
            name_->draw(painter, *layout.name);
        }
        drawBars(painter, layout.bars);
        digits_->draw(painter, layout.digits);
        if (price_ && layout.price) {
            price_->draw(painter, *layout.price);
        }
    }

private:
    void drawBars(QPainter& painter, const QRectF& bars) const {
        const QRectF box = toDevice(bars);
        // One module is the bar box width over the code's width in modules; a run starting at
        // module first and spanning count modules is filled black. A 95-module code in 1000 units
        // gives modules about 10.53 units wide.
        const double module = box.width() / content_.bars.width();
        for (const auto& [first, count] : content_.bars.bars()) {
            painter.fillRect(
                QRectF(box.left() + first * module, box.top(), count * module, box.height()),
                Qt::black);
        }
    }

    const LabelContent& content_;
    std::optional<LabelText> name_;
    std::unique_ptr<LabelText> digits_;
    std::optional<LabelText> price_;
};

// The pages of one document: thermal labels one to a page, or A4 sheets of boxed labels.
class LabelSheets : public LabelPages {
public:
    LabelSheets(LabelContent content, QString family, BarcodeLabelOptions options)
        : content_(std::move(content)), family_(std::move(family)), options_(options) {}

    // Thermal jobs have one page per copy; A4 jobs have copies rounded up to whole sheets.
    int pageCount() const override { return BarcodeLabelPrinter::pageCount(options_); }

    // The whole page, margins included, in points.
    QSizeF pageSizePoints() const override {
        return BarcodeLabelPrinter::documentPageLayout(options_.format)
            .fullRect(QPageLayout::Point)
            .size();
    }

    void paint(QPainter& painter, const std::function<bool()>& newPage) const override {
        // Every page index in order, from 0 to pageCount() - 1.
        QList<int> all(pageCount());
        std::iota(all.begin(), all.end(), 0);
        paintPages(painter, newPage, all);
    }

    // The pages that differ, for a writer that repeats them: a thermal job's pages are all
    // alike, an A4 job's are full sheets but perhaps the last.
    QList<int> distinctPages() const {
        // A one-sheet A4 job, or one whose last sheet is full, has a single distinct page and
        // returns only page 0.
        const int pages = pageCount();
        if (options_.format == BarcodeLabelFormat::a4 && pages > 1 &&
            BarcodeLabelPrinter::labelsOnSheet(options_.copies, pages - 1) !=
                BarcodeLabelPrinter::labelsPerSheet) {
            return {0, pages - 1};
        }
        return {0};
    }

    // Draws the pages with those indices, in that order.
    void paintPages(QPainter& painter, const std::function<bool()>& newPage,
                    const QList<int>& indices) const {
        // The printable area is placed here to the exact length: Qt would round page margins
        // to whole points (1.5 mm would become 1.41 mm).
        const QMarginsF margins = BarcodeLabelPrinter::documentPageLayout(options_.format)
                                      .margins(QPageLayout::Millimeter);
        // The margins are added to every label rect here because writePages gives the writer a
        // page with no margins.
        const QPointF origin(BarcodeLabelPrinter::mmToPoints(margins.left()),
                             BarcodeLabelPrinter::mmToPoints(margins.top()));
        const bool thermal = options_.format == BarcodeLabelFormat::thermal50x30;
        // Every sheet box has the same inner size, so the first box's area sizes the texts for all
        // of them.
        const QSizeF area =
            thermal ? QSizeF(BarcodeLabelPrinter::mmToPoints(thermalWidthMm - 2 * thermalMarginMm),
                             BarcodeLabelPrinter::mmToPoints(thermalHeightMm - 2 * thermalMarginMm))
                    : BarcodeLabelPrinter::sheetLabelArea(0).size();
        // Built once per call, so the texts are laid out once for every page drawn.
        const LabelDrawer drawer(content_, family_, area);
        // Without antialiasing, bar edges are filled solid rather than blended.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (qsizetype drawn = 0; drawn < indices.size(); ++drawn) {
            // A new page is begun before each page but the first; if that fails, painting stops
            // and the rest of the pages are left out.
            if (drawn > 0 && !newPage()) {
                return;
            }
            if (thermal) {
                drawer.draw(painter, QRectF(origin, area));
                continue;
            }
            // The pen draws only the box borders; the bars are painted with fillRect, and text is
            // drawn by its layout.
            painter.setPen(QPen(Qt::black, boxBorderPoints * unitsPerPoint, Qt::SolidLine,
                                Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // The label count comes from the page index, not the loop position: indices {0, 3}
            // paint the counts of the first and fourth sheets.
            const int labels =
                BarcodeLabelPrinter::labelsOnSheet(options_.copies, indices.at(drawn));
            for (int i = 0; i < labels; ++i) {
                painter.drawRect(toDevice(BarcodeLabelPrinter::sheetBox(i).translated(origin)));
                drawer.draw(painter, BarcodeLabelPrinter::sheetLabelArea(i).translated(origin));
            }
        }
    }

private:
    LabelContent content_;
    QString family_;
    BarcodeLabelOptions options_;
};

// Writes the pages with those indices; the writer compresses each page anew, so a page
// drawn once is far cheaper than the same page drawn 500 times.
QByteArray writePages(const LabelSheets& sheets, const BarcodeLabelOptions& options,
                      const QString& title, const QList<int>& indices) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // One device unit is 1/1200 inch, the unit toDevice converts to.
        writer.setResolution(LabelPages::unitsPerInch);
        writer.setTitle(title);
        writer.setCreator(BarcodeLabelPrinter::author);
        QPageLayout page = BarcodeLabelPrinter::documentPageLayout(options.format);
        // Margins are zeroed here because paintPages offsets every label by them itself.
        page.setMargins(QMarginsF());
        writer.setPageLayout(page);
        QPainter painter;
        if (!painter.begin(&writer)) {
            throw LocalOperationException(QStringLiteral("تعذر إنشاء مستند PDF للاصقات."));
        }
        sheets.paintPages(
            painter, [&writer] { return writer.newPage(); }, indices);
        painter.end();
    }
    return buffer.data();
}

// Every different page is written once and then repeated by reference, in the document's
// page order; should the writer's output not be understood, every page is written out.
QByteArray writeDocument(const LabelSheets& sheets, const BarcodeLabelOptions& options,
                         const QString& title) {
    const QList<int> distinct = sheets.distinctPages();
    // One entry per page, naming which distinct page it repeats: five A4 sheets with a partial
    // last sheet give distinct {0, 4} and order {0, 0, 0, 0, 1}.
    QList<int> order(sheets.pageCount(), 0);
    if (distinct.size() > 1) {
        order.back() = 1;
    }
    std::optional<QByteArray> document =
        withPagesInOrder(writePages(sheets, options, title, distinct), order);
    // When withPagesInOrder gives nothing, every page is drawn and written out in full instead.
    if (!document) {
        QList<int> all(sheets.pageCount());
        std::iota(all.begin(), all.end(), 0);
        document = writePages(sheets, options, title, all);
    }
    // Title and creator are set in the document information of whichever PDF was produced.
    return withPdfDocumentInfo(*document, title, BarcodeLabelPrinter::author);
}

}  // namespace

QCoro::Task<BarcodeLabelDocument> BarcodeLabelPrinter::buildDocument(Product product,
                                                                     BarcodeLabelOptions options) {
    // An absent barcode and one that is blank after trimming both throw.
    const QString barcode = trimText(product.barcode.value_or(QString()));
    if (barcode.isEmpty()) {
        throw FormatException(missingBarcodeText);
    }
    // Copies outside 1 to maxCopies throw before the font is loaded.
    if (options.copies < 1 || options.copies > maxCopies) {
        throw FormatException(copiesText);
    }
    const LabelFontSource::FontFile font = co_await LabelFontSource::load();
    const QString family = registerFont(font);
    // A code Code 128 cannot carry fails here, before anything is drawn.
    LabelContent content;
    // A valid EAN-13 is encoded as EAN-13; any other code is tried as Code 128.
    content.bars = encodeBarcode(barcode, symbologyFor(barcode));
    if (options.showName) {
        content.name = compactProductName(product.name);
    }
    content.digits = barcode;
    if (options.showPrice) {
        content.price = formatProductPrice(product);
    }
    BarcodeLabelDocument document;
    // Shared and const: the worker writes from the same sheets the document exposes as its pages,
    // so they live as long as either one.
    auto sheets = std::make_shared<const LabelSheets>(std::move(content), family, options);
    document.pages = sheets;
    // Written on a worker: a large job never holds up the event loop.
    auto writing = runOffEventLoop([sheets, options, title = documentTitle(product)] {
        return writeDocument(*sheets, options, title);
    });
    document.pdf = co_await std::move(writing);
    co_return document;
}

QCoro::Task<QByteArray> BarcodeLabelPrinter::buildPdf(Product product,
                                                      BarcodeLabelOptions options) {
    BarcodeLabelDocument document = co_await buildDocument(std::move(product), options);
    // Only the PDF is kept; the pages are dropped.
    co_return std::move(document.pdf);
}

QCoro::Task<void> BarcodeLabelPrinter::print(Product product, BarcodeLabelOptions options) {
    BarcodeLabelDocument document = co_await buildDocument(product, options);
    // The service is looked up only after the document is built, so the PDF is made even when no
    // service exists.
    LabelPrintService* service = LabelPrintService::current();
    if (!service) {
        throw LocalOperationException(QStringLiteral("لا توجد خدمة طباعة على هذا الجهاز."));
    }
    // The job uses printPageLayout, with no margins for thermal labels and 20 mm for A4, not the
    // document's page layout.
    LabelPrintJob job{std::move(document.pdf), std::move(document.pages), jobName(product),
                      printPageLayout(options.format)};
    co_await service->print(std::move(job));
}

// The first 12 digits are weighted 1, 3, 1, 3 and so on; the check digit is (10 - sum % 10) % 10.
// For 4006381333931 the weighted sum is 89, so the last digit must be 1. Only the ASCII digits 0
// to 9 are accepted.
bool BarcodeLabelPrinter::isValidEan13(const QString& text) {
    if (text.size() != 13) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        if (i < 12) {
            sum += (c - u'0') * (i % 2 == 0 ? 1 : 3);
        }
    }
    return text.at(12).unicode() - u'0' == (10 - sum % 10) % 10;
}

BarcodeSymbology BarcodeLabelPrinter::symbologyFor(const QString& trimmedBarcode) {
    // The argument is expected already trimmed; a code with surrounding spaces fails the EAN-13
    // test and falls to Code 128.
    return isValidEan13(trimmedBarcode) ? BarcodeSymbology::ean13 : BarcodeSymbology::code128;
}

QString BarcodeLabelPrinter::formatPrice(double amount) {
    // NaN and infinities throw; any finite value is formatted.
    if (!std::isfinite(amount)) {
        throw FormatException(invalidPriceText);
    }
    const double magnitude = std::fabs(amount);
    // The fraction test looks at the unrounded value: 2.999999 has decimals, 2.00001 none.
    const int decimals = magnitude - std::floor(magnitude) > 0.0001 ? 2 : 0;
    // Example: 1234567.5 has a fraction, so it is fixed to "1234567.50" and split into "1234567"
    // and "50".
    const QString fixed = QString::number(magnitude, 'f', decimals);
    const qsizetype point = fixed.indexOf(u'.');
    const QString whole = point < 0 ? fixed : fixed.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A space goes before each digit that starts a group of three counted from the right:
        // "1234567" becomes "1 234 567", and the result is "1 234 567,50 DA".
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += u' ';
        }
        grouped += whole.at(i);
    }
    if (point >= 0) {
        grouped += u',' + fixed.mid(point + 1);
    }
    // The sign is put back in front of the magnitude: -5 becomes "-5 DA".
    return (amount < 0 ? QStringLiteral("-") : QString()) + grouped + QStringLiteral(" DA");
}

QString BarcodeLabelPrinter::formatProductPrice(const Product& product) {
    const QString text = formatPrice(product.salePrice);
    // Products that are not weighed print the price alone.
    if (!product.isWeighed()) {
        return text;
    }
    const QString unit = printedWeightUnit(product.unitName);
    const double basis = product.priceBasisQuantity;
    // A basis that is not finite or is zero or negative throws.
    if (!std::isfinite(basis) || basis <= 0) {
        throw FormatException(invalidBasisText);
    }
    if (std::fabs(basis - 1) >= 0.000001) {
        // Three decimals with trailing zeros and a bare point removed: a basis of 0.5 gives "0.5
        // kg", and 2 gives "2 kg".
        QString written = QString::number(basis, 'f', 3);
        while (written.endsWith(u'0')) {
            written.chop(1);
        }
        if (written.endsWith(u'.')) {
            written.chop(1);
        }
        return text + u'/' + written + u' ' + unit;
    }
    // A basis within 0.000001 of one prints the unit alone, as in "/kg".
    return text + u'/' + unit;
}

QString BarcodeLabelPrinter::printedWeightUnit(const QString&) {
    // The unit name is ignored; every weighed label prints kg.
    return QStringLiteral("kg");
}

QString BarcodeLabelPrinter::compactProductName(const QString& name) {
    QString compact;
    bool inSpace = false;
    // Each run of spaces inside the trimmed name becomes a single space.
    for (const char32_t c : trimText(name).toUcs4()) {
        if (isTrimmedSpace(c)) {
            inSpace = true;
            continue;
        }
        if (inSpace) {
            compact += u' ';
            inSpace = false;
        }
        compact += QString::fromUcs4(&c, 1);
    }
    const QList<uint> points = compact.toUcs4();
    // Lengths count code points, not UTF-16 units; a name over 26 of them keeps 25 and an
    // ellipsis, so 30 code points become 26.
    if (points.size() <= 26) {
        return compact;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 25) +
           QChar(0x2026);
}

QString BarcodeLabelPrinter::documentTitle(const Product& product) {
    return QStringLiteral("Barcode labels - ") + product.name;
}

QString BarcodeLabelPrinter::jobName(const Product& product) {
    return QStringLiteral("barcode-") + product.sku + QStringLiteral(".pdf");
}

QPageLayout BarcodeLabelPrinter::documentPageLayout(BarcodeLabelFormat format) {
    if (format == BarcodeLabelFormat::thermal50x30) {
        // ExactMatch keeps Qt from snapping the 50 x 30 mm page to a standard size.
        return QPageLayout(
            QPageSize(QSizeF(thermalWidthMm, thermalHeightMm), QPageSize::Millimeter, QString(),
                      QPageSize::ExactMatch),
            QPageLayout::Portrait,
            QMarginsF(thermalMarginMm, thermalMarginMm, thermalMarginMm, thermalMarginMm),
            QPageLayout::Millimeter);
    }
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(sheetMarginMm, sheetMarginMm, sheetMarginMm, sheetMarginMm),
                       QPageLayout::Millimeter);
}

QPageLayout BarcodeLabelPrinter::printPageLayout(BarcodeLabelFormat format) {
    if (format == BarcodeLabelFormat::thermal50x30) {
        return QPageLayout(QPageSize(QSizeF(thermalWidthMm, thermalHeightMm), QPageSize::Millimeter,
                                     QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    }
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

int BarcodeLabelPrinter::pageCount(const BarcodeLabelOptions& options) {
    // Zero or negative copies give no pages.
    if (options.copies < 1) {
        return 0;
    }
    if (options.format == BarcodeLabelFormat::thermal50x30) {
        return options.copies;
    }
    // Copies rounded up to whole sheets.
    return (options.copies + labelsPerSheet - 1) / labelsPerSheet;
}

int BarcodeLabelPrinter::labelsOnSheet(int copies, int sheet) {
    // Earlier sheets hold labelsPerSheet labels, the last holds what remains, and sheets past the
    // end hold none.
    return std::clamp(copies - labelsPerSheet * sheet, 0, labelsPerSheet);
}

QRectF BarcodeLabelPrinter::sheetBox(int index) {
    // Boxes are filled row by row from the top-left of the printable area: the box in column 2,
    // row 1 (counting from zero) starts 102 mm across and 31 mm down.
    const int column = index % sheetColumns;
    const int row = index / sheetColumns;
    return {mmToPoints(column * (boxWidthMm + boxGapMm)),
            mmToPoints(row * (boxHeightMm + boxGapMm)), mmToPoints(boxWidthMm),
            mmToPoints(boxHeightMm)};
}

QRectF BarcodeLabelPrinter::sheetLabelArea(int index) {
    const double inset = mmToPoints(boxInnerMarginMm);
    // A 1.5 mm inset on each side turns a 48 x 28 mm box into a 45 x 25 mm area.
    return sheetBox(index).adjusted(inset, inset, -inset, -inset);
}

BarcodeLabelPrinter::LabelLayout BarcodeLabelPrinter::layoutLabel(
    const QRectF& area, std::optional<double> nameHeight, double digitsHeight,
    std::optional<double> priceHeight) {
    const double nameGap = mmToPoints(nameGapMm);
    const double priceGap = mmToPoints(priceGapMm);
    const double boxHeight = mmToPoints(barcodeBoxHeightMm);
    // The total height stacks name and gap, bar box, digits, then gap and price, leaving out the
    // parts that are absent.
    double total = boxHeight + digitsHeight;
    if (nameHeight) {
        total += *nameHeight + nameGap;
    }
    if (priceHeight) {
        total += priceGap + *priceHeight;
    }
    // The stack is centred; content taller than the area runs over both edges alike.
    double y = area.top() + (area.height() - total) / 2;
    LabelLayout layout;
    if (nameHeight) {
        layout.name = QRectF(area.left(), y, area.width(), *nameHeight);
        y += *nameHeight + nameGap;
    }
    layout.barcodeBox = QRectF(area.left(), y, area.width(), boxHeight);
    const double side = mmToPoints(barsSideMarginMm);
    const double topBottom = mmToPoints(barsTopBottomMarginMm);
    // The bars sit 2.8 mm inside each side of the 10.8 mm box and 0.35 mm inside its top and
    // bottom.
    layout.bars = layout.barcodeBox.adjusted(side, topBottom, -side, -topBottom);
    y += boxHeight;
    layout.digits = QRectF(area.left(), y, area.width(), digitsHeight);
    y += digitsHeight;
    if (priceHeight) {
        y += priceGap;
        layout.price = QRectF(area.left(), y, area.width(), *priceHeight);
    }
    return layout;
}
