#pragma once

// Qt's own print dialog driven from a test as a user drives it: found once it is shown, a
// printer entry picked, a file name typed, then Print, Cancel or the window's close button.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

// The print dialog once it is shown, or nullptr after `timeoutMs`.
inline QPrintDialog* waitForPrintDialog(int timeoutMs = 15000) {
    QPrintDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QPrintDialog*>(widget);
                    dialog && dialog->isVisible()) {
                    found = dialog;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// Picks the printer entry with that text (a queue's name); without a text, the last entry,
// which is always "Print to File (PDF)" whatever language the dialog speaks.
inline bool choosePrinter(QPrintDialog* dialog, const QString& text = QString()) {
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    if (!printers || printers->count() == 0) {
        return false;
    }
    const int index = text.isEmpty() ? printers->count() - 1 : printers->findText(text);
    if (index < 0) {
        return false;
    }
    printers->setCurrentIndex(index);
    return true;
}

inline bool pressDialogButton(QPrintDialog* dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QPushButton* button = buttons ? buttons->button(which) : nullptr;
    if (!button || !button->isEnabled()) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// "Print to File (PDF)" with `path` typed as the output file, then Print.
inline bool printToFile(QPrintDialog* dialog, const QString& path) {
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!choosePrinter(dialog) || !file || !file->isEnabled()) {
        return false;
    }
    file->setText(path);
    return pressDialogButton(dialog, QDialogButtonBox::Ok);
}
