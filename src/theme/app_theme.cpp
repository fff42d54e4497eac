/*
 * Sets up the application's look: a Fusion-based proxy style installed once, a palette, the pixmap
 * cache limit, the base font and one application style sheet, all built from the AppTheme colour
 * and radius constants. Fonts are made once and kept in function-local statics: the family from a
 * list of candidates, the base font with its fallback families, one font per text role, and a hash
 * for any other size and weight. A button carries two dynamic properties, its kind and its icon's
 * name; setButtonKind and setButtonIcon store them, and refreshButtonIcon rebuilds the icon from
 * both. The style sheet's [kind="..."] selectors read the same property, so a button is polished
 * again after its kind changes.
 */
#include "theme/app_theme.h"

#include "theme/app_icons.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace {

// Property names shared by setButtonKind, buttonKind and the style sheet's [kind="..."] selectors,
// so a rename has to reach the selectors too. iconProperty holds the ligature name that
// refreshButtonIcon turns into an icon.
constexpr char kindProperty[] = "kind";
constexpr char iconProperty[] = "materialIcon";

// Fusion underneath; popups get a transparent window so that their rounded corners show.
class AppStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style given to it, so nothing else deletes it.
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Runs for each widget the style is applied to. The base polish runs first, and the changes
    // below are made on top of what Fusion sets up.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        // A menu's window is made translucent and frameless, without the platform's drop shadow,
        // so that the QMenu border-radius in the style sheet shows round corners instead of a
        // square window behind them.
        if (qobject_cast<QMenu*>(widget) != nullptr) {
            widget->setAttribute(Qt::WA_TranslucentBackground);
            widget->setWindowFlag(Qt::FramelessWindowHint, true);
            widget->setWindowFlag(Qt::NoDropShadowWindowHint, true);
        }
        // Only a field still at its default leading alignment is changed, so an alignment that
        // code chose stays as it is. The line edits inside spin boxes and combo boxes are left
        // alone.
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit != nullptr && edit->layoutDirection() == Qt::RightToLeft &&
            edit->alignment() == (Qt::AlignLeading | Qt::AlignVCenter) &&
            qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr &&
            qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr) {
            // Qt aligns an empty field, and Latin text, to the left even in a right-to-left
            // window; fields start on the right like their labels.
            edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        }
    }
    using QProxyStyle::polish;

    // Only the combo box's down arrow is drawn here, as the expand_more glyph; every other
    // primitive goes to Fusion.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorArrowDown && qobject_cast<const QComboBox*>(widget) != nullptr) {
            // Enabled arrows take the field-icon colour; disabled ones take the onSurface colour
            // at 38 %, the same disabled tint the palette and style sheet use for text.
            const QColor color = (option->state & State_Enabled)
                                     ? AppTheme::fieldIcon
                                     : AppTheme::withAlpha(AppTheme::onSurface, 0.38);
            // The glyph box is square, capped at 24 px and as large as the rect's shorter side.
            // For a 30 x 20 rect centred at (15, 10), side is 20 and the box is (6, 1, 20, 20).
            const int side = std::min({option->rect.width(), option->rect.height(), 24});
            const QRect box(option->rect.center().x() - side / 2 + 1,
                            option->rect.center().y() - side / 2 + 1, side, side);
            AppIcons::paint(*painter, box, QStringLiteral("expand_more"), color);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Hints this style answers itself: no icons on dialog button-box buttons, no underlined
    // shortcut letters, and combo popups dropped below or above the field. Every other hint goes
    // to Fusion.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        switch (hint) {
            case SH_DialogButtonBox_ButtonsHaveIcons:
                return 0;
            case SH_UnderlineShortcut:
                return 0;
            case SH_ComboBox_Popup:
                // A list laid over its field, its chosen entry on the field, starts above it
                // and scrolls by arrows where the screen cuts it; dropped below (or above) the
                // field it shows its entries whole.
                return 0;
            default:
                return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

