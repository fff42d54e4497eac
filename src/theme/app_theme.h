#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QApplication;
class QWidget;

// The one visual theme: palette, radii, text roles and the application style sheet.
// Every colour of the application is named here once; pages use these names, never hex values.
class AppTheme {
public:
    // Palette.
    static inline const QColor primary = QColor::fromRgba(0xFF0C6B50);
    static inline const QColor onPrimary = QColor::fromRgba(0xFFFFFFFF);
    static inline const QColor gold = QColor::fromRgba(0xFFC7A462);
    static inline const QColor ink = QColor::fromRgba(0xFF111A18);
    static inline const QColor panel = QColor::fromRgba(0xFF182421);
    static inline const QColor text = QColor::fromRgba(0xFF17201D);
    static inline const QColor mutedText = QColor::fromRgba(0xFF6D746F);
    static inline const QColor fieldIcon = QColor::fromRgba(0xFF7A817D);
    static inline const QColor surface = QColor::fromRgba(0xFFFFFEFB);
    static inline const QColor pageBackground = QColor::fromRgba(0xFFF4F1EA);
    static inline const QColor outline = QColor::fromRgba(0xFFD7CCBA);
    static inline const QColor softOutline = QColor::fromRgba(0xFFE6DFD3);
    static inline const QColor tableHeading = QColor::fromRgba(0xFFF9F6F0);
    static inline const QColor cashOpen = QColor::fromRgba(0xFF59D6A7);
    static inline const QColor cashClosed = QColor::fromRgba(0xFFE5B869);
    static inline const QColor homeBodyTop = QColor::fromRgba(0xFFF8F5EF);
    static inline const QColor emptyStateTile = QColor::fromRgba(0xFFF3E8D1);
    static inline const QColor fieldFill = QColor::fromRgba(0xFFFFFFFF);
    static inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
    static inline const QColor black = QColor::fromRgba(0xFF000000);

    // Roles the seed colour yields and the theme keeps (light tonal-spot scheme of the seed).
    static inline const QColor onSecondary = ink;
    static inline const QColor secondary = gold;
    static inline const QColor onSurface = text;
    static inline const QColor primaryContainer = QColor::fromRgba(0xFF8DF7C9);
    static inline const QColor onPrimaryContainer = QColor::fromRgba(0xFF002115);
    static inline const QColor secondaryContainer = QColor::fromRgba(0xFFCEE9DA);
    static inline const QColor onSecondaryContainer = QColor::fromRgba(0xFF082016);
    static inline const QColor tertiary = QColor::fromRgba(0xFF3E6374);
    static inline const QColor tertiaryContainer = QColor::fromRgba(0xFFC2E8FC);
    static inline const QColor error = QColor::fromRgba(0xFFBA1A1A);
    static inline const QColor onError = QColor::fromRgba(0xFFFFFFFF);
    static inline const QColor errorContainer = QColor::fromRgba(0xFFFFDAD6);
    static inline const QColor onErrorContainer = QColor::fromRgba(0xFF410002);
    static inline const QColor surfaceContainerHighest = QColor::fromRgba(0xFFE1E3E0);
    static inline const QColor onSurfaceVariant = QColor::fromRgba(0xFF404943);

    // Status colours of the back-office pages: debts and purchases (deep orange), payments and
    // settled accounts (green), what is due (red), nothing due (teal), inactive entries (grey).
    static inline const QColor deepOrange = QColor::fromRgba(0xFFFF5722);
    // Its 700 shade, for warnings written in text.
    static inline const QColor deepOrange700 = QColor::fromRgba(0xFFE64A19);
    static inline const QColor green = QColor::fromRgba(0xFF4CAF50);
    static inline const QColor red = QColor::fromRgba(0xFFF44336);
    static inline const QColor teal = QColor::fromRgba(0xFF009688);
    static inline const QColor grey200 = QColor::fromRgba(0xFFEEEEEE);
    // Accents of the back-office pages: figures, statuses and signs (a shortage in red, an
    // increase in green; the 700 shades for text).
    static inline const QColor red700 = QColor::fromRgba(0xFFD32F2F);
    static inline const QColor green700 = QColor::fromRgba(0xFF388E3C);
    static inline const QColor orange = QColor::fromRgba(0xFFFF9800);
    static inline const QColor blue = QColor::fromRgba(0xFF2196F3);
    static inline const QColor indigo = QColor::fromRgba(0xFF3F51B5);
    static inline const QColor brown = QColor::fromRgba(0xFF795548);
    static inline const QColor blueGrey = QColor::fromRgba(0xFF607D8B);

