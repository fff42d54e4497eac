/*
 * Paints a fixed-size card with a centred icon and, optionally, a small gold mark. The painting is
 * kept under a key built from every part of the look and the icon. The key is rebuilt whenever the
 * look or icon changes and read by paintEvent. Mouse events pass through the tile to what lies
 * beneath.
 */
#include "widgets/icon_tile.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

IconTile::IconTile(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
    setFixedSize(look.side, look.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateName();
}

void IconTile::setIcon(const QString& name) {
    if (name == icon_) {
        return;
    }
    icon_ = name;
    updateName();
    update();
}

void IconTile::setLook(const Look& look) {
    if (look == look_) {
        return;
    }
    look_ = look;
    setFixedSize(look.side, look.side);
    updateName();
    update();
}

void IconTile::updateName() {
    // Every field that changes the painting goes into the key, so tiles with the same look and
    // icon share one kept picture.
    const auto colour = [](const QColor& c) { return c.isValid() ? c.rgba() : 0; };
    name_ = QStringLiteral("tile/%1/%2/%3/%4/%5/%6/")
                .arg(look_.radius)
                .arg(colour(look_.fill))
                .arg(colour(look_.border))
                .arg(look_.iconSize)
                .arg(colour(look_.iconColor))
                .arg(int(look_.sparkle)) +
            icon_;
}

void IconTile::paintEvent(QPaintEvent* event) {
    // Tiles repaint with every change of the card around them: each look is painted once.
    const QString what =
        name_ + (QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("/rtl")
                                                                       : QStringLiteral("/ltr"));
    QPainter painter(this);
    if (const QPixmap picture = AppPaint::keptPicture(what, size(), devicePixelRatioF(),
                                                      [this](QPainter& p) { paintTile(p); });
        !picture.isNull()) {
        // Only the exposed region is copied from the kept picture; a null picture falls back to
        // painting directly.
        AppPaint::drawExposed(painter, event->region(), picture);
    } else {
        paintTile(painter);
    }
}

void IconTile::paintTile(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    AppPaint::drawCard(painter, rect(), look_.radius, look_.fill, look_.border);
    // A side of 40 and an icon of 24 put the icon at (8, 8).
    const QRectF iconRect(
        QPointF((width() - look_.iconSize) / 2.0, (height() - look_.iconSize) / 2.0),
        QSizeF(look_.iconSize, look_.iconSize));
    AppIcons::paint(painter, iconRect, icon_, look_.iconColor);
    if (look_.sparkle) {
        // Physically top left, whatever the reading direction.
        AppIcons::paint(painter, QRectF(5, 5, 13, 13), QStringLiteral("auto_awesome"),
                        AppTheme::gold);
    }
}
