/*
 * Lays out a centred column: a stretch, an icon tile, a fixed-gap spacer, a wrapped title, a
 * wrapped message that is hidden when empty, and a closing stretch. sizeHint and heightForWidth
 * always count the tile and the full margins. fitTile runs on each resize and after each text
 * change, and works with the real height. Short of room, it first shrinks the vertical margins,
 * then hides the tile and collapses its gap, so the words keep their full height. wordsHeight and
 * wholeHeight hold the width-based arithmetic that these paths share.
 */
#include "widgets/app_empty_state.h"

#include "theme/app_theme.h"
#include "widgets/app_factories.h"
#include "widgets/icon_tile.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int tileSide = 74;
constexpr int tileGap = 14;
constexpr int wordsGap = 6;
constexpr int margin = 24;
constexpr int leastTileMargin = 8;

IconTile::Look emptyTileLook() {
    return {tileSide, 18, AppTheme::emptyStateTile, AppTheme::outline, 34, AppTheme::primary,
            false};
}

}  // namespace

AppEmptyState::AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    // Matched by the closing stretch, so spare height splits evenly and the content stays
    // vertically centred.
    column->addStretch(1);
    tile_ = new IconTile(emptyTileLook(), this);
    tile_->setIcon(iconName);
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    // Kept as a member so fitTile can shrink this gap to zero while the tile is hidden.
    tileGap_ = new QSpacerItem(0, tileGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(tileGap_);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::TitleMedium, this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    column->addWidget(titleLabel_);
    column->addSpacing(wordsGap);
    messageLabel_ = makeLabel(message, AppTheme::TextRole::BodySmall, this);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    // A hidden message adds neither its height nor wordsGap in wordsHeight.
    messageLabel_->setVisible(!message.isEmpty());
    column->addWidget(messageLabel_);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

void AppEmptyState::setTitle(const QString& title) {
    titleLabel_->setText(title);
    setAccessibleName(title);
    // updateGeometry tells the layout the hints changed. fitTile then re-decides at the current
    // size, because the new text may wrap to more or fewer lines.
    updateGeometry();
    fitTile();
}

void AppEmptyState::setMessage(const QString& message) {
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
    updateGeometry();
    fitTile();
}

// An icon change does not alter any height, so no refit is needed.
void AppEmptyState::setIcon(const QString& iconName) {
    tile_->setIcon(iconName);
}

QString AppEmptyState::title() const {
    return titleLabel_->text();
}

QString AppEmptyState::message() const {
    return messageLabel_->text();
}

bool AppEmptyState::showsIcon() const {
    // Reads the tile's own hidden flag, which fitTile sets, so the answer holds even before any
    // ancestor is shown.
    return !tile_->isHidden();
}

int AppEmptyState::wordsHeight(int width) const {
    // Never passes zero or a negative width to the labels. For example, width 40 gives 40 - 48 =
    // -8, which becomes 1.
    const int inner = std::max(1, width - 2 * margin);
    int height = titleLabel_->heightForWidth(inner);
    if (!messageLabel_->isHidden()) {
        height += wordsGap + messageLabel_->heightForWidth(inner);
    }
    return height;
}

int AppEmptyState::wholeHeight(int width) const {
    // For example, words 40 px high give 48 + 74 + 14 + 40 = 176.
    return 2 * margin + tileSide + tileGap + wordsHeight(width);
}

QSize AppEmptyState::sizeHint() const {
    // The widest of the tile, the one-line title and the visible message, plus both margins. For
    // example, a 200 px title gives 248.
    const int width = std::max({tileSide, titleLabel_->sizeHint().width(),
                                messageLabel_->isHidden() ? 0 : messageLabel_->sizeHint().width()}) +
                      2 * margin;
    return QSize(width, wholeHeight(width));
}

int AppEmptyState::heightForWidth(int width) const {
    // What it asks for keeps the tile, so that a layout giving what is asked shows it.
    return wholeHeight(width);
}

void AppEmptyState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTile();
}

void AppEmptyState::fitTile() {
    // The margins above and under give way first, then the tile.
    const int words = wordsHeight(width());
    // The tile fits only if the 8 px least margins still fit around it. For example, with words 40
    // px high, the height must be at least 16 + 74 + 14 + 40 = 144.
    const bool room = height() >= 2 * leastTileMargin + tileSide + tileGap + words;
    const int content = room ? tileSide + tileGap + words : words;
    // Half the leftover height, kept within 0 to 24. At height 160 with the tile, (160 - 128) / 2
    // = 16. At height 100 without the tile, (100 - 40) / 2 = 30, clamped to 24.
    const int vertical = std::clamp((height() - content) / 2, 0, margin);
    const QMargins margins(margin, vertical, margin, vertical);
    // If nothing would change, the layout is not invalidated, so a resize that decides the same
    // does not start another layout pass.
    if (room == showsIcon() && margins == layout()->contentsMargins()) {
        return;
    }
    tile_->setVisible(room);
    tileGap_->changeSize(0, room ? tileGap : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->setContentsMargins(margins);
    // Makes the layout recompute with the new margins and spacer height.
    layout()->invalidate();
}
