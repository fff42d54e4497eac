#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "models/pending_sale.h"

class PendingSaleStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sales this PC sent whose answers it has not read, one file each in a folder of this PC,
// so that a retry outlives a logout, a crash or a power cut. A file is written whole or not at
// all; one that cannot be read is renamed aside for a person to look at, never deleted.
class PendingSaleStore {
public:
    // A read opens the newest files up to this many, and none larger than this: both far beyond
    // what a PC keeps (a sale a till, a cart of some hundred lines), so that whatever the folder
    // holds, a login stays quick.
    static constexpr qsizetype filesReadAtMost = 20;
    static constexpr qint64 largestFile = 1024 * 1024;

    explicit PendingSaleStore(QString folder) : folder_(std::move(folder)) {}

    // The user's local data folder: ~/.local/share/OrvanePOS/pending-sales on Linux,
    // %LOCALAPPDATA%\OrvanePOS\pending-sales on Windows. Local, not roaming: the sales are
    // this PC's.
    static QString platformFolder();

    const QString& folder() const { return folder_; }

    // Keeps a sale about to be sent for the first time. Once it returns, the file and its name
    // are on the disk, so that a power cut right after the send still finds the sale. Throws
    // PendingSaleStoreError when the sale could not be written whole, and leaves no file.
    void save(const PendingSale& sale);
    // False when the sale's file is still there.
    bool remove(const QString& clientRequestId);
    // A person's decision: the sale's file is renamed aside in its folder, never deleted, and
    // no later read meets it. The name it now has, none when there was no file; throws
    // PendingSaleStoreError when it stays.
    std::optional<QString> setAside(const QString& clientRequestId);

    struct Contents {
        QList<PendingSale> sales;  // oldest first
        // The files that could not be read, by the name they now have: set aside, or left in
        // place when even that failed (see leftInPlace).
        QStringList setAside;
        QStringList leftInPlace;
        // Older kept files beyond filesReadAtMost, left unread for a later read.
        qsizetype notRead = 0;
    };
    // The kept sales. A file that cannot be read as a sale the till could send (damaged, too
    // large, a link or anything but a regular file) is renamed aside as it is met. Safe off the
    // GUI thread.
    Contents read();

    QString pathOf(const QString& clientRequestId) const;

private:
    QString folder_;
};
