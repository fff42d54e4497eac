#include "api/api_client.h"

#include <QUrl>

#include "core/json_reader.h"
#include "core/query_string.h"

// The store server's health, its backups, the safe restore, the data exports and the support
// bundle. Request options are named before the request is awaited (the g++ 12 trap,
// docs/architecture.md).

using namespace std::chrono_literals;

namespace {

constexpr auto kManualBackupHeadLimit = 600s;
constexpr auto kRestoreHeadLimit = 720s;

[[noreturn]] void refuseRequestPath() {
    throw ApiException(QStringLiteral("مسار الطلب داخل التطبيق غير صالح."), std::nullopt,
                       QStringLiteral("invalid_request_path"));
}

QString withClientVersion(const char* path) {
    return QueryString()
        .addText(QStringLiteral("clientVersion"), QString::fromLatin1(ApiClient::clientVersion))
        .appendTo(QString::fromLatin1(path));
}

}  // namespace

QString ApiClient::uriComponent(const QString& text) {
    // Unreserved as a URI component: letters, digits and - _ . ! ~ * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString ApiClient::backupRestorePath(const QString& fileName) {
    // "." and ".." survive percent-encoding, and resolving the address would then send the
    // restore to another path; a separator would name another backup.
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(u'/') ||
        fileName.contains(u'\\')) {
        refuseRequestPath();
    }
    return QStringLiteral("/api/admin/operations/backups/") + uriComponent(fileName) +
           QStringLiteral("/restore");
}

QString ApiClient::operationsExportPath(const QString& dataset) {
    if (!isOperationsExportDataset(dataset)) {
        refuseRequestPath();
    }
    return QStringLiteral("/api/admin/operations/export/") + uriComponent(dataset);
}

QCoro::Task<OperationsStatus> ApiClient::getOperationsStatus() {
    const auto answer = co_await request("GET", withClientVersion("/api/admin/operations/status"));
    co_return OperationsStatus::fromJson(*answer);
}

QCoro::Task<QList<BackupFile>> ApiClient::getOperationBackups() {
    const auto answer = co_await request("GET", QStringLiteral("/api/admin/operations/backups"));
    co_return JsonReader::readList<BackupFile>(*answer);
}

QCoro::Task<BackupFile> ApiClient::createManualBackup() {
    const RequestOptions options = RequestOptions().withResponseTimeout(kManualBackupHeadLimit);
    const auto answer =
        co_await request("POST", QStringLiteral("/api/admin/operations/backups"), options);
    co_return BackupFile::fromJson(JsonReader(*answer).raw("backup"));
}

QCoro::Task<RestoreStarted> ApiClient::startSafeRestore(BackupFile backup) {
    const QString path = backupRestorePath(backup.fileName);
    const RequestOptions options =
        RequestOptions()
            .withBody(Json{{"confirmation", toStd(QStringLiteral("RESTORE ") + backup.fileName)}})
            .withResponseTimeout(kRestoreHeadLimit);
    const auto answer = co_await request("POST", path, options);
    co_return RestoreStarted::fromJson(*answer);
}

QCoro::Task<QString> ApiClient::saveOperationsExport(QString dataset, QString folder,
                                                     QString name) {
    // The data set is checked before a file is made for it.
    co_return co_await saveDownload(operationsExportPath(dataset), maxCsvExportBytes, folder, name);
}

QCoro::Task<QString> ApiClient::saveSupportBundle(QString folder, QString name) {
    co_return co_await saveDownload(withClientVersion("/api/admin/operations/support-bundle"),
                                    maxSupportBundleBytes, folder, name);
}
