#include "app/app_controller.h"

#include "api/api_client.h"

#include "app/reports_state.h"

QCoro::Task<void> AppController::loadPeriodReport(ReportQuery query) {
    // Remembered before anything is sent: the background refresh repeats it even when this
    // load fails.
    reports_->rememberQuery(query);
    auto action = run<void>(
        [this, query] { return applyWhenLoaded(reports_->loadPeriodReport(requireApi(), query)); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<QByteArray> AppController::exportPeriodReportExcel(ReportQuery query) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->exportPeriodReportExcel(std::move(query));
}

const ReportsState& AppController::reports() const {
    return *reports_;
}
