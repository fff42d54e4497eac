#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/sale.h"
#include "models/sales_records.h"

class AppController;

// The sales history page's page of sales and the query it last asked for, the return of goods
// from a sale and the sales workbook.
class SalesRecordsFeature {
public:
    static const QString returnNeedsOpenCashText;  // "افتح الصندوق قبل تنفيذ الإرجاع."

    explicit SalesRecordsFeature(AppController& controller) : controller_(controller) {}

    const SalesPage& salesPage() const { return salesPage_; }
    const std::optional<SalesQuery>& lastSalesQuery() const { return lastSalesQuery_; }

    // Loads a page of sales, keeping the last error. The query is remembered before anything is
    // sent, for the background refresh.
    QCoro::Task<void> loadSalesPage(SalesQuery query);
    // A return first needs the till's open cash session; once the server has recorded it, a
    // failed reload comes back beside the record and fails nothing. The search shown comes back
    // with the sale's new figures.
    QCoro::Task<Recorded<SaleReturnResult>> returnSale(SaleDetails sale, SaleReturnDraft draft);
    // A direct call: no busy flag, no stored error.
    QCoro::Task<QByteArray> exportSalesExcel(SalesFilters filters);
    // A return from `sale`. No list shows it: `shown` holds the sale as last read, whose
    // returned amount (to the cent) grows once the return is recorded; the page that shows it
    // reads it again after a lost answer.
    ChangeDescription<SaleReturnDraft, SaleReturnResult> returnChange(
        SaleDetails sale, std::shared_ptr<const SaleDetails> shown);

    // The remembered query's page; before the page has asked for one, the page it asks for
    // first (today's sales, newest first).
    RefreshLoad refresh(ApiClientPtr client);
    void reset();

private:
    RefreshLoad fetchSalesPage(ApiClientPtr client, SalesQuery query);
    QCoro::Task<Recorded<SaleReturnResult>> returnSteps(SaleDetails sale, SaleReturnDraft draft,
                                                        qint64 registerId, qint64 cashSessionId);

    AppController& controller_;
    SalesPage salesPage_;
    std::optional<SalesQuery> lastSalesQuery_;
};
