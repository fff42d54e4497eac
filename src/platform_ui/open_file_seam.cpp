/*
 * Two function-local static slots can hold replacements for the open-file and open-folder dialogs.
 * When a slot holds one, its choose function answers from it at once. Otherwise it builds a
 * FileChooserDialog, awaits chosenFiles and takes the first path. An empty list, from a cancelled
 * or destroyed dialog, becomes nullopt.
 */
#include "platform_ui/open_file_seam.h"

#include <QFileDialog>

#include "platform_ui/native_file_dialog.h"

namespace OpenFileSeam {

namespace {

// A function-local static is built on first use, whatever order the statics are initialised in.
Chooser& chooserSlot() {
    static Chooser chooser;
    return chooser;
}

FolderChooser& folderChooserSlot() {
    static FolderChooser chooser;
    return chooser;
}

}  // namespace

void setFolderChooser(FolderChooser chooser) {
    folderChooserSlot() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString acceptLabel) {
    // A non-empty replacement answers without any dialog.
    if (const FolderChooser& chooser = folderChooserSlot()) {
        co_return chooser(acceptLabel);
    }
    // Allocated on the heap because chosenFiles deletes the dialog once it finishes.
    auto* dialog = new FileChooserDialog(parent, acceptLabel);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    auto choosing = chosenFiles(dialog);
    const QStringList folders = co_await std::move(choosing);
    if (folders.isEmpty()) {
        co_return std::nullopt;
    }
    co_return folders.constFirst();
}

void setChooser(Chooser chooser) {
    chooserSlot() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, OpenFileRequest request) {
    if (const Chooser& chooser = chooserSlot()) {
        co_return chooser(request);
    }
    QStringList patterns;
    // For example, extensions {"jpg", "png"} and type name "صور" give the filter "صور (*.jpg
    // *.png)".
    for (const QString& extension : request.extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    auto* dialog = new FileChooserDialog(parent, request.title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(request.typeName + QStringLiteral(" (") + patterns.join(u' ') + u')');
    auto choosing = chosenFiles(dialog);
    const QStringList files = co_await std::move(choosing);
    if (files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.constFirst();
}

}  // namespace OpenFileSeam
