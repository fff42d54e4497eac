#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <functional>

class QByteArray;
class QPainter;
class QPixmap;
class QRegion;

// Painting that a style sheet cannot do: gradients, soft shadows, rounded cards.
namespace AppPaint {

struct Shadow {
    QColor color;
    // Roughly the distance over which the shadow fades out.
    qreal blur = 0;
    QPointF offset;
};

// Panel colour at the top right to ink at the bottom left.
QLinearGradient darkPanelGradient(const QRectF& rect);

// A radius of AppTheme::pillRadius or more gives fully rounded ends.
QPainterPath roundedRect(const QRectF& rect, qreal radius);

void drawShadow(QPainter& painter, const QRectF& rect, qreal radius, const Shadow& shadow);
// The whole blurred shadow of a shape of the given size, with room for the blur on every side
// (drawShadow draws what this gives, with less work for a large shape).
QImage shadowImage(const QSize& shapeSize, qreal radius, const Shadow& shadow);

// What of a rounded shape can show inside `exposed`: the shape cut `reach` (past its corners)
// beyond it. Drawn instead of the whole, it gives the same pixels inside `exposed`, and a long
// card costs only what shows.
QRectF visiblePart(const QRectF& shape, const QRectF& exposed, qreal reach);

// A picture of a widget's own painting (a card, a tile), painted once for what it shows and
// kept with the others, the least recently used let go; none when it is too large to keep (the
// widget then paints in place). `key` names all that the painting depends on but the size and
// the pixel ratio. Copying a picture is a blit, where Qt hands an antialiased fill of more than
// about 32 lines to its thread pool in pieces and waits for them, which costs more than the
// fill itself.
const QPixmap* keptPicture(const QByteArray& key, const QSize& size, qreal pixelRatio,
                           const std::function<void(QPainter&)>& paint);

// Copies the parts of `picture` (painted for the whole widget) that `exposed` asks for. One
// rectangle at a time: a copy clipped to one rectangle is a plain blit, one clipped to several
// is blended line by line.
void drawExposed(QPainter& painter, const QRegion& exposed, const QPixmap& picture);

// Fills the rounded rect and draws the border inside its edge (an invalid colour: no border).
void drawCard(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
              const QColor& border = QColor(), qreal borderWidth = 1.0);

// The soft shadow of light cards and of the page header.
Shadow cardShadow();
Shadow headerShadow();
Shadow dialogShadow();
Shadow noticeShadow();

// Room left around a card for its shadow, so that it is painted inside the card's own widget.
QMargins cardShadowMargins();

}  // namespace AppPaint
