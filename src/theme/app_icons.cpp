/*
 * Draws the application's icons from the Material Icons font by name. A name is looked up in a
 * fixed table of codepoints; a trailing "_outlined" draws the base glyph's inner outline instead,
 * and names listed as pointing along the reading direction are mirrored in a right-to-left layout.
 * The font is loaded once and copied once per pixel size, and glyph indexes are cached per
 * codepoint. AppIcons exposes the lookups and direct painting, materialIcon wraps a glyph in a
 * QIconEngine whose pixmaps go through QPixmapCache, and materialPixmap draws one square pixmap.
 * Unknown names or a missing font draw nothing.
 */
#include "theme/app_icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRawFont>

#include <algorithm>
#include <iterator>

namespace {

struct IconEntry {
    const char* name;
    char32_t codepoint;
};

// Codepoints of the Material Icons font for the icons the application draws.
constexpr IconEntry iconTable[] = {
    {"account_balance", 0xe84f},
    {"account_balance_wallet", 0xe850},
    {"account_circle", 0xe853},
    {"add", 0xe145},
    {"add_a_photo", 0xe439},
    {"add_card", 0xeb86},
    {"add_link", 0xe178},
    {"add_photo_alternate", 0xe43e},
    {"add_shopping_cart", 0xe854},
    {"admin_panel_settings", 0xef3d},
    {"all_inbox", 0xe97f},
    {"analytics", 0xef3e},
    {"apps", 0xe5c3},
    {"arrow_back", 0xe5c4},
    {"arrow_downward", 0xe5db},
    {"arrow_forward", 0xe5c8},
    {"arrow_upward", 0xe5d8},
    {"article", 0xef42},
    {"assignment_return", 0xe860},
    {"attach_money", 0xe227},
    {"auto_awesome", 0xe65f},
    {"backup", 0xe864},
    {"badge", 0xea67},
    {"bar_chart", 0xe26b},
    {"block", 0xe14b},
    {"broken_image", 0xe3ad},
    {"calendar_month", 0xebcc},
    {"calendar_today", 0xe935},
    {"call_made", 0xe0b2},
    {"call_received", 0xe0b5},
    {"call_split", 0xe0b6},
    {"cancel", 0xe5c9},
    {"category", 0xe574},
    {"check", 0xe5ca},
    {"check_circle", 0xe86c},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"cleaning_services", 0xf0ff},
    {"clear", 0xe14c},
    {"close", 0xe5cd},
    {"cloud_off", 0xe2c1},
    {"computer", 0xe30a},
    {"content_copy", 0xe14d},
    {"credit_card", 0xe870},
    {"dashboard", 0xe871},
    {"date_range", 0xe916},
    {"delete", 0xe872},
    {"delete_outline", 0xe92e},
    {"description", 0xe873},
    {"devices", 0xe1b1},
    {"devices_other", 0xe337},
    {"discount", 0xebc9},
    {"dns", 0xe875},
    {"done", 0xe876},
    {"done_all", 0xe877},
    {"download", 0xf090},
    {"drag_indicator", 0xe945},
    {"edit", 0xe3c9},
    {"edit_note", 0xe745},
    {"error", 0xe000},
    {"error_outline", 0xe001},
    {"event", 0xe878},
    {"event_available", 0xe614},
    {"event_busy", 0xe615},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"fact_check", 0xf0c5},
    {"file_download", 0xe2c4},
    {"file_upload", 0xe2c6},
    {"filter_alt", 0xef4f},
    {"filter_alt_off", 0xeb32},
    {"folder", 0xe2c7},
    {"folder_open", 0xe2c8},
    {"group", 0xe7ef},
    {"health_and_safety", 0xe1d5},
    {"hide_image", 0xf022},
    {"history", 0xe889},
    {"home", 0xe88a},
    {"hourglass_bottom", 0xea5c},
    {"hourglass_empty", 0xe88b},
    {"image", 0xe3f4},
    {"inbox", 0xe156},
    {"info", 0xe88e},
    {"info_outline", 0xe88f},
    {"insights", 0xf092},
    {"inventory", 0xe179},
    {"inventory_2", 0xe1a1},
    {"key", 0xe73c},
    {"keyboard_return", 0xe31b},
    {"layers", 0xe53b},
    {"link", 0xe157},
    {"list_alt", 0xe0ee},
    {"local_atm", 0xe53e},
    {"local_offer", 0xe54e},
    {"local_shipping", 0xe558},
    {"lock", 0xe897},
    {"lock_clock", 0xef57},
    {"lock_open", 0xe898},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"manage_accounts", 0xf02e},
    {"menu", 0xe5d2},
    {"military_tech", 0xea3f},
    {"money", 0xe57d},
    {"monitor_weight", 0xf039},
    {"more_horiz", 0xe5d3},
    {"more_vert", 0xe5d4},
    {"note", 0xe06f},
    {"notes", 0xe26c},
    {"outbox", 0xef5f},
    {"password", 0xf042},
    {"pause", 0xe034},
    {"pause_circle", 0xe1a2},
    {"payments", 0xef63},
    {"people", 0xe7fb},
    {"percent", 0xeb58},
    {"person", 0xe7fd},
    {"person_add", 0xe7fe},
    {"phone_android", 0xe324},
    {"photo", 0xe410},
    {"photo_library", 0xe413},
    {"pie_chart", 0xe6c4},
    {"playlist_add", 0xe03b},
    {"point_of_sale", 0xf17e},
    {"price_change", 0xf04a},
    {"price_check", 0xf04b},
    {"print", 0xe8ad},
    {"qr_code", 0xef6b},
    {"qr_code_2", 0xe00a},
    {"qr_code_scanner", 0xf206},
    {"receipt", 0xe8b0},
    {"receipt_long", 0xef6e},
    {"redo", 0xe15a},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"report_problem", 0xe8b2},
    {"restore", 0xe8b3},
    {"scale", 0xeb5f},
    {"schedule", 0xe8b5},
    {"search", 0xe8b6},
    {"search_off", 0xea76},
    {"sell", 0xf05b},
    {"settings", 0xe8b8},
    {"shield", 0xe9e0},
    {"shopping_bag", 0xf1cc},
    {"shopping_cart", 0xe8cc},
    {"shopping_cart_checkout", 0xeb88},
    {"show_chart", 0xe6e1},
    {"signal_wifi_off", 0xe1da},
    {"sort", 0xe164},
    {"star", 0xe838},
    {"sticky_note_2", 0xf1fc},
    {"storage", 0xe1db},
    {"store", 0xe8d1},
    {"storefront", 0xea12},
    {"support", 0xef73},
    {"support_agent", 0xf0e2},
    {"sync", 0xe627},
    {"table_chart", 0xe265},
    {"table_view", 0xf1be},
    {"timer", 0xe425},
    {"trending_down", 0xe8e3},
    {"trending_up", 0xe8e5},
    {"tune", 0xe429},
    {"undo", 0xe166},
    {"update", 0xe923},
    {"upload", 0xf09b},
    {"upload_file", 0xe9fc},
    {"verified_user", 0xe8e8},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"vpn_key", 0xe0da},
    {"warning", 0xe002},
    {"warning_amber", 0xf083},
    {"wifi_off", 0xe648},
    {"workspace_premium", 0xe7af},
};

