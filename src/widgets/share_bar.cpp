/*
 * Paints a rounded track in the fill colour at trackAlpha, then a rounded fill of share times the
 * width over it. The fill is anchored to the right edge in right-to-left layouts. Share is clamped
 * to 0..1 on every set.
 */
#include "widgets/share_bar.h"

#include <QPainter>

#include <algorithm>

#include "theme/app_paint.h"
#include "theme/app_theme.h"

ShareBar::ShareBar(double share, const QColor& color, QWidget* parent)
    : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), color_(color) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::set(double share, const QColor& color) {
    share_ = std::clamp(share, 0.0, 1.0);
    color_ = color;
    update();
}

void ShareBar::setTrackAlpha(double alpha) {
    trackAlpha_ = alpha;
    update();
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(AppPaint::roundedRect(track, 4), AppTheme::withAlpha(color_, trackAlpha_));
    // A zero share paints the track alone.
    if (share_ <= 0) {
        return;
    }
    QRectF filled = track;
    // For example, width 200 and share 0.25 give a fill 50 wide; in right-to-left it is moved so
    // its right edge meets the track's right edge.
    filled.setWidth(track.width() * share_);
    if (layoutDirection() == Qt::RightToLeft) {
        filled.moveRight(track.right());
    }
    painter.fillPath(AppPaint::roundedRect(filled, 4), color_);
}
