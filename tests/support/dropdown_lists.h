#pragma once

// What a user meets opening the dropdowns of a surface: each list inside the screen, its
// entries whole, all of them in view when they are few.

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QRect>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>

// Every shown, enabled dropdown under `root` opened in turn (and closed again): described where
// its open list reaches past `screen`, shows fewer whole entries than it has room for, or
// cuts an entry at its edge.
inline QStringList dropdownListsOutOfReach(QWidget* root, const QRect& screen) {
    QStringList found;
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        if (!box->isVisible() || !box->isEnabled() || box->window() != root->window() ||
            box->count() == 0) {
            continue;
        }
        const QString name = QStringLiteral("the list of '") + box->objectName() +
                             QStringLiteral("' (") + box->currentText() + u')';
        // Opened where the user sees it: every scroll area around it brought to it.
        for (QWidget* around = box->parentWidget(); around != nullptr;
             around = around->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(around);
                area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(box)) {
                area->ensureWidgetVisible(box, 0, 0);
            }
        }
        QCoreApplication::processEvents();
        box->showPopup();
        QAbstractItemView* view = box->view();
        QWidget* popup = view->window();
        if (!QTest::qWaitFor([&] { return popup->isVisible(); }, 2000)) {
            found << name + QStringLiteral(" never opened");
            continue;
        }
        QCoreApplication::processEvents();
        const QRect list(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        if (!screen.contains(list)) {
            found << name + QStringLiteral(" at %1,%2 %3x%4 reaches past the screen")
                                .arg(list.x())
                                .arg(list.y())
                                .arg(list.width())
                                .arg(list.height());
        }
        const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
        int whole = 0;
        for (int row = 0; row < box->count(); ++row) {
            const QRect entry = view->visualRect(box->model()->index(row, box->modelColumn()));
            const QRect onScreen(view->viewport()->mapToGlobal(entry.topLeft()), entry.size());
            if (shown.contains(onScreen)) {
                ++whole;
            } else if (shown.intersects(onScreen)) {
                found << name + QStringLiteral(" cuts the entry \"") + box->itemText(row) + u'"';
            }
        }
        const int room = std::min(box->count(), box->maxVisibleItems());
        if (whole < room) {
            found << name + QStringLiteral(" shows %1 of %2 entries whole").arg(whole).arg(room);
        }
        box->hidePopup();
        (void)QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000);
    }
    return found;
}
