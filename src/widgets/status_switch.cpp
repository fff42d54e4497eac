#include "widgets/status_switch.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QPainter>

namespace {

constexpr int trackWidth = 52;
constexpr int trackHeight = 32;

}  // namespace

StatusSwitch::StatusSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!on_); });
    setAccessibleDescription(QStringLiteral("معطل"));
}

void StatusSwitch::setOn(bool on) {
    on_ = on;
    setAccessibleDescription(on ? QStringLiteral("مفعل") : QStringLiteral("معطل"));
    update();
}

QSize StatusSwitch::sizeHint() const {
    return QSize(trackWidth + 4, trackHeight + 4);
}

void StatusSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const bool enabled = isEnabled();
    QColor fill = on_ ? AppTheme::primary : AppTheme::surfaceContainerHighest;
    QColor border = on_ ? AppTheme::primary : AppTheme::outline;
    QColor thumb = on_ ? AppTheme::onPrimary : AppTheme::mutedText;
    if (!enabled) {
        fill = on_ ? AppTheme::withAlpha(AppTheme::onSurface, 0.12)
                   : AppTheme::withAlpha(AppTheme::surfaceContainerHighest, 0.12);
        border = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        thumb = on_ ? AppTheme::surface : AppTheme::withAlpha(AppTheme::onSurface, 0.38);
    }
    AppPaint::drawCard(p, track, AppTheme::pillRadius, fill, on_ ? QColor() : border, 2);
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::gold, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(AppPaint::roundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), AppTheme::pillRadius));
    }
    // On: the thumb at the end of the reading direction (the left in Arabic), larger.
    const bool atEnd = on_;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal diameter = on_ ? 24 : 16;
    const qreal centreY = track.center().y();
    const qreal inset = (trackHeight - diameter) / 2.0;
    const bool left = atEnd == rtl;
    const qreal x = left ? track.left() + inset : track.right() - inset - diameter;
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(QRectF(x, centreY - diameter / 2, diameter, diameter));
}
