#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

#include "core/period.h"
#include "models/sale.h"
#include "models/sales_records.h"
#include "widgets/back_office_page.h"
#include "widgets/tappable_row.h"

class AppController;
class AppEmptyState;
class AppStatCard;
class AppTextField;
class DialogLookUp;
class MetricCardGrid;
class OptionDropdown;
class Pager;
class PeriodChips;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SearchField;
class TintedPill;

// One sale of the sales history: the status mark and pill, the sale number, when, who and at
// which till, the net total and what was returned. A tap opens the sale.
class SaleHistoryRow : public TappableRow {
    Q_OBJECT

public:
    explicit SaleHistoryRow(QWidget* parent = nullptr);

    // Shows another sale, or the same with new figures, in the same widgets.
    void setSale(const SaleHistory& sale, bool firstRow);
    const SaleHistory& sale() const { return sale_; }

    // The local time, the cashier and the till joined by " • ".
    static QString detailsLine(const SaleHistory& sale);

    QLabel* numberLabel() const { return number_; }
    TintedPill* statusPill() const { return status_; }
    QLabel* detailsLabel() const { return details_; }
    QLabel* netLabel() const { return net_; }
    // Hidden while nothing was returned.
    QLabel* returnedLabel() const { return returned_; }
    // The status colour: primary for a completed sale, deep orange for any other.
    QColor markColor() const { return markColor_; }

private:
    SaleHistory sale_;
    QColor markColor_;
    QLabel* mark_ = nullptr;
    QLabel* number_ = nullptr;
    TintedPill* status_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* net_ = nullptr;
    QLabel* returned_ = nullptr;
};

// The sales history ("سجل المبيعات والفواتير"): a period, filters, seven figures of the search,
// one page of sales, and from a sale its details, a reprint and a return; the search goes to a
// workbook. The page keeps its filters and paging only: the answer lives in the sales records
// feature.
class SalesHistoryPage : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int searchDebounceMs = 350;

    explicit SalesHistoryPage(AppController& controller, QWidget* parent = nullptr);
    ~SalesHistoryPage() override;

    // One search with the filters as they stand, applied or not. Failures stay with the
    // controller (the banner). An amount bound that does not read sends nothing: its field
    // and a notice say so.
    QCoro::Task<void> load(bool resetPage = false);
    // A chip's period (the chips have already asked for a custom range).
    QCoro::Task<void> selectPeriod(PeriodPreset preset, std::optional<DateRange> range);
    void resetFilters();
    QCoro::Task<void> exportExcel();
    // Fetches the sale afresh and shows it; then a reprint or a return as chosen. A tap while
    // a sale is fetched opens nothing.
    QCoro::Task<void> openSale(SaleHistory sale);
    QCoro::Task<void> printSale(SaleDetails details);
    QCoro::Task<void> returnItems(SaleDetails details);

    // The filters a search made now would send; none while an amount bound does not read.
    std::optional<SalesFilters> currentFilters() const;
    qint64 page() const { return page_; }
    qint64 pageSize() const { return pageSize_; }
    PeriodPreset preset() const { return preset_; }
    DateRange range() const { return {from_, to_}; }
    bool returnsOffered() const;

    QPushButton* exportButton() const { return export_; }
    QPushButton* refreshButton() const { return refresh_; }
    PeriodChips* periodChips() const { return periods_; }
    QPushButton* filtersToggle() const { return filtersToggle_; }
    QWidget* filtersBody() const { return filtersBody_; }
    SearchField* searchField() const { return search_; }
    OptionDropdown* cashierDropdown() const { return cashier_; }
    OptionDropdown* registerDropdown() const { return register_; }
    OptionDropdown* statusDropdown() const { return status_; }
    OptionDropdown* paymentDropdown() const { return payment_; }
    OptionDropdown* measureDropdown() const { return measure_; }
    OptionDropdown* sortDropdown() const { return sort_; }
    AppTextField* minAmountField() const { return minAmount_; }
    AppTextField* maxAmountField() const { return maxAmount_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* resetButton() const { return reset_; }
    MetricCardGrid* summaryGrid() const { return summary_; }
    QList<AppStatCard*> summaryCards() const { return cards_; }
    AppEmptyState* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    // The rows in use, in list order.
    QList<SaleHistoryRow*> rows() const;
    Pager* pager() const { return pager_; }

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    // The first search, and once the user accounts for the cashier filter.
    QCoro::Task<void> firstLoad() override;

private:
    QWidget* buildFilters(QWidget* parent);
    void stepPage(qint64 step);
    void scrollToTop();
    // The filters, or none after marking the amount fields that do not read and telling so.
    std::optional<SalesFilters> checkedFilters();

    PeriodPreset preset_ = PeriodPreset::today;
    QDate from_;
    QDate to_;
    qint64 page_ = 1;
    qint64 pageSize_ = 50;
    QString sortKey_ = QStringLiteral("newest");
    std::optional<qint64> cashierId_;
    std::optional<qint64> registerId_;
    std::optional<qint64> statusCode_;
    std::optional<qint64> paymentMethod_;
    std::optional<qint64> measureMode_;

    QPushButton* export_ = nullptr;
    QPushButton* refresh_ = nullptr;
    DialogLookUp* saleLookUp_ = nullptr;
    PeriodChips* periods_ = nullptr;
    QPushButton* filtersToggle_ = nullptr;
    QWidget* filtersBody_ = nullptr;
    SearchField* search_ = nullptr;
    OptionDropdown* cashier_ = nullptr;
    OptionDropdown* register_ = nullptr;
    OptionDropdown* status_ = nullptr;
    OptionDropdown* payment_ = nullptr;
    OptionDropdown* measure_ = nullptr;
    OptionDropdown* sort_ = nullptr;
    AppTextField* minAmount_ = nullptr;
    AppTextField* maxAmount_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reset_ = nullptr;
    MetricCardGrid* summary_ = nullptr;
    QList<AppStatCard*> cards_;
    QStackedLayout* listStack_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<SaleHistoryRow*> rowPool_;
    qsizetype rowsInUse_ = 0;
    Pager* pager_ = nullptr;
};
