#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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
    explicit PendingSaleStore(QString folder) : folder_(std::move(folder)) {}

    // The user's local data folder: ~/.local/share/OrvanePOS/pending-sales on Linux,
    // %LOCALAPPDATA%\OrvanePOS\pending-sales on Windows. Local, not roaming: the sales are
    // this PC's.
    static QString platformFolder();

    const QString& folder() const { return folder_; }

    // Throws PendingSaleStoreError when the sale could not be written; an earlier file of the
    // same sale is then as it was.
    void save(const PendingSale& sale);
    // False when the sale's file is still there.
    bool remove(const QString& clientRequestId);

    struct Contents {
        QList<PendingSale> sales;  // oldest first
        // The files that could not be read, by the name they now have: set aside, or left in
        // place when even that failed (see leftInPlace).
        QStringList setAside;
        QStringList leftInPlace;
    };
    // Every kept sale. A damaged or unreadable file is renamed aside as it is met.
    Contents read();

private:
    QString pathOf(const QString& clientRequestId) const;

    QString folder_;
};
