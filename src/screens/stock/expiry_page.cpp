/*
 * Builds the expiry and damage page: four figure cards above a card with two tabs, the stock
 * batches with their expiry and the damage write-off log, each with its own filters, results
 * strip, pooled row list and pager. Filter widgets only edit `filters_`, and `showFilters` copies
 * `filters_` back into every widget. Requests go out through `load`, which sends
 * `filters_.query()` to the expiry feature, and `updateFromController` redraws figures, strips,
 * rows, pagers and dropdown options from the feature's stored dashboard. Recording damage first
 * fetches a product from the server, then opens `DamageDialog` through `runChange` and reloads
 * with the page's filters afterwards.
 */
#include "screens/stock/expiry_page.h"

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/timestamp.h"
#include "models/damage_draft.h"
#include "screens/stock/damage_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/date_range_dialog.h"
#include "widgets/dialog_look_up.h"
#include "widgets/fire_and_forget.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/search_field.h"
#include "widgets/text_lines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page's own colours: the figures' accents and the batches by days left.
const QColor red = QColor::fromRgba(0xFFC62828);
// Orange marks batches expiring soon and is also `toneColor`'s fallback.
const QColor orange = QColor::fromRgba(0xFFEF6C00);
const QColor teal = QColor::fromRgba(0xFF00796B);
const QColor deepOrange = QColor::fromRgba(0xFFD84315);
const QColor green = QColor::fromRgba(0xFF2E7D32);

// Side in pixels of the square a row keeps free for its painted circle; `paintEvent` insets the
// icon 10 px on each side, leaving a 20 px icon.
constexpr int leadSide = 40;

// The products to write off come from the server; a failure to read them opens no dialog.
const QString damageProductsFailedText =
    QStringLiteral("تعذر تحميل المنتجات المتاحة لتسجيل التالف.");

// Text for the batch range button, the two dates joined by an arrow, e.g. start ← end.
QString filterRangeText(const DateRange& range) {
    return dateRangeText(range, QStringLiteral(" ← "));
}

// One labelled line of bold text after an icon: a list's results strip.
QWidget* makeStrip(QLabel*& text, const QString& iconName, QWidget* parent) {
    // Maximum vertical policy keeps the strip at its text's height inside the tab column.
    auto* strip = new QWidget(parent);
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    auto* icon = new QLabel(strip);
    icon->setPixmap(materialPixmap(iconName, 20, AppTheme::primary));
    row->addWidget(icon);
    // The label is handed back through `text` so `updateFromController` can rewrite the strip's
    // count and total later.
    text = makeLabel(QString(), AppTheme::TextRole::TitleSmall, strip);
    row->addWidget(text, 1);
    return strip;
}

// A bare vertical column with no margins; the layout is returned through `column` for the caller
// to fill.
QWidget* makePanel(QWidget* parent, QVBoxLayout*& column) {
    auto* panel = new QWidget(parent);
    column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return panel;
}

Pager* makePager(QWidget* parent) {
    auto* pager = new Pager(Pager::Look::IconButtons, parent);
    // The pager's count reads the span's result count, e.g. a `resultCount` of 42 shows as "42
    // نتيجة".
    pager->setCountText(
        [](const PageSpan& span) { return QStringLiteral("%1 نتيجة").arg(span.resultCount); });
    return pager;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ExpiryListRow::ExpiryListRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(12);
    // Room for the painted circle, on the start side in either direction.
    lead_ = new QWidget(this);
    // `lead_` draws nothing itself: `paintEvent` paints the circle over its geometry, and it
    // ignores the mouse so clicks land on the row.
    lead_->setFixedSize(leadSide, leadSide);
    lead_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(lead_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Elided labels shorten long product names instead of widening the row.
    title_ = new ElidedLabel(QString(), this);
    QFont bold = AppTheme::font(AppTheme::TextRole::TitleSmall);
    bold.setWeight(QFont::Bold);
    title_->setFont(bold);
    texts->addWidget(title_);
    subtitle_ = new ElidedLabel(QString(), this);
    subtitle_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    // Subtitle text takes the muted colour through its palette, not a style sheet.
    QPalette grey = subtitle_->palette();
    grey.setColor(QPalette::WindowText, AppTheme::mutedText);
    subtitle_->setPalette(grey);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(0);
    amount_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
    amount_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    detail_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this);
    detail_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    trailing->addWidget(amount_);
    trailing->addWidget(detail_);
    row->addLayout(trailing);

    // The action button only forwards its click as `actionRequested`; which item it concerns is
    // decided by the owning list.
    action_ = makeIconButton(QStringLiteral("delete_outline"), QString(), this);
    action_->setObjectName(QStringLiteral("expiryRowAction"));
    connect(action_, &QToolButton::clicked, this, &ExpiryListRow::actionRequested);
    row->addWidget(action_);
}

