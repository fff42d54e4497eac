/*
 * Drives the barcode label printer through Qt Test. Pure helpers (EAN-13 validation, price and
 * name text, page and label geometry) are checked against tabulated rows. Whole PDFs are built
 * through awaitTask and read back with the label PDF support to count pages, find printed digits,
 * measure ink and decode the bars. Font candidates are swapped per test through FontFiles, whose
 * destructor restores the platform list, so each override lives in its own scope. Failure rows
 * rely on the build checking barcode, copies, font, price, basis and Code 128 encoding in that
 * order.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include "core/local_failure.h"
#include "core/pdf_document_info.h"
#include "platform/label_font_source.h"
#include "platform/label_print_service.h"
#include "services/barcode_label_printer.h"
#include "support/await.h"
#include "support/label_pdf_reading.h"
#include "support/test_main.h"

namespace test_barcode_label_printer {

namespace {

// Installed as the only font candidate whenever a test needs a usable font, copied into a
// temporary folder by the font search test, and expected first in the platform's own list outside
// Windows.
const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString milkBarcode = QStringLiteral("6130000100012");  // a valid EAN-13
// NaN and infinity feed the price and basis rows that must be refused rather than printed.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A piece-sold product with id 1 and SKU MLK-001. The defaults give a valid EAN-13 and a price of
// 120, which the metadata test reads back as "120 DA". Passing std::nullopt as the barcode makes a
// product with no barcode at all.
Product piece(const QString& name = QStringLiteral("حليب كامل الدسم 1 لتر"),
              std::optional<QString> barcode = milkBarcode, double price = 120) {
    Product p;
    p.id = 1;
    p.sku = QStringLiteral("MLK-001");
    p.name = name;
    p.barcode = std::move(barcode);
    p.unitName = QStringLiteral("قطعة");
    p.salePrice = price;
    return p;
}

// Starts from piece(), so it keeps the valid barcode and SKU, then switches to weight mode. The
// unit name is set only so rows can show that the printed unit does not follow it.
Product weighed(double price, double basis, const QString& unit = QStringLiteral("كغ")) {
    Product p = piece(QStringLiteral("جبن أحمر"));
    p.measureMode = ProductMeasureMode::weight;
    p.salePrice = price;
    p.priceBasisQuantity = basis;
    p.unitName = unit;
    return p;
}

// The two flags choose whether the name and the price are printed; they follow format and copies
// in the aggregate's order.
BarcodeLabelOptions options(BarcodeLabelFormat format, int copies, bool name = true,
                            bool price = true) {
    return {format, copies, name, price};
}

// What a build threw: the failure's kind and message.
struct Failure {
    QString kind;
    QString message;
    // Filled only for FileSystemException, so the font tests can see which candidate failed; empty
    // for every other kind.
    QString path;
};

// Awaits the whole build and turns its outcome into a Failure: "format" or "file" for the two
// known exception kinds, "other" with what() for any other std::exception, and "none" when bytes
// come back.
Failure failureOf(const Product& product, const BarcodeLabelOptions& opts) {
    try {
        (void)awaitTask(BarcodeLabelPrinter::buildPdf(product, opts));
    } catch (const FormatException& e) {
        return {QStringLiteral("format"), e.message(), {}};
    } catch (const FileSystemException& e) {
        return {QStringLiteral("file"), e.message(), e.path()};
    } catch (const std::exception& e) {
        return {QStringLiteral("other"), QString::fromUtf8(e.what()), {}};
    }
    return {QStringLiteral("none"), {}, {}};
}

QByteArray build(const Product& product, const BarcodeLabelOptions& opts) {
    return awaitTask(BarcodeLabelPrinter::buildPdf(product, opts));
}

// Candidate font files for one test; the platform's list comes back afterwards.
struct FontFiles {
    // Replaces the candidate list for as long as this object lives.
    explicit FontFiles(const QStringList& files) {
        LabelFontSource::setCandidateFilesForTesting(files);
    }
    // nullopt brings back the platform's own list, so the next test starts from it.
    ~FontFiles() { LabelFontSource::setCandidateFilesForTesting(std::nullopt); }
};

// PDF points to millimetres, at 72 points and 25.4 mm per inch: 72 points give 25.4 mm, and 50 mm
// is about 141.73 points.
double mm(double points) {
    return points * 25.4 / 72.0;
}

}  // namespace

class BarcodeLabelPrinterTest : public QObject {
    Q_OBJECT

private slots:
    void ean13Test_data();
    void ean13Test();
    void priceText_data();
    void priceText();
    void productPriceText_data();
    void productPriceText();
    void nameShortening_data();
    void nameShortening();
    void sheetGeometry();
    void labelStackGeometry();
    void copiesMakePagesAndSheets_data();
    void copiesMakePagesAndSheets();
    void failuresComeInTheirOrder_data();
    void failuresComeInTheirOrder();
    void fontSearchOrderWithoutFallThrough();
    void metadataAndTrimmedDigits();
    void onlyBarsAndDigitsWithoutNameAndPrice();
    void barsFillTheirBoxAtThePrintedSize();
    void scannersReadTheBars_data();
    void scannersReadTheBars();
    void repeatedPagesAreStoredOnce();
    void printHandsTheSameBytesToTheService();
    void rendersToLookAt();
};

void BarcodeLabelPrinterTest::ean13Test_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // With weights 1 and 3 alternating from the left, the first twelve digits sum to 18, so the
    // check digit is (10 − 8) mod 10 = 2; the 3 in the wrong-check-digit row fails.
    QTest::newRow("valid") << milkBarcode << true;
    QTest::newRow("valid, check digit 0") << QStringLiteral("4006381333931") << true;
    QTest::newRow("wrong check digit") << QStringLiteral("6130000100013") << false;
    QTest::newRow("12 digits") << QStringLiteral("613000010001") << false;
    QTest::newRow("8 digits") << QStringLiteral("96385074") << false;
    QTest::newRow("14 digits") << QStringLiteral("61300001000120") << false;
    QTest::newRow("letters") << QStringLiteral("61300001000A2") << false;
    // Validation sees the string as given; trimming happens only in the build, as
    // metadataAndTrimmedDigits shows with a padded barcode.
    QTest::newRow("blanks around are not trimmed here")
        << QStringLiteral(" 6130000100012") << false;
    // Only ASCII digits count, so the same number in Arabic-Indic digits is not an EAN-13.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٦١٣٠٠٠٠١٠٠٠١٢") << false;
}

void BarcodeLabelPrinterTest::ean13Test() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Whatever is not a valid EAN-13, including wrong lengths and letters, falls back to Code 128,
    // so the symbology follows the validity column exactly.
    QCOMPARE(BarcodeLabelPrinter::isValidEan13(text), valid);
    QCOMPARE(BarcodeLabelPrinter::symbologyFor(text),
             valid ? BarcodeSymbology::ean13 : BarcodeSymbology::code128);
}

void BarcodeLabelPrinterTest::priceText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    // Thousands are grouped with a space and cents follow a comma; whole amounts print without
    // cents, so 1250 becomes "1 250 DA".
    QTest::newRow("1250") << 1250.0 << QStringLiteral("1 250 DA");
    QTest::newRow("1250.5") << 1250.5 << QStringLiteral("1 250,50 DA");
    QTest::newRow("99.99") << 99.99 << QStringLiteral("99,99 DA");
    QTest::newRow("0") << 0.0 << QStringLiteral("0 DA");
    QTest::newRow("1234567.891") << 1234567.891 << QStringLiteral("1 234 567,89 DA");
    // The rows expect 2.999999 to round to "3,00" and keep its cents, while 2.00001 drops them and
    // prints "2 DA".
    QTest::newRow("2.999999") << 2.999999 << QStringLiteral("3,00 DA");
    QTest::newRow("2.00001") << 2.00001 << QStringLiteral("2 DA");
    // Rounding to cents comes before grouping: 999.996 becomes 1000.00, which gains a separator
    // and prints "1 000,00 DA".
    QTest::newRow("999.996 rounds up a group") << 999.996 << QStringLiteral("1 000,00 DA");
    QTest::newRow("negative") << -1250.5 << QStringLiteral("-1 250,50 DA");
    QTest::newRow("100000") << 100000.0 << QStringLiteral("100 000 DA");
}

void BarcodeLabelPrinterTest::priceText() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(BarcodeLabelPrinter::formatPrice(amount), text);
}

void BarcodeLabelPrinterTest::productPriceText_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<QString>("text");  // empty: the basis failure
    // A basis of 1 prints "/kg"; any other basis prints "/<basis> kg", so 0.5 gives "1 200 DA/0.5
    // kg".
    QTest::newRow("basis 1") << weighed(1200, 1) << QStringLiteral("1 200 DA/kg");
    QTest::newRow("basis 0.5") << weighed(1200, 0.5) << QStringLiteral("1 200 DA/0.5 kg");
    QTest::newRow("basis 0.25") << weighed(1200, 0.25) << QStringLiteral("1 200 DA/0.25 kg");
    QTest::newRow("basis 2") << weighed(1200, 2) << QStringLiteral("1 200 DA/2 kg");
    QTest::newRow("basis 1000") << weighed(1200, 1000) << QStringLiteral("1 200 DA/1000 kg");
    // A basis this close to 1 counts as 1.
    QTest::newRow("basis 1.0000005 is 1")
        << weighed(1200, 1.0000005) << QStringLiteral("1 200 DA/kg");
    // The product's unit name is not used; weighed products print kg.
    QTest::newRow("unit قطعة still kg")
        << weighed(1200, 1, QStringLiteral("قطعة")) << QStringLiteral("1 200 DA/kg");
    QTest::newRow("empty unit") << weighed(99.5, 0.1, QString())
                                << QStringLiteral("99,50 DA/0.1 kg");
    // Zero, negative, NaN and infinite bases all throw FormatException carrying invalidBasisText
    // instead of printing a price.
    QTest::newRow("basis 0") << weighed(1200, 0) << QString();
    QTest::newRow("basis negative") << weighed(1200, -1) << QString();
    QTest::newRow("basis nan") << weighed(1200, notANumber) << QString();
    QTest::newRow("basis inf") << weighed(1200, inf) << QString();
    Product pieceWithBadBasis = piece();
    pieceWithBadBasis.priceBasisQuantity = 0;
    // A basis of 0 on a piece product is never checked, because only weight mode reads the basis.
    QTest::newRow("piece ignores its basis") << pieceWithBadBasis << QStringLiteral("120 DA");
}

void BarcodeLabelPrinterTest::productPriceText() {
    QFETCH(Product, product);
    QFETCH(QString, text);
    // An empty expected text marks a row that must throw; the second call repeats the throw so the
    // message can be compared.
    if (text.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FormatException, BarcodeLabelPrinter::formatProductPrice(product));
        try {
            BarcodeLabelPrinter::formatProductPrice(product);
        } catch (const FormatException& e) {
            QCOMPARE(e.message(), BarcodeLabelPrinter::invalidBasisText);
        }
        return;
    }
    QCOMPARE(BarcodeLabelPrinter::formatProductPrice(product), text);
}

void BarcodeLabelPrinterTest::nameShortening_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("printed");
    const QString n26 = QStringLiteral("أبجدهوزحطيكلمنسعفصقرشتثخذظ");  // 26 letters
    // Names of up to 26 code points print whole.
    QTest::newRow("26 unchanged") << n26 << n26;
    // One more letter and the name keeps its first 25 code points followed by the ellipsis U+2026,
    // so the printed name is again 26 code points.
    QTest::newRow("27 shortened") << n26 + u'غ' << n26.left(25) + QChar(0x2026);
    // Runs of spaces, tabs and line breaks collapse to one space and both ends are trimmed before
    // the length is counted.
    QTest::newRow("runs of blanks, tabs, line breaks")
        << QStringLiteral("  جبن\t\tأحمر \n\r مبشور  ") << QStringLiteral("جبن أحمر مبشور");
    QTest::newRow("blank stays empty") << QStringLiteral(" \t\n") << QString();
    // Code points, not UTF-16 units: 26 emoji are 52 units and still print whole.
    QString emoji;
    for (int i = 0; i < 26; ++i) {
        emoji += QString::fromUcs4(U"\U0001F9C0");
    }
    QTest::newRow("26 astral code points") << emoji << emoji;
    // Each astral character is two UTF-16 units, so emoji.left(50) is exactly 25 whole code
    // points, with no surrogate split, before the ellipsis.
    QTest::newRow("27 astral code points")
        << emoji + QString::fromUcs4(U"\U0001F9C0") << emoji.left(50) + QChar(0x2026);
}

void BarcodeLabelPrinterTest::nameShortening() {
    QFETCH(QString, name);
    QFETCH(QString, printed);
    QCOMPARE(BarcodeLabelPrinter::compactProductName(name), printed);
}

void BarcodeLabelPrinterTest::sheetGeometry() {
    // 3 boxes of 48 x 28 mm to a row, 3 mm apart, from the printable area's top-left corner.
    const struct {
        int index;
        double left, top;
    } boxes[] = {{0, 0, 0}, {1, 51, 0}, {2, 102, 0}, {3, 0, 31}, {26, 102, 248}};
    for (const auto& box : boxes) {
        const QRectF r = BarcodeLabelPrinter::sheetBox(box.index);
        QVERIFY(std::abs(mm(r.left()) - box.left) < 0.05);
        QVERIFY(std::abs(mm(r.top()) - box.top) < 0.05);
        QVERIFY(std::abs(mm(r.width()) - 48) < 0.05);
        QVERIFY(std::abs(mm(r.height()) - 28) < 0.05);
        // The label area is 1.5 mm inside each edge of the 48 × 28 mm box, 45 × 25 mm.
        const QRectF area = BarcodeLabelPrinter::sheetLabelArea(box.index);
        QVERIFY(std::abs(mm(area.width()) - 45) < 0.05 && std::abs(mm(area.height()) - 25) < 0.05);
    }
    // The last row ends at 276 mm, inside the 281 mm of the printable area.
    QVERIFY(mm(BarcodeLabelPrinter::sheetBox(26).bottom()) < 281);
    QCOMPARE(BarcodeLabelPrinter::mmToPoints(50), 50 * 72 / 25.4);
    const QPageLayout thermal =
        BarcodeLabelPrinter::documentPageLayout(BarcodeLabelFormat::thermal50x30);
    // A thermal page is the whole 50 × 30 mm label; its 1.5 mm margins leave the 47 × 27 mm area
    // that labelStackGeometry lays out.
    QCOMPARE(thermal.fullRect(QPageLayout::Millimeter).size(), QSizeF(50, 30));
    QCOMPARE(thermal.margins(QPageLayout::Millimeter), QMarginsF(1.5, 1.5, 1.5, 1.5));
    // On A4 the 8 mm margins leave 194 × 281 mm, enough for three 48 mm columns with two 3 mm gaps
    // (150 mm) and nine 28 mm rows with eight gaps (276 mm).
    QCOMPARE(BarcodeLabelPrinter::documentPageLayout(BarcodeLabelFormat::a4)
                 .margins(QPageLayout::Millimeter),
             QMarginsF(8, 8, 8, 8));
    // The layouts handed to printing differ from the document's: no margins for thermal, and
    // portrait A4 with 20 mm margins.
    QCOMPARE(BarcodeLabelPrinter::printPageLayout(BarcodeLabelFormat::thermal50x30).margins(),
             QMarginsF());
    const QPageLayout a4Print = BarcodeLabelPrinter::printPageLayout(BarcodeLabelFormat::a4);
    QCOMPARE(a4Print.pageSize().id(), QPageSize::A4);
    QCOMPARE(a4Print.orientation(), QPageLayout::Portrait);
    QCOMPARE(a4Print.margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
}

void BarcodeLabelPrinterTest::labelStackGeometry() {
    const QRectF area(0, 0, BarcodeLabelPrinter::mmToPoints(47),
                      BarcodeLabelPrinter::mmToPoints(27));
    // Name 10 pt, digits 7 pt and price 10 pt high, with their gaps, centred in the area.
    const auto full = BarcodeLabelPrinter::layoutLabel(area, 10.0, 7.0, 10.0);
    // Name, 0.8 mm gap, 10.8 mm barcode box, digits, 0.65 mm gap, price: with 10, 7 and 10 pt
    // lines that is 27 pt plus 12.25 mm, and the name's top sits half the spare height down.
    const double total = 10 + BarcodeLabelPrinter::mmToPoints(0.8) +
                         BarcodeLabelPrinter::mmToPoints(10.8) + 7 +
                         BarcodeLabelPrinter::mmToPoints(0.65) + 10;
    QVERIFY(full.name && full.price);
    QVERIFY(std::abs(full.name->top() - (area.height() - total) / 2) < 1e-9);
    QVERIFY(std::abs(mm(full.barcodeBox.top() - full.name->bottom()) - 0.8) < 1e-9);
    QVERIFY(std::abs(mm(full.barcodeBox.height()) - 10.8) < 1e-9);
    QCOMPARE(full.barcodeBox.width(), area.width());
    // The bars stand 2.8 mm in from each side of the barcode box and are 10.1 mm high, 0.7 mm
    // short of it; across 47 mm that leaves 41.4 mm of bars.
    QVERIFY(std::abs(mm(full.bars.left() - area.left()) - 2.8) < 1e-9);
    QVERIFY(std::abs(mm(full.bars.width()) - (47 - 5.6)) < 1e-9);
    QVERIFY(std::abs(mm(full.bars.height()) - 10.1) < 1e-9);
    QCOMPARE(full.digits.top(), full.barcodeBox.bottom());
    QVERIFY(std::abs(mm(full.price->top() - full.digits.bottom()) - 0.65) < 1e-9);
    // The space below the price equals the space above the name, which holds only when the stack
    // is centred.
    QVERIFY(std::abs(area.bottom() - full.price->bottom() - full.name->top()) < 1e-9);

    // Neither name nor price: no gaps, the bars and digits alone centred.
    const auto bare = BarcodeLabelPrinter::layoutLabel(area, std::nullopt, 7.0, std::nullopt);
    QVERIFY(!bare.name && !bare.price);
    const double bareTotal = BarcodeLabelPrinter::mmToPoints(10.8) + 7;
    QVERIFY(std::abs(bare.barcodeBox.top() - (area.height() - bareTotal) / 2) < 1e-9);
    QVERIFY(std::abs(bare.digits.bottom() - (area.height() + bareTotal) / 2) < 1e-9);
}

void BarcodeLabelPrinterTest::copiesMakePagesAndSheets_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("labelsPerPage");
    const int thermal = int(BarcodeLabelFormat::thermal50x30);
    const int a4 = int(BarcodeLabelFormat::a4);
    QTest::newRow("thermal 1") << thermal << 1 << QList<int>{1};
    QTest::newRow("thermal 3") << thermal << 3 << QList<int>{1, 1, 1};
    QTest::newRow("A4 1") << a4 << 1 << QList<int>{1};
    // 28 copies make one full sheet of 27 and a second with a single label.
    QTest::newRow("A4 27") << a4 << 27 << QList<int>{27};
    QTest::newRow("A4 28") << a4 << 28 << QList<int>{27, 1};
    QTest::newRow("A4 54, two full sheets") << a4 << 54 << QList<int>{27, 27};
    QTest::newRow("thermal 500") << thermal << 500 << QList<int>(500, 1);
    // 500 copies on A4 are 18 full sheets, 486 labels, and a last sheet of 14.
    QList<int> full(18, 27);
    full.push_back(14);
    QTest::newRow("A4 500") << a4 << 500 << full;
}

void BarcodeLabelPrinterTest::copiesMakePagesAndSheets() {
    QFETCH(int, format);
    QFETCH(int, copies);
    QFETCH(QList<int>, labelsPerPage);
    const auto opts = options(BarcodeLabelFormat(format), copies);
    // pageCount comes from the options alone and must match the pages of the built PDF.
    QCOMPARE(BarcodeLabelPrinter::pageCount(opts), labelsPerPage.size());
    const LabelPdf pdf(build(piece(), opts));
    QVERIFY(pdf.isLoaded());
    QCOMPARE(pdf.pageCount(), labelsPerPage.size());
    const bool thermal = BarcodeLabelFormat(format) == BarcodeLabelFormat::thermal50x30;
    const QSizeF page = thermal ? QSizeF(50, 30) : QSizeF(210, 297);
    for (int i = 0; i < pdf.pageCount(); ++i) {
        // Page size in points, to the tenth of a millimetre; read back labels by their digits.
        QVERIFY(std::abs(mm(pdf.pageSize(i).width()) - page.width()) < 0.1);
        QVERIFY(std::abs(mm(pdf.pageSize(i).height()) - page.height()) < 0.1);
        // Each label prints its digits once, so counting them in the page text counts the labels.
        QCOMPARE(pdf.text(i).count(milkBarcode), labelsPerPage.at(i));
        if (!thermal) {
            QCOMPARE(BarcodeLabelPrinter::labelsOnSheet(copies, i), labelsPerPage.at(i));
        }
    }
    if (copies == 28) {
        // The 28th label sits alone in the top-left box of the second sheet.
        const QImage sheet = pdf.render(1, 150);
        // At 150 dpi the ink spans 8–56 mm across and 8–36 mm down: one 48 × 28 mm box starting at
        // the 8 mm margin.
        const QRect ink = darkBounds(sheet, sheet.rect());
        QVERIFY(std::abs(pixelsToMm(ink.left(), 150) - 8) < 0.3);
        QVERIFY(std::abs(pixelsToMm(ink.top(), 150) - 8) < 0.3);
        QVERIFY(std::abs(pixelsToMm(ink.right() + 1, 150) - 56) < 0.3);
        QVERIFY(std::abs(pixelsToMm(ink.bottom() + 1, 150) - 36) < 0.3);
    }
}

void BarcodeLabelPrinterTest::failuresComeInTheirOrder_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("fontsPresent");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString format = QStringLiteral("format");
    // Each row breaks several rules at once and expects the earliest check's message; here the
    // missing barcode wins over zero copies and absent fonts.
    QTest::newRow("no barcode, no copies, no fonts")
        << piece(QStringLiteral("x"), std::nullopt) << 0 << false << format
        << BarcodeLabelPrinter::missingBarcodeText;
    // A barcode of blanks counts as missing once trimmed.
    QTest::newRow("blank barcode") << piece(QStringLiteral("x"), QStringLiteral(" \t")) << 1 << true
                                   << format << BarcodeLabelPrinter::missingBarcodeText;
    // Copies outside 1 to 500 fail before any font is looked for, as both 0 and 501 show with no
    // fonts present.
    QTest::newRow("0 copies without any font")
        << piece() << 0 << false << format << BarcodeLabelPrinter::copiesText;
    QTest::newRow("501 copies without any font")
        << piece() << 501 << false << format << BarcodeLabelPrinter::copiesText;
    Product badPrice = piece();
    badPrice.salePrice = notANumber;
    // With a NaN price and no font the file failure wins, so the font loads before the price is
    // checked; the next row adds the font and gets the price message.
    QTest::newRow("no font before the price")
        << badPrice << 1 << false << QStringLiteral("file") << LabelFontSource::notFoundText;
    QTest::newRow("price not a number")
        << badPrice << 1 << true << format << BarcodeLabelPrinter::invalidPriceText;
    badPrice.salePrice = -inf;
    QTest::newRow("price infinite")
        << badPrice << 1 << true << format << BarcodeLabelPrinter::invalidPriceText;
    // A bad basis is reported only once the price itself is valid.
    QTest::newRow("weighed product's basis")
        << weighed(1200, 0) << 1 << true << format << BarcodeLabelPrinter::invalidBasisText;
    // Code 128 carries ASCII only: an Arabic or accented barcode is refused, never drawn wrong.
    const QString code128Refusal = QStringLiteral(
        "لا يمكن ترميز هذا الباركود بـ Code 128: يجب أن يتكون من أحرف لاتينية وأرقام ورموز "
        "ASCII فقط.");
    // Non-ASCII barcodes are not EAN-13 and cannot be encoded as Code 128, so the build refuses
    // them with the fixed message.
    QTest::newRow("Arabic barcode") << piece(QStringLiteral("x"), QStringLiteral("باركود")) << 1
                                    << true << format << code128Refusal;
    QTest::newRow("accented barcode") << piece(QStringLiteral("x"), QStringLiteral("CAFÉ-1")) << 1
                                      << true << format << code128Refusal;
}

void BarcodeLabelPrinterTest::failuresComeInTheirOrder() {
    QFETCH(Product, product);
    QFETCH(int, copies);
    QFETCH(bool, fontsPresent);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // With fonts present the only candidate is the known system font; otherwise two paths that do
    // not exist, so the font source reports not-found.
    FontFiles fonts(fontsPresent ? QStringList{dejaVu}
                                 : QStringList{QStringLiteral("/nonexistent/arial.ttf"),
                                               QStringLiteral("/nonexistent/tahoma.ttf")});
    const Failure failure = failureOf(product, options(BarcodeLabelFormat::a4, copies));
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.message, message);
    // No row expects a path, the font not-found case included.
    QCOMPARE(failure.path, QString());
}

void BarcodeLabelPrinterTest::fontSearchOrderWithoutFallThrough() {
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.ttf"));
    const QString second = folder.filePath(QStringLiteral("second.ttf"));
    const QString third = folder.filePath(QStringLiteral("third.ttf"));
    // Only third exists at first; later blocks create first and a folder, and second is never
    // created.
    QVERIFY(QFile::copy(dejaVu, third));

    // Only the third exists: it is used.
    {
        FontFiles fonts({first, second, third});
        const auto font = awaitTask(LabelFontSource::load());
        QCOMPARE(font.path, third);
        QVERIFY(LabelPdf(build(piece(), options(BarcodeLabelFormat::thermal50x30, 1))).isLoaded());
    }
    // The first exists but is no font: the build fails, the usable third is not tried.
    {
        // Writing first makes it exist without being a font; it stays in place for the later
        // blocks.
        QFile garbage(first);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a font at all");
        garbage.close();
        FontFiles fonts({first, second, third});
        const Failure failure = failureOf(piece(), options(BarcodeLabelFormat::thermal50x30, 1));
        QCOMPARE(failure.kind, QStringLiteral("file"));
        // The path names the broken first candidate, so the search stops at the first file that
        // exists.
        QCOMPARE(failure.path, first);
    }
    // The first exists but cannot be read (a folder by that name): no fall-through either.
    {
        const QString folderFont = folder.filePath(QStringLiteral("folder.ttf"));
        // mkpath creates a directory with a font's name, which exists but cannot be read as a
        // file.
        QVERIFY(QDir().mkpath(folderFont));
        FontFiles fonts({folderFont, third});
        QVERIFY_THROWS_EXCEPTION(FileSystemException, awaitTask(LabelFontSource::load()));
    }
    // None exists: the file-system failure with an empty path.
    {
        FontFiles fonts({first + QStringLiteral(".gone"), second});
        const Failure failure = failureOf(piece(), options(BarcodeLabelFormat::thermal50x30, 1));
        QCOMPARE(failure.kind, QStringLiteral("file"));
        QCOMPARE(failure.message, LabelFontSource::notFoundText);
        QCOMPARE(failure.path, QString());
    }
#if !defined(Q_OS_WIN)
    // The platform's own list is Debian's DejaVu files, Arabic and Latin in one font.
    QCOMPARE(LabelFontSource::candidateFiles().front(), dejaVu);
#endif
}

void BarcodeLabelPrinterTest::metadataAndTrimmedDigits() {
    // Name and barcode are padded with blanks and a tab; the name also holds doubled inner spaces
    // and more than 26 code points.
    const Product product = piece(QStringLiteral("  حليب   كامل الدسم 1 لتر بالعبوة الكبيرة جدا  "),
                                  QStringLiteral("  ") + milkBarcode + QStringLiteral(" \t"));
    const LabelPdf pdf(build(product, options(BarcodeLabelFormat::thermal50x30, 1)));
    // The title carries the name as stored, not shortened.
    QCOMPARE(pdf.title(), QStringLiteral("Barcode labels - ") + product.name);
    QCOMPARE(pdf.author(), QStringLiteral("Orvane POS"));
    const QString text = pdf.text(0);
    QVERIFY2(text.contains(milkBarcode), qPrintable(text));
    // The digits are drawn without the padding, so the barcode is trimmed before drawing.
    QVERIFY(!text.contains(QStringLiteral(" ") + milkBarcode + QStringLiteral(" ")));
    QVERIFY2(text.contains(QStringLiteral("120 DA")), qPrintable(text));
    // The job name is "barcode-" plus the SKU plus ".pdf".
    QCOMPARE(BarcodeLabelPrinter::jobName(product), QStringLiteral("barcode-MLK-001.pdf"));
}

void BarcodeLabelPrinterTest::onlyBarsAndDigitsWithoutNameAndPrice() {
    const LabelPdf pdf(build(piece(), options(BarcodeLabelFormat::thermal50x30, 1, false, false)));
    // With both flags false the only text on the page is the digits under the bars.
    QCOMPARE(pdf.text(0).trimmed(), milkBarcode);
}

void BarcodeLabelPrinterTest::barsFillTheirBoxAtThePrintedSize() {
    // Bars only (digits are below them): the ink of the bar box is exactly its inner rectangle,
    // 4.3 mm from each side of the 50 mm page and 10.1 mm high.
    constexpr int dpi = 600;
    const LabelPdf pdf(build(piece(), options(BarcodeLabelFormat::thermal50x30, 1, false, false)));
    const QImage page = pdf.render(0, dpi);
    const QRect ink = darkBounds(page, page.rect());
    QVERIFY(!ink.isEmpty());
    // The ink starts at the 1.5 mm margin plus the 2.8 mm bar inset, 4.3 mm, and ends 4.3 mm from
    // the right edge, at 45.7 mm.
    QVERIFY2(std::abs(pixelsToMm(ink.left(), dpi) - 4.3) < 0.1,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(pixelsToMm(ink.left(), dpi))
                            .arg(pixelsToMm(ink.right() + 1, dpi))
                            .arg(pixelsToMm(ink.top(), dpi))
                            .arg(pixelsToMm(ink.bottom() + 1, dpi))));
    QVERIFY(std::abs(pixelsToMm(ink.right() + 1, dpi) - 45.7) < 0.1);
    // The bars' own height: scan one column inside the first guard bar.
    const int column = ink.left() + 2;
    const QRect guard = darkBounds(page, QRect(column, 0, 1, page.height()));
    // The digits line is below the bars, separated by white; the first run is the bar.
    int barBottom = guard.top();
    while (barBottom < page.height() && qGray(page.pixel(column, barBottom)) < 128) {
        ++barBottom;
    }
    QVERIFY2(std::abs(pixelsToMm(barBottom - guard.top(), dpi) - 10.1) < 0.1,
             qPrintable(QString::number(pixelsToMm(barBottom - guard.top(), dpi))));
}

void BarcodeLabelPrinterTest::scannersReadTheBars_data() {
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("format");
    const int thermal = int(BarcodeLabelFormat::thermal50x30);
    const int a4 = int(BarcodeLabelFormat::a4);
    QTest::newRow("EAN-13 thermal") << milkBarcode << thermal;
    QTest::newRow("EAN-13 A4") << milkBarcode << a4;
    QTest::newRow("wrong check digit as Code 128") << QStringLiteral("6130000100013") << thermal;
    QTest::newRow("12 digits as Code 128, no digit added") << QStringLiteral("613000010001") << a4;
    QTest::newRow("8 digits as Code 128") << QStringLiteral("96385074") << thermal;
    QTest::newRow("letters and punctuation") << QStringLiteral("VEG-TOM/2.5") << a4;
}

void BarcodeLabelPrinterTest::scannersReadTheBars() {
    QFETCH(QString, barcode);
    QFETCH(int, format);
    // A missing scanner fails the test rather than skipping it.
    if (zbarimgPath().isEmpty()) {
        QFAIL("zbarimg is missing: scripts/install-deps.sh installs zbar-tools");
    }
    // Two copies: A4 puts both on sheet 0, thermal puts one per page, so page 0 carries one.
    const LabelPdf pdf(build(piece(QStringLiteral("منتج للاختبار"), barcode),
                             options(BarcodeLabelFormat(format), 2)));
    const QImage page = pdf.render(0, 600);
    const std::optional<QStringList> found = decodeBarcodes(page);
    QVERIFY(found);
    // A4 holds both labels on one sheet; the scanner reads each the same.
    QVERIFY2(!found->isEmpty(), qPrintable(barcode));
    for (const QString& data : *found) {
        // Each decoded symbol must equal the barcode as given: a 12-digit code gets no check digit
        // added.
        QCOMPARE(data, barcode);
    }
    QCOMPARE(pdf.text(0).count(barcode),
             BarcodeLabelFormat(format) == BarcodeLabelFormat::a4 ? 2 : 1);
}

// A thermal job's pages are all alike, an A4 job's full sheets too: each is written once and
// the document refers to it again, so 500 labels cost little more than one.
void BarcodeLabelPrinterTest::repeatedPagesAreStoredOnce() {
    const QByteArray one = build(piece(), options(BarcodeLabelFormat::thermal50x30, 1));
    const QByteArray many = build(piece(), options(BarcodeLabelFormat::thermal50x30, 500));
    // Allows under 200 bytes for each of the 499 extra pages.
    QVERIFY2(many.size() < one.size() + 500 * 200,
             qPrintable(QStringLiteral("%1 bytes for 500 labels, %2 for one")
                            .arg(many.size())
                            .arg(one.size())));
    const LabelPdf pdf(many);
    QCOMPARE(pdf.pageCount(), 500);
    QCOMPARE(pdf.render(499, 150), pdf.render(0, 150));

    // Bytes the repeating does not understand, and an index that is not a page, give nothing.
    QVERIFY(!withPagesInOrder(QByteArray("not a PDF"), {0, 0}));
    QVERIFY(!withPagesInOrder(one, {0, 1}));
    QVERIFY(!withPagesInOrder(one, {}));
    const std::optional<QByteArray> reordered =
        withPagesInOrder(build(piece(), options(BarcodeLabelFormat::a4, 28)), {1, 0, 1});
    QVERIFY(reordered);
    const LabelPdf sheets(*reordered);
    QCOMPARE(sheets.pageCount(), 3);
    QCOMPARE(sheets.text(0).count(milkBarcode), 1);
    QCOMPARE(sheets.text(1).count(milkBarcode), 27);
    QCOMPARE(sheets.text(2).count(milkBarcode), 1);
}

namespace {
// Keeps each job instead of printing it, so the test can inspect what print sent.
class RecordingPrintService : public LabelPrintService {
public:
    QCoro::Task<void> print(LabelPrintJob job) override {
        jobs.push_back(std::move(job));
        co_return;
    }
    QList<LabelPrintJob> jobs;
};
}  // namespace

void BarcodeLabelPrinterTest::printHandsTheSameBytesToTheService() {
    RecordingPrintService service;
    // install returns the service it replaces, which is put back at the end for later tests.
    LabelPrintService* previous = LabelPrintService::install(&service);
    const auto opts = options(BarcodeLabelFormat::a4, 30);
    awaitTask(BarcodeLabelPrinter::print(piece(), opts));
    QCOMPARE(service.jobs.size(), 1);
    const LabelPrintJob& job = service.jobs.front();
    QCOMPARE(job.documentName, QStringLiteral("barcode-MLK-001.pdf"));
    // The job carries the print layout with its 20 mm margins, not the document's 8 mm.
    QCOMPARE(job.pageLayout.margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
    // 30 copies on A4 are a full sheet of 27 and a sheet of 3.
    QCOMPARE(LabelPdf(job.pdf).pageCount(), 2);

    // A build failure reaches the caller before any print flow starts.
    QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(BarcodeLabelPrinter::print(
                                                  piece(), options(BarcodeLabelFormat::a4, 0))));
    QCOMPARE(service.jobs.size(), 1);
    LabelPrintService::install(previous);
}

void BarcodeLabelPrinterTest::rendersToLookAt() {
    // Pictures under renders/ for the eye; nothing compares them.
    QDir().mkpath(QStringLiteral("renders"));
    // A name longer than 26 code points, to show the shortened name on a thermal label.
    const Product longName = piece(QStringLiteral("زيت زيتون بكر ممتاز من منطقة القبائل 1 لتر"));
    const LabelPdf thermal(build(longName, options(BarcodeLabelFormat::thermal50x30, 1)));
    QVERIFY(thermal.render(0, 600).save(QStringLiteral("renders/label_thermal.png")));
    // A weighed product at 1250.5 per 0.5 kg; 30 copies give a full sheet and one of three.
    const LabelPdf sheet(build(weighed(1250.5, 0.5), options(BarcodeLabelFormat::a4, 30)));
    QVERIFY(sheet.render(0, 150).save(QStringLiteral("renders/label_a4_sheet.png")));
    QVERIFY(sheet.render(1, 150).save(QStringLiteral("renders/label_a4_sheet2.png")));
}

// The moc output included next supplies the meta-object code for BarcodeLabelPrinterTest, which is
// declared in this source file.
ORVANE_TEST_MAIN(BarcodeLabelPrinterTest)
#include "test_barcode_label_printer.moc"
}  // namespace test_barcode_label_printer
