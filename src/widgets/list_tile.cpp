/*
 * Builds one list row out of child widgets: an avatar circle that stays hidden until it gets an
 * icon, a title line with an optional left-to-right lead, a subtitle, and an open trailing layout
 * for the page's own widgets. The tile itself paints only the divider. The avatar reads its icon
 * name and background back from the tile each time it paints, while setAvatar copies the icon
 * color into it. Each setter compares against the kept values, so a tile reused for another row
 * restyles or repaints only what changed. showAsTileColumn gives a VirtualTileList cells of this
 * tile's height.
 */
#include "widgets/list_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/transparent_scroll.h"
#include "widgets/virtual_tile_list.h"

namespace {

// The avatar circle; the tile keeps what it shows.
class Avatar : public QWidget {
public:
    // Fixed at avatarSide square; clicks pass through it to the tile underneath.
    Avatar(const ListTile* tile, QWidget* parent) : QWidget(parent), tile_(tile) {
        setFixedSize(ListTile::avatarSide, ListTile::avatarSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Copied in by ListTile::setAvatar, because the tile offers getters only for the icon name and
    // background.
    QColor iconColor;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tile_->avatarBackground());
        painter.drawEllipse(rect());
        if (!tile_->avatarIcon().isEmpty()) {
            // Centred by the pixmap's device-independent size, not its pixel size. A 22-wide icon
            // in the 40 circle starts at (40 - 22) / 2 = 9.
            const QPixmap icon = materialPixmap(tile_->avatarIcon(), 22, iconColor);
            const QSize side = icon.deviceIndependentSize().toSize();
            painter.drawPixmap(
                QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side),
                icon);
        }
    }

private:
    const ListTile* tile_;
};

}  // namespace

ListTile::ListTile(QWidget* parent) : QWidget(parent) {
    setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    // A hidden widget takes no room in the row, so until then the texts start at the left margin.
    avatar_ = new Avatar(this, this);
    avatar_->hide();  // until the page gives it an icon
    row->addWidget(avatar_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    lead_ = new ElidedLabel(QString(), this);
    // The lead keeps left-to-right order even inside a right-to-left row.
    lead_->setLayoutDirection(Qt::LeftToRight);
    AppTheme::setTextStyle(lead_, AppTheme::TextRole::TitleSmall);
    lead_->hide();
    title_ = new ElidedLabel(QString(), this);
    AppTheme::setTextStyle(title_, AppTheme::TextRole::TitleSmall);
    titleRow->addWidget(lead_);
    // Stretch 1 gives the title all the width the lead leaves, so only the title elides.
    titleRow->addWidget(title_, 1);
    texts->addLayout(titleRow);
    subtitle_ = new ElidedLabel(QString(), this);
    AppTheme::setTextStyle(subtitle_, AppTheme::TextRole::BodySmall);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(10);
    row->addLayout(trailing_);
}

void ListTile::setAvatar(const QString& iconName, const QColor& iconColor,
                         const QColor& background) {
    // An unchanged avatar returns early, so a tile shown again for another row skips the repaint.
    if (avatarIcon_ == iconName && avatarIconColor_ == iconColor &&
        avatarBackground_ == background) {
        return;
    }
    avatarIcon_ = iconName;
    avatarIconColor_ = iconColor;
    avatarBackground_ = background;
    // The constructor always creates an Avatar here, which is what makes this cast hold.
    static_cast<Avatar*>(avatar_)->iconColor = iconColor;
    avatar_->setVisible(!iconName.isEmpty());
    avatar_->update();
}

void ListTile::setLead(const QString& text) {
    lead_->setText(text);
    lead_->setVisible(!text.isEmpty());
}

void ListTile::setTitle(const QString& text, bool bold, const QColor& color) {
    title_->setText(text);
    // The text is set every time, but the style is applied only when the weight or color differs.
    // The defaults (bold, invalid color) equal the initial fields, so a default call never
    // restyles.
    if (bold != titleBold_ || color != titleColor_) {
        titleBold_ = bold;
        titleColor_ = color;
        AppTheme::setTextStyle(
            title_, bold ? AppTheme::TextRole::TitleSmall : AppTheme::TextRole::BodyMedium, color);
    }
}

void ListTile::setSubtitle(const QString& text) {
    subtitle_->setText(text);
}

void ListTile::setDividerShown(bool shown) {
    if (divider_ != shown) {
        divider_ = shown;
        update();
    }
}

QString ListTile::lead() const {
    return lead_->text();
}

QString ListTile::title() const {
    return title_->text();
}

QString ListTile::subtitle() const {
    return subtitle_->text();
}

void ListTile::paintEvent(QPaintEvent*) {
    // Without a divider nothing is painted, since the tile has no background of its own.
    if (!divider_) {
        return;
    }
    QPainter painter(this);
    // A one-pixel line on the row's last pixel, inset 16 on each side to match the layout's side
    // margins.
    painter.fillRect(QRect(16, rowHeight - 1, width() - 32, 1), AppTheme::softOutline);
}

void showAsTileColumn(VirtualTileList* list) {
    // The width is ignored: the list is always one column of rowHeight tiles.
    list->setGridForWidth(
        [](int) { return VirtualTileList::Grid{.columns = 1, .tileHeight = ListTile::rowHeight}; });
    makeTransparent(list->scrollArea());
}
