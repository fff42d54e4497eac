#include "platform_ui/native_file_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/text.h"

namespace {

// Qt's own dialog lays every name out right to left in an Arabic window, so that
// "6135873000773.jpg" read "jpg.6135873000773": each name reads left to right here, or, when
// it starts with an Arabic word, from its left-to-right tail on.
class FileNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        if (text.isEmpty()) {
            return text;
        }
        return text.isRightToLeft() ? FileChooserDialog::withLeftToRightTail(text)
                                    : leftToRightIsolate(text);
    }
};

// "صور (*.jpg *.png)" read "صور (jpg *.png.*)": the patterns are a left-to-right run after the
// type's name. Only the shown text changes; the dialog filters by the filter it was given.
QString withPatternsLeftToRight(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(u'(');
    if (open < 0 || !filter.endsWith(u')')) {
        return filter;
    }
    return filter.left(open) + leftToRightIsolate(filter.mid(open));
}

bool isIsolateMark(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

bool readsRightToLeft(QChar c) {
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

}  // namespace

QString FileChooserDialog::withLeftToRightTail(const QString& name) {
    // A line edit takes its direction from its first letter, and digits after Arabic letters
    // join their run: only a name that starts right to left needs its tail isolated.
    if (!name.isRightToLeft()) {
        return name;
    }
    qsizetype lastRightToLeft = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (readsRightToLeft(name.at(i))) {
            lastRightToLeft = i;
        }
    }
    for (qsizetype i = lastRightToLeft + 1; i < name.size(); ++i) {
        const QChar::Direction direction = name.at(i).direction();
        if (direction == QChar::DirL || direction == QChar::DirEN || direction == QChar::DirAN) {
            return name.left(i) + leftToRightIsolate(name.mid(i));
        }
    }
    return name;
}

void FileChooserDialog::fitRightToLeft() {
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QString::fromLatin1(name))) {
            view->setItemDelegate(new FileNameDelegate(view));
        }
    }
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i) {
            types->setItemText(i, withPatternsLeftToRight(types->itemText(i)));
        }
    }
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(withLeftToRightTail(name->text()));
    }
    // The folder box takes what the theme's roomy tool buttons leave it, no more than its icon
    // at the dialog's first size: it keeps the room to name a folder, and the dialog grows.
    if (auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        lookIn->setMinimumWidth(lookIn->minimumSizeHint().width());
    }
}

void FileChooserDialog::accept() {
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QString typed = name->text();
        typed.removeIf(isIsolateMark);
        if (typed != name->text()) {
            name->setText(typed);
        }
    }
    QFileDialog::accept();
}

QCoro::Task<QStringList> chosenFiles(FileChooserDialog* dialog) {
    const QPointer<FileChooserDialog> guard(dialog);
    dialog->fitRightToLeft();
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog, &QDialog::finished);
    if (guard == nullptr) {
        co_return QStringList();
    }
    const QStringList files = guard->selectedFiles();
    guard->deleteLater();
    if (result != QDialog::Accepted) {
        co_return QStringList();
    }
    co_return files;
}
