/*
 * Sizes and paints a pill from its label and icon name, caching three things. The label's advance
 * is reset on new text or a new font. The outline pixmap is rebuilt when the size or device pixel
 * ratio changes. The icon pixmap is dropped on a new icon name and rebuilt on a ratio change.
 * Setters compare the size hint before and after a change, so the layout is asked to update only
 * when the pill's size moves, while a repaint always follows.
 */
#include "widgets/status_pill.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "widgets/text_lines.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int pillPaddingX = 12;
constexpr int pillPaddingY = 6;
constexpr int pillIcon = 16;
constexpr int pillGap = 6;

QFont pillFont() {
    return AppTheme::font(13, QFont::Bold);
}

}  // namespace

StatusPill::StatusPill(const QString& label, const QString& iconName, QWidget* parent)
    : QWidget(parent), label_(label), iconName_(iconName) {
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void StatusPill::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    // Taken while label_ and the cached advance still hold the old text, so the comparison is old
    // size against new.
    const QSize before = sizeHint();
    label_ = label;
    labelAdvance_.reset();
    setAccessibleName(label);
    // A figure of the same width moves nothing: only the pill paints again.
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

void StatusPill::setIcon(const QString& iconName) {
    if (iconName == iconName_) {
        return;
    }
    const QSize before = sizeHint();
    iconName_ = iconName;
    // A null icon_ makes paintEvent render the new icon on its next paint.
    icon_ = QPixmap();
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

qreal StatusPill::labelAdvance() const {
    if (!labelAdvance_) {
        labelAdvance_ = QFontMetricsF(font()).horizontalAdvance(label_);
    }
    return *labelAdvance_;
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int iconPart = iconName_.isEmpty() ? 0 : pillIcon + pillGap;
    // Padding is 12 on each side, plus 22 for the icon and gap when there is one, plus the rounded
    // advance. For example, a label 40.4 wide with an icon gives 24 + 22 + 40 = 86.
    const int width = 2 * pillPaddingX + iconPart + qRound(labelAdvance());
    // The height is 12 plus the taller of the 16-pixel icon and the font's line height.
    const int height = 2 * pillPaddingY + std::max(pillIcon, fm.height());
    return QSize(width, height);
}

QSize StatusPill::minimumSizeHint() const {
    // Equal to the hint, so with the fixed size policy a layout never squeezes the pill.
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (outline_.deviceIndependentSize() != QSizeF(size()) ||
        outline_.devicePixelRatio() != ratio) {
        // Built in device pixels and tagged with the ratio, so it draws sharply at the widget's
        // logical size.
        outline_ = QPixmap(size() * ratio);
        outline_.setDevicePixelRatio(ratio);
        outline_.fill(Qt::transparent);
        QPainter p(&outline_);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-pixel pen inside the widget, and a radius of half the
        // height makes the ends fully round.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppTheme::withAlpha(AppTheme::gold, 0.30), 1));
        p.setBrush(AppTheme::withAlpha(AppTheme::white, 0.07));
        const qreal r = box.height() / 2;
        p.drawRoundedRect(box, r, r);
    }
    painter.drawPixmap(0, 0, outline_);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF content =
        QRectF(rect()).adjusted(pillPaddingX, pillPaddingY, -pillPaddingX, -pillPaddingY);
    if (!iconName_.isEmpty()) {
        if (icon_.isNull() || icon_.devicePixelRatio() != ratio) {
            icon_ = materialPixmap(iconName_, pillIcon, AppTheme::gold, ratio);
        }
        // The icon is centred on the whole widget height, not on the padded content.
        const qreal y = (height() - pillIcon) / 2.0;
        // In right-to-left the icon sits at the right end of the content and the text room shrinks
        // from the right; otherwise both happen from the left.
        const qreal x = rtl ? content.right() - pillIcon : content.left();
        painter.drawPixmap(QPointF(x, y), icon_);
        if (rtl) {
            content.setRight(content.right() - pillIcon - pillGap);
        } else {
            content.setLeft(content.left() + pillIcon + pillGap);
        }
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(AppTheme::white);
    painter.setFont(font());
    // A label that fits is drawn as it is, without measuring it again for an ellipsis.
    const int room = int(content.width()) + 1;
    drawSingleLine(painter, content,
                   Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   labelAdvance() <= room ? label_ : elidedLine(label_, font(), room));
}

void StatusPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // A new font invalidates the measured advance, and with it the size hint.
        labelAdvance_.reset();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