// Icons that point along the reading direction and flip in a right-to-left layout.
constexpr const char* mirroredIcons[] = {
    "arrow_back",   "arrow_forward", "assignment_return",
    "chevron_left", "chevron_right", "keyboard_return",
    "login",        "logout",        "redo",
    "undo",
};

// Built once, on the first call, from iconTable; QHash::insert would let a later duplicate name
// replace an earlier one.
const QHash<QString, char32_t>& codepoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> map;
        for (const IconEntry& entry : iconTable) {
            map.insert(QString::fromLatin1(entry.name), entry.codepoint);
        }
        return map;
    }();
    return table;
}

constexpr QLatin1String outlinedSuffix("_outlined");

// A glyph of the font, drawn filled or as its outline.
struct Glyph {
    char32_t codepoint = 0;
    bool outlined = false;
};

// An exact name wins; otherwise a trailing "_outlined" selects the base name's glyph drawn as an
// outline, so "delete_outlined" gives delete's codepoint with outlined set. An unknown base still
// comes back outlined with codepoint 0, which draws nothing.
Glyph glyphFor(const QString& name) {
    if (const char32_t cp = codepoints().value(name, 0)) {
        return {cp, false};
    }
    if (name.endsWith(outlinedSuffix)) {
        return {codepoints().value(name.chopped(outlinedSuffix.size()), 0), true};
    }
    return {};
}

// Strips "_outlined" only when glyphFor treats the name as outlined, so mirroring is decided by
// the base name.
QString baseName(const QString& name) {
    return glyphFor(name).outlined ? name.chopped(outlinedSuffix.size()) : name;
}

