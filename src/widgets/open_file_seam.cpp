/*
 * choosePath asks for one existing file to open. A chooser installed with setChooser answers in
 * place of any dialog. Otherwise a QFileDialog filtered to the request's extensions is opened and
 * awaited without a nested event loop. The result is the first selected path, or nullopt when the
 * dialog is cancelled, selects nothing, or is destroyed while open.
 */
#include "widgets/open_file_seam.h"

#include <qcoro/qcorosignal.h>
#include <QFileDialog>
#include <QPointer>

namespace OpenFileSeam {

namespace {

Chooser& chooserSlot() {
    static Chooser chooser;
    return chooser;
}

}  // namespace

void setChooser(Chooser chooser) {
    chooserSlot() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, OpenFileRequest request) {
    if (const Chooser& chooser = chooserSlot()) {
        co_return chooser(request);
    }
    QStringList patterns;
    for (const QString& extension : request.extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    const QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Extensions png and jpg with type name Images give "Images (*.png *.jpg)".
    dialog->setNameFilter(request.typeName + QStringLiteral(" (") + patterns.join(u' ') + u')');
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (dialog == nullptr) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.constFirst();
}

}  // namespace OpenFileSeam
