// The reports page against a scripted store server: the first load, the period chips and
// their re-tap, the filters and their triggers, the accounts asked once, the export through
// the save seam, the content's cards, lists and breakpoints, its update in place, and
// pictures of it all.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/reports_feature.h"
#include "core/trend_geometry.h"
#include "screens/reports/reports_page.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/report_fixtures.h"
#include "support/test_main.h"
#include "theme/app_theme.h"
#include "widgets/app_notice.h"
#include "widgets/elided_label.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/period_chips.h"
#include "platform_ui/save_file_seam.h"

namespace test_reports_page {

namespace {

// Two active accounts, both role 3, answered for GET /api/users. The cashier dropdown lists them
// after one leading entry, so it counts three items: index 1 is id 3 and index 2 is id 5, which is
// what the filters test picks.
const QByteArray kUsers =
    R"([{"id":3,"username":"cashier","displayName":"سارة","role":3,"isActive":true},)"
    R"({"id":5,"username":"karim","displayName":"كريم","role":3,"isActive":true}])";

QString todayText() {
    return dateValue(QDate::currentDate());
}

// Builds the log line the scripted server records for a report request. `more` is appended as it
// stands, so callers pass it with its leading "&". For example, ("2026-02-03", "2026-02-03",
// "&registerId=1") gives "GET /api/reports/period?from=2026-02-03&to=2026-02-03&registerId=1".
QString reportTarget(const QString& from, const QString& to, const QString& more = {}) {
    return QStringLiteral("GET /api/reports/period?from=%1&to=%2%3").arg(from, to, more);
}

// Keeps only the report loads from the server log, in the order they were sent. The prefix ends in
// "period?", so export requests to "period.xlsx?" are left out and never count as loads.
QStringList reportRequests(const ControllerFixture& f) {
    QStringList requests;
    for (const QString& entry : f.server.log()) {
        if (entry.startsWith(QStringLiteral("GET /api/reports/period?"))) {
            requests << entry;
        }
    }
    return requests;
}

// A manager (role 2 unless told) logged in, and the page shown; it loads after its first frame.
struct PageRig {
    // Declared before page, so the page is destroyed first, before the controller it was built on.
    ControllerFixture f;
    std::unique_ptr<ReportsPage> page;

    // The routes are set before logIn, so the login and every later GET find their answer. The
    // report route serves the same body to each request, so every reload shows the same figures.
    explicit PageRig(int role = 2, const Json& report = report_fixtures::report()) {
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        f.server.onJson("GET", "/api/users", kUsers);
        f.server.onJson("GET", "/api/reports/period", report_fixtures::body(report));
        f.logIn();
        page = std::make_unique<ReportsPage>(f.controller);
        // The size is set before show, so the first frame, after which the page loads, already has
        // this width. A failed expose only warns; the later waits then fail with their own
        // messages.
        page->resize(1280, 900);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) {
            qWarning("the page was not shown");
        }
    }

    // The busy flag is one for all actions: the accounts' load may lower it first.
    bool loaded(int requests) {
        // Counts report requests in the log as it stands, so after f.forget() a test counts from
        // zero again. qWaitFor gives up after its default timeout and returns false, which the
        // callers' QVERIFY turns into a failure.
        return QTest::qWaitFor([&] {
            return reportRequests(f).size() >= requests && !f.controller.busy() &&
                   f.controller.reports().periodReport();
        });
    }
};

Json reportWithProducts(int count) {
    Json report = report_fixtures::report();
    Json products = Json::array();
    for (int i = 1; i <= count; ++i) {
        products.push_back({{"productId", i},
                            {"productName", "منتج " + std::to_string(i)},
                            {"sku", "P-" + std::to_string(i)},
                            {"unitName", "قطعة"},
                            {"measureMode", i == 2 ? 1 : 0},
                            {"quantity", i == 2 ? 1.25 : 3.0},
                            {"salesTotal", 1000.0 - i * 10},
                            {"grossProfit", 50.0}});
    }
    // Replaces the fixture's whole product list; every other field stays as the fixture has it.
    report["topProducts"] = products;
    return report;
}

// Consecutive days from 2026-03-01. Returns are zero, so the net total equals the sales total, and
// profit is a fifth of it.
Json trendOf(int days) {
    Json trend = Json::array();
    QDate day(2026, 3, 1);
    for (int i = 0; i < days; ++i, day = day.addDays(1)) {
        // One day gets a flat 800. Longer trends get a wave plus a slope: i=0 gives 400, and i=3
        // gives 400 + 300·sin(1) + 12 ≈ 664.4.
        const double value = days == 1 ? 800 : 400 + 300 * std::sin(i / 3.0) + i * 4;
        trend.push_back({{"date", dateValue(day).toStdString()},
                         {"saleCount", 3},
                         {"salesTotal", value},
                         {"returnsTotal", 0.0},
                         {"netSalesTotal", value},
                         {"grossProfit", value / 5}});
    }
    return trend;
}

// What a user's pick in a dropdown does.
void choose(OptionDropdown* dropdown, int index) {
    // activated is emitted by hand after the index is set, so a handler listening to it reads the
    // new index already in place.
    dropdown->setCurrentIndex(index);
    emit dropdown->activated(index);
}

}  // namespace

class ReportsPageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. It drops any chooser lambda, because the export test's
    // lambdas capture locals by reference that are gone once the test returns.
    void cleanup() { SaveFileSeam::setChooser({}); }

    void opensOnTodayAndAsksForTheAccountsOnce() {
        PageRig rig;
        // Any of the three may hold just after construction: the load starts after the first frame
        // and can finish before this line runs.
        QVERIFY(rig.page->showsBusy() || rig.f.controller.busy() ||
                rig.f.controller.reports().periodReport());
        QVERIFY(rig.loaded(1));
        // Exactly one load, with today as both ends and no filters.
        QCOMPARE(reportRequests(rig.f), QStringList{reportTarget(todayText(), todayText())});
        QCOMPARE(rig.page->periodChips()->rangeChip()->text(),
                 todayText() + QStringLiteral("  ←  ") + todayText());
        QCOMPARE(rig.page->periodChips()->selected(), PeriodPreset::today);
        QVERIFY(!rig.page->showsBusy());
        // QTRY, because the accounts arrive apart from the report and may come after the busy flag
        // has dropped.
        QTRY_COMPARE(rig.page->cashierDropdown()->count(), 3);
        QCOMPARE(rig.page->cashierDropdown()->itemText(1), QStringLiteral("سارة"));

        // A tap on the selected chip loads again; the accounts are not asked for again.
        rig.page->periodChips()->chip(PeriodPreset::today)->click();
        QVERIFY(rig.loaded(2));
        // The re-tap produced a second report load but no second accounts request.
        QCOMPARE(rig.f.server.requestsTo("GET", "/api/users").size(), 1);
        QCOMPARE(reportRequests(rig.f).size(), 2);
    }

    // Each period change, and each apply or clear, asks for the report once: after it, the
    // next request sent is the refresh button's.
    void eachChangeFetchesOnce() {
        PageRig rig;
        QVERIFY(rig.loaded(1));
        // The changes run in order, and each starts from the state the one before it left. So the
        // second thisMonth click is a tap on the chip already selected, and clear follows apply.
        const QList<std::pair<const char*, std::function<void()>>> changes = {
            {"this month",
             [&] { rig.page->periodChips()->chip(PeriodPreset::thisMonth)->click(); }},
            {"the chip shown",
             [&] { rig.page->periodChips()->chip(PeriodPreset::thisMonth)->click(); }},
            {"last week", [&] { rig.page->periodChips()->chip(PeriodPreset::lastWeek)->click(); }},
            {"a picked range",
             [&] {
                 rig.page->selectPreset(PeriodPreset::custom,
                                        DateRange{QDate(2026, 2, 3), QDate(2026, 2, 9)});
             }},
            {"apply", [&] { rig.page->applyButton()->click(); }},
            {"clear", [&] { rig.page->clearButton()->click(); }},
        };
        for (const auto& [name, change] : changes) {
            // Prints the change's name, so a failure in the loop shows which change caused it.
            qInfo("%s", name);
            // Empties the log, so the two requests counted below are this change's load and the
            // refresh's load.
            rig.f.forget();
            change();
            QVERIFY(rig.loaded(1));
            rig.page->refreshButton()->click();
            QVERIFY(rig.loaded(2));
            QCOMPARE(reportRequests(rig.f).size(), 2);
            // The refresh sends the same query as the page's current state. An equal pair shows
            // the change sent exactly one request, and that it carried the same period and
            // filters.
            QCOMPARE(reportRequests(rig.f).at(0), reportRequests(rig.f).at(1));
        }
    }

    void aCashierNeverAsksForAccounts() {
        // Role 3 logs in as a cashier.
        PageRig rig(3);
        QVERIFY(rig.loaded(1));
        QCOMPARE(rig.f.server.requestsTo("GET", "/api/users").size(), 0);
    }

    void filtersTravelWithTheNextLoadOnly() {
        PageRig rig;
        QVERIFY(rig.loaded(1));
        QTRY_COMPARE(rig.page->cashierDropdown()->count(), 3);
        // Choosing sends nothing.
        choose(rig.page->cashierDropdown(), 2);
        QCOMPARE(rig.page->cashierDropdown()->value(), std::optional<qint64>(5));
        choose(rig.page->paymentDropdown(), 2);
        // Still only the first load: picking in a dropdown does not fetch.
        QCOMPARE(reportRequests(rig.f).size(), 1);

        // A period chip carries the filters although they were not applied.
        rig.page->periodChips()->chip(PeriodPreset::thisMonth)->click();
        QVERIFY(rig.loaded(2));
        // Computed from today as the page computes it, so the expected range holds on any run
        // date.
        const DateRange month = *resolvePeriod(PeriodPreset::thisMonth, QDate::currentDate());
        // The filters come after the dates, cashier before payment method.
        QCOMPARE(reportRequests(rig.f).last(),
                 reportTarget(dateValue(month.from), dateValue(month.to),
                              QStringLiteral("&cashierId=5&paymentMethod=2")));
        QCOMPARE(rig.page->periodChips()->selected(), PeriodPreset::thisMonth);

        // Clearing resets the three and reloads the same period.
        rig.page->clearButton()->click();
        QVERIFY(rig.loaded(3));
        QCOMPARE(reportRequests(rig.f).last(),
                 reportTarget(dateValue(month.from), dateValue(month.to)));
        QCOMPARE(rig.page->cashierDropdown()->shownText(), OptionDropdown::allText);
        QCOMPARE(rig.page->paymentDropdown()->shownText(), OptionDropdown::allText);

        // A picked one-day range is a one-day report; the till filter goes with "apply".
        rig.page->selectPreset(PeriodPreset::custom,
                               DateRange{QDate(2026, 2, 3), QDate(2026, 2, 3)});
        QVERIFY(rig.loaded(4));
        QCOMPARE(reportRequests(rig.f).last(), reportTarget("2026-02-03", "2026-02-03"));
        // Index 1 of the till dropdown becomes registerId=1 in the query.
        choose(rig.page->registerDropdown(), 1);
        rig.page->applyButton()->click();
        QVERIFY(rig.loaded(5));
        QCOMPARE(reportRequests(rig.f).last(),
                 reportTarget("2026-02-03", "2026-02-03", QStringLiteral("&registerId=1")));
        // Apply leaves the custom range selected rather than moving to a preset.
        QCOMPARE(rig.page->periodChips()->selected(), PeriodPreset::custom);
    }

    void exportSavesTheDropdownsAsTheyStand() {
        PageRig rig;
        QVERIFY(rig.loaded(1));
        // The folder and the saved files are removed when the test ends.
        QTemporaryDir folder;
        QString suggested;
        const QString path = folder.filePath(QStringLiteral("report.xlsx"));
        // Records the name the page suggests and answers a path inside the temporary folder, in
        // place of a save dialog.
        SaveFileSeam::setChooser([&](QWidget*, const QString& name, const SaveFileType&) {
            suggested = name;
            return std::optional(path);
        });
        // The body is written to the file byte for byte, as the comparison below checks.
        rig.f.server.on("GET", "/api/reports/period.xlsx",
                        ScriptedResponse::json(200, "PK\x03\x04 workbook"));
        // A till chosen, not applied: the export has it, the screen does not.
        choose(rig.page->registerDropdown(), 2);
        rig.page->exportButton()->click();
        // The export is asynchronous; the notice shows that it has finished.
        QTRY_VERIFY(AppNotice::current(rig.page.get()));
        QCOMPARE(AppNotice::current(rig.page.get())->text(), ReportsPage::savedNotice);
        // The suggested name is "تقرير-", then the from date, "-", the to date and ".xlsx".
        QCOMPARE(suggested, QStringLiteral("تقرير-") + todayText() + "-" + todayText() + ".xlsx");
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("PK\x03\x04 workbook"));
        // The export carries the till chosen but not applied, while the report loads stay at one.
        QCOMPARE(rig.f.server.log().last(),
                 QStringLiteral("GET /api/reports/period.xlsx?from=%1&to=%1&registerId=2")
                     .arg(todayText()));
        QCOMPARE(reportRequests(rig.f).size(), 1);

        // Cancelled: nothing is sent.
        SaveFileSeam::setChooser(
            [](QWidget*, const QString&, const SaveFileType&) { return std::optional<QString>(); });
        rig.f.forget();
        rig.page->exportButton()->click();
        // Lets any queued request go out before the log is checked for emptiness.
        QCoreApplication::processEvents();
        QVERIFY(rig.f.server.log().isEmpty());

        // A refused download shows the server's text and writes nothing.
        SaveFileSeam::setChooser([&](QWidget*, const QString&, const SaveFileType&) {
            return std::optional(folder.filePath(QStringLiteral("other.xlsx")));
        });
        // A 403 with a JSON error body replaces the successful route.
        rig.f.server.onJson("GET", "/api/reports/period.xlsx",
                            R"({"code":"access_denied","message":"x"})", 403);
        rig.page->exportButton()->click();
        QTRY_VERIFY(AppNotice::current(rig.page.get()) &&
                    AppNotice::current(rig.page.get())->text() != ReportsPage::savedNotice);
        // The refused download creates no file at the chosen path.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("other.xlsx"))));
        // The error appears only as the page's notice; the controller's error message stays unset.
        QVERIFY(!rig.f.controller.errorMessage());
    }

    void cardsListsAndBreakpoints() {
        Json report = reportWithProducts(12);
        // A change of -0.04 rounds to "0.0%" but still counts as a fall: the pill does not point
        // up, and the card takes the fall colour.
        report["comparison"]["netSalesChangePercent"] = -0.04;
        report["profitIsComplete"] = false;
        // Together with the incomplete profit, this yields a banner with exactly one reason, as
        // the check below expects.
        report["zeroCostReturnLineCount"] = 2;
        PageRig rig(2, report);
        QVERIFY(rig.loaded(1));
        QTRY_VERIFY(!rig.page->showsBusy());
        ReportContent* content = rig.page->content();
        QCOMPARE(content->metricCards().size(), 23);
        // Card 1 carries the net sales comparison; card 2 reacts to profitIsComplete; card 3 has
        // no pill and keeps the primary accent.
        ReportMetricCard* net = content->metricCards()[1];
        QCOMPARE(net->pillText(), std::optional(QStringLiteral("0.0%")));
        QVERIFY(!net->pillPointsUp());
        QCOMPARE(net->accent(), ReportMetricCard::fallColor);
        QVERIFY(net->showsCaption());
        ReportMetricCard* profit = content->metricCards()[2];
        QCOMPARE(profit->accent(), AppTheme::error);
        QVERIFY(profit->showsNote());
        QCOMPARE(content->metricCards()[3]->accent(), AppTheme::primary);
        QVERIFY(!content->metricCards()[3]->pillText());
        QVERIFY(content->banner()->isVisible());
        QCOMPARE(content->bannerReasons().size(), 1);

        // Eight of twelve products, in the server's order, ranked.
        const QStringList products = content->productRows();
        QCOMPARE(products.size(), 8);
        // A row reads rank | name | quantity • profit | and so on. Product 1 has quantity 3 and
        // profit 50.
        QVERIFY(products[0].startsWith(QStringLiteral("1 | منتج 1 | 3 • ربح 50.00 دج")));
        // Product 2, the weighed one, shows its 1.25 with three decimals and the unit "كغ".
        QVERIFY(products[1].contains(QStringLiteral("1.250 كغ")));
        QVERIFY(products[7].startsWith(QStringLiteral("8 | منتج 8")));
        QCOMPARE(content->paymentRows().size(), 2);
        QCOMPARE(content->cashierTable()->rowCount(), 1);
        // Column 2 holds the cashier's total as a plain number, without the currency.
        QCOMPARE(content->cashierTable()->item(0, 2)->text(), QStringLiteral("1250.00"));

        // The breakpoints follow the content's own width.
        for (const auto& [width, columns, sideBySide] :
             QList<std::tuple<int, int, bool>>{{1250, 4, true},
                                               {1249, 3, true},
                                               {980, 3, true},
                                               {979, 3, false},
                                               {849, 2, false}}) {
            content->setFixedWidth(width);
            // QTRY, because the relayout that follows the width change may land after the call
            // returns.
            QTRY_COMPARE(content->width(), width);
            QCOMPARE(content->metricGrid()->columns(), columns);
            QCOMPARE(content->pairsSideBySide(), sideBySide);
        }
    }

    void emptyListsAndTheChartsDates() {
        Json report = report_fixtures::report();
        report["trend"] = Json::array();
        report["topProducts"] = Json::array();
        report["topCategories"] = Json::array();
        report["cashiers"] = Json::array();
        // Payments with a zero amount are not listed, so the payment rows come out empty.
        for (Json& payment : report["payments"]) {
            payment["amount"] = 0.0;
        }
        PageRig rig(2, report);
        QVERIFY(rig.loaded(1));
        QTRY_VERIFY(!rig.page->showsBusy());
        ReportContent* content = rig.page->content();
        QVERIFY(content->chart()->isEmptyState());
        QVERIFY(content->chart()->emptyLabel()->isVisible());
        QVERIFY(content->paymentRows().isEmpty());
        QVERIFY(content->productRows().isEmpty());
        // With no cashiers, the cashier table is hidden rather than left empty.
        QVERIFY(!content->cashierTable()->isVisible());

        // With a trend the first date stands on the left, under the first point.
        SalesTrendChart chart;
        chart.resize(600, SalesTrendChart::boxHeight);
        chart.setTrend({{QDate(2026, 5, 1), 10}, {QDate(2026, 5, 2), 20}});
        QCOMPARE(chart.firstDateLabel()->text(), QStringLiteral("2026-05-01"));
        QCOMPARE(chart.firstDateLabel()->x(), 12);
        QCOMPARE(chart.firstDateLabel()->y(), SalesTrendChart::labelTop);
        // QRect::right() is x + width − 1, hence the +1. Both labels are inset 12 px from the
        // chart's edges.
        QCOMPARE(chart.lastDateLabel()->geometry().right() + 1, 600 - 12);
    }

    void aNewReportUpdatesTheContentInPlace() {
        ReportContent content;
        content.resize(1280, 2400);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        // Counts product-name labels visible within the content. Hidden rows keep their labels as
        // children, so findChildren alone would not show fewer rows.
        const auto visibleNames = [&] {
            qsizetype shown = 0;
            for (ElidedLabel* name : content.productsSection()->findChildren<ElidedLabel*>()) {
                shown += name->isVisibleTo(&content) ? 1 : 0;
            }
            return shown;
        };
        Json first = reportWithProducts(8);
        first["profitIsComplete"] = false;
        first["profitScopeIsComplete"] = false;
        content.setReport(PeriodReport::fromJson(first));
        const QList<QWidget*> widgets = content.findChildren<QWidget*>();
        // A QPointer becomes null if its widget is deleted. This catches a widget deleted and
        // replaced at the same address, which the list comparison alone would miss.
        const QList<QPointer<QWidget>> kept(widgets.begin(), widgets.end());

        // The same shape with other figures: every widget stays and shows its new value.
        Json second = first;
        second["salesTotal"] = 4321.5;
        second["topProducts"][0]["productName"] = "منتج جديد";
        second["topProducts"][0]["salesTotal"] = 777.0;
        second["topCategories"][1]["salesTotal"] = 455.0;
        second["payments"][0]["amount"] = 600.0;
        second["cashiers"][0]["salesTotal"] = 99.0;
        content.setReport(PeriodReport::fromJson(second));
        // Same children, in the same order: setReport rebuilt nothing.
        QCOMPARE(content.findChildren<QWidget*>(), widgets);
        QVERIFY(std::all_of(kept.begin(), kept.end(),
                            [](const QPointer<QWidget>& widget) { return widget != nullptr; }));
        QStringList cardTexts;
        for (ElidedLabel* label : content.metricCards()[0]->findChildren<ElidedLabel*>()) {
            cardTexts << label->text();
        }
        // Prints the card's texts if the total is not among them.
        QVERIFY2(cardTexts.contains(QStringLiteral("4321.50 دج")), qPrintable(cardTexts.join('|')));
        QCOMPARE(content.productRows()[0],
                 QStringLiteral("1 | منتج جديد | 3 • ربح 50.00 دج | 777.00 دج"));
        QVERIFY(content.paymentRows()[0].contains(QStringLiteral("600.00 دج")));
        QCOMPARE(content.categoryRows()[1], QStringLiteral("بدون قسم | 455.00 دج"));
        QCOMPARE(content.cashierTable()->item(0, 2)->text(), QStringLiteral("99.00"));
        // The banner's single reason, set by the two profit flags, survives the update.
        QCOMPARE(content.bannerReasons().size(), 1);

        // Fewer entries hide the rows they leave empty; more show them again with their texts.
        Json third = reportWithProducts(3);
        third["cashiers"] = Json::array();
        third["topCategories"] = Json::array();
        content.setReport(PeriodReport::fromJson(third));
        QCOMPARE(content.productRows().size(), 3);
        // Only three of the eight product rows remain visible.
        QCOMPARE(visibleNames(), 3);
        QVERIFY(content.categoryRows().isEmpty());
        // The third report keeps the fixture's defaults, so the banner has no reason and is
        // hidden.
        QVERIFY(content.bannerReasons().isEmpty());
        QVERIFY(!content.banner()->isVisibleTo(&content));
        QVERIFY(!content.cashierTable()->isVisibleTo(&content));
        // Going back to the first report shows the hidden rows again, with the first report's
        // texts.
        content.setReport(PeriodReport::fromJson(first));
        QCOMPARE(content.productRows().size(), 8);
        QCOMPARE(visibleNames(), 8);
        QVERIFY(content.productRows()[0].startsWith(QStringLiteral("1 | منتج 1 |")));
        QVERIFY(content.productRows()[7].startsWith(QStringLiteral("8 | منتج 8 |")));
        QCOMPARE(content.categoryRows().size(), 2);
        QCOMPARE(content.bannerReasons().size(), 1);
        QCOMPARE(content.cashierTable()->item(0, 2)->text(), QStringLiteral("1250.00"));
    }

    // The header and the filters scroll away with the report: on a till's screen the report
    // has the page, two rows of figures and the whole trend at once.
    void theReportHasTheRestOfThePage_data() {
        QTest::addColumn<QSize>("size");
        // About the page's share of each screen beside the side panel and under the bars.
        QTest::newRow("1280x800") << QSize(1000, 700);
        QTest::newRow("1366x768") << QSize(1080, 660);
    }
    void theReportHasTheRestOfThePage() {
        QFETCH(QSize, size);
        Json report = report_fixtures::report();
        report["trend"] = trendOf(31);
        PageRig rig(2, report);
        // The size is set before the load, so the content is laid out at it.
        rig.page->resize(size);
        QVERIFY(rig.loaded(1));
        QTRY_VERIFY(!rig.page->showsBusy());
        // Lets the pending layout run before positions are read.
        QCoreApplication::processEvents();
        QScrollArea* area = rig.page->scrollArea();
        QVERIFY(area != nullptr);
        ReportContent* content = rig.page->content();
        // The header, the chips and the content all sit inside the one scrolled widget, so they
        // scroll together.
        for (QWidget* part :
             {static_cast<QWidget*>(rig.page->header()),
              static_cast<QWidget*>(rig.page->periodChips()), static_cast<QWidget*>(content)}) {
            QVERIFY(area->widget()->isAncestorOf(part));
        }
        QVERIFY(content->findChildren<QScrollArea*>().isEmpty());
        // Maps the widget's origin into the viewport and checks that its whole rectangle lies
        // inside.
        const auto shownWhole = [&](QWidget* widget) {
            const QRect inView(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            return area->viewport()->rect().contains(inView);
        };
        // Zero margins, so the chart fits only if the viewport is at least as tall as the chart.
        area->ensureWidgetVisible(content->chart(), 0, 0);
        QVERIFY(shownWhole(content->chart()));
        const QList<ReportMetricCard*> cards = content->metricCards();
        // Scrolls until the grid's top reaches the viewport's top, then checks that two rows of
        // cards fit below it.
        area->verticalScrollBar()->setValue(
            content->metricGrid()->mapTo(area->widget(), QPoint(0, 0)).y());
        // The second row starts at the first card placed lower than the first card.
        const auto secondRow = std::find_if(cards.begin(), cards.end(), [&](QWidget* card) {
            return card->y() > cards.first()->y();
        });
        QVERIFY(secondRow != cards.end());
        QVERIFY(shownWhole(cards.first()));
        QVERIFY(shownWhole(*secondRow));
    }

    // The line is drawn once for its values and size and then copied: other values or another
    // size draw it anew.
    void theChartDrawsTheValuesAndSizeItHasNow() {
        SalesTrendChart chart;
        chart.resize(600, SalesTrendChart::boxHeight);
        const QList<ReportTrendPoint> rising = {{QDate(2026, 5, 1), 10}, {QDate(2026, 5, 2), 90}};
        const QList<ReportTrendPoint> falling = {{QDate(2026, 5, 1), 90}, {QDate(2026, 5, 2), 10}};
        // Finds the line's last point with trendGeometry for the chart's current size and samples
        // 2 px left of it. The rising and falling lines end at different heights, so the sample
        // only hits ink if the drawing matches the current values.
        const auto inkAtLineEnd = [&](const QList<ReportTrendPoint>& trend) {
            QList<double> values;
            for (const ReportTrendPoint& point : trend) {
                values << point.netSalesTotal;
            }
            const QPointF end = trendGeometry(values, chart.size()).points.last();
            return chart.grab().toImage().pixelColor((end - QPointF(2, 0)).toPoint());
        };
        chart.setTrend(rising);
        const QImage first = chart.grab().toImage();
        QCOMPARE(inkAtLineEnd(rising), AppTheme::primary);
        chart.setTrend(falling);
        QCOMPARE(inkAtLineEnd(falling), AppTheme::primary);
        // The falling line drew a different picture.
        QVERIFY(chart.grab().toImage() != first);
        chart.setTrend(rising);
        // The same values at the same size give the same pixels again.
        QCOMPARE(chart.grab().toImage(), first);
        chart.resize(700, SalesTrendChart::boxHeight);
        // After resizing to 700 the end point moves. A drawing still sized for 600 would leave no
        // ink at the new spot.
        QCOMPARE(inkAtLineEnd(rising), AppTheme::primary);
    }

    void renders() {
        Json report = reportWithProducts(9);
        report["trend"] = trendOf(31);
        report["profitIsComplete"] = false;
        report["profitScopeIsComplete"] = false;
        report["zeroCostLineCount"] = 2;
        report["zeroCostInvoiceCount"] = 1;
        report["zeroCostSalesTotal"] = 120.0;
        PageRig rig(2, report);
        QVERIFY(rig.loaded(1));
        QTRY_VERIFY(!rig.page->showsBusy());
        // Each width is saved as its own picture for a person to look over.
        for (const int width : {1500, 1100, 820}) {
            rig.page->resize(width, 2600);
            QCoreApplication::processEvents();
            QVERIFY(
                rig.page->grab().save(renderPath(QStringLiteral("reports_page_%1").arg(width))));
        }
        QVERIFY(rig.page->content()->periodLabel()->grab().save(
            renderPath(QStringLiteral("reports_period_line"))));
        // Charts for one day, a week and three months, laid out right to left.
        for (const int days : {1, 7, 90}) {
            SalesTrendChart chart;
            chart.setLayoutDirection(Qt::RightToLeft);
            chart.resize(700, SalesTrendChart::boxHeight);
            Json withTrend = report_fixtures::report();
            withTrend["trend"] = trendOf(days);
            // Parsed through PeriodReport::fromJson, so the chart gets the trend as the page
            // would.
            chart.setTrend(PeriodReport::fromJson(withTrend).trend);
            QVERIFY(chart.grab().save(renderPath(QStringLiteral("reports_chart_%1").arg(days))));
        }
    }
};

ORVANE_TEST_MAIN(ReportsPageTest)
#include "test_reports_page.moc"
}  // namespace test_reports_page
