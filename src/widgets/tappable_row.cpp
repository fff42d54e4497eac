/*
 * TappableRow draws a one-pixel outline along its top unless it is the first row. It turns a left
 * press followed by a left release inside its rect into tapped().
 */
#include "widgets/tappable_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "theme/app_theme.h"

TappableRow::TappableRow(QWidget* parent) : QWidget(parent) {}

void TappableRow::setFirstRow(bool first) {
    if (first != firstRow_) {
        firstRow_ = first;
        update();
    }
}

void TappableRow::paintEvent(QPaintEvent*) {
    if (firstRow_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), AppTheme::softOutline);
}

void TappableRow::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the press, so a right press followed by a left release is no tap.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (tap) {
        emit tapped();
    }
}
