#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "app/refresh_load.h"
#include "models/operations.h"

// The store server's health and its backups as the operations page shows them. The controller
// owns it and decides when a loader's answer is stored.
class OperationsState {
public:
    // `restoreEnded` is called as a stored status reports a restore over that the status stored
    // before reported running, or did not report at all.
    explicit OperationsState(std::function<void()> restoreEnded = {})
        : restoreEnded_(std::move(restoreEnded)) {}

    const std::optional<OperationsStatus>& operationsStatus() const { return status_; }
    const QList<BackupFile>& backups() const { return backups_; }
    bool isListed(const BackupFile& backup) const;

    RefreshLoad loadStatus(ApiClientPtr client);
    RefreshLoad loadBackups(ApiClientPtr client);
    // The status and the backups, stored together.
    RefreshLoad refresh(ApiClientPtr client);
    void reset() {
        status_.reset();
        backups_.clear();
    }

private:
    std::function<void()> restoreEnded_;
    std::optional<OperationsStatus> status_;
    QList<BackupFile> backups_;
};
