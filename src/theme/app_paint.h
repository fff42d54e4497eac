#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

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
