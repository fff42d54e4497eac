#pragma once

#include <QDate>
#include <QDateTime>

#include "http_server.h"
#include "store.h"

namespace store_server {

// Sales records: the demo history, the sales search, its workbook and returns.
class SalesRecordsRoutes : public StoreRoutes {
public:
    using StoreRoutes::StoreRoutes;

    // The demo history of the 60 days before `now`, recorded like the till's sales.
    void seedSalesHistory(const QDateTime& now);
    HttpResponse salesSearch(const HttpRequest& request) const;
    HttpResponse salesExport(const HttpRequest& request) const;
    HttpResponse createSaleReturn(qint64 saleId, const HttpRequest& request,
                                  const Session& session);

private:
    // The filters of a sales search as the query gives them.
    struct SalesFilter {
        QDate from;
        QDate to;
        QString search;
        std::optional<qint64> cashierId;
        std::optional<qint64> registerId;
        std::optional<qint64> status;
        std::optional<qint64> paymentMethod;
        std::optional<double> minAmount;
        std::optional<double> maxAmount;
        std::optional<qint64> measureMode;
        QString sort;
    };
    SalesFilter readSalesFilter(const HttpRequest& request) const;
    QList<const SaleRecord*> matchingSales(const SalesFilter& filter) const;
    bool matches(const SaleRecord& sale, const SalesFilter& filter) const;
    Json saleRowJson(const SaleRecord& sale) const;
    ReturnRecord recordReturn(SaleRecord& sale, const QList<ReturnLine>& lines, qint64 userId,
                              qint64 registerId, qint64 cashSessionId, const QString& reason,
                              const QString& returnedAtUtc);
};

}  // namespace store_server
