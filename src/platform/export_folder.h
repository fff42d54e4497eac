#pragma once

#include <QByteArray>
#include <QChar>
#include <QSaveFile>
#include <QString>
#include <optional>

class QProcessEnvironment;

// The folder on this PC where the operations page saves data exports and support bundles:
// "Documents", then "OrvanePOS Exports", under the user's profile folder (USERPROFILE, else
// HOME, else the current working folder), joined with the platform's separator.
namespace ExportFolder {

inline constexpr const char* folderName = "OrvanePOS Exports";

struct Base {
    std::optional<QString> userProfile;  // USERPROFILE
    std::optional<QString> home;         // HOME
    QString workingFolder;

    static Base fromEnvironment(const QProcessEnvironment& environment);
};

// A variable that is set but empty counts as unset: an empty base would put the folder at the
// root of the drive.
QString folderFor(const Base& base, QChar separator);

// Where the folder lies, as the page tells it: "Documents", the platform's separator and the
// folder's name ("Documents\\OrvanePOS Exports" on Windows).
QString shownLocation();

// The folder for this process's environment, with the platform's separator.
QString platformFolder();
QChar platformSeparator();

// A file of the folder written as its bytes come: they go to a temporary file beside it, which
// takes the file's name only at commit(), so that nothing partial is ever found under that
// name. Dropped before commit(), or once commit() has failed, it leaves nothing behind.
class File {
public:
    // Creates the folder (and its parents) and the temporary file. Fails with
    // FileSystemException.
    File(const QString& folder, const QString& name);

    QIODevice& device() { return file_; }
    // Replaces a file of the same name; returns the file's full path. Fails with
    // FileSystemException.
    QString commit();

private:
    QString path_;
    QSaveFile file_;
};

}  // namespace ExportFolder
