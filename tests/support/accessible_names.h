#pragma once

// What a screen reader hears of the buttons and dropdowns of a surface.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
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

// Every shown dropdown under `root` that a reader would announce by its value alone ("الكل"):
// neither its name nor its description says anything but the entry shown. Each is described
// by its object name and the value it shows.
inline QStringList dropdownsWithoutCaption(QWidget* root) {
    QStringList found;
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        if (!box->isVisible() || box->window() != root->window()) {
            continue;
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        const auto says = [&](QAccessible::Text kind) {
            const QString text = iface != nullptr ? iface->text(kind).trimmed() : QString();
            return !text.isEmpty() && text != box->currentText();
        };
        if (says(QAccessible::Name) || says(QAccessible::Description)) {
            continue;
        }
        found << QStringLiteral("the dropdown '") + box->objectName() +
                     QStringLiteral("' showing \"") + box->currentText() +
                     QStringLiteral("\" is heard by its value alone");
    }
    return found;
}
