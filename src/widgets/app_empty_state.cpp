#include "widgets/app_empty_state.h"

#include "theme/app_theme.h"
#include "widgets/app_factories.h"
#include "widgets/icon_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

IconTile::Look emptyTileLook() {
    return {74, 18, AppTheme::emptyStateTile, AppTheme::outline, 34, AppTheme::primary, false};
}

}  // namespace

AppEmptyState::AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    tile_ = new IconTile(emptyTileLook(), this);
    tile_->setIcon(iconName);
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::TitleMedium, this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    column->addWidget(titleLabel_);
    column->addSpacing(6);
    messageLabel_ = makeLabel(message, AppTheme::TextRole::BodySmall, this);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setVisible(!message.isEmpty());
    column->addWidget(messageLabel_);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

void AppEmptyState::setTitle(const QString& title) {
    titleLabel_->setText(title);
    setAccessibleName(title);
}

void AppEmptyState::setMessage(const QString& message) {
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
}

void AppEmptyState::setIcon(const QString& iconName) {
    tile_->setIcon(iconName);
}

QString AppEmptyState::title() const {
    return titleLabel_->text();
}

QString AppEmptyState::message() const {
    return messageLabel_->text();
}
