/*
 * Asks for one existing file to open. A chooser installed by a test answers directly. Otherwise a
 * QFileDialog is opened without blocking and its finished signal is awaited.
 */
#include "widgets/file_dialogs.h"

#include <qcoro/qcorosignal.h>
#include <QFileDialog>
#include <QPointer>

namespace FileDialogs {

namespace {

OpenFileChooser& chooserSlot() {
    static OpenFileChooser chooser;
    return chooser;
}

}  // namespace

void setOpenFileChooser(OpenFileChooser chooser) {
    chooserSlot() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> chooseFileToOpen(QWidget* parent, OpenFileRequest request) {
    if (const OpenFileChooser& chooser = chooserSlot()) {
        co_return chooser(request);
    }
    QStringList patterns;
    for (const QString& extension : request.extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    const QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(request.typeName + QStringLiteral(" (") + patterns.join(u' ') + u')');
    dialog->open();
    // The dialog may be deleted while this waits, so it is held by QPointer; if it is gone, the
    // result counts as a cancel.
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (dialog == nullptr) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    // The selection is read before deleteLater, which frees the dialog only once control returns
    // to the event loop.
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.constFirst();
}

}  // namespace FileDialogs