// Whether a family of that name is installed. QFontDatabase::hasFamily would also have the
// system's font configuration expand the name through its aliases, each call as long as making
// a font engine.
bool isInstalled(const QString& family) {
    // The installed families are read once, on the first call, and kept; a font registered after
    // that first call is not seen by later checks.
    static const QStringList installed = QFontDatabase::families();
    return installed.contains(family, Qt::CaseInsensitive);
}

// Returns the first installed candidate, in the list's order. When none is installed it falls back
// to the application font's family at the time of the call.
QString resolveFontFamily() {
    const QStringList candidates = {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Segoe UI"),
                                    QStringLiteral("Tahoma")};
    for (const QString& family : candidates) {
        if (isInstalled(family)) {
            return family;
        }
    }
    return QApplication::font().family();
}

// Pixel size, weight as given to QFont::Weight, and absolute letter spacing in pixels, for one
// text role.
struct RoleLook {
    int pixelSize;
    int weight;
    double letterSpacing;
};

// Each TextRole has a case. The value after the switch is reached only for an int cast to TextRole
// that matches none of them.
RoleLook roleLook(AppTheme::TextRole role) {
    using R = AppTheme::TextRole;
    switch (role) {
        case R::HeadlineLarge:
            return {32, 900, -0.8};
        case R::HeadlineMedium:
            return {28, 900, -0.5};
        case R::HeadlineSmall:
            return {24, 900, -0.35};
        case R::TitleLarge:
            return {22, 800, 0};
        case R::TitleMedium:
            return {16, 700, 0.15};
        case R::TitleSmall:
            return {14, 700, 0.1};
        case R::BodyLarge:
            return {16, 400, 0.5};
        case R::BodyMedium:
            return {14, 400, 0.25};
        case R::BodySmall:
            return {12, 400, 0.4};
        case R::LabelLarge:
            return {14, 800, 0.1};
        case R::LabelMedium:
            return {12, 700, 0.5};
        case R::LabelSmall:
            return {11, 500, 0.5};
    }
    return {14, 400, 0};
}

}  // namespace

// The QPointer turns null if the style it points to is deleted, and a fresh AppStyle is then
// installed on the next call. A second apply keeps the installed style but sets the palette, cache
// limit, font and style sheet again.
void AppTheme::apply(QApplication& app) {
    // style() answers the style sheet's wrapper, so remember our own style instead.
    static QPointer<QStyle> installed;
    if (installed == nullptr) {
        installed = new AppStyle;
        app.setStyle(installed);
    }

    // A palette started from scratch, so every role used below is set explicitly rather than
    // inherited from the platform.
    QPalette palette;
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, fieldFill);
    palette.setColor(QPalette::AlternateBase, tableHeading);
    palette.setColor(QPalette::ToolTipBase, panel);
    palette.setColor(QPalette::ToolTipText, white);
    palette.setColor(QPalette::PlaceholderText, mutedText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Light, white);
    palette.setColor(QPalette::Midlight, softOutline);
    palette.setColor(QPalette::Mid, outline);
    palette.setColor(QPalette::Dark, fieldIcon);
    palette.setColor(QPalette::Shadow, withAlpha(black, 0.22));
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::LinkVisited, primary);
    // Disabled text in the three text roles uses the same 38 % onSurface tint that the style sheet
    // writes for disabled controls.
    const QColor disabledText = withAlpha(onSurface, 0.38);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    // A disabled highlight uses the neutral container colour instead of the primary colour.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, surfaceContainerHighest);
    app.setPalette(palette);

    // QPixmapCache keeps every picture drawn: the cards and tiles of a shown page cover about its
    // area once over (4 MB at 1280 x 800), and pages that are not shown paint nothing, so half
    // as much again, 6 MB, keeps the shown page's pictures without holding those of every page
    // opened since the login; the sale grid's 200 product pictures at 60 px and the icons add
    // 3 MB.
    QPixmapCache::setCacheLimit((6 + 3) * 1024);
    // The base font is set before the style sheet; the sheet's font-size and font-weight rules
    // apply on top of that family.
    app.setFont(baseFont());
    // Its result is not used here. The call is made for what it sets up, so the icon font is
    // resolved during apply and not on the first icon painted.
    AppIcons::fontFamily();
    app.setStyleSheet(styleSheet());
}

