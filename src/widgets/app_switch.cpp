/*
 * Draws an on/off switch as a painted button and wraps it in a row of texts that forwards clicks
 * and changes. AppSwitch is a checkable QAbstractButton that keeps no state of its own: each paint
 * reads isChecked(), isEnabled(), hasFocus() and the layout direction. AppSwitchTile owns its two
 * labels and one AppSwitch and re-emits the switch's toggled() as its own. It turns a left release
 * anywhere on the row into a click on the switch, so a click on the row and a click on the switch
 * run the same toggle.
 */
#include "widgets/app_switch.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The track is 46 by 26; the thumb keeps at least thumbInset from the track's edges.
constexpr int trackWidth = 46;
constexpr int trackHeight = 26;
constexpr int thumbInset = 3;

}  // namespace

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Checkable, so each click flips the state and QAbstractButton emits toggled().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppSwitch::sizeHint() const {
    // Two pixels of room on every side of the track, 50 by 30 in all, hold the focus ring that is
    // drawn 2 pixels outside the track.
    return QSize(trackWidth + 4, trackHeight + 4);
}

bool AppSwitch::hitButton(const QPoint& position) const {
    // Any point in the widget counts as a hit, the margin around the track included.
    return rect().contains(position);
}

void AppSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is centred in the widget; at the size hint of 50 by 30 it starts at (2, 2).
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth,
                       trackHeight);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    QColor fill = on ? AppTheme::primary : AppTheme::surfaceContainerHighest;
    QColor border = on ? AppTheme::primary : AppTheme::outline;
    QColor thumb = on ? AppTheme::white : AppTheme::mutedText;
    if (!enabled) {
        // When disabled, an on track becomes onSurface at 0.12 and an off track keeps its colour
        // at 0.6. The thumb becomes opaque surface when on and onSurface at 0.38 when off.
        fill = AppTheme::withAlpha(on ? AppTheme::onSurface : AppTheme::surfaceContainerHighest,
                                   on ? 0.12 : 0.6);
        border = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        thumb = AppTheme::withAlpha(on ? AppTheme::surface : AppTheme::onSurface, on ? 1 : 0.38);
    }
    AppPaint::drawCard(painter, track, AppTheme::pillRadius, fill, border, 1.5);
    // Focus shows as a gold ring 2 pixels outside the track, inside the margin that sizeHint()
    // leaves.
    if (hasFocus()) {
        painter.setPen(QPen(AppTheme::gold, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(AppPaint::roundedRect(track.adjusted(-2, -2, 2, 2), AppTheme::pillRadius));
    }
    // On sits at the reading end: the right in left-to-right, the left in right-to-left.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    // The thumb is 20 pixels across when on (26 - 2 * 3) and 16 when off.
    const qreal side = trackHeight - 2 * thumbInset - (on ? 0 : 4);
    // The smaller off thumb moves 2 pixels further in, so its centre stays where the on thumb's
    // would be. In left-to-right, off spans left+5 to left+21 and on spans left+3 to left+23, and
    // both centre on left+13.
    const qreal x = atRight ? track.right() - thumbInset - side - (on ? 0 : 2)
                            : track.left() + thumbInset + (on ? 0 : 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QRectF(x, track.center().y() - side / 2, side, side));
}

AppSwitchTile::AppSwitchTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    AppTheme::setTextStyle(title_, AppTheme::TextRole::TitleSmall);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    AppTheme::setTextStyle(subtitle_, AppTheme::TextRole::BodySmall, AppTheme::mutedText);
    // An empty subtitle is hidden, so it takes no room under the title.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    switch_ = new AppSwitch(this);
    // The switch has no text of its own, so it carries the title as its accessible name.
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // Signal-to-signal connection: the tile's toggled() fires for every change of the switch,
    // whether it comes from the row, from the switch itself or from setChecked().
    connect(switch_, &AppSwitch::toggled, this, &AppSwitchTile::toggled);
    setCursor(Qt::PointingHandCursor);
}

bool AppSwitchTile::isChecked() const {
    return switch_->isChecked();
}

void AppSwitchTile::setChecked(bool checked) {
    switch_->setChecked(checked);
}

void AppSwitchTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

QString AppSwitchTile::title() const {
    return title_->text();
}

QString AppSwitchTile::subtitle() const {
    return subtitle_->text();
}

void AppSwitchTile::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the tile counts, and only while the tile is enabled. click() then
    // toggles and emits just as a user click on the switch would.
    if (event->button() == Qt::LeftButton && isEnabled() &&
        rect().contains(event->position().toPoint())) {
        switch_->click();
    }
    QWidget::mouseReleaseEvent(event);
}

void AppSwitchTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled row shows an arrow cursor and dims the title to 45% alpha; the subtitle keeps
        // its muted colour.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        AppTheme::setTextColor(
            title_, isEnabled() ? AppTheme::text : AppTheme::withAlpha(AppTheme::text, 0.45));
    }
    QWidget::changeEvent(event);
}
