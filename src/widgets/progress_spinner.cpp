/*
 * Draws and animates the spinner: a QTimer started in showEvent and stopped in hideEvent advances
 * the angle by degreesPerFrame every frameIntervalMs and asks for a repaint. paintEvent hands that
 * angle to the static paintFrame. framePixmap uses paintFrame to render a single frame into a
 * transparent pixmap, at the given device pixel ratio or the application's own when that is 0 or
 * less.
 */
#include "widgets/progress_spinner.h"

#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressSpinner::ProgressSpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(AppTheme::gold) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(frameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // fmod keeps the angle below 360: at 12 degrees a frame, 30 frames (about one second at 33
        // ms) bring it back to 0.
        angle_ = std::fmod(angle_ + degreesPerFrame, 360.0);
        update();
    });
}

void ProgressSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize ProgressSpinner::sizeHint() const {
    return QSize(diameter_, diameter_);
}

void ProgressSpinner::paintFrame(QPainter& painter, const QRectF& rect, qreal angle,
                                 const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    // The stroke is a tenth of the side but never under 2 px: a 40 px spinner gets 4 px, a 16 px
    // one 2 px.
    const qreal stroke = std::max(2.0, side / 10.0);
    // Insetting by half the stroke keeps the pen inside the square: for side 40 and stroke 4 the
    // circle is 36 px wide, starting 2 px in.
    const QRectF circle(rect.center().x() - side / 2 + stroke / 2,
                        rect.center().y() - side / 2 + stroke / 2, side - stroke, side - stroke);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppTheme::withAlpha(color, 0.18), stroke));
    painter.drawEllipse(circle);
    QPen arc(color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise in sixteenths of a degree; the arc turns clockwise.
    painter.drawArc(circle, int(-angle * 16), 100 * 16);
    painter.restore();
}

QPixmap ProgressSpinner::framePixmap(int size, qreal angle, const QColor& color,
                                     qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
    // The pixmap holds size × ratio device pixels while painting stays in logical pixels: size 24
    // at ratio 2 gives 48×48.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintFrame(painter, QRectF(0, 0, size, size), angle, color);
    return pixmap;
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, rect(), angle_, color_);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}
