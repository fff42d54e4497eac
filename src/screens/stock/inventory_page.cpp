/*
 * Shows the audit log of stock counts: four figures from the server, a filter card, a summary
 * strip, a table that can also show as painted cards, an empty state and a pager. The filters live
 * in the page's own fields, except the search text, which is read from its field; query() turns
 * them into one InventoryAdjustmentQuery, and load sends it through the inventory feature.
 * updateFromController redraws only when the feature's page revision changes, and showAnswer fills
 * the figures, dropdown options, table rows and shownItems_, which the card painter reads. adjust
 * looks up a first countable product, runs InventoryDialog through runChange and brings back page
 * 1 of the current filters.
 */
#include "screens/stock/inventory_page.h"

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/inventory_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/paging.h"
#include "core/timestamp.h"
#include "screens/stock/inventory_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/dialog_look_up.h"
#include "widgets/fire_and_forget.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/search_field.h"
#include "widgets/text_lines.h"
#include "widgets/tinted_panel.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shown in the loss column for every row that is not a shortage.
const QString noShortage = QStringLiteral("—");

// Runs a step, then `done` once it has succeeded.
template <typename T>
QCoro::Task<T> thenRun(QCoro::Task<T> step, std::function<void()> done) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(step);
        done();
    } else {
        T answer = co_await std::move(step);
        done();
        co_return answer;
    }
}

// Red for a shortage; every other row, whatever its difference, is green.
QColor signColor(const InventoryAdjustment& row) {
    return row.isShortage() ? AppTheme::red700 : AppTheme::green700;
}

// A row without a unit name falls back to the generic word for unit.
QString unitOf(const InventoryAdjustment& row) {
    return row.unitName.isEmpty() ? QStringLiteral("وحدة") : row.unitName;
}

// Each quantity is its own left-to-right run, so the numbers keep their order on both sides of the
// arrow inside right-to-left text.
QString beforeAfter(const InventoryAdjustment& row) {
    return leftToRightRun(formatQuantity(row.previousQuantity)) + QStringLiteral(" ← ") +
           leftToRightRun(formatQuantity(row.newQuantity));
}

// The text field, then category and user, side by side; one under the other where a row
// would be cramped. Laid out by hand so that the height follows the width at once.
class FieldRow : public QWidget {
public:
    // Widths under this stack the fields; at this width or more they share one row.
    static constexpr int stackBelow = 760;
    static constexpr int gap = 12;
    static constexpr int dropdownWidth = 210;

    FieldRow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setFields(QList<QWidget*> fields) {
        fields_ = std::move(fields);
        for (QWidget* field : fields_) {
            field->setParent(this);
        }
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // Heights add up when stacked and the tallest wins on one row; for three fields 56 px tall, a
    // width of 700 gives 56+12+56+12+56 = 192, and a width of 900 gives 56.
    int heightForWidth(int width) const override {
        int height = 0;
        for (QWidget* field : fields_) {
            const int h = field->sizeHint().height();
            height = width < stackBelow ? height + h + (height > 0 ? gap : 0) : std::max(height, h);
        }
        return height;
    }
    // Both hints go through heightForWidth, so 900 gives the single-row height and 200 gives the
    // stacked height.
    QSize sizeHint() const override { return QSize(900, heightForWidth(900)); }
    QSize minimumSizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    // Stacked, each field takes the full width at its own hinted height, with the gap between
    // fields.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int width = event->size().width();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (width < stackBelow) {
            int y = 0;
            for (QWidget* field : fields_) {
                const int h = field->sizeHint().height();
                field->setGeometry(0, y, width, h);
                y += h + gap;
            }
            return;
        }
        // The first field takes what the fixed-width others leave; all are as tall.
        const int h = heightForWidth(width);
        // With a width of 1000 and three fields, the search field gets 1000 − 2 × (210 + 12) = 556
        // and the dropdowns 210 each. In right-to-left the positions are mirrored, so the search
        // field starts at x = 1000 − 556 = 444. max(0) keeps a negative width from being set.
        const int others = int(fields_.size()) - 1;
        const int first = std::max(0, width - others * (dropdownWidth + gap));
        int logical = 0;
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            QWidget* field = fields_.at(i);
            const int w = i == 0 ? first : dropdownWidth;
            field->setGeometry(rtl ? width - logical - w : logical, 0, w, h);
            logical += w + gap;
        }
    }

