#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include "models/period_report.h"

class ApiClient;

// Period reports: the report and its spreadsheet for the same query, whose parameters travel
// as from, to, cashierId, registerId, paymentMethod (the last three only when given).
namespace ApiReports {

QString periodReportPath(const QString& path, const ReportQuery& query);
QCoro::Task<PeriodReport> getPeriodReport(ApiClient& client, ReportQuery query);
QCoro::Task<QByteArray> exportPeriodReportExcel(ApiClient& client, ReportQuery query);

}  // namespace ApiReports
