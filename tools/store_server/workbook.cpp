/*
 * Builds an xlsx workbook in a temporary folder, lets `fill` write its sheets, closes it to write
 * the file, then answers the file's bytes as a spreadsheet; each failed step refuses with 500,
 * `code` and `message`.
 */
#include "workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include "wire.h"

namespace store_server {

HttpResponse workbookResponse(const char* fileName, const std::function<void(lxw_workbook*)>& fill,
                              const char* code, const QString& message) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        refuse(500, code, message);
    }
    // encodeName gives the local 8-bit path that the C library expects.
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(fileName)));
    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook) {
        refuse(500, code, message);
    }
    fill(workbook);
    // Closing writes the file to disk, so it must come before the read.
    if (workbook_close(workbook) != LXW_NO_ERROR) {
        refuse(500, code, message);
    }
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(500, code, message);
    }
    return HttpResponse::bytes(
        QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
        file.readAll());
}

}  // namespace store_server
