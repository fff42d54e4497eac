#include "widgets/native_file_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<QStringList> chosenFiles(QFileDialog* dialog) {
    const QPointer<QFileDialog> guard(dialog);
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
