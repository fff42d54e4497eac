#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include "core/json.h"
#include "models/product.h"

class ApiClient;

// Multipart uploads and the import's review workbook: longer head limits than ordinary
// requests and failure texts of their own, as the client's byte downloads have.
namespace ApiTransfers {

// A picture may be 4 MiB at most, and must not be empty.
inline constexpr qsizetype maxProductImageBytes = 4 * 1024 * 1024;
QCoro::Task<Product> uploadProductImage(ApiClient& client, QByteArray bytes, QString fileName,
                                        qint64 productId);
QCoro::Task<Json> uploadWorkbook(ApiClient& client, QByteArray bytes, QString fileName);
// The import's review workbook, built from a JSON body.
QCoro::Task<QByteArray> postDownloadJson(ApiClient& client, Json body);

}  // namespace ApiTransfers
