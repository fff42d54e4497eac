/*
 * Checks the application theme through QtTest: each private slot of AppThemeTest runs as one test,
 * covering AppTheme (palette, style sheet, fonts, button kinds), AppIcons (glyph lookup, outlined
 * names, mirroring) and AppPaint (shadows, cards, gradients, kept pictures in the pixmap cache,
 * partial copies). Helpers in the anonymous namespace render a button or measure images: near
 * compares colours, inkOf measures how much of an image is drawn and in what colour, and similar
 * compares alpha up to antialiasing. The tests read qApp's palette, style sheet and layout
 * direction as they already stand, so they expect the theme applied and right-to-left layout in
 * force before the first slot runs. Tests that need the icon or Arabic font skip when it is not
 * installed.
 */
#include "support/test_main.h"
#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <functional>
#include <utility>

namespace test_app_theme {

namespace {

// A look with every value set, and where it is painted, that the kept picture tests vary.
AppPaint::Look keptBase() {
    // Designated initialisers must follow the declaration order of Look's members; the members not
    // named here keep Look's own defaults.
    return {.fill = AppTheme::surface,
            .fadeTo = AppTheme::pageBackground,
            .border = AppTheme::softOutline,
            .radius = 12,
            .overlay = AppTheme::withAlpha(AppTheme::errorContainer, 0.24),
            .edge = AppTheme::gold,
            .shadow = AppPaint::cardShadow()};
}

QMarginsF keptInset() {
    // QMarginsF takes left, top, right, bottom, so in the 100x64 picture the painted rectangle
    // starts at (8, 6) and is 84 wide and 46 high.
    return QMarginsF(8, 6, 8, 12);
}

// Only red, green and blue are compared and alpha is ignored. With the default tolerance, (10, 20,
// 30) matches (16, 14, 30) but not (17, 20, 30).
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Share of the pixels that are drawn (alpha above half), and whether they have `color`.
struct Ink {
    // Drawn pixels over all pixels of the image, transparent ones included, from 0 to 1.
    double coverage = 0;
    // Starts true and is cleared by any opaque pixel off colour, so an image with no opaque pixel
    // keeps it true.
    bool allOfColor = true;
};

// Counts each pixel above half alpha as drawn, but checks the colour only of fully opaque ones.
// Example: a 48x48 icon with 700 drawn pixels gives a coverage of 700 / 2304, about 0.30.
Ink inkOf(const QImage& image, const QColor& color) {
    Ink ink;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128) {
                ++drawn;
                // Premultiplied edges aside, solid pixels carry the colour itself.
                if (c.alpha() == 255 && !near(c, color)) {
                    ink.allOfColor = false;
                }
            }
        }
    }
    ink.coverage = double(drawn) / (image.width() * image.height());
    return ink;
}

// Equal up to antialiasing: glyph edges do not mirror pixel for pixel.
bool similar(const QImage& a, const QImage& b) {
    // Images of different sizes fail at once, before any pixel is read.
    if (a.size() != b.size()) {
        return false;
    }
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Only alpha is compared, so two images of different colours but the same shape count
            // as similar.
            if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 96) {
                ++different;
            }
        }
    }
    // Passes while fewer than one pixel in 50 differs: a 32x32 image (1024 pixels) allows 20
    // differing pixels (1000 < 1024) and fails at 21 (1050).
    return different * 50 < a.width() * a.height();
}

// The button is never shown; grab renders it off-screen. The kind is set before the enabled state,
// and the width is the size hint widened to at least 120 px while the height stays the hint's.
QImage renderButton(AppTheme::ButtonKind kind, bool enabled = true) {
    QPushButton button(QStringLiteral("زر"));
    AppTheme::setButtonKind(&button, kind);
    button.setEnabled(enabled);
    button.resize(button.sizeHint().expandedTo(QSize(120, 0)));
    return button.grab().toImage();
}

}  // namespace

