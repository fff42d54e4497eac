#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "models/sales_records.h"

class ApiClient;

// Sales records: the search, its spreadsheet and returns.
namespace ApiSalesRecords {

// The search's parameters in the order they travel; the export sends the same without "page"
// and "pageSize".
using QueryParameters = QList<std::pair<QString, QString>>;
QueryParameters salesQuery(const SalesQuery& query);
QCoro::Task<SalesPage> getSalesPage(ApiClient& client, SalesQuery query);
QCoro::Task<QByteArray> exportSalesExcel(ApiClient& client, SalesFilters filters);
QCoro::Task<SaleReturnResult> createSaleReturn(
    ApiClient& client, qint64 saleId, qint64 registerId, qint64 cashSessionId, QString reason,
    QList<SaleReturnLineDraft> items, std::optional<QString> clientRequestId = std::nullopt);

}  // namespace ApiSalesRecords
