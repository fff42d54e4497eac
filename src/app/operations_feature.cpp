/*
 * Tracks the server's operations status and backup list, starts manual backups and safe restores,
 * and saves exports and support bundles. loadStatus and loadBackups return apply steps that store
 * their answers; refresh and reloadOperations run the status before the backups. Starting a
 * restore sets startedRestore_ and the follow timer, which asks for an operations refresh on each
 * tick until a stored status reports the restore over. At that point restoreEnds_ grows and the
 * controller reloads after the restore. User actions run through controller_.run.
 */
#include "app/operations_feature.h"

#include "api/api_operations.h"
#include "app/app_controller.h"
#include "core/api_exception.h"
#include "core/text.h"
#include "platform/export_folder.h"

OperationsFeature::OperationsFeature(AppController& controller) : controller_(controller) {
    restoreFollow_.setInterval(restoreFollowMs);
    // The controller is the connection's context object, so the slot is dropped if the controller
    // is destroyed.
    QObject::connect(&restoreFollow_, &QTimer::timeout, &controller_, [this] {
        // Not awaited: a failed read (the server may be restarting) is tried on the next tick.
        controller_.refreshDesktopSection(DesktopRefreshSection::operations);
    });
}

// Matches by file name only; no other field of the backup is compared.
bool OperationsFeature::isListed(const BackupFile& backup) const {
    for (const BackupFile& known : backups_) {
        if (known.fileName == backup.fileName) {
            return true;
        }
    }
    return false;
}

RefreshLoad OperationsFeature::loadStatus(ApiClientPtr client) {
    OperationsStatus status = co_await ApiOperations::getOperationsStatus(*client);
    co_return RefreshApply([this, status = std::move(status)]() mutable {
        // Computed against the status stored before, so the first status after a reset never
        // counts as an end.
        const bool restoreEnded = status_ && status.reportsRestoreEndedSince(*status_);
        status_ = std::move(status);
        const std::optional<RestoreStatus>& restore = status_->lastRestore;
        // startedRestore_ is held until the server's status names the same job. Once it does,
        // following depends only on whether that status says the restore is running.
        if (startedRestore_ && restore && restore->jobId == *startedRestore_) {
            startedRestore_.reset();
        }
        if (startedRestore_ || (restore && restore->isRunning())) {
            // Checked so a running timer is not restarted, which would push its next tick back by
            // a full interval.
            if (!restoreFollow_.isActive()) {
                restoreFollow_.start();
            }
        } else {
            restoreFollow_.stop();
        }
        if (restoreEnded) {
            // restoreEnds_ only grows, so a screen comparing it with its last seen value reports
            // each end once.
            ++restoreEnds_;
            endedRestore_ = restore;
            controller_.reloadAfterRestore();
        }
    });
}

RefreshLoad OperationsFeature::loadBackups(ApiClientPtr client) {
    QList<BackupFile> backups = co_await ApiOperations::getOperationBackups(*client);
    co_return replaceWith(backups_, std::move(backups));
}

RefreshLoad OperationsFeature::refresh(ApiClientPtr client) {
    return inTurn([this, client] { return loadStatus(client); },
                  [this, client] { return loadBackups(client); });
}

void OperationsFeature::reset() {
    status_.reset();
    backups_.clear();
    startedRestore_.reset();
    endedRestore_.reset();
    restoreFollow_.stop();
}

QCoro::Task<void> OperationsFeature::reloadOperations() {
    ApiClientPtr client = controller_.requireApi();
    // The status is kept when the backup list fails after it.
    auto status = loadStatus(client);
    co_await applyWhenLoaded(std::move(status));
    auto backups = loadBackups(client);
    co_await applyWhenLoaded(std::move(backups));
}

