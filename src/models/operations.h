#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

// One backup file the store server keeps.
struct BackupFile {
    QString fileName;
    qint64 fileSizeBytes = 0;
    Timestamp createdAtUtc;
    std::optional<QString> sha256;

    static BackupFile fromJson(const Json& value);
};

// The state of the last safe restore as the server reports it; the client sets none of it.
struct RestoreStatus {
    QString jobId;
    QString status;  // "started", "validated", "restoring", "completed", "rolled_back", "failed"
    QString message;
    Timestamp updatedAtUtc;

    // Running while started, validated or restoring (exact words): restores stay blocked.
    bool isRunning() const;

    static RestoreStatus fromJson(const Json& value);
};

// The server's answer to a restore request.
struct RestoreStarted {
    QString jobId;

    static RestoreStarted fromJson(const Json& value);
};

// The health of the store server, its versions and its backup disk.
struct OperationsStatus {
    bool apiReachable = false;
    bool databaseReachable = false;
    double databaseLatencyMilliseconds = 0;
    QString serviceName;
    QString serviceStatus;
    QString apiVersion;
    QString clientVersion;  // as the server reports it back
    QString schemaVersion;
    qint64 diskTotalBytes = 0;
    qint64 diskFreeBytes = 0;
    std::optional<RestoreStatus> lastRestore;

    static constexpr const char* expectedSchemaVersion = "014";

    // Client and server agree on major, minor and patch (build numbers may differ) and the
    // database schema is exactly the one this client knows.
    bool versionsCompatible() const;
    // This status reports a restore as over (whatever its end) that `earlier` reported running
    // or did not report: the server's data may have changed under everything loaded before.
    bool reportsRestoreEndedSince(const OperationsStatus& earlier) const;
    // "1.4.2" for " 1.4.2+57 "; none for a pre-release, a "v", a fourth part or a non-numeric
    // build. Leading zeros stay: "01.4.2" is not "1.4.2".
    static std::optional<QString> semanticVersionCore(const QString& text);

    static OperationsStatus fromJson(const Json& value);
};

// The data sets the operations page exports as CSV, in the order it offers them.
inline constexpr const char* operationsExportDatasets[] = {"products", "stock", "sales",
                                                           "suppliers"};
bool isOperationsExportDataset(const QString& name);

// A byte count as the operations page writes it: below 1 "غير معروف"; otherwise divided by
// 1024 up to four times while at least 1024, no decimal when not divided and one otherwise,
// then B, KB, MB, GB or TB ("512 B", "1.5 KB", "1.0 MB").
QString byteCountText(qint64 bytes);

// The operations page's notices; file names and paths read left to right inside them.
QString backupCreatedNotice(const QString& fileName);  // "تم إنشاء النسخة: " …
QString dataExportedNotice(const QString& label, const QString& path);  // "تم تصدير " …
QString supportBundleSavedNotice(const QString& path);  // "تم حفظ حزمة الدعم في:" …

// The used share of the backup disk, 1 − free ÷ total, or 0 when the total is not above 0;
// not clamped (the bar clamps, the red test does not).
double diskUsedShare(qint64 totalBytes, qint64 freeBytes);
inline bool diskShareIsCritical(double usedShare) {
    return usedShare >= 0.9;
}