// QtTest runs each private slot as one test; a slot whose name ends in _data fills rows for the
// slot of the same name, and QFETCH reads them by column name.
class AppThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Reads the palette and style sheet before calling AppTheme::apply itself, so it expects them
    // to be set already when the test starts.
    void applySetsStyleFontPaletteAndSheet() {
        // The application style rounds popups and starts empty fields on the right.
        QMenu menu;
        menu.ensurePolished();
        QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));
        QLineEdit edit;
        edit.ensurePolished();
        // The mask drops the vertical bits. Under the application's right-to-left direction an
        // empty field aligns right with AlignAbsolute, while the left-to-right edit below gets
        // plain AlignLeft.
        QCOMPARE(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        QLineEdit leftToRight;
        leftToRight.setLayoutDirection(Qt::LeftToRight);
        leftToRight.ensurePolished();
        QCOMPARE(leftToRight.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::pageBackground);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), AppTheme::primary);
        QVERIFY(!qApp->styleSheet().isEmpty());
        // The style, palette and sheet checks come before this skip, so they still run when the
        // font is missing.
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans Arabic"))) {
            QSKIP("Noto Sans Arabic is not installed");
        }
        QCOMPARE(QApplication::font().family(), QStringLiteral("Noto Sans Arabic"));
        QCOMPARE(AppTheme::fontFamily(), QStringLiteral("Noto Sans Arabic"));
        // A second call gives the same look.
        const QString sheet = qApp->styleSheet();
        AppTheme::apply(*qApp);
        // A second apply must give the same style sheet string, character for character.
        QCOMPARE(qApp->styleSheet(), sheet);
    }

    void textRolesKeepTheBaseFamily() {
        const QFont headline = AppTheme::font(AppTheme::TextRole::HeadlineSmall);
        QCOMPARE(headline.family(), AppTheme::fontFamily());
        // The headline is larger than BodySmall, drawn in Black weight and in the base family.
        QVERIFY(headline.pixelSize() > AppTheme::font(AppTheme::TextRole::BodySmall).pixelSize());
        QCOMPARE(headline.weight(), QFont::Black);
        QCOMPARE(AppTheme::textColor(AppTheme::TextRole::BodySmall), AppTheme::mutedText);
        QCOMPARE(AppTheme::textColor(AppTheme::TextRole::TitleLarge), AppTheme::text);
    }

    void everyIconNameIsAGlyphOfTheFont() {
        // An empty family means the icon font did not load; the test is skipped rather than
        // failed.
        if (AppIcons::fontFamily().isEmpty()) {
            QSKIP("the Material Icons font is not installed");
        }
        const QRawFont raw = AppIcons::font(24);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.pixelSize(), 24.0);
        const QStringList names = AppIcons::names();
        QVERIFY(names.size() > 100);
        for (const QString& name : names) {
            const char32_t cp = AppIcons::codepoint(name);
            // Every codepoint lies in the Unicode Private Use Area, and the font has a glyph for
            // it; qPrintable names the icon that fails.
            QVERIFY2(cp >= 0xe000 && cp <= 0xf8ff, qPrintable(name));
            QVERIFY2(raw.supportsCharacter(cp), qPrintable(name));
        }
        // An unknown name maps to 0, which lies outside that range.
        QCOMPARE(AppIcons::codepoint(QStringLiteral("no_such_icon")), char32_t(0));
    }

    void iconsAreDrawnInTheirColour() {
        if (AppIcons::fontFamily().isEmpty()) {
            QSKIP("the Material Icons font is not installed");
        }
        const QImage image =
            materialPixmap(QStringLiteral("delete"), 48, AppTheme::error, 1.0).toImage();
        // A 48 px pixmap at device pixel ratio 1 is exactly 48x48.
        QCOMPARE(image.size(), QSize(48, 48));
        const Ink ink = inkOf(image, AppTheme::error);
        // For 48x48 (2304 pixels) this means between 346 and 1843 drawn pixels.
        QVERIFY(ink.coverage > 0.15 && ink.coverage < 0.8);
        QVERIFY(ink.allOfColor);
        const QIcon icon = materialIcon(QStringLiteral("delete"), 24, AppTheme::primary);
        QVERIFY(!icon.isNull());
        // The icon reports one size only, yet the 32x32 pixmap asked for below is still drawn.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
        // Pixmaps are kept, each for its own mode.
        QVERIFY(inkOf(icon.pixmap(QSize(32, 32), 1.0).toImage(), AppTheme::primary).coverage >
                0.15);
        const Ink disabled =
            inkOf(icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage(), AppTheme::primary);
        QCOMPARE(disabled.coverage, 0.0);  // drawn at 38 %, never above half opacity
        // An unknown name gives a null icon, and a pixmap with no pixel drawn.
        QVERIFY(materialIcon(QStringLiteral("no_such_icon"), 24, AppTheme::primary).isNull());
        QCOMPARE(
            inkOf(materialPixmap(QStringLiteral("no_such_icon"), 24, AppTheme::text, 1.0).toImage(),
                  AppTheme::text)
                .coverage,
            0.0);
    }

    // The font has filled glyphs only; an outlined name draws the glyph's inner contour.
    void outlinedNamesDrawTheContourInsideTheGlyph() {
        if (AppIcons::fontFamily().isEmpty()) {
            QSKIP("the Material Icons font is not installed");
        }
        const QString box = QStringLiteral("inventory_2");
        const QImage filled = materialPixmap(box, 48, AppTheme::text, 1.0).toImage();
        const QImage outlined =
            materialPixmap(box + QStringLiteral("_outlined"), 48, AppTheme::text, 1.0).toImage();
        const Ink fill = inkOf(filled, AppTheme::text);
        const Ink outline = inkOf(outlined, AppTheme::text);
        QVERIFY(outline.allOfColor);
        QVERIFY(outline.coverage > 0.05);
        // The outline covers under 70 % of what the filled glyph covers: with a fill coverage of
        // 0.5, the outline must stay below 0.35.
        QVERIFY2(outline.coverage < fill.coverage * 0.7,
                 qPrintable(QString::number(outline.coverage)));
        // Each strongly drawn outline pixel (alpha above 200) must fall on a drawn pixel of the
        // filled glyph, so the contour never strays outside the glyph.
        for (int y = 0; y < outlined.height(); ++y) {
            for (int x = 0; x < outlined.width(); ++x) {
                if (outlined.pixelColor(x, y).alpha() > 200) {
                    QVERIFY(filled.pixelColor(x, y).alpha() > 128);
                }
            }
        }
        QVERIFY(AppIcons::isOutlined(box + QStringLiteral("_outlined")));
        QVERIFY(!AppIcons::isOutlined(box));
        // An outlined name resolves only when its base name is a known glyph.
        QVERIFY(!materialIcon(QStringLiteral("history_outlined"), 24, AppTheme::text).isNull());
        QVERIFY(materialIcon(QStringLiteral("no_such_icon_outlined"), 24, AppTheme::text).isNull());
        // An outline turns with the reading direction as its glyph does.
        QVERIFY(AppIcons::mirrors(QStringLiteral("arrow_back_outlined")));
        QVERIFY(!AppIcons::mirrors(QStringLiteral("print_outlined")));
    }

    void directionalIconsFlipRightToLeft() {
        if (AppIcons::fontFamily().isEmpty()) {
            QSKIP("the Material Icons font is not installed");
        }
        const QString back = QStringLiteral("arrow_back");
        // Drawn under the direction the application already has, taken to be right-to-left since
        // the test restores that at the end.
        const QImage rtl = materialPixmap(back, 32, AppTheme::text, 1.0).toImage();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        const QImage ltr = materialPixmap(back, 32, AppTheme::text, 1.0).toImage();
        const QImage ltrPrint =
            materialPixmap(QStringLiteral("print"), 32, AppTheme::text, 1.0).toImage();
        // The direction is restored before any check, so a failing check, which leaves the slot,
        // cannot leave later tests in left-to-right.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(!similar(rtl, ltr));
        // mirrored(true, false) flips horizontally: the right-to-left arrow is the left-to-right
        // one turned about the vertical axis.
        QVERIFY(similar(rtl, ltr.mirrored(true, false)));
        // Rendered again under right-to-left, print matches its left-to-right drawing, so icons
        // that do not mirror are never flipped.
        QVERIFY(similar(materialPixmap(QStringLiteral("print"), 32, AppTheme::text, 1.0).toImage(),
                        ltrPrint));
    }

    void buttonKindsPaintTheirColours_data() {
        // The kind travels as an int and is cast back to ButtonKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("background");
        QTest::newRow("filled") << int(AppTheme::ButtonKind::Filled) << AppTheme::primary;
        QTest::newRow("outlined") << int(AppTheme::ButtonKind::Outlined) << AppTheme::surface;
        // A text button paints no background, so the sample pixel must stay fully transparent.
        QTest::newRow("text") << int(AppTheme::ButtonKind::Text) << QColor(Qt::transparent);
    }

    void buttonKindsPaintTheirColours() {
        QFETCH(int, kind);
        QFETCH(QColor, background);
        const QImage image = renderButton(AppTheme::ButtonKind(kind));
        // Beside the text, clear of the rounded corners and of the border.
        const QColor beside = image.pixelColor(6, image.height() / 2);
        // Alpha must match exactly; for the text row that is 0.
        QCOMPARE(beside.alpha(), background.alpha());
        // For a transparent expectation the colour is not checked, as a clear pixel's RGB carries
        // nothing.
        QVERIFY2(background.alpha() == 0 || near(beside, background),
                 qPrintable(beside.name(QColor::HexArgb)));
        if (AppTheme::ButtonKind(kind) == AppTheme::ButtonKind::Outlined) {
            // The top row in the middle of an outlined button lies on its border, checked with a
            // looser tolerance of 12.
            QVERIFY(near(image.pixelColor(image.width() / 2, 0), AppTheme::outline, 12));
        }
    }

    void disabledFilledButtonLosesItsGreen() {
        const QImage image = renderButton(AppTheme::ButtonKind::Filled, false);
        // Disabled, a filled button's background at the sample point is surfaceContainerHighest
        // instead of primary.
        QVERIFY(near(image.pixelColor(6, image.height() / 2), AppTheme::surfaceContainerHighest));
    }

    void changingAKindRestylesTheButton() {
        QPushButton button(QStringLiteral("زر"));
        AppTheme::setButtonKind(&button, AppTheme::ButtonKind::Outlined);
        button.resize(120, button.sizeHint().height());
        // Unlike renderButton, this button is shown and exposed, so the second grab checks that
        // changing the kind of a visible button repaints it.
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(
            near(button.grab().toImage().pixelColor(6, button.height() / 2), AppTheme::surface));
        AppTheme::setButtonKind(&button, AppTheme::ButtonKind::Filled);
        // buttonKind reads back the kind last set.
        QCOMPARE(AppTheme::buttonKind(&button), AppTheme::ButtonKind::Filled);
        QVERIFY(
            near(button.grab().toImage().pixelColor(6, button.height() / 2), AppTheme::primary));
        QVERIFY(!button.autoDefault());
    }

    void darkPanelGradientRunsFromTopRightToBottomLeft() {
        QImage image(200, 100, QImage::Format_ARGB32);
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), AppPaint::darkPanelGradient(image.rect()));
        }
        // The top-right pixel carries panel and the bottom-left pixel ink, each within 2 per
        // channel.
        QVERIFY(near(image.pixelColor(199, 0), AppTheme::panel, 2));
        QVERIFY(near(image.pixelColor(0, 99), AppTheme::ink, 2));
    }

    void cardsDrawTheirBorderInsideTheEdge() {
        QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            AppPaint::drawShadow(painter, QRectF(10, 10, 80, 40), 18, AppPaint::cardShadow());
            AppPaint::drawCard(painter, QRectF(10, 10, 80, 40), 18, AppTheme::surface,
                               AppTheme::softOutline);
        }
        // The card spans y 10 to 50; at x 50 the top row lies on the border, and (50, 30) is its
        // middle.
        QVERIFY(near(image.pixelColor(50, 10), AppTheme::softOutline, 8));
        QVERIFY(near(image.pixelColor(50, 30), AppTheme::surface, 2));
        // The shadow falls below the card and fades out.
        const QColor below = image.pixelColor(50, 52);
        QVERIFY(below.alpha() > 0);
        QVERIFY(below.alpha() < 60);
        // The far corner of the canvas is untouched by both shadow and card.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Corners are rounded: the very corner of the card rect stays clear of the fill.
        QVERIFY(image.pixelColor(10, 10).alpha() < 60);
    }

    // A large shape's shadow is blurred small and stretched: it must still be, pixel for pixel,
    // the shadow blurred whole, whatever the size, corner, blur and place (also off the grid).
    void largeShadowsAreTheWholeBlurredOnes_data() {
        // The rows vary size, shape and corner: the pill's radius of 999 is clamped to half its 40
        // px height, and the half pixel row sits off the pixel grid.
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("header");
        QTest::newRow("wide card") << QRectF(12, 8, 640, 90) << qreal(18) << false;
        QTest::newRow("tall card") << QRectF(12, 8, 120, 520) << qreal(18) << false;
        QTest::newRow("large header") << QRectF(20, 20, 700, 400) << qreal(28) << true;
        QTest::newRow("square corners") << QRectF(12, 8, 300, 300) << qreal(0) << false;
        QTest::newRow("just past whole") << QRectF(12, 8, 82, 82) << qreal(18) << false;
        QTest::newRow("pill") << QRectF(12, 8, 400, 40) << qreal(999) << false;
        QTest::newRow("half pixel") << QRectF(12.5, 8.5, 500, 200) << qreal(18) << false;
    }
    void largeShadowsAreTheWholeBlurredOnes() {
        QFETCH(QRectF, shape);
        QFETCH(qreal, radius);
        QFETCH(bool, header);
        const AppPaint::Shadow shadow = header ? AppPaint::headerShadow() : AppPaint::cardShadow();
        // The canvas reaches 60 px past the shape's right and bottom: for the wide card, right 652
        // and bottom 98 give 712x158.
        const QSize canvas(int(shape.right()) + 60, int(shape.bottom()) + 60);
        QImage drawn(canvas, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // QImage copies are implicitly shared, so whole starts as the same clear canvas and
        // detaches when first painted.
        QImage whole = drawn;
        {
            QPainter painter(&drawn);
            AppPaint::drawShadow(painter, shape, radius, shadow);
        }
        {
            QPainter painter(&whole);
            // The radius is clamped to half the shorter side, so the pill gets r = 20.
            const qreal r = std::min(radius, std::min(shape.width(), shape.height()) / 2.0);
            // The whole shadow image carries a margin of pad pixels, at least 1 and the blur
            // rounded up, so it is placed pad up and left of the shape moved by the shadow's
            // offset.
            const int pad = std::max(1, int(std::ceil(shadow.blur)));
            painter.drawImage(shape.topLeft() + shadow.offset - QPointF(pad, pad),
                              AppPaint::shadowImage(shape.size().toSize(), r, shadow));
        }
        // QCOMPARE on images is exact, pixel for pixel; no tolerance is allowed.
        QCOMPARE(drawn, whole);
    }

    // Shadows and fonts are made once and kept: what is kept must still be what was asked for.
    void keptShadowsAndFontsAreTheOnesAskedFor() {
        // Each call paints on a fresh image and ends the painter before reading, so the alpha two
        // pixels below the card comes from this shadow alone.
        const auto alphaBelow = [](const AppPaint::Shadow& shadow) {
            QImage image(100, 70, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            AppPaint::drawShadow(painter, QRectF(10, 10, 80, 40), 18, shadow);
            painter.end();
            return image.pixelColor(50, 52).alpha();
        };
        // The same size and blur, a darker colour: each is drawn in its own.
        const int card = alphaBelow(AppPaint::cardShadow());
        const int header = alphaBelow(AppPaint::headerShadow());
        QVERIFY2(header > card, qPrintable(QStringLiteral("%1 <= %2").arg(header).arg(card)));
        // Asked again after the header shadow, the card shadow gives the same value, so one kept
        // shadow never stands in for the other.
        QCOMPARE(alphaBelow(AppPaint::cardShadow()), card);

        QFont changed = AppTheme::baseFont();
        changed.setPixelSize(40);
        changed.setWeight(QFont::Black);
        // Changing the copy leaves the base font at 14 px and normal weight.
        QCOMPARE(AppTheme::baseFont().pixelSize(), 14);
        QCOMPARE(AppTheme::baseFont().weight(), QFont::Normal);
        // The pairs share a size with different weights and a weight with different sizes, so each
        // must get a font of its own.
        for (const auto& [size, weight] : {std::pair{13, QFont::Bold}, std::pair{13, QFont::Black},
                                           std::pair{11, QFont::Bold}}) {
            const QFont font = AppTheme::font(size, weight);
            QCOMPARE(font.pixelSize(), size);
            QCOMPARE(font.weight(), weight);
            // Every size and weight keeps the base font's family list.
            QCOMPARE(font.families(), AppTheme::baseFont().families());
        }
        QCOMPARE(AppTheme::font(AppTheme::TextRole::TitleSmall).pixelSize(), 14);
        QCOMPARE(AppTheme::font(AppTheme::TextRole::LabelSmall).pixelSize(), 11);
        QCOMPARE(AppTheme::font(AppTheme::TextRole::HeadlineLarge).weight(), QFont::Black);
    }

    // The style sheet's pictures ship with the theme: nothing is drawn or written at start.
    void styleSheetPicturesShipWithTheTheme() {
        // Captures the path inside each url("...") of the sheet; static, so the pattern is
        // compiled once.
        static const QRegularExpression picture(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
        QStringList paths;
        for (const QRegularExpressionMatch& match : picture.globalMatch(qApp->styleSheet())) {
            paths << match.captured(1);
        }
        QVERIFY(paths.contains(QStringLiteral(":/theme/icons/expand_more.png")));
        QVERIFY(paths.contains(QStringLiteral(":/theme/icons/expand_less.png")));
        for (const QString& path : paths) {
            // Every path must be a Qt resource path, starting with ":/".
            QVERIFY2(path.startsWith(QStringLiteral(":/")), qPrintable(path));
            const QImage image(path);
            QCOMPARE(image.size(), QSize(40, 40));
            QVERIFY2(inkOf(image, AppTheme::fieldIcon).allOfColor, qPrintable(path));
            // More than 2 % of 40x40 means over 32 of the 1600 pixels are drawn, all in fieldIcon.
            QVERIFY(inkOf(image, AppTheme::fieldIcon).coverage > 0.02);
        }
    }

    // A look's kept picture is painted from every one of its values: a look differing in one
    // value from one already kept gets a picture of its own, the one painting it gives.
    void aKeptLookIsPaintedFromEachOfItsValues_data() {
        QTest::addColumn<AppPaint::Look>("look");
        QTest::addColumn<QMarginsF>("inset");
        QTest::addColumn<qreal>("ratio");
        // Each row starts from keptBase and changes one value; the inset and pixel ratio default
        // to the base ones.
        const auto row = [](const char* name, const std::function<void(AppPaint::Look&)>& change,
                            const QMarginsF& inset = keptInset(), qreal ratio = 1) {
            AppPaint::Look look = keptBase();
            change(look);
            QTest::newRow(name) << look << inset << ratio;
        };
        row("fill", [](AppPaint::Look& l) { l.fill = AppTheme::errorContainer; });
        row("fade", [](AppPaint::Look& l) { l.fadeTo = AppTheme::ink; });
        row("diagonal", [](AppPaint::Look& l) { l.diagonal = true; });
        row("border", [](AppPaint::Look& l) { l.border = AppTheme::error; });
        row("no border", [](AppPaint::Look& l) { l.border = QColor(); });
        row("fill under border", [](AppPaint::Look& l) { l.fillUnderBorder = false; });
        row("radius", [](AppPaint::Look& l) { l.radius = 13; });
        row("overlay", [](AppPaint::Look& l) { l.overlay = AppTheme::withAlpha(Qt::red, 0.2); });
        row("edge", [](AppPaint::Look& l) { l.edge = AppTheme::primary; });
        row("shadow colour", [](AppPaint::Look& l) { l.shadow.color = AppTheme::black; });
        row("shadow blur", [](AppPaint::Look& l) { l.shadow.blur = 24; });
        row("shadow offset", [](AppPaint::Look& l) { l.shadow.offset = QPointF(0, 4); });
        // A default Shadow stands for no shadow at all.
        row("no shadow", [](AppPaint::Look& l) { l.shadow = AppPaint::Shadow(); });
        const auto unchanged = [](AppPaint::Look&) {};
        // The inset grows by half a pixel on the left only, giving a rectangle off the pixel grid.
        row("inset", unchanged, keptInset() + QMarginsF(0.5, 0, 0, 0));
        row("pixel ratio", unchanged, keptInset(), 2);
    }
    void aKeptLookIsPaintedFromEachOfItsValues() {
        QFETCH(AppPaint::Look, look);
        QFETCH(QMarginsF, inset);
        QFETCH(qreal, ratio);
        const QSize size(100, 64);
        // Returns a painting function holding its own copies of the look and inset, with size
        // taken by reference; it paints the 100x64 rectangle less the inset.
        const auto paint = [&size](const AppPaint::Look& l, const QMarginsF& in) {
            return [&size, l, in](QPainter& p) {
                AppPaint::paintLook(p, QRectF(QPointF(0, 0), size).marginsRemoved(in), l);
            };
        };
        const auto painted = [&](const AppPaint::Look& l, const QMarginsF& in, qreal r) {
            // The pixel size is the logical size times the ratio: at 2 the image is 200x128, and
            // the device pixel ratio keeps the painter in logical units.
            QImage image((QSizeF(size) * r).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(r);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paint(l, in)(painter);
            return image;
        };
        const auto kept = [&](const AppPaint::Look& l, const QMarginsF& in, qreal r) {
            // Keyed by lookName; the result is converted so it compares with painted in the same
            // format.
            return AppPaint::keptPicture(AppPaint::lookName(l, in), size, r, paint(l, in))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The base look is kept first, so each row asks for a look that differs in one value from
        // one already in the cache.
        const QImage base = kept(keptBase(), keptInset(), 1);
        QCOMPARE(base, painted(keptBase(), keptInset(), 1));
        // The row's change must show in the pixels; otherwise getting the base picture back would
        // pass unnoticed.
        QVERIFY(painted(look, inset, ratio) != base);
        const QImage picture = kept(look, inset, ratio);
        QCOMPARE(picture.devicePixelRatio(), ratio);
        // A name that ignored the changed value would return the base picture, which the check
        // above shows differs from this painting.
        QCOMPARE(picture, painted(look, inset, ratio));
    }

    // A kept picture is the caller's: pictures kept after it may push it out of the cache, and
    // it still shows what it was painted with; asked for again, it is painted anew.
    void aKeptPictureOutlivesItsPlaceInTheCache() {
        // Counts how many times keptPicture calls the painting function.
        int paints = 0;
        const auto filling = [&paints](const QColor& colour) {
            return [&paints, colour](QPainter& p) {
                ++paints;
                p.fillRect(QRect(0, 0, 2000, 2000), colour);
            };
        };
        // The key starts with the test function's name, so it meets no entry kept by other tests.
        const QString what = QStringLiteral("test/") + QTest::currentTestFunction();
        const QPixmap red =
            AppPaint::keptPicture(what + "/red", QSize(30, 20), 1, filling(Qt::red));
        // A second request returns the same pixmap, same cacheKey, without painting again.
        QCOMPARE(
            AppPaint::keptPicture(what + "/red", QSize(30, 20), 1, filling(Qt::red)).cacheKey(),
            red.cacheKey());
        QCOMPARE(paints, 1);
        // Each a little under 4 MB, twice as many as the cache holds.
        const int later = 2 * QPixmapCache::cacheLimit() / 3900 + 1;
        for (int i = 0; i < later; ++i) {
            QVERIFY(!AppPaint::keptPicture(what + "/blue/" + QString::number(i), QSize(1000, 1000),
                                           1, filling(Qt::blue))
                         .isNull());
        }
        // The red pixmap the caller holds still shows red, whether or not its cache entry
        // survived.
        QCOMPARE(red.toImage().pixelColor(5, 5), QColor(Qt::red));
        // Each blue picture was painted once, with a key of its own.
        QCOMPARE(paints, 1 + later);
        QCOMPARE(AppPaint::keptPicture(what + "/red", QSize(30, 20), 1, filling(Qt::red))
                     .toImage()
                     .pixelColor(5, 5),
                 QColor(Qt::red));
        // Asked for again, red is painted a second time, so its entry was pushed out.
        QCOMPARE(paints, 2 + later);
        // A picture too large to keep is left to its widget, which paints in place.
        QVERIFY(
            AppPaint::keptPicture(what + "/huge", QSize(2000, 1200), 1, filling(Qt::red)).isNull());
    }

    // Copied rectangle by rectangle, a picture gives what painting it whole there gives, and
    // nothing outside the region asked for.
    void exposedPartsAreCopiedInPlace() {
        QPixmap picture(120, 80);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            AppPaint::drawShadow(p, QRectF(10, 8, 100, 60), 18, AppPaint::cardShadow());
            AppPaint::drawCard(p, QRectF(10, 8, 100, 60), 18, AppTheme::surface,
                               AppTheme::softOutline);
        }
        // Two rectangles: the top-left 40x30 and the bottom-right block from (70, 50) to (119,
        // 79).
        const QRegion exposed = QRegion(0, 0, 40, 30) + QRegion(70, 50, 50, 30);
        QImage copied(120, 80, QImage::Format_ARGB32_Premultiplied);
        copied.fill(Qt::transparent);
        {
            QPainter p(&copied);
            // The clip is set before drawExposed, which must leave it as found.
            p.setClipRegion(exposed);
            AppPaint::drawExposed(p, exposed, picture);
            // The painter is left as it was found.
            QCOMPARE(p.clipRegion(), exposed);
        }
        const QImage whole = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 120; ++x) {
                // Inside the region each pixel must equal the whole picture's exactly; outside it
                // must stay 0, fully transparent.
                const QRgb expected = exposed.contains(QPoint(x, y)) ? whole.pixel(x, y) : 0;
                QCOMPARE(copied.pixel(x, y), expected);
            }
        }
    }

    // Drawn cut to what shows, a long card gives the pixels of the whole one there.
    void aLongCardDrawnInPartIsTheWholeWhereItShows_data() {
        QTest::addColumn<QRect>("exposed");
        QTest::newRow("the middle") << QRect(0, 400, 300, 120);
        QTest::newRow("across the top corners") << QRect(0, 0, 300, 40);
        QTest::newRow("across the bottom corners") << QRect(0, 1160, 300, 40);
        QTest::newRow("one side") << QRect(270, 300, 30, 200);
        QTest::newRow("all of it") << QRect(0, 0, 300, 1200);
    }
    void aLongCardDrawnInPartIsTheWholeWhereItShows() {
        QFETCH(QRect, exposed);
        // A 299x1199 card on half-pixel coordinates inside a 300x1200 image.
        const QRectF card(0.5, 0.5, 299, 1199);
        const auto draw = [&](const QRectF& shape) {
            QImage image(300, 1200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // Both drawings use the same clip and antialiasing, so they differ only in the shape
            // passed to drawCard.
            p.setClipRect(exposed);
            p.setRenderHint(QPainter::Antialiasing);
            AppPaint::drawCard(p, shape, 14, AppTheme::surface, AppTheme::softOutline);
            return image;
        };
        const QImage whole = draw(card);
        // The margin given to visiblePart is the corner radius 14 plus 2.
        const QImage part = draw(AppPaint::visiblePart(card, exposed, 14 + 2));
        // Only the exposed rectangle is compared; outside it the two drawings may differ.
        QCOMPARE(part.copy(exposed), whole.copy(exposed));
    }
};

ORVANE_TEST_MAIN(AppThemeTest)
#include "test_app_theme.moc"
}  // namespace test_app_theme