private:
    QList<QWidget*> fields_;
};

// The card title is the bold body font at 15 px; cardHeight and paintCard both use it, so measured
// and painted heights match.
QFont cardTitleFont() {
    QFont font = TableOrCards::bodyFont(true);
    font.setPixelSize(15);
    return font;
}

// The diameter of a card's tinted circle, and also the height of a card whose row has no item.
constexpr int avatar = 40;

}  // namespace

// The adjust button is handed to countLookUp_, and updateBusy enables it through countLookUp_
// rather than on its own.
InventoryPage::InventoryPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("inventoryPage"),
                     {.scrolling = Scrolling::WholeWithBar,
                      .margins = QMargins(20, 20, 20, 24),
                      .spacing = 16},
                     parent) {
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("inventoryRefresh"));
    adjust_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تسوية مخزون"),
                         QStringLiteral("fact_check"));
    adjust_->setObjectName(QStringLiteral("inventoryAdjust"));
    countLookUp_ = new DialogLookUp(this);
    countLookUp_->addButton(adjust_);
    setHeader(
        QStringLiteral("الجرد وتسوية المخزون"),
        QStringLiteral("سجل تدقيق كامل لفروقات الجرد مع قيمة النقص التاريخية، البحث، الفلاتر، "
                       "والمستخدم الذي نفذ التسوية."),
        QStringLiteral("fact_check"), {refresh_, adjust_});
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    connect(adjust_, &QPushButton::clicked, this, [this] { fireAndForget(adjust()); });
    buildContent();
}

// body_ holds the whole page below the header and goes to addAwaitedContent at the end, together
// with a spinner size and padding.
void InventoryPage::buildContent() {
    body_ = new QWidget(columnWidget());
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);

    // The four figures, all the server's, over the whole filtered log.
    metricGrid_ = new MetricCardGrid({{1180, 4}, {700, 2}}, 12, body_);
    const struct {
        const char* label;
        const char* icon;
        QColor color;
    } figures[] = {
        {"نتائج التسويات", "fact_check", AppTheme::teal},
        {"زيادات المخزون", "trending_up", AppTheme::green},
        {"نقص الجرد", "trending_down", AppTheme::red},
        {"قيمة خسائر النقص", "payments", AppTheme::deepOrange},
    };
    for (const auto& figure : figures) {
        auto* card = new AppStatCard(QString::fromUtf8(figure.label), QStringLiteral("0"),
                                     QString::fromLatin1(figure.icon), QString(), figure.color);
        card->setArrangement(AppStatCard::Arrangement::LabelFirst);
        metrics_.append(card);
        metricGrid_->addCard(card);
    }
    // Only the first and last cards get fixed captions; the increase and shortage cards get theirs
    // from each answer in showAnswer.
    metrics_.at(0)->setCaption(QStringLiteral("ضمن الفلاتر الحالية"));
    metrics_.at(3)->setCaption(QStringLiteral("تكلفة تاريخية من دفتر خسائر المخزون"));
    bodyColumn->addWidget(metricGrid_);

    buildFilters(body_, bodyColumn);

    auto* strip = new TintedPanel(AppTheme::primary, body_);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 12, 16, 12);
    stripRow->setSpacing(10);
    auto* searchIcon = new QLabel(strip);
    searchIcon->setPixmap(materialPixmap(QStringLiteral("search"), 20, AppTheme::primary));
    stripRow->addWidget(searchIcon);
    summary_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, strip);
    summary_->setObjectName(QStringLiteral("inventorySummary"));
    stripRow->addWidget(summary_, 1);
    bodyColumn->addWidget(strip);

    // The table goes in at index 0 and the empty card at index 1; showAnswer picks between them by
    // those indexes, so the order of addWidget matters.
    listStack_ = new QStackedWidget(body_);
    list_ = new TableOrCards({{QStringLiteral("التاريخ"), 2},
                              {QStringLiteral("المنتج"), 4},
                              {QStringLiteral("قبل ← بعد"), 2},
                              {QStringLiteral("الفرق"), 2},
                              {QStringLiteral("الخسارة"), 2},
                              {QStringLiteral("السبب"), 3},
                              {QStringLiteral("المستخدم"), 2}},
                             listStack_);
    list_->setObjectName(QStringLiteral("inventoryList"));
    list_->setTableFramed(true);
    // Both card callbacks read shownItems_ by row, so they depend on showAnswer keeping it in step
    // with the table rows.
    list_->setCardPainter(
        {[this](int row, int width) { return cardHeight(row, width); },
         [this](QPainter& painter, const QRect& box, int row) { paintCard(painter, box, row); },
         {}});
    auto* emptyCard = new AppCard(listStack_);
    auto* emptyBox = new QVBoxLayout(emptyCard);
    emptyBox->setContentsMargins(AppPaint::cardShadowMargins() + QMargins(12, 12, 12, 12));
    empty_ =
        new AppEmptyState(QStringLiteral("fact_check"), QStringLiteral("لا توجد تسويات مطابقة"),
                          QStringLiteral("غيّر الفلاتر أو سجل أول تسوية مخزون."), emptyCard);
    emptyBox->addWidget(empty_);
    listStack_->addWidget(list_);
    listStack_->addWidget(emptyCard);
    bodyColumn->addWidget(listStack_);

    pager_ = new Pager(Pager::Look::TextButtons, body_);
    pager_->setObjectName(QStringLiteral("inventoryPager"));
    // Adds the total result count to the pager's default page text.
    pager_->setPageText([](const PageSpan& span) {
        return Pager::defaultPageText(span) + QStringLiteral(" • %1 نتيجة").arg(span.resultCount);
    });
    connect(pager_, &Pager::pageRequested, this,
            [this](qint64 page) { fireAndForget(goToPage(page)); });
    bodyColumn->addWidget(pager_);

    addAwaitedContent(body_, {.spinner = 44, .padding = QMargins(0, 60, 0, 60)});
    column()->addStretch(1);
}

