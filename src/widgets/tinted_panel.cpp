#include "widgets/tinted_panel.h"

#include "theme/app_theme.h"

TintedPanel::TintedPanel(const QColor& color, QWidget* parent)
    : RoundedPanel(AppPaint::Look(), parent), color_(color) {
    // Half a pixel in, which softens its thin border over the two outer rows of pixels.
    setInset(QMarginsF(0.5, 0.5, 0.5, 0.5));
    updateLook();
}

void TintedPanel::setColor(const QColor& color) {
    color_ = color;
    updateLook();
}

void TintedPanel::setAlphas(double fill, double border) {
    fill_ = fill;
    border_ = border;
    updateLook();
}

void TintedPanel::setRadius(qreal radius) {
    radius_ = radius;
    updateLook();
}

void TintedPanel::updateLook() {
    setLook({.fill = AppTheme::withAlpha(color_, fill_),
             .border = border_ > 0 ? AppTheme::withAlpha(color_, border_) : QColor(),
             .radius = radius_});
}
