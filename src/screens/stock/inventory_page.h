#pragma once

#include "core/period.h"
#include "models/inventory.h"
#include "widgets/back_office_page.h"
#include "widgets/table_or_cards.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppController;
class AppStatCard;
class ChoiceChips;
class DialogLookUp;
class MetricCardGrid;
class OptionDropdown;
class Pager;
class PeriodChips;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SearchField;
class TableOrCards;

// The stock count page: the audit log of stock counts with four figures over the filtered log,
// the filters (text, category, user, direction, period), a summary line, the log as a table
// from 900 wide and as cards below, and the pages. "تسوية مخزون" counts a product through
// InventoryDialog. What it shows is always the controller's answer; the page keeps its filters
// and its page number only.
class InventoryPage : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int pageSize = 50;

    explicit InventoryPage(AppController& controller, QWidget* parent = nullptr);

    // Loads the log with the current filters.
    QCoro::Task<void> load();
    // The query of the current filters, for the given page or the page number.
    InventoryAdjustmentQuery query(std::optional<qint64> pageOverride = std::nullopt) const;
    // The days of the period chosen, or none.
    std::optional<DateRange> resolvedRange() const;

    QCoro::Task<void> selectPeriod(PeriodPreset preset, std::optional<DateRange> range);
    QCoro::Task<void> applyFilters();
    QCoro::Task<void> clearFilters();
    QCoro::Task<void> goToPage(qint64 page);
    // The stock count: a first product to count, the dialog, then the controller. A press while
    // the first product is looked up opens nothing.
    QCoro::Task<void> adjust();

    // Redraws from the controller's state (what every change notification does).
    void updateFromController() override;
    // Shows one answer of the log: figures, filter choices, summary, rows and pages. The
    // answer is the controller's; the benchmark applies one directly.
    void showAnswer(const InventoryAdjustmentPage& page);

    qint64 pageNumber() const { return pageNumber_; }
    const QString& direction() const { return direction_; }
    PeriodPreset period() const { return period_; }
    const std::optional<DateRange>& customRange() const { return customRange_; }

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* adjustButton() const { return adjust_; }
    QList<AppStatCard*> metricCards() const { return metrics_; }
    MetricCardGrid* metricGrid() const { return metricGrid_; }
    SearchField* searchField() const { return search_; }
    OptionDropdown* categoryDropdown() const { return category_; }
    OptionDropdown* userDropdown() const { return user_; }
    ChoiceChips* directionChips() const { return directions_; }
    PeriodChips* periodChips() const { return periods_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* clearButton() const { return clear_; }
    QLabel* summaryLabel() const { return summary_; }
    TableOrCards* list() const { return list_; }
    QWidget* emptyState() const { return empty_; }
    Pager* pager() const { return pager_; }
    // Whether the log has its first answer (the busy area stands in for it until then).
    bool hasFirstAnswer() const override;

    // Texts of one log row, as the table and the cards show them.
    static QList<TableCell> tableCells(const InventoryAdjustment& row);
    static QString differenceText(const InventoryAdjustment& row);

private:
    // The same with the row's local time already written (rows of a page share few minutes,
    // and each local conversion rereads the zone).
    static QList<TableCell> tableCells(const InventoryAdjustment& row, const QString& minute);
    void buildFilters(QWidget* parent, class QVBoxLayout* column);
    void updateBusy();
    void scrollToTop();
    int cardHeight(int row, int width) const;
    void paintCard(class QPainter& painter, const QRect& content, int row) const;

    // The page's content past the header, made by the constructor.
    void buildContent();
    QCoro::Task<void> firstLoad() override { return load(); }

    // Filters and paging: the page's only state.
    QString direction_ = QStringLiteral("all");
    PeriodPreset period_ = PeriodPreset::all;
    std::optional<qint64> categoryId_;
    std::optional<qint64> userId_;
    std::optional<DateRange> customRange_;
    qint64 pageNumber_ = 1;
    quint64 shownRevision_ = 0;
    // The rows of the answer shown: the cards are painted from them.
    QList<InventoryAdjustment> shownItems_;

    QPushButton* refresh_ = nullptr;
    QPushButton* adjust_ = nullptr;
    DialogLookUp* countLookUp_ = nullptr;
    QWidget* body_ = nullptr;
    MetricCardGrid* metricGrid_ = nullptr;
    QList<AppStatCard*> metrics_;
    SearchField* search_ = nullptr;
    OptionDropdown* category_ = nullptr;
    OptionDropdown* user_ = nullptr;
    ChoiceChips* directions_ = nullptr;
    PeriodChips* periods_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    TableOrCards* list_ = nullptr;
    QWidget* empty_ = nullptr;
    Pager* pager_ = nullptr;
};