// Choosing a category, a user or a direction only stores the choice and moves back to page 1, and
// nothing loads until the apply button is pressed or the search is submitted. A period chip loads
// at once through selectPeriod.
void InventoryPage::buildFilters(QWidget* parent, QVBoxLayout* column) {
    auto* card = new AppCard(parent);
    auto* box = new QVBoxLayout(card);
    card->setPadding(QMargins(16, 16, 16, 16));
    box->setSpacing(14);

    auto* fields = new FieldRow(card);
    search_ = new SearchField(QStringLiteral("بحث المنتج / SKU / باركود / PLU / السبب"), 0, fields);
    search_->setObjectName(QStringLiteral("inventorySearch"));
    category_ = new OptionDropdown(QStringLiteral("الفئة"), fields);
    category_->setObjectName(QStringLiteral("inventoryCategory"));
    user_ = new OptionDropdown(QStringLiteral("نفذها المستخدم"), fields);
    user_->setObjectName(QStringLiteral("inventoryUser"));
    fields->setFields({search_, category_, user_});
    box->addWidget(fields);
    connect(search_, &SearchField::submitted, this, [this] { fireAndForget(applyFilters()); });
    connect(category_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        categoryId_ = id;
        pageNumber_ = 1;
    });
    connect(user_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        userId_ = id;
        pageNumber_ = 1;
    });

    auto* chipsRow = new QWidget(card);
    auto* flow = new FlowLayout(chipsRow, 12, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    directions_ = new ChoiceChips({{QStringLiteral("all"), QStringLiteral("كل التسويات")},
                                   {QStringLiteral("increase"), QStringLiteral("زيادة")},
                                   {QStringLiteral("decrease"), QStringLiteral("نقص")}},
                                  chipsRow);
    directions_->setSelected(direction_);
    connect(directions_, &ChoiceChips::chosen, this, [this](const QString& key) {
        direction_ = key;
        pageNumber_ = 1;
        directions_->setSelected(key);
    });
    periods_ =
        new PeriodChips({PeriodPreset::all, PeriodPreset::today, PeriodPreset::yesterday,
                         PeriodPreset::thisWeek, PeriodPreset::thisMonth, PeriodPreset::custom},
                        chipsRow);
    periods_->setSelected(period_);
    // Worked out when the options are asked for: in year Y the custom range runs from 1 January of
    // Y−5 to 31 December of Y+1.
    periods_->setCustomRangeOptions([] {
        const int year = QDate::currentDate().year();
        return DateRangeOptions{QDate(year - 5, 1, 1), QDate(year + 1, 12, 31)};
    });
    connect(periods_, &PeriodChips::chosen, this,
            [this](PeriodPreset preset, std::optional<DateRange> range) {
                fireAndForget(selectPeriod(preset, range));
            });
    apply_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تطبيق الفلاتر"),
                        QStringLiteral("filter_alt"), chipsRow);
    apply_->setObjectName(QStringLiteral("inventoryApply"));
    clear_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("مسح الفلاتر"),
                        QStringLiteral("filter_alt_off"), chipsRow);
    clear_->setObjectName(QStringLiteral("inventoryClear"));
    connect(apply_, &QPushButton::clicked, this, [this] { fireAndForget(applyFilters()); });
    connect(clear_, &QPushButton::clicked, this, [this] { fireAndForget(clearFilters()); });
    flow->addWidget(directions_);
    flow->addWidget(periods_);
    flow->addWidget(apply_);
    flow->addWidget(clear_);
    box->addWidget(chipsRow);
    column->addWidget(card);
}

