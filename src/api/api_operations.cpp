/*
 * Builds and sends the server's administrative operations. Path helpers percent-encode backup file
 * names and data-set names and refuse any that could reach another route, so every path is settled
 * before its request is awaited. Manual backup and restore get their own answer time limits, and
 * the export and support bundle are written to files through saveDownload.
 */
#include "api/api_operations.h"

#include "api/api_client.h"

#include <QUrl>

#include "core/json_reader.h"
#include "core/query_string.h"

// The store server's health, its backups, the safe restore, the data exports and the support
// bundle. Request options are named before the request is awaited (the g++ 12 trap,
// docs/architecture.md).

using namespace std::chrono_literals;

namespace {

// These are much longer than RequestOptions' default 15000 ms: 600 s is 10 minutes and 720 s is 12
// minutes.
constexpr auto kManualBackupHeadLimit = 600s;
constexpr auto kRestoreHeadLimit = 720s;

[[noreturn]] void refuseRequestPath() {
    throw ApiException(QStringLiteral("مسار الطلب داخل التطبيق غير صالح."), std::nullopt,
                       QStringLiteral("invalid_request_path"));
}

// The client version is appended as a clientVersion query parameter to the given fixed path.
QString withClientVersion(const char* path) {
    return QueryString()
        .addText(QStringLiteral("clientVersion"), QString::fromLatin1(ApiClient::clientVersion))
        .appendTo(QString::fromLatin1(path));
}

}  // namespace

// For example, "a b+c" becomes "a%20b%2Bc".
QString ApiOperations::uriComponent(const QString& text) {
    // Unreserved as a URI component: letters, digits and - _ . ! ~ * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString ApiOperations::backupRestorePath(const QString& fileName) {
    // "." and ".." survive percent-encoding, and resolving the address would then send the
    // restore to another path; a separator would name another backup.
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(u'/') ||
        fileName.contains(u'\\')) {
        refuseRequestPath();
    }
    return QStringLiteral("/api/admin/operations/backups/") + uriComponent(fileName) +
           QStringLiteral("/restore");
}

QString ApiOperations::operationsExportPath(const QString& dataset) {
    // Only data sets that isOperationsExportDataset accepts make a path; any other name is refused
    // as an invalid request path.
    if (!isOperationsExportDataset(dataset)) {
        refuseRequestPath();
    }
    return QStringLiteral("/api/admin/operations/export/") + uriComponent(dataset);
}

QCoro::Task<void> ApiOperations::checkHealth(ApiClient& client) {
    const std::optional<Json> answer =
        co_await client.request("GET", QStringLiteral("/api/health"));
    // A non-object answer is a shape failure rather than a user message.
    if (!answer->is_object()) {
        throw JsonShapeException("health answer is not an object");
    }
    const auto status = answer->find("status");
    // Only the exact string "ok" passes; a missing or non-string status fails the same way.
    if (status == answer->end() || !status->is_string() || status->get<std::string>() != "ok") {
        throw ApiException(QStringLiteral("الخادم رد بحالة غير متوقعة."));
    }
}

QCoro::Task<OperationsStatus> ApiOperations::getOperationsStatus(ApiClient& client) {
    const auto answer =
        co_await client.request("GET", withClientVersion("/api/admin/operations/status"));
    co_return OperationsStatus::fromJson(*answer);
}

QCoro::Task<QList<BackupFile>> ApiOperations::getOperationBackups(ApiClient& client) {
    const auto answer =
        co_await client.request("GET", QStringLiteral("/api/admin/operations/backups"));
    co_return JsonReader::readList<BackupFile>(*answer);
}

QCoro::Task<BackupFile> ApiOperations::createManualBackup(ApiClient& client) {
    const RequestOptions options = RequestOptions().withResponseTimeout(kManualBackupHeadLimit);
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/admin/operations/backups"), options);
    // The created backup is read from the answer's "backup" key.
    co_return BackupFile::fromJson(JsonReader(*answer).raw("backup"));
}

QCoro::Task<RestoreStarted> ApiOperations::startSafeRestore(ApiClient& client, BackupFile backup) {
    // The file name is checked here, so a bad name fails before the body is built.
    const QString path = backupRestorePath(backup.fileName);
    const RequestOptions options =
        RequestOptions()
            .withBody(Json{{"confirmation", toStd(QStringLiteral("RESTORE ") + backup.fileName)}})
            .withResponseTimeout(kRestoreHeadLimit);
    const auto answer = co_await client.request("POST", path, options);
    co_return RestoreStarted::fromJson(*answer);
}

QCoro::Task<QString> ApiOperations::saveOperationsExport(ApiClient& client, QString dataset,
                                                         QString folder, QString name) {
    // The data set is checked before a file is made for it.
    co_return co_await client.saveDownload(operationsExportPath(dataset), maxCsvExportBytes, folder,
                                           name);
}

QCoro::Task<QString> ApiOperations::saveSupportBundle(ApiClient& client, QString folder,
                                                      QString name) {
    // The bundle's path carries the client version as a query parameter, like the status request.
    co_return co_await client.saveDownload(
        withClientVersion("/api/admin/operations/support-bundle"), maxSupportBundleBytes, folder,
        name);
}
