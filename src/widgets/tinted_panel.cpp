#include "widgets/tinted_panel.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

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

void TintedPanel::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

void TintedPanel::paintEvent(QPaintEvent* event) {
    const auto paintPanel = [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        AppPaint::drawCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_,
                           AppTheme::withAlpha(color_, fill_),
                           AppTheme::withAlpha(color_, border_));
    };
    // Painted again under every change of its content: each look is painted once.
    const QByteArray key = "panel/" + QByteArray::number(color_.rgba()) + '/' +
                           QByteArray::number(fill_) + '/' + QByteArray::number(border_) + '/' +
                           QByteArray::number(radius_);
    QPainter painter(this);
    if (const QPixmap* picture =
            AppPaint::keptPicture(key, size(), devicePixelRatioF(), paintPanel)) {
        AppPaint::drawExposed(painter, event->region(), *picture);
    } else {
        paintPanel(painter);
    }
}
