#pragma once

#include <QString>

#include <optional>

// The sale page's function keys.
enum class PosShortcutAction { focusSearch, completeSale, suspendCart, openSuspendedCarts };

// The action of a logical key (a Qt::Key); none for every other key. Modifiers are not part of
// the key and are never looked at.
std::optional<PosShortcutAction> resolvePosShortcut(int key);

// "PosShortcutAction." and the value's name.
QString posShortcutText(PosShortcutAction action);
