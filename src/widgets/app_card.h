#pragma once

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QMargins>
#include <QRectF>
#include <QWidget>

class QPainter;

// A light rounded card that paints its own soft shadow inside its bounds: its contents margins
// start with AppPaint::cardShadowMargins(), so the visible card is inset by that much.
//
// The shadow and the card are painted once for each class, size and look and kept: a paint
// (also one under a child that changed) copies what it exposes.
class AppCard : public QWidget {
    Q_OBJECT

public:
    explicit AppCard(QWidget* parent = nullptr);

    // The visible card, without the room left for the shadow.
    QRectF cardRect() const;

    void setPadding(const QMargins& padding);
    QMargins padding() const { return padding_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the card itself; the shadow is already painted.
    virtual void paintCard(QPainter& painter, const QRectF& card);
    virtual AppPaint::Shadow shadow() const;
    virtual qreal radius() const { return AppTheme::cardRadius; }
    // What paintCard draws beyond the class and the size (an accent, a tint, a border): a class
    // whose card changes with its state gives that state here, since cards of one class, size
    // and look share one background.
    virtual quint64 lookKey() const { return 0; }

private:
    QMargins padding_;
};