// Keeps the whole content because `paintEvent` reads its tone and icon name later; `update()` at
// the end repaints the circle for the new tone.
void ExpiryListRow::setContent(const Content& content) {
    content_ = content;
    title_->setText(content.title);
    subtitle_->setText(content.subtitle);
    amount_->setText(content.amount);
    // Bold is applied on every call, so the amount stays bold after any font change.
    QFont bold = amount_->font();
    bold.setWeight(QFont::Bold);
    amount_->setFont(bold);
    amount_->setStyleSheet(QStringLiteral("color: %1;").arg(content.tone.name()));
    detail_->setText(content.detail);
    // The detail takes the row's tone only when the row has no action; rows with an action show it
    // in the muted colour.
    detail_->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(content.actionToolTip.isEmpty() ? content.tone.name()
                                                                    : AppTheme::mutedText.name()));
    // An empty tooltip is the signal for "no action": the button is hidden, and its tooltip and
    // accessible name come from the same text.
    action_->setVisible(!content.actionToolTip.isEmpty());
    action_->setToolTip(content.actionToolTip);
    action_->setAccessibleName(content.actionToolTip);
    update();
}

void ExpiryListRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // `lead_` is a child of the row, so its geometry is already in row coordinates and follows the
    // layout's direction.
    const QRectF circle(lead_->geometry());
    painter.setPen(Qt::NoPen);
    // Fill is the tone at 12% opacity; the icon is drawn in the full tone on top.
    painter.setBrush(AppTheme::withAlpha(content_.tone, 0.12));
    painter.drawEllipse(circle);
    AppIcons::paint(painter, circle.adjusted(10, 10, -10, -10), content_.iconName, content_.tone);
}

// Starts with only the empty-text label; rows are created by `setRows` as needed.
ExpiryRowList::ExpiryRowList(const QString& emptyText, QWidget* parent) : QWidget(parent) {
    // As tall as its rows: the page scrolls, the list never stretches.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    empty_ = makeLabel(emptyText, AppTheme::TextRole::BodyMedium, this, AppTheme::mutedText);
    empty_->setAlignment(Qt::AlignCenter);
    // Minimum height keeps the empty state from collapsing to a single text line.
    empty_->setMinimumHeight(72);
    column_->addWidget(empty_);
}

void ExpiryRowList::setRows(const QList<ExpiryListRow::Content>& rows) {
    // The pool only grows: with 5 rows made and 2 asked for, no widget is deleted and rows 2 to 4
    // are just hidden.
    while (pool_.size() < rows.size()) {
        if (!pool_.isEmpty()) {
            // A divider goes before every row but the first, so `dividers_` always holds one fewer
            // than `pool_`, and `dividers_[i-1]` sits above `pool_[i]`.
            QWidget* divider = makeDivider(this);
            dividers_.append(divider);
            column_->addWidget(divider);
        }
        auto* row = new ExpiryListRow(this);
        // The index is fixed when the row is made; since the pool is filled in order, it equals
        // the row's position in the `rows` passed to the latest call.
        const int index = int(pool_.size());
        connect(row, &ExpiryListRow::actionRequested, this,
                [this, index] { emit actionRequested(index); });
        pool_.append(row);
        column_->addWidget(row);
    }
    shown_ = int(rows.size());
    // Example: 5 pooled rows and 2 asked for show rows 0 and 1 and divider 0, and hide rows 2 to 4
    // and dividers 1 to 3.
    for (int i = 0; i < pool_.size(); ++i) {
        if (i < shown_) {
            pool_.at(i)->setContent(rows.at(i));
        }
        pool_.at(i)->setVisible(i < shown_);
        if (i > 0) {
            dividers_.at(i - 1)->setVisible(i < shown_);
        }
    }
    // The empty label shows only when no rows were given.
    empty_->setVisible(rows.isEmpty());
    // The page around the list lays out again for its new height.
    column_->invalidate();
    updateGeometry();
}

// Only the rows from the latest call; hidden pool rows are left out.
QList<ExpiryListRow*> ExpiryRowList::rows() const {
    return pool_.mid(0, shown_);
}

