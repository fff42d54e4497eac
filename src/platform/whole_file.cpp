#include "platform/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QTemporaryFile>
#include <io.h>
#include <windows.h>
#include <string>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#endif

WholeFileError::WholeFileError(const QString& path, const QString& reason)
    : std::runtime_error("a file could not be written whole"), path_(path), reason_(reason) {}

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw WholeFileError(path, reason);
}

#ifdef Q_OS_WIN

// QSaveFile's rename is not written through, so its new name could be lost with the power:
// the file is written out beside its place, then moved there with the move itself on the disk.
void writeThrough(const QString& path, QByteArrayView bytes) {
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        fail(path, temporary.errorString());
    }
    if (temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush()) {
        fail(path, temporary.errorString());
    }
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(temporary.handle())))) {
        fail(path, qt_error_string(static_cast<int>(GetLastError())));
    }
    temporary.close();
    const std::wstring from = QDir::toNativeSeparators(temporary.fileName()).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(path, qt_error_string(static_cast<int>(GetLastError())));
    }
    temporary.setAutoRemove(false);
}

#else

// A file's new name lives in its folder, which the system writes out apart from the file.
void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(path, qt_error_string(errno));
    }
    const bool synced = ::fsync(descriptor) == 0;
    const QString reason = synced ? QString() : qt_error_string(errno);
    ::close(descriptor);
    if (!synced) {
        fail(path, reason);
    }
}

#endif

}  // namespace

void writeWholeFile(const QString& path, QByteArrayView bytes, Durability durability) {
#ifdef Q_OS_WIN
    if (durability == Durability::beforeReturning) {
        return writeThrough(path, bytes);
    }
#endif
    QSaveFile file(path);
    // Unbuffered, so that a failed write is this write's and not the flush's at commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(path, file.errorString());
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
#ifndef Q_OS_WIN
    // commit() syncs the file too but drops the sync's failure.
    if (durability == Durability::beforeReturning && ::fsync(file.handle()) != 0) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        fail(path, reason);
    }
#endif
    if (!file.commit()) {
        fail(path, file.errorString());
    }
#ifndef Q_OS_WIN
    if (durability == Durability::beforeReturning) {
        syncFolderOf(path);
    }
#endif
}
