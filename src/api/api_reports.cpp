#include "api/api_client.h"
#include "core/query_string.h"

QString ApiClient::periodReportPath(const QString& path, const ReportQuery& query) {
    // The server's order, whatever the order of the caller's arguments.
    QueryString parameters;
    parameters.addText(QStringLiteral("from"), dateValue(query.from));
    parameters.addText(QStringLiteral("to"), dateValue(query.to));
    if (query.cashierId) {
        parameters.addInteger(QStringLiteral("cashierId"), *query.cashierId);
    }
    if (query.registerId) {
        parameters.addInteger(QStringLiteral("registerId"), *query.registerId);
    }
    if (query.paymentMethod) {
        parameters.addInteger(QStringLiteral("paymentMethod"), *query.paymentMethod);
    }
    return parameters.appendTo(path);
}

QCoro::Task<PeriodReport> ApiClient::getPeriodReport(ReportQuery query) {
    const QString path = periodReportPath(QStringLiteral("/api/reports/period"), query);
    const auto answer = co_await request("GET", path);
    co_return PeriodReport::fromJson(*answer);
}

QCoro::Task<QByteArray> ApiClient::exportPeriodReportExcel(ReportQuery query) {
    co_return co_await download(
        periodReportPath(QStringLiteral("/api/reports/period.xlsx"), query), maxWorkbookBytes);
}
