/*
 * Swaps a button's icon for a turning spinner frame while busy, and back to the named icon
 * afterwards. The timer is the busy state itself: while it runs, each tick moves the angle on and
 * repaints, and paint() chooses the icon by whether it runs.
 */
#include "widgets/button_busy_icon.h"

#include "theme/app_icons.h"
#include "widgets/progress_spinner.h"

#include <QAbstractButton>

#include <cmath>

ButtonBusyIcon::ButtonBusyIcon(QAbstractButton* button, const QString& iconName,
                               const QColor& color, int size)
    : QObject(button), button_(button), iconName_(iconName), color_(color), size_(size) {
    timer_.setInterval(ProgressSpinner::frameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wrapping at 360 keeps the angle from growing without bound over a long wait.
        angle_ = std::fmod(angle_ + ProgressSpinner::degreesPerFrame, 360.0);
        paint();
    });
    button_->setIconSize(QSize(size_, size_));
    paint();
}

void ButtonBusyIcon::setBusy(bool busy) {
    // Same-state calls return at once, so a running timer is not restarted and the ring does not
    // jump.
    if (busy == isBusy()) {
        return;
    }
    if (busy) {
        timer_.start();
    } else {
        timer_.stop();
    }
    paint();
}

void ButtonBusyIcon::setIconName(const QString& iconName) {
    iconName_ = iconName;
    paint();
}

void ButtonBusyIcon::paint() {
    if (button_ == nullptr) {
        return;
    }
    if (!isBusy()) {
        button_->setIcon(materialIcon(iconName_, size_, color_));
        return;
    }
    const QPixmap frame = ProgressSpinner::framePixmap(size_, angle_, color_);
    QIcon icon(frame);
    // The same frame is added for the disabled mode, so a disabled button keeps the ring in its
    // colour instead of a greyed copy.
    icon.addPixmap(frame, QIcon::Disabled);
    button_->setIcon(icon);
}