QCoro::Task<void> OperationsFeature::loadOperations() {
    auto action =
        controller_.run<void>([this] { return reloadOperations(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<BackupFile>> OperationsFeature::createManualBackup() {
    auto action = controller_.run<Recorded<BackupFile>>([this] { return manualBackupSteps(); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<BackupFile>> OperationsFeature::manualBackupSteps() {
    BackupFile backup = co_await ApiOperations::createManualBackup(*controller_.requireApi());
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::operations,
                                                [this] { return reloadOperations(); });
    const Reloaded reloaded = co_await std::move(reload);
    // The backup is returned as made even when the reload after it fails; the failure only travels
    // beside it.
    co_return Recorded<BackupFile>{std::move(backup), reloaded.failure};
}

QCoro::Task<Recorded<RestoreStarted>> OperationsFeature::startSafeRestore(BackupFile backup) {
    // One confirmation, one request: a second call while the first is unanswered sends nothing.
    if (restoreSending_) {
        throw ApiException(QStringLiteral("توجد عملية استعادة قيد التنفيذ."), std::nullopt,
                           QStringLiteral("restore_already_running"));
    }
    restoreSending_ = true;
    // The failure is caught and rethrown after the flag is cleared, so a failed or refused restore
    // never leaves restoreSending_ set to block the next call.
    std::exception_ptr failure;
    std::optional<Recorded<RestoreStarted>> started;
    try {
        auto action = controller_.run<Recorded<RestoreStarted>>(
            [this, backup] { return restoreSteps(backup); });
        started = co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    restoreSending_ = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*started);
}

QCoro::Task<Recorded<RestoreStarted>> OperationsFeature::restoreSteps(BackupFile backup) {
    ApiClientPtr client = controller_.requireApi();
    // The confirmation names a backup the server listed, never a name typed or made up here.
    if (!isListed(backup)) {
        throw ApiException(QStringLiteral("ملف النسخة الاحتياطية غير موجود."), std::nullopt,
                           QStringLiteral("backup_file_not_found"));
    }
    RestoreStarted started = co_await ApiOperations::startSafeRestore(*client, backup);
    // Set before the status reload, so even if that reload fails, the timer keeps following the
    // job until a status names it.
    startedRestore_ = started.jobId;
    restoreFollow_.start();
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::operations, [this] {
        // Only the status is reloaded after a restore starts; the backup list keeps its last
        // value.
        return applyWhenLoaded(loadStatus(controller_.requireApi()));
    });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<RestoreStarted>{std::move(started), reloaded.failure};
}

QCoro::Task<QString> OperationsFeature::exportOperationsData(QString dataset) {
    auto action = controller_.run<QString>([this, dataset] { return exportSteps(dataset); });
    co_return co_await std::move(action);
}

QCoro::Task<QString> OperationsFeature::exportSteps(QString dataset) {
    // The dataset string goes both to the request and into the file name, between a fixed prefix
    // and the timestamp.
    co_return co_await ApiOperations::saveOperationsExport(
        *controller_.requireApi(), dataset, ExportFolder::platformFolder(),
        QStringLiteral("orvane_") + dataset + u'_' + fileTimestamp() + QStringLiteral(".csv"));
}

QCoro::Task<QString> OperationsFeature::createSupportBundle() {
    auto action = controller_.run<QString>([this] { return supportBundleSteps(); });
    co_return co_await std::move(action);
}

QCoro::Task<QString> OperationsFeature::supportBundleSteps() {
    co_return co_await ApiOperations::saveSupportBundle(
        *controller_.requireApi(), ExportFolder::platformFolder(),
        QStringLiteral("orvane_support_") + fileTimestamp() + QStringLiteral(".zip"));
}

QString OperationsFeature::fileTimestamp() const {
    // Falls back to the current local time when no clock is set.
    const QDateTime now = localClock_ ? localClock_() : QDateTime::currentDateTime();
    // The year comes from QString::number and the rest from the format, giving the year followed
    // by MMdd_HHmmss with month, day and time fields two digits each.
    return QString::number(now.date().year()) + now.toString(QStringLiteral("MMdd_HHmmss"));
}

ChangeDescription<NoAnswer, BackupFile> OperationsFeature::backupChange() {
    ChangeDescription<NoAnswer, BackupFile> change;
    change.send = [this](NoAnswer) { return createManualBackup(); };
    change.changeName = [](const NoAnswer&) { return QStringLiteral("نسخة احتياطية جديدة"); };
    change.recordedText = [](const NoAnswer&, const BackupFile& made) {
        return backupCreatedNotice(made.fileName);
    };
    // The whole backup count stands for this change, since a new backup adds one listed file
    // whatever its name.
    change.timesShown = [this](const NoAnswer&) { return backups_.size(); };
    change.reload = [this] { return reloadOperations(); };
    return change;
}

ChangeDescription<BackupFile, RestoreStarted> OperationsFeature::restoreChange() {
    ChangeDescription<BackupFile, RestoreStarted> change;
    change.send = [this](BackupFile chosen) { return startSafeRestore(std::move(chosen)); };
    change.changeName = [](const BackupFile& chosen) {
        return QStringLiteral("بدء الاستعادة الآمنة من ") + leftToRightIsolate(chosen.fileName);
    };
    change.recordedText = [](const BackupFile&, const RestoreStarted& started) {
        return QStringLiteral("بدأ التحقق والاستعادة الآمنة (") + started.jobId +
               QStringLiteral("). قد ينقطع الاتصال مؤقتًا ثم تعود الخدمة تلقائيًا.");
    };
    // A restore under way shows in the server's status.
    change.timesShown = [this](const BackupFile&) {
        // Yields at most one: any running restore counts, whichever backup it came from.
        return status_ && status_->lastRestore && status_->lastRestore->isRunning() ? qsizetype(1)
                                                                                    : qsizetype(0);
    };
    change.reload = [this] { return reloadOperations(); };
    return change;
}
