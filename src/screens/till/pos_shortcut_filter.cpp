/*
 * Turns key presses into PosShortcutAction signals: a first press (not an auto-repeat) of a key
 * that resolvePosShortcut maps is emitted and consumed, while the condition holds or none is set.
 */
#include "screens/till/pos_shortcut_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>

PosShortcutFilter::PosShortcutFilter(QObject* parent) : QObject(parent) {}

void PosShortcutFilter::installOnApplication() {
    QCoreApplication::instance()->installEventFilter(this);
}

bool PosShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        // Events other than key presses pass on unchanged.
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) {
        return false;
    }
    const std::optional<PosShortcutAction> action = resolvePosShortcut(key->key());
    if (!action || (condition_ && !condition_())) {
        return false;
    }
    emit triggered(*action);
    return true;
}
