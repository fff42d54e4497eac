#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "http_server.h"
#include "store.h"

namespace store_server {

struct StoreServerOptions;

// Health, backups, the safe restore, exports and the support bundle of the administrator's
// operations page. A backup keeps the shop's whole state beside its JSON snapshot file; the
// restore brings that state back once the file's SHA-256 still matches. A QObject for the timers
// that move a restore along.
class OperationsRoutes : public QObject, public StoreRoutes {
public:
    OperationsRoutes(Store& store, const StoreServerOptions& options)
        : StoreRoutes(store), options_(options) {}

    HttpResponse operationsStatus(const HttpRequest& request) const;
    HttpResponse backupList() const;
    HttpResponse createBackup();
    HttpResponse startRestore(const QString& fileName, const HttpRequest& request);
    HttpResponse exportDataset(const QString& dataset) const;
    HttpResponse supportBundle(const HttpRequest& request) const;

    // The folder the backups are written to.
    QString backupFolder() const;
    struct BackupRecord;
    const BackupRecord& writeBackup(const QString& kind);
    // Keeps the latest requests for the support bundle: method, path and status only.
    void logRequest(const HttpRequest& request, const HttpResponse& response);

private:
    struct ShopState;
    ShopState captureShop() const;
    void restoreShop(const ShopState& state);
    Json snapshotJson() const;
    Json backupJson(const BackupRecord& backup) const;
    void advanceRestore(const QString& jobId);
    void setRestoreState(const QString& status, const QString& message);

    const StoreServerOptions& options_;
    std::unique_ptr<QTemporaryDir> temporaryBackupFolder_;
    QList<std::shared_ptr<BackupRecord>> backups_;  // newest first
    Json lastRestore_;                              // null until a restore was started
    QString restoreJobId_;
    std::shared_ptr<BackupRecord> restoreSource_;
    bool restoreRunning_ = false;
    QStringList requestLog_;  // the latest requests, method, path and status only
};

}  // namespace store_server