bool ExpiryRowList::showsEmptyText() const {
    // `isHidden` tests the label's own hidden flag, so the answer holds even when the list or its
    // tab is not on screen.
    return !empty_->isHidden();
}

// ---------------------------------------------------------------------------------------------

ExpiryPage::ExpiryPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("expiryPage"),
                     // The page scrolls as a whole; its lists do not scroll on their own.
                     {.scrolling = Scrolling::WholeWithBar, .spacing = 16, .scrollStyle = {}},
                     parent) {
    // Refresh reloads with the current filters and any text typed in the search fields.
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("expiryRefresh"));
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    record_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تسجيل تالف"),
                         QStringLiteral("delete_outline"));
    record_->setObjectName(QStringLiteral("expiryRecordDamage"));
    connect(record_, &QPushButton::clicked, this, [this] { fireAndForget(recordDamage()); });
    // The look-up takes charge of the record button, which `recordDamage` uses through `begin`,
    // and whose enabled state `updateFromController` passes through it.
    damageLookUp_ = new DialogLookUp(this);
    damageLookUp_->addButton(record_);
    setHeader(
        QStringLiteral("الصلاحية والتالف"),
        QStringLiteral("إدارة الدفعات، تواريخ الانتهاء، وخسائر التالف بسجل قابل للبحث والتصفية "
                       "والتدقيق."),
        QStringLiteral("event_busy"), {refresh_, record_});
    // Widgets are built after the header, and `buildContent` ends by syncing them with `filters_`.
    buildContent();
}

void ExpiryPage::buildContent() {
    QWidget* inner = columnWidget();
    QVBoxLayout* column = this->column();
    content_ = new QWidget(inner);
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    // Card layout is left to `MetricCardGrid`; cards are added in the order below.
    auto* grid = new MetricCardGrid({{1200, 4}, {360, 2}}, 12, content_);
    grid->setObjectName(QStringLiteral("expiryMetrics"));
    // The order of these figures fixes `metrics_` indices 0 to 3, which `updateFromController`
    // writes by index.
    const QList<std::tuple<QString, QString, QColor>> figures = {
        {QStringLiteral("دفعات منتهية"), QStringLiteral("event_busy"), red},
        {QStringLiteral("تنتهي خلال 90 يومًا"), QStringLiteral("hourglass_bottom"), orange},
        {QStringLiteral("نتائج الدفعات"), QStringLiteral("inventory_2"), teal},
        {QStringLiteral("خسائر السجل المفلتر"), QStringLiteral("trending_down"), deepOrange}};
    for (const auto& [label, icon, colour] : figures) {
        auto* card = new AppStatCard(label, QString(), icon, QString(), colour, grid);
        card->setArrangement(AppStatCard::Arrangement::LabelFirst);
        card->setTinted(true);
        grid->addCard(card);
        metrics_.append(card);
    }
    contentColumn->addWidget(grid);

    auto* card = new AppCard(content_);
    card->setObjectName(QStringLiteral("expiryTabsCard"));
    auto* cardColumn = new QVBoxLayout(card);
    // The pager at its foot stands inside the visible card.
    card->setPadding(QMargins(8, 8, 8, 8));
    cardColumn->setSpacing(12);
    // Tabs are added in the order that the `currentChanged` handler compares against `batchesTab`
    // and `damageTab`.
    tabs_ = new QTabBar(card);
    tabs_->setObjectName(QStringLiteral("expiryTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->addTab(materialIcon(QStringLiteral("inventory"), 18, AppTheme::primary),
                  QStringLiteral("الدُفعات والصلاحية"));
    tabs_->addTab(materialIcon(QStringLiteral("delete_outline"), 18, AppTheme::primary),
                  QStringLiteral("سجل التالف والمنتهي"));
    tabs_->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 10px 18px; font-weight: 600; color: %1;"
                       " border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(AppTheme::mutedText.name(), AppTheme::primary.name()));
    cardColumn->addWidget(tabs_);
    // Only the selected tab is shown, and only it takes room.
    batchTab_ = buildBatchTab();
    damageTab_ = buildDamageTab();
    // The damage tab starts hidden because the bar opens on its first tab, and the visibility
    // handler runs only on a change.
    damageTab_->hide();
    cardColumn->addWidget(batchTab_);
    cardColumn->addWidget(damageTab_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        batchTab_->setVisible(index == batchesTab);
        damageTab_->setVisible(index == damageTab);
    });
    contentColumn->addWidget(card);
    addAwaitedContent(content_, {.spinner = 40, .minimumHeight = 240, .grows = true});
    // The stretch below the content keeps the card at its own height when the page is taller.
    column->addStretch(1);
    // Widgets start from `filters_`' initial values rather than their own defaults.
    showFilters();
}

