#include "widgets/icon_tile.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QPainter>

IconTile::IconTile(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
    setFixedSize(look.side, look.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::setIcon(const QString& name) {
    if (name == icon_) {
        return;
    }
    icon_ = name;
    update();
}

void IconTile::setLook(const Look& look) {
    if (look == look_) {
        return;
    }
    look_ = look;
    setFixedSize(look.side, look.side);
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppPaint::drawCard(painter, rect(), look_.radius, look_.fill, look_.border);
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
