// Measures applying a large period report (366 trend points, 8 products, 8 categories and 20
// cashiers; two reports alternate so every run changes every list and the line):
// - to the reports page as a manager sees it, at 1280 x 800 scrolled to the trend chart: the
//   content updated, laid out and what shows painted, as the event loop paints it;
// - to the content alone, laid out at 1280 x 3000 with all of it painted, and one more paint of
//   the trend chart.
// Prints median and 95th percentile.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/reports_feature.h"
#include "bench_app.h"
#include "bench_report.h"
#include "screens/reports/reports_page.h"
#include "support/controller_fixture.h"
#include "support/report_fixtures.h"
#include "theme/app_theme.h"

namespace {

Json bigReportJson(double shift) {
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
    return report;
}

PeriodReport bigReport(double shift) {
    return PeriodReport::fromJson(bigReportJson(shift));
}

// The nearest scroll area around a widget.
QScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            return area;
        }
    }
    return nullptr;
}

// The page of a manager, its first report loaded, scrolled to the chart.
void measurePage(const PeriodReport (&reports)[2]) {
    ControllerFixture fixture;
    fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
    fixture.server.onJson("GET", "/api/users", "[]");
    fixture.server.onJson("GET", "/api/reports/period", report_fixtures::body(bigReportJson(1)));
    fixture.logIn();
    ReportsPage page(fixture.controller);
    page.resize(1280, 800);
    page.show();
    awaitTask(page.load());
    QCoreApplication::processEvents();
    SalesTrendChart* chart = page.content()->chart();
    if (QScrollArea* area = scrollAreaAround(chart)) {
        area->ensureWidgetVisible(chart);
    }
    QCoreApplication::processEvents();

    QList<double> applied;
    for (int run = 0; run < 60; ++run) {
        QElapsedTimer clock;
        clock.start();
        page.content()->setReport(reports[run % 2]);
        // Layout requests climb a parent at a time, then the window paints what changed.
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        applied.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    report("page at 1280x800, chart in view: applied, painted", applied);
}

}  // namespace

int main(int argc, char* argv[]) {
    BenchApp app(argc, argv);

    const PeriodReport reports[] = {bigReport(0), bigReport(1)};
    measurePage(reports);

    ReportContent content;
    content.resize(1280, 3000);
    content.show();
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
    report("content at 1280x3000: applied, all painted", apply);
    report("  the same and the chart painted once more", paint);
    return 0;
}
