#pragma once

#include "widgets/rounded_panel.h"

#include <QColor>

// A rounded panel on a light tint of one colour with a thin border of it: a summary strip, a
// live preview, an information card. The page lays its content out inside and may change the
// colour as its state changes (red for a shortage, green otherwise).
//
//   auto* strip = new TintedPanel(AppTheme::primary);
//   new QHBoxLayout(strip);   // the content
class TintedPanel : public RoundedPanel {
    Q_OBJECT

public:
    explicit TintedPanel(const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // 0.07 and 0.2 unless the page says otherwise; a border of 0 draws none.
    void setAlphas(double fill, double border);
    // The corners' radius: 14 unless the page says otherwise.
    void setRadius(qreal radius);

private:
    void updateLook();

    QColor color_;
    double fill_ = 0.07;
    double border_ = 0.2;
    qreal radius_ = 14;
};
