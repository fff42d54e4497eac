#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <optional>

#include "app/refresh_load.h"
#include "models/period_report.h"

class AppController;

// Period reports: the reports page's report, the query it last asked for, and the report's
// workbook. A failed load leaves the earlier report.
class ReportsFeature {
public:
    explicit ReportsFeature(AppController& controller) : controller_(controller) {}

    const std::optional<PeriodReport>& periodReport() const { return periodReport_; }
    const std::optional<ReportQuery>& lastReportQuery() const { return lastReportQuery_; }

    // Loads the report under the action wrapper, keeping the last error. The query is
    // remembered before anything is sent, so that the background refresh repeats a load that
    // failed.
    QCoro::Task<void> loadPeriodReport(ReportQuery query);
    // A direct call: no busy flag, no stored error.
    QCoro::Task<QByteArray> exportPeriodReportExcel(ReportQuery query);

    // The remembered query's report; before the page has asked for one, the report it asks
    // for first (today's, unfiltered).
    RefreshLoad refresh(ApiClientPtr client);
    void reset();

private:
    RefreshLoad loadReport(ApiClientPtr client, ReportQuery query);

    AppController& controller_;
    std::optional<PeriodReport> periodReport_;
    std::optional<ReportQuery> lastReportQuery_;
};
