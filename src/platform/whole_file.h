#pragma once

#include <QByteArrayView>
#include <QString>
#include <stdexcept>

// A file that could not be written whole; `reason` is the system's own words, for the log.
class WholeFileError : public std::runtime_error {
public:
    WholeFileError(const QString& path, const QString& reason);

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
};

enum class Durability {
    // The system writes it out in its own time: a power cut may leave the earlier file.
    whenTheSystemFlushes,
    // On the disk, with its name, before the call returns: what is done next (a sale sent) may
    // rely on the file surviving a power cut.
    beforeReturning,
};

// Writes `bytes` as the whole of `path` in place of what it held: a reader meets the earlier
// file or the new one, never a part. Every byte's write is checked as it is made, since Qt 6.4's
// QSaveFile loses a buffered write's failure (a full disk) at commit and links a short file in
// place. Throws WholeFileError; the earlier file is then as it was, but for a folder that could
// not be synced after the new file took its name (beforeReturning), which holds the new file.
void writeWholeFile(const QString& path, QByteArrayView bytes, Durability durability);
