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

namespace {

QByteArray colourKey(const QColor& colour) {
    return QByteArray::number(colour.isValid() ? colour.rgba() : 0);
}

}  // namespace

void IconTile::paintEvent(QPaintEvent* event) {
    // Tiles repaint with every change of the card around them: each look is painted once.
    const QByteArray key = "tile/" + QByteArray::number(look_.radius) + '/' +
                           colourKey(look_.fill) + '/' + colourKey(look_.border) + '/' +
                           QByteArray::number(look_.iconSize) + '/' + colourKey(look_.iconColor) +
                           '/' + QByteArray::number(int(look_.sparkle)) + '/' + icon_.toUtf8() +
                           '/' + QByteArray::number(int(QGuiApplication::layoutDirection()));
    QPainter painter(this);
    if (const QPixmap* picture = AppPaint::keptPicture(key, size(), devicePixelRatioF(),
                                                       [this](QPainter& p) { paintTile(p); })) {
        AppPaint::drawExposed(painter, event->region(), *picture);
    } else {
        paintTile(painter);
    }
}

void IconTile::paintTile(QPainter& painter) const {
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
