#pragma once

#include <QByteArray>
#include <QString>

#include "core/local_failure.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

// The one file type of a save dialog: its label, MIME type and extension.
struct SaveFileType {
    QString label;
    QString mimeType;
    QString extension;

    // "Excel", the spreadsheet MIME type and "xlsx".
    static SaveFileType excel();
};

// A chosen file could not be written: "تعذر حفظ الملف.", the file that was to be written and
// the file system's description of why.
class FileSaveError : public FileSystemException {
public:
    static const QString text;  // "تعذر حفظ الملف."

    FileSaveError(const QString& path, const QString& osError)
        : FileSystemException(text, path, osError) {}
};

// Saving bytes from the server to a file the user chooses (spreadsheet exports). The choice
// goes through the native save dialog, opened without a nested event loop; tests put their own
// chooser in its place. Writing goes through QSaveFile, so a failed write never leaves half a
// file where an older one was.
//
//   const std::optional<QString> path =
//       co_await SaveFileSeam::choosePath(this, name, SaveFileType::excel());
//   if (!path) co_return;                       // cancelled: nothing is sent
//   const QByteArray bytes = co_await controller.salesRecords().exportSalesExcel(...);
//   SaveFileSeam::write(*path, bytes);          // throws FileSaveError
namespace SaveFileSeam {

using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName,
                                                     const SaveFileType& type)>;

// The chosen path (with the type's extension), or none when the dialog was cancelled.
QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, QString suggestedName,
                                               SaveFileType type);
// Replaces the native dialog (tests); an empty chooser puts it back.
void setChooser(Chooser chooser);

// Writes the bytes as the whole file, replacing one already there.
void write(const QString& path, const QByteArray& bytes);
// Writes what `download` gives, once it has all come.
QCoro::Task<void> writeDownloaded(QCoro::Task<QByteArray> download, QString path);

}  // namespace SaveFileSeam
