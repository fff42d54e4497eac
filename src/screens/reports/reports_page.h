#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/period.h"
#include "models/period_report.h"
#include "models/report_figures.h"
#include "widgets/app_ui.h"
#include "widgets/back_office_page.h"

class AppController;
class AppSectionCard;
class IconTile;
class OptionDropdown;
class PeriodChips;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTableWidget;
class QVBoxLayout;
class MetricCardGrid;

// The daily net sales of a report as a filled line: grid, area, line and the dates of the two
// ends, the first on the left under the first point in either reading direction. It repaints
// only when its values change.
class SalesTrendChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxHeight = 260;
    static constexpr int labelTop = 210;

    explicit SalesTrendChart(QWidget* parent = nullptr);

    void setTrend(const QList<ReportTrendPoint>& trend);
    const QList<double>& values() const { return values_; }
    bool isEmptyState() const { return values_.isEmpty(); }
    QLabel* firstDateLabel() const { return first_; }
    QLabel* lastDateLabel() const { return last_; }
    QLabel* emptyLabel() const { return empty_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabels();
    void paintTrend(QPainter& painter) const;

    QList<double> values_;
    // The grid, area and line of the values at the chart's size.
    QPixmap picture_;
    QLabel* first_ = nullptr;
    QLabel* last_ = nullptr;
    QLabel* empty_ = nullptr;
};

// One metric card of the report: icon tile and change pill, the value, its label, a note and
// the comparison caption, in the accent of a warning, a rise, a fall or none.
class ReportMetricCard : public AppCard {
    Q_OBJECT

public:
    static inline const QColor riseColor = QColor::fromRgba(0xFF388E3C);
    static inline const QColor fallColor = QColor::fromRgba(0xFFD32F2F);

    explicit ReportMetricCard(QWidget* parent = nullptr);

    void setMetric(const report_figures::Metric& metric);
    const report_figures::Metric& metric() const { return metric_; }
    QColor accent() const { return accent_; }
    // The pill's text ("12.3%") and whether its arrow points up; none without a change.
    std::optional<QString> pillText() const;
    bool pillPointsUp() const { return pointsUp_; }
    bool showsCaption() const;
    bool showsNote() const;

private:
    report_figures::Metric metric_;
    QColor accent_;
    bool pointsUp_ = true;
    IconTile* tile_ = nullptr;
    TintedPill* pill_ = nullptr;
    ElidedLabel* value_ = nullptr;
    ElidedLabel* label_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* caption_ = nullptr;
};

// Everything a loaded report shows, top to bottom in one column: the period line, the profit
// banner when the profit is not complete, 23 metric cards, the trend beside the payments, the
// best products beside the best categories, the cashier table and the note on the profit.
// Built once; each report updates it in place: a list keeps its rows, makes the ones it lacks
// and hides the ones a report does not fill.
class ReportContent : public QWidget {
    Q_OBJECT

public:
    explicit ReportContent(QWidget* parent = nullptr);
    ~ReportContent() override;

    void setReport(const PeriodReport& report);

    QLabel* periodLabel() const { return period_; }
    QWidget* banner() const { return banner_; }
    QStringList bannerReasons() const;
    MetricCardGrid* metricGrid() const { return grid_; }
    QList<ReportMetricCard*> metricCards() const { return cards_; }
    SalesTrendChart* chart() const { return chart_; }
    bool pairsSideBySide() const;
    AppSectionCard* trendSection() const { return trendSection_; }
    AppSectionCard* paymentsSection() const { return paymentsSection_; }
    AppSectionCard* productsSection() const { return productsSection_; }
    AppSectionCard* categoriesSection() const { return categoriesSection_; }
    // The texts of the rows of each list, in order (tests read what is shown).
    QStringList paymentRows() const;
    QStringList productRows() const;
    QStringList categoryRows() const;
    QTableWidget* cashierTable() const { return cashiers_; }
    QLabel* noteLabel() const { return note_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Rows;

    void arrangePairs();
    void showPayments(const QList<ReportPaymentSummary>& payments);
    void showProducts(const QList<ReportProductSummary>& products);
    void showCategories(const QList<ReportCategorySummary>& categories);
    void showCashiers(const QList<ReportCashierSummary>& cashiers);

    std::unique_ptr<Rows> rows_;
    QLabel* period_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QVBoxLayout* bannerReasons_ = nullptr;
    MetricCardGrid* grid_ = nullptr;
    QList<ReportMetricCard*> cards_;
    QBoxLayout* firstPair_ = nullptr;
    QBoxLayout* secondPair_ = nullptr;
    AppSectionCard* trendSection_ = nullptr;
    AppSectionCard* paymentsSection_ = nullptr;
    AppSectionCard* productsSection_ = nullptr;
    AppSectionCard* categoriesSection_ = nullptr;
    AppSectionCard* cashierSection_ = nullptr;
    SalesTrendChart* chart_ = nullptr;
    QWidget* payments_ = nullptr;
    QWidget* products_ = nullptr;
    QWidget* categories_ = nullptr;
    QStackedLayout* cashierStack_ = nullptr;
    QTableWidget* cashiers_ = nullptr;
    QLabel* note_ = nullptr;
};

// The period report page ("التقارير", administrators and managers): a period among the
// presets or a picked range, the cashier, till and payment filters, the report the controller
// loaded last, and its spreadsheet saved where the user chooses. The filters live here alone
// and reach the server with the next load or export; the page computes no figure.
class ReportsPage : public BackOfficePage {
    Q_OBJECT

public:
    static const QString savedNotice;  // "تم حفظ تقرير Excel بنجاح."
    static constexpr int noticeMs = 4000;

    explicit ReportsPage(AppController& controller, QWidget* parent = nullptr);

    // The report for the current period and filters; failures stay with the controller, which
    // shows them in the banner.
    QCoro::Task<void> load();
    // Sets the period and loads; custom comes with the picked range.
    void selectPreset(PeriodPreset preset, std::optional<DateRange> range);
    QCoro::Task<void> exportExcel();
    void clearFilters();

    // "تقرير-2026-05-01-2026-05-04.xlsx"
    static QString suggestedFileName(const DateRange& range);

    PeriodPreset preset() const { return preset_; }
    DateRange range() const { return range_; }
    ReportQuery query() const;

    QPushButton* exportButton() const { return export_; }
    QPushButton* refreshButton() const { return refresh_; }
    PeriodChips* periodChips() const { return periods_; }
    OptionDropdown* cashierDropdown() const { return cashier_; }
    OptionDropdown* registerDropdown() const { return register_; }
    OptionDropdown* paymentDropdown() const { return payment_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* clearButton() const { return clear_; }
    ReportContent* content() const { return content_; }

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    bool hasFirstAnswer() const override;
    void updateFromController() override;
    // The first report, and once the user accounts for the cashier filter.
    QCoro::Task<void> firstLoad() override;

private:
    void showPeriod();

    PeriodPreset preset_ = PeriodPreset::today;
    DateRange range_;
    std::optional<qint64> cashierId_;
    std::optional<qint64> registerId_;
    std::optional<qint64> paymentMethod_;

    QPushButton* export_ = nullptr;
    QPushButton* refresh_ = nullptr;
    PeriodChips* periods_ = nullptr;
    OptionDropdown* cashier_ = nullptr;
    OptionDropdown* register_ = nullptr;
    OptionDropdown* payment_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* clear_ = nullptr;
    ReportContent* content_ = nullptr;
    std::optional<PeriodReport> shown_;
};
