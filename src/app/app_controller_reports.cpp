#include "app/app_controller.h"

QCoro::Task<void> AppController::reportSteps(ReportQuery query) {
    const ApiClientPtr client = requireApi();
    periodReport_ = co_await client->getPeriodReport(std::move(query));
}

QCoro::Task<void> AppController::loadPeriodReport(ReportQuery query) {
    // Remembered before anything is sent: the background refresh repeats it even when this
    // load fails.
    lastReportQuery_ = query;
    auto action = run<void>([this, query] { return reportSteps(query); },
                            /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<QByteArray> AppController::exportPeriodReportExcel(ReportQuery query) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->exportPeriodReportExcel(std::move(query));
}

QCoro::Task<std::optional<AppController::RefreshApply>> AppController::refreshReports(
    ApiClientPtr client) {
    if (!lastReportQuery_) {
        co_return std::nullopt;
    }
    const ReportQuery query = *lastReportQuery_;
    PeriodReport report = co_await client->getPeriodReport(query);
    co_return RefreshApply(
        [this, report = std::move(report)]() mutable { periodReport_ = std::move(report); });
}
