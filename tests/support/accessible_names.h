#pragma once

// What a screen reader hears of the buttons of a surface.

#include <QAbstractButton>
#include <QAccessible>
#include <QStringList>
#include <QWidget>

// Every shown button under `root` (push and tool buttons, chips, switches, check boxes, the
// calendar's arrows) whose accessible name is empty: a reader would say "button" and nothing
// more. Each is described by its class, object name and tool tip.
inline QStringList unnamedButtons(QWidget* root) {
    QStringList found;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->window() != root->window()) {
            continue;
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        if (iface != nullptr && !iface->text(QAccessible::Name).trimmed().isEmpty()) {
            continue;
        }
        QString what = QString::fromLatin1(button->metaObject()->className());
        if (!button->objectName().isEmpty()) {
            what += QStringLiteral(" '") + button->objectName() + u'\'';
        }
        if (!button->toolTip().isEmpty()) {
            what += QStringLiteral(" (tool tip \"") + button->toolTip() + QStringLiteral("\")");
        }
        found << what + QStringLiteral(" has no accessible name");
    }
    return found;
}
