#include "app/app_controller.h"

#include "api/api_client.h"

#include <QDateTime>

#include "app/operations_state.h"
#include "platform/export_folder.h"

// The store server's health and backups, the safe restore, and the exports and support bundles
// saved into the export folder. The steps of one operation run one after the other.

QCoro::Task<void> AppController::reloadOperations() {
    ApiClientPtr client = requireApi();
    // The status is kept when the backup list fails after it.
    auto status = operations_->loadStatus(client);
    co_await applyWhenLoaded(std::move(status));
    auto backups = operations_->loadBackups(client);
    co_await applyWhenLoaded(std::move(backups));
}

QCoro::Task<void> AppController::loadOperations() {
    auto action = run<void>([this] { return reloadOperations(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<BackupFile> AppController::createManualBackup() {
    auto action = run<BackupFile>([this] { return manualBackupSteps(); });
    co_return co_await std::move(action);
}

QCoro::Task<BackupFile> AppController::manualBackupSteps() {
    BackupFile backup = co_await requireApi()->createManualBackup();
    auto reload =
        reloadAfterChange(DesktopRefreshSection::operations, [this] { return reloadOperations(); });
    co_await std::move(reload);
    co_return backup;
}

QCoro::Task<RestoreStarted> AppController::startSafeRestore(BackupFile backup) {
    // One confirmation, one request: a second call while the first is unanswered sends nothing.
    if (restoreSending_) {
        throw ApiException(QStringLiteral("توجد عملية استعادة قيد التنفيذ."), std::nullopt,
                           QStringLiteral("restore_already_running"));
    }
    restoreSending_ = true;
    std::exception_ptr failure;
    std::optional<RestoreStarted> started;
    try {
        auto action = run<RestoreStarted>([this, backup] { return restoreSteps(backup); });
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

QCoro::Task<RestoreStarted> AppController::restoreSteps(BackupFile backup) {
    ApiClientPtr client = requireApi();
    // The confirmation names a backup the server listed, never a name typed or made up here.
    if (!operations_->isListed(backup)) {
        throw ApiException(QStringLiteral("ملف النسخة الاحتياطية غير موجود."), std::nullopt,
                           QStringLiteral("backup_file_not_found"));
    }
    RestoreStarted started = co_await client->startSafeRestore(backup);
    auto reload = reloadAfterChange(DesktopRefreshSection::operations, [this] {
        return applyWhenLoaded(operations_->loadStatus(requireApi()));
    });
    co_await std::move(reload);
    co_return started;
}

void AppController::reloadAfterRestore() {
    for (DesktopRefreshSection section : desktopRefreshSections) {
        // The status that told of the restore has just been stored.
        if (section != DesktopRefreshSection::operations) {
            staleSections_.insert(section);
        }
    }
    // The status may have come inside an action, whose end would drop refreshes started under
    // it: they start at the first notification with no action running.
    disconnect(restoreReloadWait_);
    const std::weak_ptr<ApiClient> login = api_;
    restoreReloadWait_ = connect(this, &AppController::changed, this, [this, login] {
        if (busy_) {
            return;
        }
        disconnect(restoreReloadWait_);
        if (api_ && login.lock() == api_) {
            // Not awaited: each section's refresh stands on its own and fails quietly.
            refreshStaleSections();
        }
    });
}

QCoro::Task<void> AppController::refreshStaleSections() {
    const QPointer<AppController> self(this);
    for (DesktopRefreshSection section : desktopRefreshSections) {
        if (!self) {
            co_return;
        }
        if (staleSections_.contains(section)) {
            auto refreshing = refreshDesktopSection(section);
            co_await std::move(refreshing);
        }
    }
}

QCoro::Task<QString> AppController::exportOperationsData(QString dataset) {
    auto action = run<QString>([this, dataset] { return exportSteps(dataset); });
    co_return co_await std::move(action);
}

QCoro::Task<QString> AppController::exportSteps(QString dataset) {
    co_return co_await requireApi()->saveOperationsExport(
        dataset, ExportFolder::platformFolder(),
        QStringLiteral("orvane_") + dataset + u'_' + fileTimestamp() + QStringLiteral(".csv"));
}

QCoro::Task<QString> AppController::createSupportBundle() {
    auto action = run<QString>([this] { return supportBundleSteps(); });
    co_return co_await std::move(action);
}

QCoro::Task<QString> AppController::supportBundleSteps() {
    co_return co_await requireApi()->saveSupportBundle(
        ExportFolder::platformFolder(),
        QStringLiteral("orvane_support_") + fileTimestamp() + QStringLiteral(".zip"));
}

QString AppController::fileTimestamp() const {
    const QDateTime now = localClock_ ? localClock_() : QDateTime::currentDateTime();
    return QString::number(now.date().year()) + now.toString(QStringLiteral("MMdd_HHmmss"));
}

const OperationsState& AppController::operations() const {
    return *operations_;
}
