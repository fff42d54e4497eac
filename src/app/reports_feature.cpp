/*
 * The reports page's loads and its workbook export, each sent through the controller's current
 * client. Loaded reports reach the page through the same loader the background refresh uses.
 */
#include "app/reports_feature.h"

#include "api/api_reports.h"
#include "app/app_controller.h"
#include "core/period.h"

QCoro::Task<void> ReportsFeature::loadPeriodReport(ReportQuery query) {
    // Remembered before anything is sent: the background refresh repeats it even when this
    // load fails.
    lastReportQuery_ = query;
    // clearLastError false leaves an earlier action's error shown. applyWhenLoaded stores the
    // report as soon as it arrives, without the refresh's check for newer data.
    auto action = controller_.run<void>(
        [this, query] { return applyWhenLoaded(loadReport(controller_.requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<QByteArray> ReportsFeature::exportPeriodReportExcel(ReportQuery query) {
    // No action wrapper here, so a failure reaches only the caller.
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiReports::exportPeriodReportExcel(*client, std::move(query));
}

RefreshLoad ReportsFeature::loadReport(ApiClientPtr client, ReportQuery query) {
    auto fetching = ApiReports::getPeriodReport(*client, std::move(query));
    // A failed fetch throws here, so the earlier report stays stored.
    std::optional<PeriodReport> report = co_await std::move(fetching);
    co_return replaceWith(periodReport_, std::move(report));
}

RefreshLoad ReportsFeature::refresh(ApiClientPtr client) {
    // The default range is worked out from the clock on each refresh, so a page that never asked
    // follows the current day.
    const DateRange today = *resolvePeriod(PeriodPreset::today, QDateTime::currentDateTime());
    return loadReport(std::move(client),
                      lastReportQuery_.value_or(ReportQuery{.from = today.from, .to = today.to}));
}

void ReportsFeature::reset() {
    // Clears both the report and the query, so the next refresh falls back to today's default.
    periodReport_.reset();
    lastReportQuery_.reset();
}
