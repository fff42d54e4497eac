/*
 * Lays out a title and a wrapping subtitle beside a StatusSwitch. It forwards the switch's
 * toggleRequested and also emits it for a left click released anywhere on the row. The tile holds
 * no on/off state of its own: setOn and isOn go to the switch, and the subtitle doubles as the
 * switch's accessible description. Enabled changes restyle the title and the cursor.
 */
#include "widgets/switch_tile.h"

#include "theme/app_theme.h"
#include "widgets/status_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

SwitchTile::SwitchTile(const QString& title, const QString& subtitle, QWidget* parent)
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
    // An empty subtitle is hidden so it takes no room in the text column.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // Stretch 1 gives the texts all spare width, leaving the switch at its fixed size.
    row->addLayout(texts, 1);
    switch_ = new StatusSwitch(this);
    switch_->setAccessibleName(title);
    // The subtitle says what the switch does, or why it cannot change now.
    switch_->setAccessibleDescription(subtitle);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    connect(switch_, &StatusSwitch::toggleRequested, this, &SwitchTile::toggleRequested);
    setCursor(Qt::PointingHandCursor);
}

void SwitchTile::setOn(bool on) {
    switch_->setOn(on);
}

bool SwitchTile::isOn() const {
    return switch_->isOn();
}

void SwitchTile::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    switch_->setAccessibleDescription(subtitle);
}

QString SwitchTile::title() const {
    return title_->text();
}

QString SwitchTile::subtitle() const {
    return subtitle_->text();
}

void SwitchTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the row, so a press dragged off the row asks for nothing; a
    // disabled row ignores taps.
    if (event->button() == Qt::LeftButton && isEnabled() &&
        rect().contains(event->position().toPoint())) {
        emit toggleRequested(!isOn());
    }
    QWidget::mouseReleaseEvent(event);
}

void SwitchTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Only the title dims, to 45% opacity; the subtitle keeps its muted colour.
        AppTheme::setTextColor(
            title_, isEnabled() ? AppTheme::text : AppTheme::withAlpha(AppTheme::text, 0.45));
    }
    QWidget::changeEvent(event);
}