QWidget* ExpiryPage::buildBatchTab() {
    QVBoxLayout* column = nullptr;
    QWidget* tab = makePanel(this, column);
    tab->setObjectName(QStringLiteral("expiryBatchTab"));
    tab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* first = new QHBoxLayout();
    first->setSpacing(10);
    batchSearch_ = new SearchField(QStringLiteral("بحث المنتج / SKU / رقم الدفعة"), 0, tab);
    batchSearch_->setObjectName(QStringLiteral("expiryBatchSearch"));
    // Submitting the search is the same as pressing apply: back to page 1 and a new request.
    connect(batchSearch_, &SearchField::submitted, this, &ExpiryPage::applyBatchFilters);
    first->addWidget(batchSearch_, 3);
    batchCategory_ = new OptionDropdown(QStringLiteral("الفئة"), tab);
    batchCategory_->setObjectName(QStringLiteral("expiryBatchCategory"));
    // Choosing a category only edits `filters_` and redraws the filter widgets; no request goes
    // out until the filters are applied.
    connect(batchCategory_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        filters_.selectBatchCategory(id);
        showFilters();
    });
    first->addWidget(batchCategory_, 2);
    batchRange_ =
        makeButton(AppTheme::ButtonKind::Outlined, QString(), QStringLiteral("date_range"), tab);
    batchRange_->setObjectName(QStringLiteral("expiryBatchRange"));
    connect(batchRange_, &QPushButton::clicked, this, [this] { fireAndForget(pickBatchRange()); });
    first->addWidget(batchRange_);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(10);
    QList<ChoiceChips::Option> options;
    for (const auto& [key, label] : ExpiryPageFilters::batchStatusChips()) {
        options.append({key, label});
    }
    statusChips_ = new ChoiceChips(options, tab);
    statusChips_->setObjectName(QStringLiteral("expiryStatusChips"));
    // The custom chip is checked, takes no focus and ignores the mouse: it only marks that a
    // custom expiry range is in force, and `showFilters` decides when it is visible.
    customChip_ = makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("فترة مخصصة"),
                             QStringLiteral("date_range"), statusChips_);
    customChip_->setObjectName(QStringLiteral("expiryCustomChip"));
    customChip_->setCheckable(true);
    customChip_->setChecked(true);
    customChip_->setFocusPolicy(Qt::NoFocus);
    customChip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Added to the chips' flow so it wraps in line with the status chips.
    statusChips_->flow()->addWidget(customChip_);
    connect(statusChips_, &ChoiceChips::chosen, this, [this](const QString& key) {
        filters_.selectBatchStatus(key);
        showFilters();
    });
    second->addWidget(statusChips_, 1);
    applyBatch_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تطبيق الفلاتر"),
                             QStringLiteral("filter_alt"), tab);
    applyBatch_->setObjectName(QStringLiteral("expiryApplyBatch"));
    connect(applyBatch_, &QPushButton::clicked, this, &ExpiryPage::applyBatchFilters);
    clearBatch_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("مسح الفلاتر"),
                             QStringLiteral("filter_alt_off"), tab);
    clearBatch_->setObjectName(QStringLiteral("expiryClearBatch"));
    connect(clearBatch_, &QPushButton::clicked, this, &ExpiryPage::clearBatchFilters);
    second->addWidget(applyBatch_, 0, Qt::AlignTop);
    second->addWidget(clearBatch_, 0, Qt::AlignTop);
    column->addLayout(second);

    column->addWidget(makeStrip(batchStrip_, QStringLiteral("inventory"), tab));
    batchStrip_->setObjectName(QStringLiteral("expiryBatchStrip"));
    batchList_ = new ExpiryRowList(QStringLiteral("لا توجد دفعات تطابق الفلاتر الحالية."), tab);
    batchList_->setObjectName(QStringLiteral("expiryBatchList"));
    // The row index is checked against `batchesShown_`, which `updateFromController` empties when
    // there is no dashboard, so a click then records nothing.
    connect(batchList_, &ExpiryRowList::actionRequested, this, [this](int row) {
        if (row < batchesShown_.size()) {
            fireAndForget(recordDamage(batchesShown_.at(row)));
        }
    });
    column->addWidget(batchList_);
    batchPager_ = makePager(tab);
    batchPager_->setObjectName(QStringLiteral("expiryBatchPager"));
    connect(batchPager_, &Pager::pageRequested, this, &ExpiryPage::goBatchPage);
    column->addWidget(batchPager_);
    return tab;
}

