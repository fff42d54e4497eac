/*
 * Implements the pull gesture as an event filter on the scroll area's viewport. A left press while
 * the vertical scroll bar sits at its minimum starts tracking, and moves feed the downward
 * distance to follow(), which places and colours the mark. A release emits refreshRequested only
 * if that distance reached threshold. The filter passes every event on, so the viewport still
 * receives it.
 */
#include "widgets/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "theme/app_icons.h"
#include "theme/app_theme.h"

PullToRefresh::PullToRefresh(QAbstractScrollArea* area) : QObject(area), area_(area) {
    QWidget* viewport = area->viewport();
    mark_ = new QLabel(viewport);
    mark_->setObjectName(QStringLiteral("pullToRefreshMark"));
    mark_->setFixedSize(markSide, markSide);
    mark_->setAlignment(Qt::AlignCenter);
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_->setStyleSheet(
        QStringLiteral("QLabel#pullToRefreshMark { background: white;"
                       " border: 1px solid rgba(0,0,0,0.12); border-radius: %1px; }")
            .arg(markSide / 2));
    mark_->hide();
    // The mark has no pixmap yet, so this sets the first icon and leaves the mark hidden.
    follow(0);
    viewport->installEventFilter(this);
}

bool PullToRefresh::atTop() const {
    const QScrollBar* bar = area_ ? area_->verticalScrollBar() : nullptr;
    // With the area gone (the QPointer cleared) or no scroll bar, the page counts as at its top.
    return bar == nullptr || bar->value() == bar->minimum();
}

void PullToRefresh::follow(int pulled) {
    pulled_ = pulled;
    const bool ready = pulled >= threshold;
    // The icon is rebuilt only when the ready state flips, not on every move.
    if (ready != markReady_ || mark_->pixmap().isNull()) {
        markReady_ = ready;
        mark_->setPixmap(materialPixmap(QStringLiteral("refresh"), 22,
                                        ready ? AppTheme::primary : AppTheme::mutedText));
    }
    if (pulled <= 0) {
        mark_->hide();
        return;
    }
    // The mark comes down with the pull and stops a little below the top once far enough.
    const int travel = std::min(pulled, threshold);
    const QWidget* viewport = mark_->parentWidget();
    // The mark's top sits at travel minus its side: a pull of 50 puts it at y = 14, and from 72 on
    // it stops at y = 36.
    mark_->move((viewport->width() - markSide) / 2, travel - markSide);
    mark_->raise();
    mark_->show();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Presses and moves that no control of the page took reach the viewport; nothing here
    // takes them from anyone.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            tracking_ = mouse->button() == Qt::LeftButton && atTop();
            startY_ = mouse->globalPosition().y();
            follow(0);
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (tracking_ && (mouse->buttons() & Qt::LeftButton)) {
                // Upward drags clamp to 0, which hides the mark.
                follow(std::max(0, qRound(mouse->globalPosition().y() - startY_)));
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (tracking_ && mouse->button() == Qt::LeftButton) {
                // Read before follow(0) resets pulled_ to 0.
                const bool far = pulled_ >= threshold;
                tracking_ = false;
                follow(0);
                if (far) {
                    emit refreshRequested();
                }
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
