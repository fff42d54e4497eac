#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/operations.h"

class AppController;

// The store server's health and backups as the operations page shows them, the safe restore,
// and the exports and support bundles saved into the export folder. The steps of one operation
// run one after the other.
class OperationsFeature {
public:
    // How often the status is read while a restore runs.
    static constexpr int restoreFollowMs = 5000;

    explicit OperationsFeature(AppController& controller);

    const std::optional<OperationsStatus>& operationsStatus() const { return status_; }
    const QList<BackupFile>& backups() const { return backups_; }
    // How many restores a status has reported over since another showed them running (or
    // did not show them), and the last of them: the screen tells each end once, whatever page
    // is shown.
    quint64 restoreEndsSeen() const { return restoreEnds_; }
    const std::optional<RestoreStatus>& endedRestore() const { return endedRestore_; }
    bool isListed(const BackupFile& backup) const;

    // The status, then the backups, keeping the last error. A recorded backup or restore is
    // not made to look failed by the reload after it; a restore is sent once per call and only
    // for a listed backup; exports and bundles are saved into the export folder and their full
    // path returned.
    QCoro::Task<void> loadOperations();
    QCoro::Task<Recorded<BackupFile>> createManualBackup();
    QCoro::Task<Recorded<RestoreStarted>> startSafeRestore(BackupFile backup);
    QCoro::Task<QString> exportOperationsData(QString dataset);
    QCoro::Task<QString> createSupportBundle();
    // The local time as yyyyMMdd_HHmmss, which names the saved files.
    QString fileTimestamp() const;
    // Tests fix the local time that names saved files.
    void setLocalClock(std::function<QDateTime()> clock) { localClock_ = std::move(clock); }

    // A manual backup; the backup list shows one more backup once it is made. Both are read
    // again with the status after a lost answer.
    ChangeDescription<NoAnswer, BackupFile> backupChange();
    // A safe restore from a listed backup; a restore under way shows in the server's status.
    ChangeDescription<BackupFile, RestoreStarted> restoreChange();

    // The status and the backups, stored together. A stored status that reports a restore over
    // that the status stored before reported running, or did not report at all, tells the
    // controller, which reloads every list.
    RefreshLoad refresh(ApiClientPtr client);
    void reset();

    // From a restore's start, or a status that reports one running, until a status reports it
    // over, the status is refreshed on a timer of its own, whatever page is open: the client
    // reloads after the restore even when nobody looks at the operations page.
    bool followsRestore() const { return restoreFollow_.isActive(); }
    // Tests shorten the interval.
    void setRestoreFollowInterval(int ms) { restoreFollow_.setInterval(ms); }

private:
    RefreshLoad loadStatus(ApiClientPtr client);
    RefreshLoad loadBackups(ApiClientPtr client);
    QCoro::Task<void> reloadOperations();
    QCoro::Task<Recorded<BackupFile>> manualBackupSteps();
    QCoro::Task<Recorded<RestoreStarted>> restoreSteps(BackupFile backup);
    QCoro::Task<QString> exportSteps(QString dataset);
    QCoro::Task<QString> supportBundleSteps();

    AppController& controller_;
    std::optional<OperationsStatus> status_;
    QList<BackupFile> backups_;
    std::function<QDateTime()> localClock_;
    bool restoreSending_ = false;
    // The restore this client started, until a status reports it (the server may list it late).
    std::optional<QString> startedRestore_;
    // Goes on growing across logouts: a frame made after one starts from it.
    quint64 restoreEnds_ = 0;
    std::optional<RestoreStatus> endedRestore_;
    QTimer restoreFollow_;
};