QWidget* ExpiryPage::buildDamageTab() {
    QVBoxLayout* column = nullptr;
    QWidget* tab = makePanel(this, column);
    tab->setObjectName(QStringLiteral("expiryDamageTab"));
    tab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* first = new QHBoxLayout();
    first->setSpacing(10);
    damageSearch_ = new SearchField(QStringLiteral("بحث المنتج / SKU / الدفعة / السبب"), 0, tab);
    damageSearch_->setObjectName(QStringLiteral("expiryDamageSearch"));
    connect(damageSearch_, &SearchField::submitted, this, &ExpiryPage::applyDamageFilters);
    first->addWidget(damageSearch_, 3);
    lossType_ = new OptionDropdown(QStringLiteral("نوع الخسارة"), tab);
    lossType_->setObjectName(QStringLiteral("expiryLossType"));
    // The loss-type filter offers the same three reasons that `damageRow` labels with
    // `damageReasonLabel`.
    lossType_->setOptions({{DamageReason::damaged, damageReasonLabel(DamageReason::damaged)},
                           {DamageReason::expired, damageReasonLabel(DamageReason::expired)},
                           {DamageReason::other, damageReasonLabel(DamageReason::other)}});
    connect(lossType_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> type) {
        filters_.selectDamageReason(type);
        showFilters();
    });
    first->addWidget(lossType_, 2);
    damageCategory_ = new OptionDropdown(QStringLiteral("الفئة"), tab);
    damageCategory_->setObjectName(QStringLiteral("expiryDamageCategory"));
    connect(damageCategory_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        filters_.selectDamageCategory(id);
        showFilters();
    });
    first->addWidget(damageCategory_, 2);
    damageUser_ = new OptionDropdown(QStringLiteral("سجّلها المستخدم"), tab);
    damageUser_->setObjectName(QStringLiteral("expiryDamageUser"));
    connect(damageUser_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        filters_.selectDamageUser(id);
        showFilters();
    });
    first->addWidget(damageUser_, 2);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(10);
    damagePeriods_ =
        new PeriodChips({PeriodPreset::all, PeriodPreset::today, PeriodPreset::yesterday,
                         PeriodPreset::thisWeek, PeriodPreset::thisMonth, PeriodPreset::custom},
                        tab);
    damagePeriods_->setObjectName(QStringLiteral("expiryDamagePeriods"));
    // Built on each request, so "today" and the start taken from the current filter are fresh each
    // time the custom range dialog opens; days can be picked up to today.
    damagePeriods_->setCustomRangeOptions([this] {
        const QDate today = QDate::currentDate();
        DateRangeOptions options{ExpiryPageFilters::firstPickableDay(), today,
                                 filters_.damageRangeStart(today),
                                 QStringLiteral("اختر فترة سجل التالف")};
        return options;
    });
    connect(damagePeriods_, &PeriodChips::chosen, this,
            [this](PeriodPreset preset, std::optional<DateRange> range) {
                // The preset and its range go into `filters_` together; as with the other filters,
                // no request is made here.
                filters_.selectDamagePeriod(preset, range);
                showFilters();
            });
    second->addWidget(damagePeriods_, 1);
    applyDamage_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تطبيق الفلاتر"),
                              QStringLiteral("filter_alt"), tab);
    applyDamage_->setObjectName(QStringLiteral("expiryApplyDamage"));
    connect(applyDamage_, &QPushButton::clicked, this, &ExpiryPage::applyDamageFilters);
    clearDamage_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("مسح الفلاتر"),
                              QStringLiteral("filter_alt_off"), tab);
    clearDamage_->setObjectName(QStringLiteral("expiryClearDamage"));
    connect(clearDamage_, &QPushButton::clicked, this, &ExpiryPage::clearDamageFilters);
    second->addWidget(applyDamage_, 0, Qt::AlignTop);
    second->addWidget(clearDamage_, 0, Qt::AlignTop);
    column->addLayout(second);

    column->addWidget(makeStrip(damageStrip_, QStringLiteral("trending_down"), tab));
    damageStrip_->setObjectName(QStringLiteral("expiryDamageStrip"));
    // No `actionRequested` connection: `damageRow` leaves the tooltip empty, so damage rows show
    // no action button.
    damageList_ =
        new ExpiryRowList(QStringLiteral("لا توجد سجلات تالف تطابق الفلاتر الحالية."), tab);
    damageList_->setObjectName(QStringLiteral("expiryDamageList"));
    column->addWidget(damageList_);
    damagePager_ = makePager(tab);
    damagePager_->setObjectName(QStringLiteral("expiryDamagePager"));
    connect(damagePager_, &Pager::pageRequested, this, &ExpiryPage::goDamagePage);
    column->addWidget(damagePager_);
    return tab;
}

