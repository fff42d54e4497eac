#include "platform/pending_sale_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include "core/api_exception.h"
#include "core/json_parse.h"

namespace {

const QString filePrefix = QStringLiteral("pending-sale-");
const QString fileSuffix = QStringLiteral(".json");

// The kept sale of one file; throws when the file cannot be read or is not a sale of its name.
PendingSale readFile(const QFileInfo& info) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw PendingSaleStoreError("pending sale file cannot be opened");
    }
    const std::optional<Json> document = parseJson(file.readAll());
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
    return sale;
}

// A name beside the file that no other file has.
QString asideName(const QFileInfo& info) {
    const QString plain = info.filePath() + QStringLiteral(".damaged");
    if (!QFileInfo::exists(plain)) {
        return plain;
    }
    return plain + u'-' +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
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
    QSaveFile file(pathOf(sale.clientRequestId));
    if (!file.open(QIODevice::WriteOnly)) {
        throw PendingSaleStoreError("pending sale file cannot be written");
    }
    file.write(QByteArray::fromStdString(sale.toJson().dump(2)));
    if (!file.commit()) {
        throw PendingSaleStoreError("pending sale file cannot be written");
    }
}

bool PendingSaleStore::remove(const QString& clientRequestId) {
    QFile file(pathOf(clientRequestId));
    return !file.exists() || file.remove();
}

PendingSaleStore::Contents PendingSaleStore::read() {
    Contents contents;
    const QFileInfoList files =
        QDir(folder_).entryInfoList({filePrefix + u'*' + fileSuffix}, QDir::Files, QDir::Time |
                                                                                   QDir::Reversed);
    for (const QFileInfo& info : files) {
        try {
            contents.sales.push_back(readFile(info));
            continue;
        } catch (const PendingSaleStoreError&) {
        } catch (const JsonShapeException&) {
        }
        const QString aside = asideName(info);
        if (QFile::rename(info.filePath(), aside)) {
            contents.setAside.push_back(aside);
        } else {
            contents.leftInPlace.push_back(info.filePath());
        }
    }
    return contents;
}