// True once the feature holds any answer for this page, whatever its revision.
bool InventoryPage::hasFirstAnswer() const {
    return controller_.inventory().inventoryPage().has_value();
}

// A custom period returns its stored range, which may be empty; in that case the query has no from
// or to.
std::optional<DateRange> InventoryPage::resolvedRange() const {
    if (period_ == PeriodPreset::custom) {
        return customRange_;
    }
    // Worked out afresh for every query: a page left open past midnight moves on with the day.
    return resolvePeriod(period_, QDate::currentDate());
}

// pageOverride lets adjust ask for page 1 without moving pageNumber_, so a cancelled count leaves
// the page where it was.
InventoryAdjustmentQuery InventoryPage::query(std::optional<qint64> pageOverride) const {
    InventoryAdjustmentQuery q;
    // The field as it stands, applied or not.
    q.search = search_->text();
    q.direction = direction_;
    q.categoryId = categoryId_;
    q.adjustedByUserId = userId_;
    if (const std::optional<DateRange> range = resolvedRange()) {
        q.from = range->from;
        q.to = range->to;
    }
    q.page = pageOverride.value_or(pageNumber_);
    q.pageSize = pageSize;
    return q;
}

QCoro::Task<void> InventoryPage::load() {
    // A failure is the controller's to tell: it stored the text the banner shows.
    co_await succeeded(controller_.inventory().loadInventoryAdjustments(query()));
}

// A custom range is kept only for the custom preset, so picking another preset forgets the
// previous range.
QCoro::Task<void> InventoryPage::selectPeriod(PeriodPreset preset, std::optional<DateRange> range) {
    period_ = preset;
    customRange_ = preset == PeriodPreset::custom ? range : std::nullopt;
    periods_->setSelected(preset);
    periods_->setRange(customRange_);
    pageNumber_ = 1;
    co_await load();
}

QCoro::Task<void> InventoryPage::applyFilters() {
    pageNumber_ = 1;
    co_await load();
}

// Both the stored filters and their widgets are reset, because query reads the search from its
// field but the rest from the page's fields.
QCoro::Task<void> InventoryPage::clearFilters() {
    search_->setText(QString());
    direction_ = QStringLiteral("all");
    directions_->setSelected(direction_);
    period_ = PeriodPreset::all;
    customRange_.reset();
    periods_->setSelected(period_);
    periods_->setRange(std::nullopt);
    categoryId_.reset();
    userId_.reset();
    category_->setValue(std::nullopt);
    user_->setValue(std::nullopt);
    pageNumber_ = 1;
    co_await load();
}

