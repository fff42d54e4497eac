/*
 * Draws a fixed-size pill: a rounded fill of the colour at 10 % alpha, then the text in the
 * colour, after a 14-pixel icon when an icon name is set. set() stores the text, colour and icon
 * and asks for a new layout only when the size changes, sizeHint() adds up the padding, icon part
 * and text advance, and paintEvent puts the icon on the right edge in a right-to-left layout.
 */
#include "widgets/tinted_pill.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/text_lines.h"

#include <QPainter>

#include <algorithm>

TintedPill::TintedPill(QFont::Weight weight, QMargins padding, QWidget* parent)
    : QWidget(parent), padding_(padding) {
    setFont(AppTheme::font(11, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TintedPill::set(const QString& text, const QColor& color, const QString& iconName) {
    // Unchanged input returns before the accessible name is set or a repaint is queued.
    if (text == text_ && color == color_ && iconName == iconName_) {
        return;
    }
    // The hint is taken before the fields change so it can be compared afterwards: a change of
    // colour alone repaints without disturbing the layout.
    const QSize before = sizeHint();
    text_ = text;
    color_ = color;
    iconName_ = iconName;
    setAccessibleName(text);
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize TintedPill::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // With padding 8 on each side and an icon, the width is 8 + 14 + 4 + the text's advance + 8,
    // and the height is the top and bottom padding around the taller of 14 and the font's height.
    const int iconPart = iconName_.isEmpty() ? 0 : iconSide + iconGap;
    const int contentHeight = iconName_.isEmpty() ? fm.height() : std::max(iconSide, fm.height());
    return QSize(padding_.left() + iconPart + lineAdvance(text_, font()) + padding_.right(),
                 padding_.top() + contentHeight + padding_.bottom());
}

void TintedPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(AppPaint::roundedRect(rect(), AppTheme::pillRadius),
                     AppTheme::withAlpha(color_, 0.10));
    painter.setPen(color_);
    painter.setFont(font());
    if (iconName_.isEmpty()) {
        drawSingleLine(painter, rect(), Qt::AlignCenter, text_);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal y = (height() - iconSide) / 2.0;
    // In right-to-left the icon sits against the right padding: width minus right padding minus
    // 14.
    const qreal iconX = rtl ? width() - padding_.right() - iconSide : padding_.left();
    AppIcons::paint(painter, QRectF(iconX, y, iconSide, iconSide), iconName_, color_);
    // The text area is the inside of the padding, less the icon and its gap on whichever side the
    // icon took.
    QRectF text = QRectF(rect()).adjusted(padding_.left(), 0, -padding_.right(), 0);
    if (rtl) {
        text.setRight(text.right() - iconSide - iconGap);
    } else {
        text.setLeft(text.left() + iconSide + iconGap);
    }
    // AlignAbsolute keeps Left and Right from being mirrored again, since the side was already
    // chosen from the layout direction.
    drawSingleLine(painter, text,
                   Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   text_);
}
