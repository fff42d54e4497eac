#include "platform/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#include <string>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <system_error>
#endif

WholeFileError::WholeFileError(const QString& path, const QString& reason)
    : std::runtime_error("a file could not be written whole"), path_(path), reason_(reason) {}

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw WholeFileError(path, reason);
}

#ifdef Q_OS_WIN

void syncBytes(QFile& file, const QString& path) {
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())))) {
        fail(path, qt_error_string(static_cast<int>(GetLastError())));
    }
}

// The move itself on the disk before it returns.
void moveInPlace(const QString& from, const QString& path) {
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(path).toStdWString();
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(path, qt_error_string(static_cast<int>(GetLastError())));
    }
}

#else

void syncBytes(QFile& file, const QString& path) {
    if (::fdatasync(file.handle()) != 0) {
        fail(path, qt_error_string(errno));
    }
}

// A file's new name lives in its folder, which the system writes out apart from the file.
void moveInPlace(const QString& from, const QString& path) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error) {
        fail(path, QString::fromStdString(error.message()));
    }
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

// The file beside its place with its bytes on the disk, then moved there with the move on the
// disk too: two syncs, the fewest that keep a power cut from leaving a name whose bytes are
// lost. QSaveFile would sync the file a second time and drop that sync's failure, and its
// rename is not synced at all.
void writeDurably(const QString& path, QByteArrayView bytes) {
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        fail(path, temporary.errorString());
    }
    if (temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush()) {
        fail(path, temporary.errorString());
    }
    syncBytes(temporary, path);
    temporary.close();
    moveInPlace(temporary.fileName(), path);
    temporary.setAutoRemove(false);
}

}  // namespace

void writeWholeFile(const QString& path, QByteArrayView bytes, Durability durability) {
    if (durability == Durability::beforeReturning) {
        return writeDurably(path, bytes);
    }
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
    if (!file.commit()) {
        fail(path, file.errorString());
    }
}