// The page number is set before the load, and the view scrolls up only after the load has finished
// and the new rows are in place.
QCoro::Task<void> InventoryPage::goToPage(qint64 page) {
    pageNumber_ = page;
    co_await guarded(this, load());
    scrollToTop();
}

// The animation belongs to the scroll bar and deletes itself when it stops, so each page change
// leaves nothing behind.
void InventoryPage::scrollToTop() {
    QScrollBar* bar = scrollArea()->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(250);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->minimum());
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<void> InventoryPage::adjust() {
    // A falsy Running means a lookup is already under way, and this press does nothing.
    DialogLookUp::Running lookingUp = countLookUp_->begin();
    if (!lookingUp) {
        co_return;
    }
    // A plain pointer, which the product loader below copies.
    AppController* controller = &controller_;
    // 1. A first product that can be counted here; a direct call, no busy flag.
    const std::optional<ProductSearchPage> first =
        co_await guarded(this, orNothing(controller->catalogue().loadProductPickerPage(
                                   1, 10, QString(), true, true, true)));
    // The lookup ends as soon as the answer arrives, before any notice or dialog is shown.
    lookingUp.end();
    // orNothing turns a failed load into nothing, which gets its own notice; an empty first page
    // gets another.
    if (!first) {
        AppNotice::show(this, QStringLiteral("تعذر تحميل المنتجات المتاحة للجرد."));
        co_return;
    }
    if (first->items.isEmpty()) {
        AppNotice::show(this, QStringLiteral("لا يوجد منتج مفعل يتتبع المخزون."));
        co_return;
    }
    // 2. The dialog, over the products the server lets us count.
    ProductPageLoader loader = [controller](qint64 page, qint64 size, QString search) {
        return controller->catalogue().loadProductPickerPage(page, size, std::move(search), true,
                                                             true, true);
    };
    // 3. The count, with page 1 of the current filters coming back with it; once the count
    // is recorded, a failed reload is no failure. The page number moves to 1 only once the
    // count is recorded (or a lost answer's reload brought page 1): a cancelled count leaves
    // the user where they were.
    const InventoryAdjustmentQuery firstPage = query(1);
    const std::function<void()> onFirstPage =
        whileAlive(this, [](InventoryPage& page) { page.pageNumber_ = 1; });
    ChangeDescription<InventoryDraft, NoAnswer> change =
        controller->inventory().countChange(firstPage);
    // Both send and reload are wrapped, so page 1 is remembered after whichever of them succeeds;
    // when awaiting one throws, thenRun skips the reset.
    change.send = [send = change.send, onFirstPage](InventoryDraft draft) {
        return thenRun(send(std::move(draft)), onFirstPage);
    };
    change.reload = [reload = change.reload, onFirstPage] {
        return thenRun(reload(), onFirstPage);
    };
    // The dialog opens on the first product of the picker's first page.
    auto counting =
        runChange(this, *controller,
                  DialogSeam::make<InventoryDialog>(first->items.front(), std::move(loader), this),
                  std::move(change));
    co_await std::move(counting);
}

// Runs on every controller update, before the revision check in updateFromController, so the
// buttons follow the busy flag even when no new answer has arrived.
void InventoryPage::updateBusy() {
    const bool busy = controller_.busy();
    refresh_->setEnabled(!busy);
    countLookUp_->setButtonsEnabled(!busy);
    apply_->setEnabled(!busy);
    clear_->setEnabled(!busy);
}

// Only a positive difference gets "+": 4 shows as "+4", and zero as plain "0", all in one
// left-to-right run.
QString InventoryPage::differenceText(const InventoryAdjustment& row) {
    return leftToRightRun((row.quantityDelta > 0 ? QStringLiteral("+") : QString()) +
                          formatQuantity(row.quantityDelta));
}

// Formats the local minute for a single row; showAnswer uses the two-argument form so that rows
// with the same instant are formatted only once.
QList<TableCell> InventoryPage::tableCells(const InventoryAdjustment& row) {
    return tableCells(row, localMinuteText(row.adjustedAtUtc));
}

