/*
 * Reads the store server's operations answers (backups, restore jobs and health) and holds the
 * tests and texts the operations page builds from them. A new status is compared with an earlier
 * one through reportsRestoreEndedSince, and its version fields are compared through
 * semanticVersionCore and versionsCompatible. The byte, disk and notice helpers only shape figures
 * and paths for display.
 */
#include "models/operations.h"

#include <QRegularExpression>

#include "core/json_reader.h"
#include "core/text.h"

BackupFile BackupFile::fromJson(const Json& value) {
    const JsonReader json(value);
    BackupFile backup;
    backup.fileName = json.string("fileName");
    backup.fileSizeBytes = json.integer("fileSizeBytes");
    backup.createdAtUtc = json.date("createdAtUtc");
    backup.sha256 = json.optString("sha256");
    return backup;
}

bool RestoreStatus::isRunning() const {
    // Exact, case-sensitive words: "Started" or "completed" both count as not running.
    return status == u"started" || status == u"validated" || status == u"restoring";
}

RestoreStatus RestoreStatus::fromJson(const Json& value) {
    const JsonReader json(value);
    RestoreStatus restore;
    restore.jobId = json.string("jobId");
    restore.status = json.string("status");
    // The two backup file names are read and dropped; only the reader's checks on them apply.
    restore.message = json.string("message");
    (void)json.optString("backupFileName");
    (void)json.optString("preRestoreBackupFileName");
    restore.updatedAtUtc = json.date("updatedAtUtc");
    return restore;
}

RestoreStarted RestoreStarted::fromJson(const Json& value) {
    const JsonReader json(value);
    RestoreStarted started;
    started.jobId = json.string("jobId");
    // status and message must be strings but are not kept; only jobId is.
    json.requireString("status");
    json.requireString("message");
    return started;
}

OperationsStatus OperationsStatus::fromJson(const Json& value) {
    const JsonReader json(value);
    OperationsStatus status;
    status.apiReachable = json.boolean("apiReachable");
    status.databaseReachable = json.boolean("databaseReachable");
    status.databaseLatencyMilliseconds = json.number("databaseLatencyMilliseconds");
    status.serviceName = json.string("serviceName");
    status.serviceStatus = json.string("serviceStatus");
    status.apiVersion = json.string("apiVersion");
    status.clientVersion = json.string("clientVersion");
    status.schemaVersion = json.string("schemaVersion");
    status.diskTotalBytes = json.integer("diskTotalBytes");
    status.diskFreeBytes = json.integer("diskFreeBytes");
    // A lastRestore that is not an object, null for one, leaves the optional empty instead of
    // failing the parse.
    if (const Json& restore = json.raw("lastRestore"); restore.is_object()) {
        status.lastRestore = RestoreStatus::fromJson(restore);
    }
    (void)json.date("serverTimeUtc");
    json.requireString("operatingSystem");
    if (const Json& latest = json.raw("latestBackup"); latest.is_object()) {
        (void)BackupFile::fromJson(latest);
    }
    return status;
}

std::optional<QString> OperationsStatus::semanticVersionCore(const QString& text) {
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]+)\\.([0-9]+)\\.([0-9]+)(?:\\+[0-9]+)?$"));
    // Only the three captured groups are joined back, which is how a build suffix such as "+57" is
    // dropped.
    const QRegularExpressionMatch match = pattern.match(trimText(text));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1) + u'.' + match.captured(2) + u'.' + match.captured(3);
}

bool OperationsStatus::versionsCompatible() const {
    const std::optional<QString> client = semanticVersionCore(clientVersion);
    const std::optional<QString> api = semanticVersionCore(apiVersion);
    // Both sides must parse: "1.4.2+3" against "1.4.2+9" with schema "014" is compatible, while
    // "1.4.2" against "1.4.3", or any version that does not parse, is not.
    return client && api && *client == *api &&
           schemaVersion == QLatin1String(expectedSchemaVersion);
}

bool OperationsStatus::reportsRestoreEndedSince(const OperationsStatus& earlier) const {
    // No restore reported, or one still running, is never an ended restore.
    if (!lastRestore || lastRestore->isRunning()) {
        return false;
    }
    const std::optional<RestoreStatus>& before = earlier.lastRestore;
    // It has ended since `earlier` when `earlier` knew no restore, knew a different job, or saw
    // this same job still running; the same finished job seen in both gives false, so one end is
    // reported once.
    return !before || before->jobId != lastRestore->jobId || before->isRunning();
}

bool isOperationsExportDataset(const QString& name) {
    for (const char* dataset : operationsExportDatasets) {
        if (name == QLatin1String(dataset)) {
            return true;
        }
    }
    return false;
}

QString backupCreatedNotice(const QString& fileName) {
    return QStringLiteral("تم إنشاء النسخة: ") + leftToRightIsolate(fileName);
}

QString dataExportedNotice(const QString& label, const QString& path) {
    return QStringLiteral("تم تصدير ") + label + QStringLiteral(" إلى:") + u'\n' +
           leftToRightIsolate(path);
}

QString supportBundleSavedNotice(const QString& path) {
    return QStringLiteral("تم حفظ حزمة الدعم في:") + u'\n' + leftToRightIsolate(path);
}

QString byteCountText(qint64 bytes) {
    if (bytes < 1) {
        return QStringLiteral("غير معروف");
    }
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // The unit index stops at 4, so sizes from 1024 TB up stay in TB: 2^50 bytes reads "1024.0
    // TB", while 1536 divides once to "1.5 KB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const QString number = unit == 0 ? QString::number(bytes) : QString::number(value, 'f', 1);
    return number + u' ' + QLatin1String(units[unit]);
}

double diskUsedShare(qint64 totalBytes, qint64 freeBytes) {
    if (totalBytes <= 0) {
        return 0;
    }
    // A total of 100 and 5 free give 0.95, which diskShareIsCritical marks; free above total gives
    // a negative share.
    return 1.0 - static_cast<double>(freeBytes) / static_cast<double>(totalBytes);
}