// The icon font at one size. Every other size is a copy of its engine at that size: asking the
// font database for each size of each icon made a font engine through the system's font
// configuration every time, some thirty of them before the login screen showed.
QRawFont loadIconFont() {
    // Windows installs carry the font beside the executable; Debian ships it system-wide (also
    // as WOFF2, which would be unpacked at every start: the TrueType file is read instead).
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf"),
        QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
    };
    // Candidates are tried in order, and a file that exists but does not load falls through to the
    // next; 24 is only the master size, copied to each size that is used.
    for (const QString& path : candidates) {
        if (QFile::exists(path)) {
            QRawFont font(path, 24, QFont::PreferNoHinting);
            if (font.isValid()) {
                return font;
            }
        }
    }
    // The last resort is an installed family. NoFontMerging keeps Qt from taking a missing glyph
    // from another font, and with nothing found an invalid QRawFont makes every paint return
    // early.
    const QString family = QStringLiteral("Material Icons");
    if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setPixelSize(24);
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setHintingPreference(QFont::PreferNoHinting);
        return QRawFont::fromFont(font);
    }
    return QRawFont();
}

const QRawFont& iconFont() {
    // Loaded on the first call only, so a font installed later is not picked up.
    static const QRawFont font = loadIconFont();
    return font;
}

// Icons are drawn at a handful of sizes: each keeps its copy of the engine, with the glyphs it
// has drawn.
QRawFont iconFontAt(int pixelSize) {
    // Each size is made once and kept; an invalid font is stored too, so it is not set up again at
    // that size.
    static QHash<int, QRawFont> sized;
    auto found = sized.constFind(pixelSize);
    if (found == sized.constEnd()) {
        QRawFont font = iconFont();
        if (font.isValid()) {
            font.setPixelSize(pixelSize);
        }
        found = sized.insert(pixelSize, font);
    }
    return *found;
}

// The same at every size of the font.
quint32 glyphIndex(const QRawFont& font, char32_t codepoint) {
    // Keyed by codepoint alone, since glyph indexes do not depend on pixel size; a codepoint
    // mapping to anything but exactly one glyph is stored as 0, which paintGlyph treats as absent.
    static QHash<char32_t, quint32> indexes;
    auto found = indexes.constFind(codepoint);
    if (found == indexes.constEnd()) {
        const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
        found = indexes.insert(codepoint, glyphs.size() == 1 ? glyphs.first() : 0);
    }
    return *found;
}

// The outline of a filled glyph: its contour drawn inward by a twelfth of its size, so that
// parts thinner than the line stay whole, as in the font's outlined forms.
void paintOutline(QPainter& painter, const QRectF& box, const QPainterPath& glyph,
                  const QColor& color) {
    // Layers are drawn at the device's pixel ratio so the outline stays sharp on scaled screens;
    // with no device the ratio is 1.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    // For a 24-pixel box the line is 2: the stroke below is 4 wide, reaching 2 pixels either side
    // of the contour, and the inner 2 are kept. The line is never thinner than 1.
    const qreal line = std::max<qreal>(1, box.height() / 12);
    const auto layer = [&](const auto& draw) {
        // expandedTo keeps the layer at least 1×1 pixel for a tiny or empty box.
        QImage image((box.size() * ratio).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        draw(p);
        return image;
    };
    const QImage contour = layer([&](QPainter& p) {
        p.strokePath(glyph, QPen(Qt::black, 2 * line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    });
    // The filled glyph kept only where the contour's band lies: the band's inner half.
    QImage outline = layer([&](QPainter& p) {
        p.fillPath(glyph, color);
        // The reset places the contour image pixel for pixel, because it was already drawn at the
        // device ratio.
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, contour);
    });
    // With the ratio set, drawImage places the layer at the box's logical size.
    outline.setDevicePixelRatio(ratio);
    painter.drawImage(box.topLeft(), outline);
}

void paintGlyph(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color,
                bool mirrored) {
    if (glyph.codepoint == 0 || !iconFont().isValid()) {
        return;
    }
    // The glyph is drawn in a square of the smaller side, centred in rect: a 32×24 rect gives a
    // 24-pixel box starting 4 pixels in from the left.
    const qreal side = std::min(rect.width(), rect.height());
    // Sizes are rounded to whole pixels, at least 1, so one cached font serves each rounded size.
    const QRawFont font = iconFontAt(std::max(1, qRound(side)));
    const quint32 index = glyphIndex(font, glyph.codepoint);
    if (index == 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Mirroring flips horizontally about the box's centre, so the glyph stays in the same box.
    if (mirrored) {
        painter.translate(box.center());
        painter.scale(-1, 1);
        painter.translate(-box.center());
    }
    if (glyph.outlined) {
        // The path is moved down by the ascent because glyph paths are relative to the baseline,
        // while the box starts at its top.
        paintOutline(painter, box, font.pathForGlyph(index).translated(0, font.ascent()), color);
    } else {
        // The glyph's advance and line height both equal the em square, so centring fills the
        // box.
        const qreal advance = font.advancesForGlyphIndexes(QList<quint32>{index}).value(0).x();
        const qreal height = font.ascent() + font.descent();
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({index});
        // The glyph is centred both ways, with the baseline placed one ascent below the top of the
        // centred line.
        run.setPositions({QPointF(box.left() + (box.width() - advance) / 2,
                                  box.top() + (box.height() - height) / 2 + font.ascent())});
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

class MaterialIconEngine : public QIconEngine {
public:
    MaterialIconEngine(Glyph glyph, const QColor& color, bool mirrored, int nominalSize)
        : glyph_(glyph), color_(color), mirrored_(mirrored), nominalSize_(nominalSize) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // Disabled icons keep their colour at 38% of its opacity.
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.38);
        }
        paintGlyph(*painter, rect, glyph_, color, mirrored_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // A button asks for its icon's pixmap at every paint: each is drawn once.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The key holds everything that changes the drawn pixels (glyph, base colour, mirroring,
        // size, mode and scale); the disabled fading follows from mode. A 24×24 request at scale 2
        // gives a 48×48 pixmap.
        const QString key = QStringLiteral("material:%1:%2:%3:%4:%5x%6:%7:%8")
                                .arg(quint32(glyph_.codepoint))
                                .arg(int(glyph_.outlined))
                                .arg(color_.rgba())
                                .arg(int(mirrored_))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(mode))
                                .arg(scale);
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap)) {
            return pixmap;
        }
        pixmap = QPixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
        }
        // The ratio is set after drawing, so painting used device pixels and the pixmap then
        // reports its logical size.
        pixmap.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Always square, on the smaller requested side: 32×24 gives 24×24.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Only the size the icon was made with is listed; other sizes are drawn on request.
        return {QSize(nominalSize_, nominalSize_)};
    }

    QIconEngine* clone() const override {
        return new MaterialIconEngine(glyph_, color_, mirrored_, nominalSize_);
    }

    QString key() const override { return QStringLiteral("material"); }

