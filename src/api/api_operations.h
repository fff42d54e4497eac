#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/operations.h"

class ApiClient;

// The store server's health, backups, safe restore, exports and support bundle. A backup name
// or data set that would not stay one path segment is refused before anything is sent; the
// restore is sent once, never again by the client.
namespace ApiOperations {

QCoro::Task<void> checkHealth(ApiClient& client);
QCoro::Task<OperationsStatus> getOperationsStatus(ApiClient& client);
QCoro::Task<QList<BackupFile>> getOperationBackups(ApiClient& client);
QCoro::Task<BackupFile> createManualBackup(ApiClient& client);
QCoro::Task<RestoreStarted> startSafeRestore(ApiClient& client, BackupFile backup);
// Saved into `folder` as they arrive (ApiClient::saveDownload); each returns the file's path.
QCoro::Task<QString> saveOperationsExport(ApiClient& client, QString dataset, QString folder,
                                          QString name);
QCoro::Task<QString> saveSupportBundle(ApiClient& client, QString folder, QString name);
QString uriComponent(const QString& text);
QString backupRestorePath(const QString& fileName);
QString operationsExportPath(const QString& dataset);
// The largest file of each kind: the CSV of 267 sales is 30 KB; a support bundle is a small
// archive of texts.
inline constexpr qint64 maxCsvExportBytes = 256 * 1024 * 1024;
inline constexpr qint64 maxSupportBundleBytes = 64 * 1024 * 1024;

}  // namespace ApiOperations