// The product's second line joins the SKU and the category with " • " and skips whichever is
// empty. A shortage's loss cell shows the money with "unit cost ÷ basis quantity" under it, for
// example a unit cost of 2.5 over a basis of 1 as "2.50 ÷ 1"; other rows show the dash.
QList<TableCell> InventoryPage::tableCells(const InventoryAdjustment& row, const QString& minute) {
    QStringList product;
    if (!row.sku.isEmpty()) {
        product.append(row.sku);
    }
    if (row.categoryName && !row.categoryName->isEmpty()) {
        product.append(*row.categoryName);
    }
    const bool shortage = row.isShortage();
    return {
        TableCell{minute},
        TableCell{row.productName, product.join(QStringLiteral(" • "))},
        TableCell{beforeAfter(row), unitOf(row)},
        TableCell{differenceText(row), {}, signColor(row), true},
        shortage ? TableCell{formatMoney(row.lossAmount),
                             formatTwoDecimals(row.unitCost) + QStringLiteral(" ÷ ") +
                                 formatQuantity(row.priceBasisQuantity),
                             AppTheme::red700, true}
                 : TableCell{noShortage},
        TableCell{row.reason},
        TableCell{row.adjustedBy},
    };
}

// An answer whose revision was already shown is skipped, so unrelated controller updates do not
// rebuild the list.
void InventoryPage::updateFromController() {
    updateBusy();
    const std::optional<InventoryAdjustmentPage>& answer = controller_.inventory().inventoryPage();
    if (!answer || controller_.inventory().inventoryPageRevision() == shownRevision_) {
        return;
    }
    shownRevision_ = controller_.inventory().inventoryPageRevision();
    showAnswer(*answer);
}

// Dropdown options are replaced from every answer, so they always list the categories and users
// that this answer returns.
void InventoryPage::showAnswer(const InventoryAdjustmentPage& page) {
    metrics_.at(0)->setValue(QString::number(page.resultCount));
    metrics_.at(1)->setValue(QString::number(page.increaseCount));
    metrics_.at(1)->setCaption(adjustmentTotalCaption(u'+', page.increaseQuantity));
    metrics_.at(2)->setValue(QString::number(page.decreaseCount));
    metrics_.at(2)->setCaption(adjustmentTotalCaption(u'-', page.decreaseQuantity));
    metrics_.at(3)->setValue(formatMoney(page.shortageLossAmount));

    const auto options = [](const QList<InventoryAdjustmentFilterOption>& list) {
        QList<DropdownOption> result;
        for (const InventoryAdjustmentFilterOption& option : list) {
            result.append({option.id, option.label});
        }
        return result;
    };
    category_->setOptions(options(page.categories));
    user_->setOptions(options(page.adjustedByUsers));

    summary_->setText(QStringLiteral("%1 نتيجة • %2 نقص • خسائر النقص %3")
                          .arg(page.resultCount)
                          .arg(page.decreaseCount)
                          .arg(formatMoney(page.shortageLossAmount)));

    QList<QList<TableCell>> rows;
    rows.reserve(page.items.size());
    // Timestamps are keyed by their microsecond instant, so rows sharing an instant are formatted
    // once and reuse the same text.
    QHash<qint64, QString> minutes;
    for (const InventoryAdjustment& row : page.items) {
        const qint64 instant = row.adjustedAtUtc.microsecondsSinceEpoch();
        auto minute = minutes.constFind(instant);
        if (minute == minutes.constEnd()) {
            minute = minutes.insert(instant, localMinuteText(row.adjustedAtUtc));
        }
        rows.append(tableCells(row, *minute));
    }
    // Assigned before setRows, so any card height or painting reached from the new rows reads the
    // matching items.
    shownItems_ = page.items;
    list_->setRows(std::move(rows));
    listStack_->setCurrentIndex(page.items.isEmpty() ? 1 : 0);
    // Pages count from the answer; a page size of 0 or less counts as 50.
    pager_->setSpan(PageSpan::of(page.page, page.pageSize, page.resultCount));
}

