#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// What an open dialog offers: its title and the one group of file types.
struct OpenFileRequest {
    QString title;
    QString typeName;        // e.g. "صور المنتجات"
    QStringList extensions;  // without dots: "jpg", "png"
};

// Choosing one existing file to read (a product picture, a workbook). The choice goes through
// the native open dialog, opened without a nested event loop; tests put their own chooser in
// its place, as for SaveFileSeam.
//
//   const std::optional<QString> path = co_await OpenFileSeam::choosePath(this, request);
//   if (!path) co_return;  // cancelled
namespace OpenFileSeam {

using Chooser = std::function<std::optional<QString>(const OpenFileRequest& request)>;

// The chosen file's path, or none when the dialog was cancelled.
QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, OpenFileRequest request);
// Replaces the native dialog (tests); an empty chooser puts it back.
void setChooser(Chooser chooser);

// Choosing one existing folder (the bulk import's photos), its confirm button reading
// `acceptLabel`; none when cancelled. Tests answer with setFolderChooser.
using FolderChooser = std::function<std::optional<QString>(const QString& acceptLabel)>;
QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString acceptLabel);
void setFolderChooser(FolderChooser chooser);

}  // namespace OpenFileSeam
