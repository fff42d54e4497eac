// Measures applying a large period report to the reports page's content: 366 trend points,
// 8 products, 8 categories and 20 cashiers; the content rebuilt and laid out, and one paint
// of the trend chart. Two reports alternate so every run changes every list. Prints median
// and 95th percentile.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "screens/reports_page.h"
#include "support/report_fixtures.h"
#include "theme/app_theme.h"

namespace {

PeriodReport bigReport(double shift) {
    Json report = report_fixtures::report();
    Json trend = Json::array();
    QDate day(2024, 1, 1);
    for (int i = 0; i < 366; ++i, day = day.addDays(1)) {
        const double value = 5000 + 3000 * std::sin(i / 9.0 + shift) + i;
        trend.push_back({{"date", day.toString(Qt::ISODate).toStdString()},
                         {"saleCount", 40},
                         {"salesTotal", value},
                         {"returnsTotal", 0.0},
                         {"netSalesTotal", value},
                         {"grossProfit", value / 5}});
    }
    report["trend"] = trend;
    Json products = Json::array();
    Json categories = Json::array();
    for (int i = 0; i < 8; ++i) {
        products.push_back({{"productId", i + 1},
                            {"productName", "منتج رقم " + std::to_string(i + 1)},
                            {"sku", "SKU-" + std::to_string(i)},
                            {"unitName", "قطعة"},
                            {"measureMode", i % 2},
                            {"quantity", 10.0 + i + shift},
                            {"salesTotal", 9000.0 - i * 500 + shift},
                            {"grossProfit", 900.0 - i * 50}});
        categories.push_back({{"categoryId", i + 1},
                              {"categoryName", "قسم " + std::to_string(i + 1)},
                              {"salesTotal", 20000.0 - i * 1500 + shift},
                              {"grossProfit", 2000.0}});
    }
    report["topProducts"] = products;
    report["topCategories"] = categories;
    Json cashiers = Json::array();
    for (int i = 0; i < 20; ++i) {
        cashiers.push_back({{"userId", i + 1},
                            {"displayName", "كاشير " + std::to_string(i + 1)},
                            {"saleCount", 100 + i},
                            {"salesTotal", 50000.0 + i + shift},
                            {"returnedTotal", 300.0},
                            {"netSalesTotal", 49700.0 + i},
                            {"averageTicket", 497.0}});
    }
    report["cashiers"] = cashiers;
    return PeriodReport::fromJson(report);
}

void report(const char* what, QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples.at(samples.size() / 2);
    const double p95 =
        samples.at(std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100));
    std::printf("%-48s median %7.2f ms   p95 %7.2f ms   (%lld runs)\n", what, median, p95,
                static_cast<long long>(samples.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication app(argc, argv);
    AppTheme::apply(app);

    ReportContent content;
    content.resize(1280, 3000);
    content.show();
    const PeriodReport reports[] = {bigReport(0), bigReport(1)};
    content.setReport(reports[1]);
    QCoreApplication::processEvents();

    QList<double> apply;
    QList<double> paint;
    QPixmap canvas(content.chart()->size());
    for (int run = 0; run < 60; ++run) {
        QElapsedTimer clock;
        clock.start();
        content.setReport(reports[run % 2]);
        content.layout()->activate();
        QCoreApplication::processEvents();  // the posted layout requests of the new rows
        const qint64 applied = clock.nsecsElapsed();
        content.chart()->render(&canvas);
        const qint64 total = clock.nsecsElapsed();
        apply.push_back(static_cast<double>(applied) / 1e6);
        paint.push_back(static_cast<double>(total) / 1e6);
    }
    report("report applied (rebuild and layout)", apply);
    report("report applied and the chart painted once", paint);
    return 0;
}
