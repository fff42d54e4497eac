#pragma once

#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/rounded_panel.h"

#include <QMargins>
#include <QRectF>

// A light rounded card that paints its own soft shadow inside its bounds: its contents margins
// start with AppPaint::cardShadowMargins(), so the visible card is inset by that much. A card
// whose look changes with its state gives its new look (setLook) from cardLook().
class AppCard : public RoundedPanel {
    Q_OBJECT

public:
    explicit AppCard(QWidget* parent = nullptr);

    // The light card's look: surface, a soft outline, the card radius and shadow.
    static AppPaint::Look cardLook();

    // The visible card, without the room left for the shadow.
    QRectF cardRect() const { return shapeRect(); }

    void setPadding(const QMargins& padding);
    QMargins padding() const { return padding_; }

private:
    QMargins padding_;
};