// Resolved once per process: the static is initialised on the first call, and the function returns
// the same family every time after that.
QString AppTheme::fontFamily() {
    static const QString family = resolveFontFamily();
    return family;
}

QFont AppTheme::baseFont() {
    // Made once: a font made anew is matched against the font database again, and its engines
    // are made again, each time it is used.
    static const QFont base = [] {
        // The first family is the resolved one, and the others follow it in order as fallbacks.
        QFont font(fontFamily());
        // Latin text, digits and symbols the Arabic face lacks come from these.
        QStringList families = {fontFamily()};
        for (const QString& fallback :
             {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}) {
            // A fallback is added only when it is installed and not already listed. If
            // resolveFontFamily itself fell back to "Noto Sans", that name is not added a second
            // time.
            if (isInstalled(fallback) && !families.contains(fallback)) {
                families.append(fallback);
            }
        }
        font.setFamilies(families);
        font.setPixelSize(14);
        // Hinting is limited to the vertical direction.
        font.setHintingPreference(QFont::PreferVerticalHinting);
        return font;
    }();
    return base;
}

QFont AppTheme::font(TextRole role) {
    // Built on the first call for indices 0 to textRoleCount - 1, which needs the TextRole values
    // to run without gaps from 0. Every role font starts from baseFont, so it shares its families
    // and hinting.
    static const std::array<QFont, textRoleCount> fonts = [] {
        std::array<QFont, textRoleCount> made;
        for (int i = 0; i < textRoleCount; ++i) {
            const RoleLook look = roleLook(TextRole(i));
            QFont font = baseFont();
            font.setPixelSize(look.pixelSize);
            font.setWeight(QFont::Weight(look.weight));
            // Qt spaces clusters, not joined letters, so Arabic keeps its joins.
            if (look.letterSpacing != 0) {
                font.setLetterSpacing(QFont::AbsoluteSpacing, look.letterSpacing);
            }
            made[size_t(i)] = font;
        }
        return made;
    }();
    // at() throws std::out_of_range for a role whose value is textRoleCount or more.
    return fonts.at(size_t(role));
}

QFont AppTheme::font(int pixelSize, QFont::Weight weight) {
    // The few sizes and weights painted outside the text roles, kept like the roles' fonts.
    static QHash<int, QFont> fonts;
    // One int key per size and weight pair: 18 px at weight 700 gives 18700. Weights stay below
    // 1000, so two different pairs never collide.
    const int key = pixelSize * 1000 + int(weight);
    auto found = fonts.constFind(key);
    // A pair not seen before gets a font made from the base font and stored. Later calls for the
    // same pair return that stored font.
    if (found == fonts.constEnd()) {
        QFont font = baseFont();
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        found = fonts.insert(key, font);
    }
    return *found;
}

QColor AppTheme::textColor(TextRole role) {
    // Only BodySmall is muted; every other role uses the main text colour.
    return role == TextRole::BodySmall ? mutedText : text;
}

void AppTheme::setTextStyle(QWidget* widget, TextRole role, const QColor& color) {
    if (widget == nullptr) {
        return;
    }
    widget->setFont(font(role));
    // An invalid colour means the role's own colour. The colour is applied as a widget style
    // sheet, not as a palette.
    setTextColor(widget, color.isValid() ? color : textColor(role));
}

