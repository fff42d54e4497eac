/*
 * Maps the sale page's function keys to their actions and gives each action a fixed text made of
 * the enum's name. A key press goes through resolvePosShortcut to an action, and posShortcutText
 * turns an action into a stable label.
 */
#include "core/pos_shortcuts.h"

#include <Qt>

// Only F2, F4, F6 and F7 yield an action. Any other key, F3 and F5 included, falls to the default
// and gives none.
std::optional<PosShortcutAction> resolvePosShortcut(int key) {
    switch (key) {
        case Qt::Key_F2:
            return PosShortcutAction::focusSearch;
        case Qt::Key_F4:
            return PosShortcutAction::completeSale;
        case Qt::Key_F6:
            return PosShortcutAction::suspendCart;
        case Qt::Key_F7:
            return PosShortcutAction::openSuspendedCarts;
        default:
            return std::nullopt;
    }
}

QString posShortcutText(PosShortcutAction action) {
    switch (action) {
        case PosShortcutAction::focusSearch:
            return QStringLiteral("PosShortcutAction.focusSearch");
        case PosShortcutAction::completeSale:
            return QStringLiteral("PosShortcutAction.completeSale");
        case PosShortcutAction::suspendCart:
            return QStringLiteral("PosShortcutAction.suspendCart");
        case PosShortcutAction::openSuspendedCarts:
            return QStringLiteral("PosShortcutAction.openSuspendedCarts");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return QString();
}
