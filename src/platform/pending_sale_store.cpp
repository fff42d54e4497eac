#include "platform/pending_sale_store.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/json_parse.h"
#include "platform/whole_file.h"

namespace {

Q_LOGGING_CATEGORY(pendingSalesLog, "orvane.pending-sales")

const QString filePrefix = QStringLiteral("pending-sale-");
const QString fileSuffix = QStringLiteral(".json");

// The kept sale of one file; throws when the file cannot be read as a sale of its name.
PendingSale readFile(const QFileInfo& info) {
    // A link could lead anywhere (a device that never ends), and a pipe would never answer.
    if (info.isSymLink() || !info.isFile()) {
        throw PendingSaleStoreError("pending sale file is no regular file");
    }
    if (info.size() > PendingSaleStore::largestFile) {
        throw PendingSaleStoreError("pending sale file is larger than any sale");
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw PendingSaleStoreError("pending sale file cannot be opened");
    }
    // It may have grown since it was listed.
    const QByteArray bytes = file.read(PendingSaleStore::largestFile + 1);
    if (bytes.size() > PendingSaleStore::largestFile) {
        throw PendingSaleStoreError("pending sale file is larger than any sale");
    }
    const std::optional<Json> document = parseJson(bytes);
    if (!document || !document->is_object()) {
        throw PendingSaleStoreError("pending sale file is no JSON object");
    }
    PendingSale sale = PendingSale::fromJson(*document);
    const QString named = info.fileName().mid(
        filePrefix.size(), info.fileName().size() - filePrefix.size() - fileSuffix.size());
    // Its removal goes by this name.
    if (sale.clientRequestId != named) {
        throw PendingSaleStoreError("pending sale file holds another sale");
    }
    if (!sale.keptAtUtc) {
        sale.keptAtUtc = Timestamp::fromDateTime(info.lastModified().toUTC());
    }
    return sale;
}

bool takenName(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Through Qt, so that a Windows path keeps every letter: a narrow path there is in the ANSI
// code page.
std::filesystem::path systemPath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

// `path` renamed beside itself under a name no other file has; a link is renamed, not what
// it leads to. The new name, or none when it could not be renamed.
std::optional<QString> renameAside(const QString& path, const QString& suffix) {
    QString aside = path + suffix;
    if (takenName(aside)) {
        aside += u'-' +
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    }
    if (takenName(aside)) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::rename(systemPath(path), systemPath(aside), error);
    if (error) {
        qCWarning(pendingSalesLog) << "cannot rename" << path
                                   << "aside:" << QString::fromStdString(error.message());
        return std::nullopt;
    }
    return aside;
}

}  // namespace

QString PendingSaleStore::platformFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/OrvanePOS/pending-sales");
}

QString PendingSaleStore::pathOf(const QString& clientRequestId) const {
    return folder_ + u'/' + filePrefix + clientRequestId + fileSuffix;
}

void PendingSaleStore::save(const PendingSale& sale) {
    if (!QDir().mkpath(folder_)) {
        throw PendingSaleStoreError("pending sale folder cannot be made");
    }
    const QString path = pathOf(sale.clientRequestId);
    try {
        writeWholeFile(path, QByteArray::fromStdString(sale.toJson().dump(2)),
                       Durability::beforeReturning);
    } catch (const WholeFileError& error) {
        qCWarning(pendingSalesLog) << "cannot keep" << path << error.reason();
        // A sale kept but not sent must not come back at a login as a sale to send again.
        QFile::remove(path);
        throw PendingSaleStoreError("pending sale file cannot be written");
    }
}

bool PendingSaleStore::remove(const QString& clientRequestId) {
    QFile file(pathOf(clientRequestId));
    return !file.exists() || file.remove();
}

std::optional<QString> PendingSaleStore::setAside(const QString& clientRequestId) {
    const QString path = pathOf(clientRequestId);
    if (!takenName(path)) {
        return std::nullopt;
    }
    const std::optional<QString> aside = renameAside(path, QStringLiteral(".set-aside"));
    if (!aside) {
        throw PendingSaleStoreError("pending sale file cannot be set aside");
    }
    return aside;
}

PendingSaleStore::Contents PendingSaleStore::read() {
    Contents contents;
    // Links, devices and pipes are listed too, so that they are set aside rather than met again.
    // Each entry's time is read once and as the system keeps it: QDir's sort by time reads it at
    // every comparison, and QFileInfo's turns it into local time, both slow on a full folder.
    struct Entry {
        QString path;
        std::filesystem::file_time_type modified;
    };
    std::vector<Entry> entries;
    QDirIterator listing(folder_, {filePrefix + u'*' + fileSuffix},
                         QDir::Files | QDir::System | QDir::Hidden);
    while (listing.hasNext()) {
        QString path = listing.next();
        std::error_code unknown;  // a link that leads nowhere: the oldest
        const auto modified =
            std::filesystem::last_write_time(systemPath(path), unknown);
        entries.push_back({std::move(path), unknown ? std::filesystem::file_time_type::min()
                                                    : modified});
    }
    const qsizetype read = std::min<qsizetype>(filesReadAtMost, qsizetype(entries.size()));
    std::partial_sort(entries.begin(), entries.begin() + read, entries.end(),
                      [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    contents.notRead = qsizetype(entries.size()) - read;
    QFileInfoList files;
    for (qsizetype i = read - 1; i >= 0; --i) {
        files.push_back(QFileInfo(entries.at(std::size_t(i)).path));
    }
    for (const QFileInfo& info : files) {
        try {
            contents.sales.push_back(readFile(info));
            continue;
        } catch (const std::exception& error) {
            // Damaged, or out of memory: the file is no sale this till could hold.
            qCWarning(pendingSalesLog) << info.filePath() << error.what();
        }
        if (const std::optional<QString> aside =
                renameAside(info.filePath(), QStringLiteral(".damaged"))) {
            contents.setAside.push_back(*aside);
        } else {
            contents.leftInPlace.push_back(info.filePath());
        }
    }
    return contents;
}