    // Measure-mode colour coding of products and cart lines.
    static inline const QColor pieceColor = primary;
    static inline const QColor weightColor = gold;

    // Material accents the pages name by colour: the kinds of cash movement, warnings.
    static inline const QColor accentRed = QColor::fromRgba(0xFFF44336);
    static inline const QColor accentGreen = QColor::fromRgba(0xFF4CAF50);
    static inline const QColor accentOrange = QColor::fromRgba(0xFFFF9800);
    static inline const QColor accentBrown = QColor::fromRgba(0xFF795548);
    static inline const QColor accentBlueGrey = QColor::fromRgba(0xFF607D8B);

    // Corner radii.
    static constexpr int cardRadius = 18;
    static constexpr int dialogRadius = 18;
    static constexpr int fieldRadius = 12;
    static constexpr int buttonRadius = 12;
    static constexpr int textButtonRadius = 10;
    static constexpr int noticeRadius = 14;
    static constexpr int menuRadius = 14;
    static constexpr int headerRadius = 20;
    // Fully rounded: painters clamp it to half the shorter side.
    static constexpr int pillRadius = 999;

    static constexpr int bottomNavigationHeight = 74;
    static constexpr double focusedBorderWidth = 1.7;

    enum class TextRole {
        HeadlineLarge,
        HeadlineMedium,
        HeadlineSmall,
        TitleLarge,
        TitleMedium,
        TitleSmall,
        BodyLarge,
        BodyMedium,
        BodySmall,
        LabelLarge,
        LabelMedium,
        LabelSmall,
    };
    static constexpr int textRoleCount = int(TextRole::LabelSmall) + 1;

    enum class ButtonKind { Filled, Outlined, Text, Icon, Chip };

    // Sets the Fusion-based style, the palette, the font and the style sheet. Safe to call again.
    static void apply(QApplication& app);

    // The family the application font resolved to (Noto Sans Arabic when installed).
    static QString fontFamily();
    static QFont baseFont();
    static QFont font(TextRole role);
    // The base font at another pixel size and weight (badges and figures painted by hand).
    static QFont font(int pixelSize, QFont::Weight weight);
    static QColor textColor(TextRole role);
    // Font and foreground colour of a role; an invalid colour keeps the role's own.
    static void setTextStyle(QWidget* widget, TextRole role, const QColor& color = QColor());
    // The text colour of a label-like widget. Use this rather than a palette: palettes set on a
    // widget do not survive reparenting under the application style sheet.
    static void setTextColor(QWidget* widget, const QColor& color);

    static QColor withAlpha(const QColor& color, double alpha);
    // `over` laid on `base` at `amount`, as a state layer is.
    static QColor blend(const QColor& base, const QColor& over, double amount);
    static QString css(const QColor& color);

    // The kind is a dynamic property the style sheet selects on; setting it repolishes the button.
    static void setButtonKind(QAbstractButton* button, ButtonKind kind);
    static ButtonKind buttonKind(const QAbstractButton* button);
    static QString kindName(ButtonKind kind);
    // The icon colour that matches a kind's text, on light surfaces or inside a dark panel.
    static QColor buttonIconColor(ButtonKind kind, bool darkScope);
    static int buttonIconSize(ButtonKind kind);
    // Re-renders a button's Material icon (set through `setButtonIcon`) in its kind's colour.
    static void setButtonIcon(QAbstractButton* button, const QString& iconName);
    // The name given to `setButtonIcon`, empty for none.
    static QString buttonIconName(const QAbstractButton* button);
    static void refreshButtonIcon(QAbstractButton* button, bool darkScope = false);

    static QString styleSheet();
};