void AppTheme::setTextColor(QWidget* widget, const QColor& color) {
    if (widget == nullptr) {
        return;
    }
    // Under the application style sheet a palette set after the first polish is lost when the
    // widget is reparented; a widget style sheet is not. Setting the same one again would
    // still polish the widget anew.
    const QString sheet = QStringLiteral("color: %1;").arg(css(color));
    // Comparing with the current sheet skips a set that would only polish the widget again.
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

QColor AppTheme::withAlpha(const QColor& color, double alpha) {
    QColor c = color;
    // Alpha is clamped to [0, 1], so withAlpha(c, 1.5) gives an opaque colour.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// A linear mix of each channel that keeps the base's alpha. blend(primary, white, 0.08) moves
// every channel 8 % of the way from primary toward white.
QColor AppTheme::blend(const QColor& base, const QColor& over, double amount) {
    const double a = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(float(base.redF() * (1 - a) + over.redF() * a),
                            float(base.greenF() * (1 - a) + over.greenF() * a),
                            float(base.blueF() * (1 - a) + over.blueF() * a), base.alphaF());
}

QString AppTheme::css(const QColor& color) {
    // Opaque colours are written as #rrggbb. Any other colour uses rgba() with alpha as a 0 to 255
    // integer, so withAlpha(black, 0.22) becomes "rgba(0, 0, 0, 56)".
    if (color.alpha() == 255) {
        return color.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// These strings must match the style sheet's [kind="..."] values. A value outside the enum falls
// back to "outlined", the sheet's default look.
QString AppTheme::kindName(ButtonKind kind) {
    switch (kind) {
        case ButtonKind::Filled:
            return QStringLiteral("filled");
        case ButtonKind::Outlined:
            return QStringLiteral("outlined");
        case ButtonKind::Text:
            return QStringLiteral("text");
        case ButtonKind::Icon:
            return QStringLiteral("icon");
        case ButtonKind::Chip:
            return QStringLiteral("chip");
    }
    return QStringLiteral("outlined");
}

void AppTheme::setButtonKind(QAbstractButton* button, ButtonKind kind) {
    if (button == nullptr) {
        return;
    }
    button->setProperty(kindProperty, kindName(kind));
    // Not default and not autoDefault, so Enter activates none of these buttons by itself.
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        // Enter must never press a button the user did not choose.
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    button->setCursor(Qt::PointingHandCursor);
    // Property selectors are matched at polish time only.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
    // The icon's colour and size depend on the kind, so the icon is made again for the new kind.
    refreshButtonIcon(button);
}

AppTheme::ButtonKind AppTheme::buttonKind(const QAbstractButton* button) {
    // A missing or unknown kind name falls through the loop. In that case a tool button counts as
    // Icon and any other button as Outlined, which matches how the sheet draws them.
    const QString name = button != nullptr ? button->property(kindProperty).toString() : QString();
    for (ButtonKind kind : {ButtonKind::Filled, ButtonKind::Outlined, ButtonKind::Text,
                            ButtonKind::Icon, ButtonKind::Chip}) {
        if (kindName(kind) == name) {
            return kind;
        }
    }
    return qobject_cast<const QToolButton*>(button) != nullptr ? ButtonKind::Icon
                                                               : ButtonKind::Outlined;
}

// The darkScope colours (white, and gold for text buttons) follow the style sheet's
// [darkScope="true"] rules, so icon and label match inside dark panels.
QColor AppTheme::buttonIconColor(ButtonKind kind, bool darkScope) {
    switch (kind) {
        case ButtonKind::Filled:
            return onPrimary;
        case ButtonKind::Outlined:
            return darkScope ? white : text;
        case ButtonKind::Text:
            return darkScope ? gold : primary;
        case ButtonKind::Icon:
            return darkScope ? white : text;
        case ButtonKind::Chip:
            return darkScope ? white : text;
    }
    return text;
}

int AppTheme::buttonIconSize(ButtonKind kind) {
    // Icon-only buttons get 22 px glyphs; every other kind gets 18 px.
    return kind == ButtonKind::Icon ? 22 : 18;
}

QString AppTheme::buttonIconName(const QAbstractButton* button) {
    return button != nullptr ? button->property(iconProperty).toString() : QString();
}

void AppTheme::setButtonIcon(QAbstractButton* button, const QString& iconName) {
    if (button == nullptr) {
        return;
    }
    // The name is stored even when empty. An empty name then makes refreshButtonIcon return early,
    // leaving whatever icon the button already has.
    button->setProperty(iconProperty, iconName);
    refreshButtonIcon(button);
}

// darkScope is not read from the widget, so the caller has to say whether the button sits inside a
// dark panel.
void AppTheme::refreshButtonIcon(QAbstractButton* button, bool darkScope) {
    if (button == nullptr) {
        return;
    }
    const QString name = buttonIconName(button);
    if (name.isEmpty()) {
        return;
    }
    const ButtonKind kind = buttonKind(button);
    const int size = buttonIconSize(kind);
    // For a name the icon table does not know, materialIcon gives a null icon, and the button
    // shows none.
    button->setIcon(materialIcon(name, size, buttonIconColor(kind, darkScope)));
    button->setIconSize(QSize(size, size));
}

// Builds the whole application sheet in one string. The rules with property selectors come after
// the plain QPushButton rule and are more specific, so they override it for the kinds they name.
QString AppTheme::styleSheet() {
    const QString primaryHover = css(blend(primary, white, 0.08));
    const QString primaryPressed = css(blend(primary, white, 0.12));
    const QString surfaceHover = css(blend(surface, text, 0.06));
    const QString surfacePressed = css(blend(surface, text, 0.10));
    const QString disabledText = css(withAlpha(onSurface, 0.38));
    const QString disabledBorder = css(withAlpha(onSurface, 0.12));

    QString s;
    // Buttons: outlined unless a kind says otherwise. Without an explicit text-align, a button
    // wider than its content draws its text at the end and its icon apart from it when the
    // layout reads right to left.
    s += QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
             " border-radius: %4px; padding: 14px 17px; font-weight: 700; text-align: center; }"
             "QPushButton:hover { background-color: %5; }"
             "QPushButton:pressed { background-color: %6; }"
             "QPushButton:disabled { color: %7; border-color: %8; background-color: %1; }"
             "QPushButton:focus { outline: none; }")
             .arg(css(surface), css(text), css(outline))
             .arg(buttonRadius)
             .arg(surfaceHover, surfacePressed, disabledText, disabledBorder);
    // Filled buttons drop the border and use 2 px more padding on each side (16 and 20 against 14
    // and 17), so the padding covers the border's place.
    s += QStringLiteral(
             "QPushButton[kind=\"filled\"] { background-color: %1; color: %2; border: none;"
             " padding: 16px 20px; font-weight: 800; }"
             "QPushButton[kind=\"filled\"]:hover { background-color: %3; }"
             "QPushButton[kind=\"filled\"]:pressed { background-color: %4; }"
             "QPushButton[kind=\"filled\"]:disabled { background-color: %5; color: %6; }")
             .arg(css(primary), css(onPrimary), primaryHover, primaryPressed,
                  css(surfaceContainerHighest), disabledText);
    // Text buttons are transparent with primary-coloured text; their hover and press use primary
    // at 8 % and 12 %.
    s += QStringLiteral(
             "QPushButton[kind=\"text\"] { background-color: transparent; color: %1;"
             " border: none; border-radius: %2px; padding: 10px 12px; font-weight: 700; }"
             "QPushButton[kind=\"text\"]:hover { background-color: %3; }"
             "QPushButton[kind=\"text\"]:pressed { background-color: %4; }"
             "QPushButton[kind=\"text\"]:disabled { color: %5; background-color: transparent; }")
             .arg(css(primary))
             .arg(textButtonRadius)
             .arg(css(withAlpha(primary, 0.08)), css(withAlpha(primary, 0.12)), disabledText);
    // A checked chip takes the secondary container colour for both its background and its border,
    // so the border blends into the fill.
    s += QStringLiteral(
             "QPushButton[kind=\"chip\"] { background-color: %1; color: %2; border: 1px solid %3;"
             " border-radius: 16px; padding: 6px 14px; font-size: 12px; font-weight: 700; }"
             "QPushButton[kind=\"chip\"]:hover { background-color: %4; }"
             "QPushButton[kind=\"chip\"]:checked { background-color: %5; border-color: %5;"
             " color: %6; }"
             "QPushButton[kind=\"chip\"]:disabled { color: %7; border-color: %8; }")
             .arg(css(surface), css(text), css(outline), surfaceHover, css(secondaryContainer),
                  css(onSecondaryContainer), disabledText, disabledBorder);
    // Tool buttons are round icon buttons: transparent, with primary at 12 % when checked.
    s += QStringLiteral(
             "QToolButton { background-color: transparent; border: none; border-radius: 20px;"
             " padding: 8px; color: %1; }"
             "QToolButton:hover { background-color: %2; }"
             "QToolButton:pressed { background-color: %3; }"
             "QToolButton:checked { background-color: %4; }")
             .arg(css(text), css(withAlpha(text, 0.08)), css(withAlpha(text, 0.12)),
                  css(withAlpha(primary, 0.12)));
    // Inside dark panels (the page header's actions).
    s += QStringLiteral(
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"outlined\"] { color: %1;"
             " border: 1px solid %2; background-color: %3; }"
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"outlined\"]:hover {"
             " background-color: %4; }"
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"outlined\"]:pressed {"
             " background-color: %5; }"
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"outlined\"]:disabled { color: %6;"
             " border-color: %7; background-color: %3; }"
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"text\"] { color: %8; }"
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"text\"]:hover {"
             " background-color: %9; }")
             .arg(css(white), css(withAlpha(gold, 0.42)), css(withAlpha(white, 0.06)),
                  css(withAlpha(white, 0.12)), css(withAlpha(white, 0.16)),
                  css(withAlpha(white, 0.38)), css(withAlpha(gold, 0.2)), css(gold),
                  css(withAlpha(gold, 0.12)));
    // The darkScope rules continue here for disabled text buttons and for tool buttons, using
    // white at 38 % and 12 %.
    s += QStringLiteral(
             "QWidget[darkScope=\"true\"] QPushButton[kind=\"text\"]:disabled { color: %1; }"
             "QWidget[darkScope=\"true\"] QToolButton { color: %2; }"
             "QWidget[darkScope=\"true\"] QToolButton:hover { background-color: %3; }")
             .arg(css(withAlpha(white, 0.38)), css(white), css(withAlpha(white, 0.12)));

    // Input fields: filled white, outlined, radius 12, gold when focused.
    const QString fields = QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox, QDateEdit");
    // Fields have a 1 px border and 15 px padding, so their content starts 16 px in from the edge.
    s += QStringLiteral(
             "%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: %5px;"
             " padding: 15px; selection-background-color: %6; selection-color: %3; }")
             .arg(fields, css(fieldFill), css(text), css(outline))
             .arg(fieldRadius)
             .arg(css(withAlpha(primary, 0.22)));
    // Focus thickens the border to 2 px and trims the padding to 14 px. Since 2 + 14 = 1 + 15, the
    // text does not move when a field gains focus.
    s += QStringLiteral(
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus,"
             " QComboBox:focus { border: 2px solid %1; padding: 14px; }"
             "QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"],"
             " QComboBox[error=\"true\"] { border-color: %2; }"
             "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled,"
             " QAbstractSpinBox:disabled, QComboBox:disabled { color: %3; border-color: %4; }")
             .arg(css(gold), css(error), disabledText, disabledBorder);
    // Arrows: the style sheet takes images from files only; they are the font's glyphs in the
    // field-icon colour, shipped with the theme (src/theme/icons).
    s += QStringLiteral(
        "QComboBox::drop-down, QDateEdit::drop-down { border: none; width: 36px; }"
        "QComboBox::down-arrow, QDateEdit::down-arrow {"
        " image: url(\":/theme/icons/expand_more.png\"); width: 20px; height: 20px; }"
        "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none;"
        " width: 28px; }"
        "QAbstractSpinBox::up-arrow { image: url(\":/theme/icons/expand_less.png\");"
        " width: 16px; height: 16px; }"
        "QAbstractSpinBox::down-arrow { image: url(\":/theme/icons/expand_more.png\");"
        " width: 16px; height: 16px; }");
    // The combo box's drop-down list uses the surface colour with a soft outline and a light
    // primary selection.
    s += QStringLiteral(
             "QComboBox QAbstractItemView { background-color: %1; border: 1px solid %2;"
             " selection-background-color: %3; selection-color: %4; outline: none;"
             " padding: 6px; }")
             .arg(css(surface), css(softOutline), css(withAlpha(primary, 0.10)), css(text));
    // Fields inside AppTextField draw no frame of their own: the field paints it.
    s += QStringLiteral(
        "QLineEdit[embedded=\"true\"], QLineEdit[embedded=\"true\"]:focus,"
        " QPlainTextEdit[embedded=\"true\"], QPlainTextEdit[embedded=\"true\"]:focus {"
        " border: none; background-color: transparent; padding: 0px; border-radius: 0px; }");

    // Menus.
    s += QStringLiteral(
             "QMenu { background-color: %1; border: 1px solid %2; border-radius: %3px;"
             " padding: 8px 0px; }"
             "QMenu::item { padding: 10px 22px; background-color: transparent; color: %4; }"
             "QMenu::item:selected { background-color: %5; }"
             "QMenu::item:disabled { color: %6; }"
             "QMenu::separator { height: 1px; background-color: %2; margin: 6px 0px; }")
             .arg(css(surface), css(softOutline))
             .arg(menuRadius)
             .arg(css(text), css(withAlpha(primary, 0.08)), disabledText);

    // Scroll bars: thin, no arrows, fully rounded thumb.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
             "QScrollBar::handle:vertical { background-color: %1; border-radius: 3px;"
             " min-height: 32px; }"
             "QScrollBar::handle:horizontal { background-color: %1; border-radius: 3px;"
             " min-width: 32px; }"
             "QScrollBar::handle:hover { background-color: %2; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
             .arg(css(outline), css(blend(outline, text, 0.15)));

    // Progress: thin and gold.
    s += QStringLiteral(
             "QProgressBar { background-color: %1; border: none; border-radius: 2px;"
             " min-height: 4px; max-height: 4px; text-align: center; color: transparent; }"
             "QProgressBar::chunk { background-color: %2; border-radius: 2px; }")
             .arg(css(withAlpha(gold, 0.22)), css(gold));

    // Data tables.
    s += QStringLiteral(
             "QTableView, QTreeView, QListView { background-color: %1; color: %2;"
             " border: 1px solid %3; gridline-color: %3; selection-background-color: %4;"
             " selection-color: %2; alternate-background-color: %5; outline: none; }"
             "QHeaderView { background-color: %6; }"
             "QHeaderView::section { background-color: %6; color: %2; font-weight: 800;"
             " border: none; border-bottom: 1px solid %3; padding: 10px 12px; }"
             "QTableCornerButton::section { background-color: %6; border: none; }")
             .arg(css(surface), css(text), css(softOutline), css(withAlpha(primary, 0.10)),
                  css(tableHeading), css(tableHeading));

    // Badges, dividers, tool tips.
    s += QStringLiteral(
             "QLabel[role=\"badge\"] { background-color: %1; color: %2; border-radius: 9px;"
             " padding: 1px 6px; font-size: 11px; font-weight: 700; }"
             "QFrame[role=\"divider\"] { background-color: %3; border: none; min-height: 1px;"
             " max-height: 1px; }"
             "QToolTip { background-color: %4; color: %5; border: none; padding: 6px 10px; }")
             .arg(css(gold), css(ink), css(softOutline), css(panel), css(white));
    // The sheet is built again on each call; apply calls it once and hands the string to the
    // application.
    return s;
}
