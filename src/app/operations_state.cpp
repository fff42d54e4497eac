/*
 * Holds the operations status and backup list for the operations page. The loaders return apply
 * steps that store their answers, and storing a status that reports a restore ended since the
 * previous one calls the optional restoreEnded_ callback.
 */
#include "app/operations_state.h"

#include "api/api_client.h"

bool OperationsState::isListed(const BackupFile& backup) const {
    for (const BackupFile& known : backups_) {
        if (known.fileName == backup.fileName) {
            return true;
        }
    }
    return false;
}

RefreshLoad OperationsState::loadStatus(ApiClientPtr client) {
    OperationsStatus status = co_await client->getOperationsStatus();
    co_return RefreshApply([this, status = std::move(status)]() mutable {
        // No callback for the first status stored, as nothing came before it.
        const bool restoreEnded = status_ && status.reportsRestoreEndedSince(*status_);
        status_ = std::move(status);
        if (restoreEnded && restoreEnded_) {
            restoreEnded_();
        }
    });
}

RefreshLoad OperationsState::loadBackups(ApiClientPtr client) {
    QList<BackupFile> backups = co_await client->getOperationBackups();
    co_return replaceWith(backups_, std::move(backups));
}

RefreshLoad OperationsState::refresh(ApiClientPtr client) {
    return inTurn([this, client] { return loadStatus(client); },
                  [this, client] { return loadBackups(client); });
}
