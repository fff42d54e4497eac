#include "widgets/status_switch.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QAccessible>
#include <QPainter>

namespace {

constexpr int trackWidth = 52;
constexpr int trackHeight = 32;

}  // namespace

const QString StatusSwitch::unknownText =
    QStringLiteral("لم يُعرف بعد إن سُجّل التغيير؛ تظهر الحالة بعد تحديث القائمة.");

StatusSwitch::StatusSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isOn()); });
}

void StatusSwitch::setOn(bool on) {
    // Also tells a screen reader that the state changed.
    setChecked(on);
}

void StatusSwitch::setUnknown(bool unknown) {
    if (unknown == unknown_) {
        return;
    }
    unknown_ = unknown;
    describe();
    QAccessible::State changed;
    changed.checkStateMixed = true;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void StatusSwitch::setDisabledReason(const QString& reason) {
    if (reason == disabledReason_) {
        return;
    }
    disabledReason_ = reason;
    describe();
}

void StatusSwitch::describe() {
    const QString text = unknown_ ? unknownText : disabledReason_;
    setToolTip(text);
    setAccessibleDescription(text);
}

QSize StatusSwitch::sizeHint() const {
    return QSize(trackWidth + 4, trackHeight + 4);
}

void StatusSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const bool on = isOn();
    QColor fill = on ? AppTheme::primary : AppTheme::surfaceContainerHighest;
    QColor border = on ? AppTheme::primary : AppTheme::outline;
    QColor thumb = on ? AppTheme::onPrimary : AppTheme::mutedText;
    if (!isEnabled()) {
        // A switch that cannot change (a till with an open cash session) still shows which
        // way it stands, only fainter: on stays in the primary colour, its thumb at the end.
        fill = on ? AppTheme::withAlpha(AppTheme::primary, 0.38)
                  : AppTheme::withAlpha(AppTheme::surfaceContainerHighest, 0.38);
        border = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        thumb = on ? AppTheme::surface : AppTheme::withAlpha(AppTheme::onSurface, 0.38);
    }
    if (unknown_) {
        // Neither way: the outline of an empty track, the thumb in its middle.
        fill = AppTheme::surface;
        border = isEnabled() ? AppTheme::outline : AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        thumb = isEnabled() ? AppTheme::mutedText : AppTheme::withAlpha(AppTheme::onSurface, 0.38);
    }
    AppPaint::drawCard(p, track, AppTheme::pillRadius, fill,
                       on && !unknown_ ? QColor() : border, 2);
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::gold, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(
            AppPaint::roundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), AppTheme::pillRadius));
    }
    // On: the thumb at the end of the reading direction (the left in Arabic), larger.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal diameter = on && !unknown_ ? 24 : 16;
    const qreal centreY = track.center().y();
    const qreal inset = (trackHeight - diameter) / 2.0;
    const bool left = on == rtl;
    qreal x = left ? track.left() + inset : track.right() - inset - diameter;
    if (unknown_) {
        x = track.center().x() - diameter / 2;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(QRectF(x, centreY - diameter / 2, diameter, diameter));
}
