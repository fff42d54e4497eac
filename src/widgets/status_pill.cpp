#include "widgets/status_pill.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "widgets/text_lines.h"

#include <QEvent>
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
    const QSize before = sizeHint();
    label_ = label;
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
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int iconPart = iconName_.isEmpty() ? 0 : pillIcon + pillGap;
    const int width = 2 * pillPaddingX + iconPart + lineAdvance(label_, font());
    const int height = 2 * pillPaddingY + std::max(pillIcon, fm.height());
    return QSize(width, height);
}

QSize StatusPill::minimumSizeHint() const {
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(AppTheme::withAlpha(AppTheme::gold, 0.30), 1));
    painter.setBrush(AppTheme::withAlpha(AppTheme::white, 0.07));
    const qreal r = box.height() / 2;
    painter.drawRoundedRect(box, r, r);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF content =
        QRectF(rect()).adjusted(pillPaddingX, pillPaddingY, -pillPaddingX, -pillPaddingY);
    if (!iconName_.isEmpty()) {
        const qreal y = (height() - pillIcon) / 2.0;
        const qreal x = rtl ? content.right() - pillIcon : content.left();
        AppIcons::paint(painter, QRectF(x, y, pillIcon, pillIcon), iconName_, AppTheme::gold);
        if (rtl) {
            content.setRight(content.right() - pillIcon - pillGap);
        } else {
            content.setLeft(content.left() + pillIcon + pillGap);
        }
    }
    painter.setPen(AppTheme::white);
    painter.setFont(font());
    drawSingleLine(painter, content,
                   Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   elidedLine(label_, font(), int(content.width()) + 1));
}

void StatusPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