// The bar's index is the selected tab, in the order the tabs were added.
int ExpiryPage::selectedTab() const {
    return tabs_->currentIndex();
}

void ExpiryPage::selectTab(int tab) {
    tabs_->setCurrentIndex(tab);
}

// Expired is red, soon is orange, later is green.
QColor ExpiryPage::toneColor(ExpiryTone tone) {
    switch (tone) {
        case ExpiryTone::expired:
            return red;
        case ExpiryTone::soon:
            return orange;
        case ExpiryTone::later:
            return green;
    }
    // Reached only for a value outside the three listed tones.
    return orange;
}

// Tone follows `daysUntilExpiry` through `expiryToneOf`; the subtitle joins SKU, batch number,
// expiry date and days text with " • ", the amount is the remaining quantity and the detail the
// stock value.
ExpiryListRow::Content ExpiryPage::batchRow(const StockBatch& batch) {
    const QString separator = QStringLiteral(" • ");
    return {QStringLiteral("inventory"),
            toneColor(expiryToneOf(batch.daysUntilExpiry)),
            batch.productName,
            batch.sku + QStringLiteral(" • الدفعة ") + batch.batchNumber + separator +
                dateValue(batch.expiryDate) + separator + expiryDaysText(batch.daysUntilExpiry),
            formatShortestDecimal(batch.quantityRemaining),
            formatMoney(batch.stockValue),
            QStringLiteral("تسجيل تالف من هذه الدفعة")};
}

// Damage rows are always red with the delete icon; the title joins product name and the loss
// type's label.
ExpiryListRow::Content ExpiryPage::damageRow(const DamageRecord& record) {
    const QString separator = QStringLiteral(" • ");
    QString subtitle;
    // The batch part is added only when the record has a batch number, so a record without one
    // starts with its reason.
    if (record.batchNumber) {
        subtitle = QStringLiteral("الدفعة ") + *record.batchNumber + separator;
    }
    subtitle += record.reason + separator + record.recordedBy + separator +
                localMinuteText(record.recordedAtUtc);
    return {QStringLiteral("delete_outline"),
            red,
            record.productName + separator + damageReasonLabel(record.reasonType),
            subtitle,
            leftToRightRun(QStringLiteral("-") + formatShortestDecimal(record.quantity)),
            formatMoney(record.lossAmount),
            QString()};
}

// Copied from the fields every time `load` runs, so text typed but not submitted is still sent by
// refresh, paging or clearing.
void ExpiryPage::takeSearchTexts() {
    // Typed text goes with the next request of any kind, applied or not.
    filters_.batchSearch = batchSearch_->text();
    filters_.damageSearch = damageSearch_->text();
}

// Writes nothing to the widgets itself; the answer is stored by the feature, and
// `updateFromController` reads it from there.
QCoro::Task<void> ExpiryPage::load() {
    takeSearchTexts();
    // A failure is the controller's to tell: it stored the text the banner shows.
    co_await succeeded(controller_.expiry().loadExpiryDashboard(filters_.query()));
}

