#pragma once

// What a screen reader hears of the buttons and dropdowns of a surface.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QSet>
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

// Every name a reader hears for more than one control: shown buttons under `root` with one
// object name (the same control of different rows of a list: a switch, a password, delete or
// restore button) and one accessible name, so that a reader going from row to row cannot tell
// whose each is. Each is described by its object name and the name heard.
inline QStringList buttonsOfRowsNamedAlike(QWidget* root) {
    QHash<QString, QSet<QString>> namesOf;  // object name -> accessible names heard
    QStringList found;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->window() != root->window() ||
            button->objectName().isEmpty()) {
            continue;
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        const QString name = iface != nullptr ? iface->text(QAccessible::Name) : QString();
        const QString key = button->objectName();
        if (namesOf[key].contains(name)) {
            const QString problem = QStringLiteral("the buttons '") + key +
                                    QStringLiteral("' of different rows are all heard as \"") +
                                    name + u'"';
            if (!found.contains(problem)) {
                found << problem;
            }
        }
        namesOf[key].insert(name);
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
