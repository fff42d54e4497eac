/*
 * Paints a rounded shape from an AppPaint::Look inside the widget less its inset. While kept, it
 * draws from the picture AppPaint::keptPicture returns for the panel's look name and size, copying
 * only the exposed region. Otherwise it paints the look straight onto the widget.
 */
#include "widgets/rounded_panel.h"

#include <QPaintEvent>
#include <QPainter>

RoundedPanel::RoundedPanel(const AppPaint::Look& look, QWidget* parent)
    : QWidget(parent), look_(look), name_(AppPaint::lookName(look, inset_)) {}

void RoundedPanel::setLook(const AppPaint::Look& look) {
    if (look == look_) {
        return;
    }
    look_ = look;
    // name_ is what keptPicture is asked by, so it is rebuilt with every change of look or inset.
    name_ = AppPaint::lookName(look_, inset_);
    update();
}

void RoundedPanel::setInset(const QMarginsF& inset) {
    inset_ = inset;
    name_ = AppPaint::lookName(look_, inset_);
    update();
}

QRectF RoundedPanel::shapeRect() const {
    return QRectF(rect()).marginsRemoved(inset_);
}

void RoundedPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF shape = shapeRect();
    const auto paint = [&](QPainter& p) { AppPaint::paintLook(p, shape, look_); };
    // A null picture from keptPicture falls through to a direct paint.
    if (kept_) {
        if (const QPixmap picture =
                AppPaint::keptPicture(name_, size(), devicePixelRatioF(), paint);
            !picture.isNull()) {
            AppPaint::drawExposed(painter, event->region(), picture);
            return;
        }
    }
    paint(painter);
}