private:
    Glyph glyph_;
    QColor color_;
    bool mirrored_;
    int nominalSize_;
};

}  // namespace

namespace AppIcons {

QString fontFamily() {
    return iconFont().isValid() ? iconFont().familyName() : QString();
}

QRawFont font(int pixelSize) {
    return iconFontAt(pixelSize);
}

char32_t codepoint(const QString& name) {
    return codepoints().value(name, 0);
}

// Only the table's names, without the "_outlined" forms that glyphFor also accepts.
QStringList names() {
    QStringList list;
    for (const IconEntry& entry : iconTable) {
        list.append(QString::fromLatin1(entry.name));
    }
    return list;
}

bool isMirroredInRightToLeft(const QString& name) {
    // A linear search over the ten listed names; names compare exactly, so "_outlined" forms must
    // be reduced first, as mirrors() does.
    return std::any_of(std::begin(mirroredIcons), std::end(mirroredIcons),
                       [&](const char* n) { return name == QLatin1String(n); });
}

bool isOutlined(const QString& name) {
    return glyphFor(name).outlined;
}

bool mirrors(const QString& name) {
    // Read at each call: materialIcon fixes the mirroring when the icon is made, while paint and
    // materialPixmap follow the direction at draw time.
    return QGuiApplication::layoutDirection() == Qt::RightToLeft &&
           isMirroredInRightToLeft(baseName(name));
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    paintGlyph(painter, rect, glyphFor(name), color, mirrors(name));
}

}  // namespace AppIcons

QIcon materialIcon(const QString& name, int size, const QColor& color) {
    const Glyph glyph = glyphFor(name);
    // An unknown name gives a null QIcon rather than an engine that draws nothing.
    if (glyph.codepoint == 0) {
        return QIcon();
    }
    return QIcon(new MaterialIconEngine(glyph, color, AppIcons::mirrors(name), size));
}

QPixmap materialPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    // A ratio of zero or below means the application's own ratio, or 1 without a GUI application;
    // size 24 at ratio 1.5 gives a 36×36 pixmap.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio
                        : qGuiApp            ? qGuiApp->devicePixelRatio()
                                             : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paintGlyph(painter, QRectF(0, 0, pixmap.width(), pixmap.height()), glyphFor(name), color,
                   AppIcons::mirrors(name));
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
