#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The native file dialogs, opened without a nested event loop, behind a seam that tests replace.
namespace FileDialogs {

struct OpenFileRequest {
    QString title;
    QString typeName;        // the one type group, e.g. "صور المنتجات"
    QStringList extensions;  // without dots: "jpg", "png"
};

// The chosen file's path, or nothing when the user cancelled.
QCoro::Task<std::optional<QString>> chooseFileToOpen(QWidget* parent, OpenFileRequest request);

// Tests answer the open-file dialog themselves; an empty function brings the native one back.
using OpenFileChooser = std::function<std::optional<QString>(const OpenFileRequest& request)>;
void setOpenFileChooser(OpenFileChooser chooser);

}  // namespace FileDialogs