// With title, detail and body steps of 20, 16 and 18 px, the height is max(40, 36) + 8 + 18 + 16 =
// 82, and a shortage adds another 18 for 100.
int InventoryPage::cardHeight(int row, int) const {
    if (row >= shownItems_.size()) {
        return avatar;
    }
    const int title = TableOrCards::lineStep(cardTitleFont());
    const int small = TableOrCards::lineStep(TableOrCards::detailFont());
    const int body = TableOrCards::lineStep(TableOrCards::bodyFont(false));
    int height = std::max(avatar, title + small) + 8 + body + small;
    if (shownItems_.at(row).isShortage()) {
        height += body;
    }
    return height;
}

// fromStart measures offsets from the reading start, so right-to-left mirrors them: with content
// at left 0 and width 300, offset 0 and width 40 give x = 300 − 0 − 40 = 260.
void InventoryPage::paintCard(QPainter& painter, const QRect& content, int row) const {
    if (row >= shownItems_.size()) {
        return;
    }
    const InventoryAdjustment& item = shownItems_.at(row);
    const Qt::LayoutDirection direction = layoutDirection();
    const bool rtl = direction == Qt::RightToLeft;
    const QColor color = signColor(item);
    const QFont title = cardTitleFont();
    const QFont small = TableOrCards::detailFont();
    const QFont body = TableOrCards::bodyFont(false);
    const QFont bold = TableOrCards::bodyFont(true);
    const int titleStep = TableOrCards::lineStep(title);
    const int smallStep = TableOrCards::lineStep(small);
    const int bodyStep = TableOrCards::lineStep(body);
    const auto fromStart = [&](int offset, int width, int top, int height) {
        const int x = rtl ? content.right() + 1 - offset - width : content.left() + offset;
        return QRect(x, top, width, height);
    };

    // 1. The avatar, the product over its code and time, the difference at the end.
    const int headHeight = std::max(avatar, titleStep + smallStep);
    const QRect circle = fromStart(0, avatar, content.top() + (headHeight - avatar) / 2, avatar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(color, 0.12));
    painter.drawEllipse(circle);
    AppIcons::paint(painter, QRectF(circle).adjusted(10, 10, -10, -10),
                    item.isShortage() ? QStringLiteral("remove") : QStringLiteral("add"), color);
    const QString difference = differenceText(item) + u' ' + unitOf(item);
    // The difference takes its text width plus 8, but never more than a third of the card; the
    // product text gets what remains after the circle, the gap and that width.
    const int differenceWidth =
        std::min(content.width() / 3, QFontMetrics(bold).horizontalAdvance(difference) + 8);
    painter.setFont(bold);
    painter.setPen(color);
    drawLine(
        painter,
        fromStart(content.width() - differenceWidth, differenceWidth, content.top(), headHeight),
        difference, direction, Qt::AlignTrailing);
    const int textStart = avatar + 12;
    const int textWidth = content.width() - textStart - differenceWidth - 8;
    const int headTop = content.top() + (headHeight - titleStep - smallStep) / 2;
    painter.setFont(title);
    painter.setPen(AppTheme::text);
    drawLine(painter, fromStart(textStart, textWidth, headTop, titleStep), item.productName,
             direction);
    painter.setFont(small);
    painter.setPen(AppTheme::mutedText);
    drawLine(painter, fromStart(textStart, textWidth, headTop + titleStep, smallStep),
             item.sku + QStringLiteral(" • ") + list_->cell(row, 0).text, direction);

    // 2. Before and after, and the reason; 3. a shortage's cost; 4. who counted.
    int y = content.top() + headHeight + 8;
    painter.setFont(body);
    painter.setPen(AppTheme::text);
    drawLine(painter, fromStart(0, content.width(), y, bodyStep),
             beforeAfter(item) + QStringLiteral(" • ") + item.reason, direction);
    y += bodyStep;
    if (item.isShortage()) {
        painter.setFont(bold);
        painter.setPen(AppTheme::red700);
        drawLine(painter, fromStart(0, content.width(), y, bodyStep),
                 QStringLiteral("خسارة تاريخية: ") + formatMoney(item.lossAmount), direction);
        y += bodyStep;
    }
    painter.setFont(small);
    painter.setPen(AppTheme::mutedText);
    drawLine(painter, fromStart(0, content.width(), y, smallStep),
             QStringLiteral("بواسطة ") + item.adjustedBy, direction);
}
