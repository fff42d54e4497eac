#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QMargins>
#include <QMarginsF>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QRegion;

// Painting that a style sheet cannot do: gradients, soft shadows, rounded cards.
namespace AppPaint {

struct Shadow {
    QColor color;
    // Roughly the distance over which the shadow fades out.
    qreal blur = 0;
    QPointF offset;

    friend bool operator==(const Shadow&, const Shadow&) = default;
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

// The key of a kept picture: what it shows (`what`, which names everything the drawing depends
// on) at a size in a pixel ratio.
QString pictureKey(const QString& what, const QSize& size, qreal pixelRatio);

// A picture of a widget's own painting (a card, a tile), painted once for what it shows and
// kept in QPixmapCache, the least recently used let go; null when it is too large to keep (the
// widget then paints in place). `what` names all that the painting depends on but the size and
// the pixel ratio. Copying a picture is a blit, where Qt hands an antialiased fill of more than
// about 32 lines to its thread pool in pieces and waits for them, which costs more than the
// fill itself.
QPixmap keptPicture(const QString& what, const QSize& size, qreal pixelRatio,
                    const std::function<void(QPainter&)>& paint);

// All that a rounded card or panel looks like, so that its kept picture is keyed by these
// values and two shapes differing in any of them never share one.
struct Look {
    QColor fill{};
    // When valid, the fill fades to it: downwards, or from the top right corner to the bottom
    // left when `diagonal`.
    QColor fadeTo{};
    bool diagonal = false;
    // One pixel drawn inside the edge; invalid: none.
    QColor border{};
    // When false, the fill stops at the border's middle, so that what is behind shows under its
    // outer half (the lighter rim of the side panel).
    bool fillUnderBorder = true;
    qreal radius = 0;
    // Laid over the whole shape, its border too (a warning's tint); invalid: none.
    QColor overlay{};
    // A 3 px strip along the physical left edge (a figure's accent); invalid: none.
    QColor edge{};
    // Around the shape; no colour: none.
    Shadow shadow{};

    friend bool operator==(const Look&, const Look&) = default;
};

void paintLook(QPainter& painter, const QRectF& shape, const Look& look);
// The `what` of a kept picture of `look` painted `inset` within its widget.
QString lookName(const Look& look, const QMarginsF& inset);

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
