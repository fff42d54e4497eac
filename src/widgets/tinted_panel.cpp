#include "widgets/tinted_panel.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QPainter>

TintedPanel::TintedPanel(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

void TintedPanel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TintedPanel::setAlphas(double fill, double border) {
    fill_ = fill;
    border_ = border;
    update();
}

void TintedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppPaint::drawCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                       AppTheme::withAlpha(color_, fill_), AppTheme::withAlpha(color_, border_));
}
