/*
 * choosePath gets a path either from a test chooser in a static slot or from a FileChooserDialog
 * opened on the Documents folder. Either way, the type's extension is added if the path lacks it.
 * write replaces the file whole and turns a WholeFileError into a FileSaveError that carries the
 * system's reason. writeDownloaded awaits the whole download before writing it.
 */
#include "platform_ui/save_file_seam.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "platform/whole_file.h"
#include "platform_ui/native_file_dialog.h"

namespace {

SaveFileSeam::Chooser& chooser() {
    static SaveFileSeam::Chooser instance;
    return instance;
}

// "report" becomes "report.xlsx", while "report.XLSX" stays as it is. An empty extension leaves
// any path unchanged.
QString withExtension(QString path, const SaveFileType& type) {
    const QString suffix = QStringLiteral(".") + type.extension;
    if (!type.extension.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive)) {
        path += suffix;
    }
    return path;
}

}  // namespace

const QString FileSaveError::text = QStringLiteral("تعذر حفظ الملف.");

SaveFileType SaveFileType::excel() {
    return {QStringLiteral("Excel"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
            QStringLiteral("xlsx")};
}

namespace SaveFileSeam {

void setChooser(Chooser replacement) {
    chooser() = std::move(replacement);
}

QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, QString suggestedName,
                                               SaveFileType type) {
    if (chooser()) {
        const std::optional<QString> path = chooser()(parent, suggestedName, type);
        // The extension is added to a test chooser's answer too, so tests see the same paths as
        // users.
        co_return path ? std::optional(withExtension(*path, type)) : std::nullopt;
    }
    auto* dialog = new FileChooserDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(type.label, type.extension));
    // The dialog adds the suffix only to a name that has none; withExtension still turns
    // "report.txt" into "report.txt.xlsx".
    dialog->setDefaultSuffix(type.extension);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    auto choosing = chosenFiles(dialog);
    const QStringList files = co_await std::move(choosing);
    if (files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return withExtension(files.first(), type);
}

void write(const QString& path, const QByteArray& bytes) {
    try {
        // A reader sees the earlier file or the new one, but a power cut may still leave the
        // earlier one.
        writeWholeFile(path, bytes, Durability::whenTheSystemFlushes);
    } catch (const WholeFileError& error) {
        throw FileSaveError(path, error.reason());
    }
}

QCoro::Task<void> writeDownloaded(QCoro::Task<QByteArray> download, QString path) {
    // If the download throws, the exception passes on and nothing is written.
    const QByteArray bytes = co_await std::move(download);
    write(path, bytes);
}

}  // namespace SaveFileSeam