QCoro::Task<void> ExpiryPage::recordDamage(std::optional<StockBatch> initialBatch) {
    // A falsy `Running` means the look-up could not start, and the call ends without doing
    // anything.
    DialogLookUp::Running lookingUp = damageLookUp_->begin();
    if (!lookingUp) {
        co_return;
    }
    // Locals keep the controller and feature for use after the awaits and inside the loader; the
    // loader captures only the feature pointer, not the page.
    AppController& controller = controller_;
    ExpiryFeature* expiry = &controller.expiry();
    // The product from the server, whatever the product list shows: a batch's own, else the
    // first one that can be written off.
    std::optional<Product> product;
    if (initialBatch) {
        // Two levels of optional: an empty outer one means the read gave no answer, an empty inner
        // one means the batch's product cannot be written off.
        const std::optional<std::optional<Product>> found =
            co_await guarded(this, orNothing(expiry->productOfBatch(*initialBatch)));
        if (!found) {
            AppNotice::show(this, damageProductsFailedText);
            co_return;
        }
        if (!*found) {
            AppNotice::show(this, QStringLiteral("منتج هذه الدفعة غير مفعل أو لا يتتبع المخزون."));
            co_return;
        }
        product = **found;
    } else {
        const std::optional<ProductSearchPage> first =
            co_await guarded(this, orNothing(expiry->loadDamageProductPage(1, 1, QString())));
        if (!first) {
            AppNotice::show(this, damageProductsFailedText);
            co_return;
        }
        // An answer with no items means there is nothing to write off, which gets its own notice
        // instead of the failure text.
        if (first->items.isEmpty()) {
            AppNotice::show(this, QStringLiteral("لا يوجد منتج مفعل يتتبع المخزون."));
            co_return;
        }
        product = first->items.front();
    }
    // The look-up is ended once the product is known, before the dialog opens.
    lookingUp.end();
    ProductPageLoader loader = [expiry](qint64 pageNumber, qint64 size, QString search) {
        return expiry->loadDamageProductPage(pageNumber, size, std::move(search));
    };
    // The batches of the page on screen, with its filters.
    const QList<StockBatch> batches = controller.expiry().expiryDashboard()
                                          ? controller.expiry().expiryDashboard()->batches
                                          : QList<StockBatch>();
    // The change comes from the feature; only its after-recorded step is replaced here.
    ChangeDescription<DamageDraft, NoAnswer> change = expiry->damageChange();
    // The feature reloaded for the default query; the page's own filters come back before
    // the notice.
    change.afterRecorded = whileAlive(this, [](ExpiryPage& page) { return page.load(); });
    auto recording = runChange(this, controller,
                               DialogSeam::make<DamageDialog>(*product, std::move(loader), batches,
                                                              initialBatch, window()),
                               std::move(change));
    // Awaited so this task lasts as long as the recording does.
    co_await std::move(recording);
}

// New filters may change the page count, so the batch page goes back to 1 before the request.
void ExpiryPage::applyBatchFilters() {
    filters_.batchPage = 1;
    fireAndForget(load());
}

void ExpiryPage::clearBatchFilters() {
    // The search field is emptied first because `load` reads its text through `takeSearchTexts`;
    // without this the old search would be sent again.
    batchSearch_->clearSearch();
    filters_.clearBatch();
    showFilters();
    fireAndForget(load());
}

// Same as the batch side: back to page 1 of the damage log, then reload.
void ExpiryPage::applyDamageFilters() {
    filters_.damagePage = 1;
    fireAndForget(load());
}

void ExpiryPage::clearDamageFilters() {
    // Emptied before `load` reads the text; `showFilters` then puts the cleared values into the
    // dropdowns and period chips.
    damageSearch_->clearSearch();
    filters_.clearDamage();
    showFilters();
    fireAndForget(load());
}

// The range can run from the first pickable day to `lastExpiryDay(today)`, starting from the
// current filter's start; a cancelled dialog leaves `filters_` as it was.
QCoro::Task<void> ExpiryPage::pickBatchRange() {
    const QDate today = QDate::currentDate();
    DateRangeOptions options{
        ExpiryPageFilters::firstPickableDay(), ExpiryPageFilters::lastExpiryDay(today),
        filters_.batchRangeStart(today), QStringLiteral("اختر فترة انتهاء الصلاحية")};
    const std::optional<DateRange> range =
        co_await guarded(this, askOnce<DateRangeDialog>(options, window()));
    if (!range) {
        co_return;
    }
    // No request until the filters are applied.
    filters_.pickBatchRange(*range);
    showFilters();
}

// `goBatchPage` reports whether the page changed, so asking for the page already shown sends no
// request.
void ExpiryPage::goBatchPage(qint64 page) {
    if (filters_.goBatchPage(page)) {
        fireAndForget(load());
    }
}

// Same rule for the damage log's pager.
void ExpiryPage::goDamagePage(qint64 page) {
    if (filters_.goDamagePage(page)) {
        fireAndForget(load());
    }
}

