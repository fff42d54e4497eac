/*
 * Builds one query for period reports and uses it for both the JSON report and its spreadsheet, so
 * both carry the same filters.
 */
#include "api/api_reports.h"

#include "api/api_client.h"
#include "core/query_string.h"

QString ApiReports::periodReportPath(const QString& path, const ReportQuery& query) {
    // The server's order, whatever the order of the caller's arguments.
    QueryString parameters;
    parameters.addText(QStringLiteral("from"), ApiClient::dateValue(query.from));
    parameters.addText(QStringLiteral("to"), ApiClient::dateValue(query.to));
    // The optional filters appear only when set, so a query with none carries just from and to.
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

QCoro::Task<PeriodReport> ApiReports::getPeriodReport(ApiClient& client, ReportQuery query) {
    const QString path = periodReportPath(QStringLiteral("/api/reports/period"), query);
    const auto answer = co_await client.request("GET", path);
    co_return PeriodReport::fromJson(*answer);
}

QCoro::Task<QByteArray> ApiReports::exportPeriodReportExcel(ApiClient& client, ReportQuery query) {
    // The spreadsheet comes back as raw bytes, with ApiClient::maxWorkbookBytes passed to the
    // download as its size limit.
    co_return co_await client.download(
        periodReportPath(QStringLiteral("/api/reports/period.xlsx"), query),
        ApiClient::maxWorkbookBytes);
}
