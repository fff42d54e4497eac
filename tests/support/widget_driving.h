#pragma once

// Helpers for tests that drive the real widgets the way a cashier does.

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVariant>

#include "widgets/app_text_field.h"

// Runs a step that checks as it goes and stops the test where the step failed.
#ifndef STEP
#define STEP(call)                        \
    do {                                  \
        call;                             \
        if (QTest::currentTestFailed()) { \
            return;                       \
        }                                 \
    } while (false)
#endif

// Pulls a page's scrolling list down from its top, far enough to reload it, and lets go.
inline void pullDown(QAbstractScrollArea* area) {
    QVERIFY2(area != nullptr, "no scrolling list");
    QWidget* viewport = area->viewport();
    const QPoint start(viewport->width() / 2, 4);
    const QPoint end = start + QPoint(0, 120);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

// The editor of the named text field among the parent's children, or nullptr.
inline QLineEdit* editorOf(QWidget* parent, const char* name) {
    auto* field = parent ? parent->findChild<AppTextField*>(QString::fromLatin1(name)) : nullptr;
    return field ? field->lineEdit() : nullptr;
}

// Replaces a field's text by typing. Latin-1 text only: QTest::keyClicks aborts on other text.
inline void typeInto(QLineEdit* editor, const QString& text) {
    QVERIFY2(editor != nullptr, "no such field");
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Types text key by key as a keyboard does, any script (keyClicks takes Latin-1 only).
inline void typeText(QLineEdit* editor, const QString& text) {
    QVERIFY2(editor != nullptr, "no such field");
    editor->setFocus();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
}

// The modal dialog of type T once it is shown, or nullptr after `timeoutMs`.
template <typename T>
T* waitForModal(int timeoutMs = 3000) {
    T* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = qobject_cast<T*>(QApplication::activeModalWidget());
            return found != nullptr && found->isVisible();
        },
        timeoutMs);
    return shown ? found : nullptr;
}

// How many dialogs of type T are shown now.
template <typename T>
int shownDialogs() {
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        shown += qobject_cast<T*>(window) != nullptr && window->isVisible() ? 1 : 0;
    }
    return shown;
}

// Clicks the entry of the open popup menu whose data is `data`; false when there is none.
inline bool clickMenuEntry(const QString& data, int timeoutMs = 3000) {
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr && menu->isVisible();
            },
            timeoutMs)) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == data) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}

// Clicks a widget once it is shown and enabled, as a cashier waits for a greyed-out button;
// false when it never becomes so.
inline bool clickWhenReady(QWidget* widget, int timeoutMs = 5000) {
    if (widget == nullptr ||
        !QTest::qWaitFor([&] { return widget->isVisible() && widget->isEnabled(); }, timeoutMs)) {
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}
