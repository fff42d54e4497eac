#include "widgets/native_file_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/text.h"

namespace {

// Qt's own dialog lays every name out right to left in an Arabic window, so that
// "6135873000773.jpg" read "jpg.6135873000773": each name reads left to right here.
class FileNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return text.isEmpty() ? text : leftToRightIsolate(text);
    }
};

}  // namespace

void showFileNamesLeftToRight(QFileDialog* dialog) {
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name))) {
            view->setItemDelegate(new FileNameDelegate(view));
        }
    }
}

QCoro::Task<QStringList> chosenFiles(QFileDialog* dialog) {
    const QPointer<QFileDialog> guard(dialog);
    showFileNamesLeftToRight(dialog);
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
