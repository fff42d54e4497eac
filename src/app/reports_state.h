#pragma once

#include <optional>

#include "app/refresh_load.h"
#include "models/period_report.h"

// The reports page's period report and the query it last asked for. A failed load leaves the
// earlier report. The controller owns it and decides when a loader's answer is stored.
class ReportsState {
public:
    const std::optional<PeriodReport>& periodReport() const { return periodReport_; }
    const std::optional<ReportQuery>& lastReportQuery() const { return lastReportQuery_; }

    // Remembered before anything is sent: the background refresh repeats even a failed load.
    void rememberQuery(ReportQuery query) { lastReportQuery_ = std::move(query); }
    RefreshLoad loadPeriodReport(ApiClientPtr client, ReportQuery query);
    // The remembered query's report; nothing before the page has asked for one.
    RefreshLoad refresh(ApiClientPtr client);
    void reset() { *this = ReportsState(); }

private:
    std::optional<PeriodReport> periodReport_;
    std::optional<ReportQuery> lastReportQuery_;
};
