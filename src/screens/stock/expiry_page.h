#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

#include "models/expiry.h"
#include "models/expiry_filters.h"
#include "widgets/back_office_page.h"

class AppController;
class AppStatCard;
class ChoiceChips;
class DialogLookUp;
class ElidedLabel;
class OptionDropdown;
class Pager;
class PeriodChips;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class SearchField;

// One row of the batch list or the damage log: a tinted circle with an icon, a bold title, a
// grey subtitle, two trailing lines in the row's colour and, on batch rows, the damage button.
class ExpiryListRow : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString iconName;
        QColor tone;
        QString title;
        QString subtitle;
        QString amount;  // bold, in the tone
        QString detail;
        QString actionToolTip;  // empty: no button
    };

    explicit ExpiryListRow(QWidget* parent = nullptr);
    void setContent(const Content& content);
    const Content& content() const { return content_; }
    QToolButton* actionButton() const { return action_; }

signals:
    void actionRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content content_;
    QWidget* lead_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QLabel* amount_ = nullptr;
    QLabel* detail_ = nullptr;
    QToolButton* action_ = nullptr;
};

// The rows of one list, separated by thin dividers, or its empty text. Rows are kept and given
// new content, never rebuilt, when an answer replaces the page.
class ExpiryRowList : public QWidget {
    Q_OBJECT

public:
    explicit ExpiryRowList(const QString& emptyText, QWidget* parent = nullptr);
    void setRows(const QList<ExpiryListRow::Content>& rows);
    // The rows shown, in order.
    QList<ExpiryListRow*> rows() const;
    bool showsEmptyText() const;

signals:
    void actionRequested(int row);

private:
    QVBoxLayout* column_ = nullptr;
    QLabel* empty_ = nullptr;
    QList<ExpiryListRow*> pool_;
    QList<QWidget*> dividers_;
    int shown_ = 0;
};

// The expiry page ("الصلاحية والتالف"): four figures, then two tabs over one answer of the
// expiry feature, the batches by days left and the damage log, each with its filters, results
// strip, list and pager. Every request carries both tabs' state. Damage is written off through
// the damage dialog, freely from the header or for one batch from its row. The page keeps no
// business data; it follows the feature's dashboard.
class ExpiryPage : public BackOfficePage {
    Q_OBJECT

public:
    enum Tab { batchesTab = 0, damageTab = 1 };

    explicit ExpiryPage(AppController& controller, QWidget* parent = nullptr);

    // Loads the dashboard for the filters; failures are dropped (the controller keeps them for
    // the banner).
    QCoro::Task<void> load();
    // Opens the damage dialog, for a batch when given, records its draft, then reloads the
    // page's own query and shows the notice. A press while the dialog's product is looked up
    // opens nothing.
    QCoro::Task<void> recordDamage(std::optional<StockBatch> initialBatch = std::nullopt);

    void applyBatchFilters();
    void clearBatchFilters();
    void applyDamageFilters();
    void clearDamageFilters();
    QCoro::Task<void> pickBatchRange();
    void goBatchPage(qint64 page);
    void goDamagePage(qint64 page);
    void selectTab(int tab);

    const ExpiryPageFilters& filters() const { return filters_; }
    // Whether the dashboard has its first answer (the busy area stands in for it until then).
    bool hasFirstAnswer() const override;
    int selectedTab() const;

    static QColor toneColor(ExpiryTone tone);
    static ExpiryListRow::Content batchRow(const StockBatch& batch);
    static ExpiryListRow::Content damageRow(const DamageRecord& record);

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* recordButton() const { return record_; }
    QList<AppStatCard*> metricCards() const { return metrics_; }
    QTabBar* tabBar() const { return tabs_; }
    SearchField* batchSearch() const { return batchSearch_; }
    OptionDropdown* batchCategory() const { return batchCategory_; }
    QPushButton* batchRangeButton() const { return batchRange_; }
    ChoiceChips* statusChips() const { return statusChips_; }
    QPushButton* customRangeChip() const { return customChip_; }
    QPushButton* applyBatchButton() const { return applyBatch_; }
    QPushButton* clearBatchButton() const { return clearBatch_; }
    QLabel* batchStrip() const { return batchStrip_; }
    ExpiryRowList* batchList() const { return batchList_; }
    Pager* batchPager() const { return batchPager_; }
    SearchField* damageSearch() const { return damageSearch_; }
    OptionDropdown* lossType() const { return lossType_; }
    OptionDropdown* damageCategory() const { return damageCategory_; }
    OptionDropdown* damageUser() const { return damageUser_; }
    PeriodChips* damagePeriods() const { return damagePeriods_; }
    QPushButton* applyDamageButton() const { return applyDamage_; }
    QPushButton* clearDamageButton() const { return clearDamage_; }
    QLabel* damageStrip() const { return damageStrip_; }
    ExpiryRowList* damageList() const { return damageList_; }
    Pager* damagePager() const { return damagePager_; }

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    QWidget* buildBatchTab();
    QWidget* buildDamageTab();
    // Shows the filter state on the chips, dropdowns and buttons.
    void showFilters();
    void takeSearchTexts();

    ExpiryPageFilters filters_;
    QList<StockBatch> batchesShown_;

    QPushButton* refresh_ = nullptr;
    QPushButton* record_ = nullptr;
    // The damage dialog's product, asked for by the header's button or a batch's row.
    DialogLookUp* damageLookUp_ = nullptr;
    QWidget* content_ = nullptr;
    QList<AppStatCard*> metrics_;
    QTabBar* tabs_ = nullptr;
    QWidget* batchTab_ = nullptr;
    QWidget* damageTab_ = nullptr;

    SearchField* batchSearch_ = nullptr;
    OptionDropdown* batchCategory_ = nullptr;
    QPushButton* batchRange_ = nullptr;
    ChoiceChips* statusChips_ = nullptr;
    QPushButton* customChip_ = nullptr;
    QPushButton* applyBatch_ = nullptr;
    QPushButton* clearBatch_ = nullptr;
    QLabel* batchStrip_ = nullptr;
    ExpiryRowList* batchList_ = nullptr;
    Pager* batchPager_ = nullptr;

    SearchField* damageSearch_ = nullptr;
    OptionDropdown* lossType_ = nullptr;
    OptionDropdown* damageCategory_ = nullptr;
    OptionDropdown* damageUser_ = nullptr;
    PeriodChips* damagePeriods_ = nullptr;
    QPushButton* applyDamage_ = nullptr;
    QPushButton* clearDamage_ = nullptr;
    QLabel* damageStrip_ = nullptr;
    ExpiryRowList* damageList_ = nullptr;
    Pager* damagePager_ = nullptr;
};