// One-way sync from `filters_` to the widgets; called after every filter edit and once at build
// time, it never reads the widgets back.
void ExpiryPage::showFilters() {
    const bool custom = filters_.batchStatus == ExpiryPageFilters::customStatus;
    statusChips_->setSelected(filters_.batchStatus);
    // The marker chip shows only when the status is custom and a range has been picked.
    customChip_->setVisible(custom && filters_.batchRange.has_value());
    // The range button shows the picked range, or a prompt while none is set.
    batchRange_->setText(filters_.batchRange ? filterRangeText(*filters_.batchRange)
                                             : QStringLiteral("فترة انتهاء مخصصة"));
    batchCategory_->setValue(filters_.batchCategoryId);
    lossType_->setValue(filters_.damageReasonType);
    damageCategory_->setValue(filters_.damageCategoryId);
    damageUser_->setValue(filters_.damageUserId);
    damagePeriods_->setSelected(filters_.damagePeriod);
    damagePeriods_->setRange(filters_.damageRange);
}

// True once the feature holds any dashboard.
bool ExpiryPage::hasFirstAnswer() const {
    return controller_.expiry().expiryDashboard().has_value();
}

void ExpiryPage::updateFromController() {
    const bool busy = controller_.busy();
    // While the controller is busy every reload and filter button is disabled, and the record
    // button through the look-up.
    for (QPushButton* button : {refresh_, applyBatch_, clearBatch_, applyDamage_, clearDamage_}) {
        button->setEnabled(!busy);
    }
    damageLookUp_->setButtonsEnabled(!busy);
    const std::optional<ExpiryDashboard>& dashboard = controller_.expiry().expiryDashboard();
    // Without a dashboard only the batch list's lookup is cleared; figures, rows and options keep
    // what they last showed.
    if (!dashboard) {
        batchesShown_.clear();
        return;
    }
    // Indices follow the order of `figures` in `buildContent`: expired, expiring soon, batch
    // results, loss in the filtered log.
    metrics_.at(0)->setValue(QString::number(dashboard->expiredBatchCount));
    metrics_.at(0)->setCaption(formatMoney(dashboard->expiredStockValue));
    metrics_.at(1)->setValue(QString::number(dashboard->expiringSoonBatchCount));
    metrics_.at(1)->setCaption(formatMoney(dashboard->expiringSoonStockValue));
    metrics_.at(2)->setValue(QString::number(dashboard->batchResultCount));
    metrics_.at(2)->setCaption(formatMoney(dashboard->batchResultStockValue) +
                               QStringLiteral(" قيمة مخزون"));
    metrics_.at(3)->setValue(formatMoney(dashboard->damageResultLossAmount));
    metrics_.at(3)->setCaption(QString::number(dashboard->damageResultCount) +
                               QStringLiteral(" حركة تالف/منتهي"));

    batchStrip_->setText(QString::number(dashboard->batchResultCount) +
                         QStringLiteral(" نتيجة • قيمة المخزون ") +
                         formatMoney(dashboard->batchResultStockValue));
    damageStrip_->setText(QString::number(dashboard->damageResultCount) +
                          QStringLiteral(" سجل • إجمالي الخسارة ") +
                          formatMoney(dashboard->damageResultLossAmount));

    // Kept as a copy so a row's action index maps back to the batch that row shows.
    batchesShown_ = dashboard->batches;
    QList<ExpiryListRow::Content> batchRows;
    for (const StockBatch& batch : batchesShown_) {
        batchRows.append(batchRow(batch));
    }
    batchList_->setRows(batchRows);
    QList<ExpiryListRow::Content> damageRows;
    for (const DamageRecord& record : dashboard->recentDamageRecords) {
        damageRows.append(damageRow(record));
    }
    damageList_->setRows(damageRows);
    // Each pager takes its span from the dashboard, so paging state comes from the server's
    // answer.
    batchPager_->setSpan(dashboard->batchSpan());
    damagePager_->setSpan(dashboard->damageSpan());

    // One category list feeds both the batch and the damage category dropdowns.
    QList<DropdownOption> categories;
    for (const ExpiryFilterOption& option : dashboard->categories) {
        categories.append({option.id, option.name});
    }
    QList<DropdownOption> users;
    for (const ExpiryFilterOption& option : dashboard->recordedByUsers) {
        users.append({option.id, option.name});
    }
    batchCategory_->setOptions(categories);
    damageCategory_->setOptions(categories);
    damageUser_->setOptions(users);
}
