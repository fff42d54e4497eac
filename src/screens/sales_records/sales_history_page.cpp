/*
 * Shows the sales records of a period under filters, with summary figures, a paged list of sales
 * and actions on one sale. Period and filter choices are kept in the page's own members and take
 * effect only when load runs. It checks the amount bounds, builds a SalesQuery and asks the
 * controller. updateFromController copies the controller's answer into the cards, the pooled rows
 * and the pager, and sets every filter widget again from those members. Tapping a row fetches the
 * sale and asks SaleDetailsDialog for an action, then prints it or runs a return through
 * SaleReturnDialog.
 */
#include "screens/sales_records/sales_history_page.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/local_failure.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/sales_history_rules.h"
#include "models/session.h"
#include "platform_ui/save_file_seam.h"
#include "screens/sales_records/sale_details_dialog.h"
#include "screens/sales_records/sale_return_dialog.h"
#include "services/receipt_printer.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_look_up.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/search_field.h"

namespace {

// Reads the sale's id from the shared details before overwriting them, so `into` must already hold
// the right sale. The shared_ptr keeps the target alive across the await. A fetch that throws
// never reaches the assignment and leaves the details as they were.
QCoro::Task<void> fetchSaleInto(AppController* controller, std::shared_ptr<SaleDetails> into) {
    QCoro::Task<SaleDetails> fetching = controller->sale().getSaleDetails(into->id);
    *into = co_await std::move(fetching);
}

const QColor blue600 = QColor::fromRgba(0xFF1E88E5);
const QColor green800 = QColor::fromRgba(0xFF2E7D32);
const QColor indigo600 = QColor::fromRgba(0xFF3949AB);

constexpr int markSide = 40;
constexpr int emptyHeight = 220;
constexpr int cardHeight = 108;
constexpr int scrollBackMs = 220;

// The sort dropdown's option value is the index into this list, so 0 is "newest" and 3 is
// "amount_asc". The key itself is what goes into the filters.
const QList<QString> sortKeys = {QStringLiteral("newest"), QStringLiteral("oldest"),
                                 QStringLiteral("amount_desc"), QStringLiteral("amount_asc")};

// Status 1 gets the primary colour; every other status gets deep orange.
QColor statusColor(qint64 status) {
    return status == 1 ? AppTheme::primary : AppTheme::deepOrange700;
}

// Draws at twice the pixel density and marks the pixmap with that ratio, so a 40-pixel logical
// mark keeps its detail on dense screens. The circle is the status colour at 12% alpha. The
// 22-pixel icon sits (40 - 22) / 2 = 9 pixels in from each edge. Status 1 gets the receipt icon;
// any other status gets the return icon.
QPixmap statusMark(qint64 status) {
    const qreal ratio = 2;
    QPixmap mark(QSize(markSide, markSide) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = statusColor(status);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(color, 0.12));
    painter.drawEllipse(QRectF(0, 0, markSide, markSide));
    const QString icon =
        status == 1 ? QStringLiteral("receipt_long") : QStringLiteral("assignment_return");
    const int iconSide = 22;
    painter.drawPixmap(
        QRect((markSide - iconSide) / 2, (markSide - iconSide) / 2, iconSide, iconSide),
        materialPixmap(icon, iconSide, color, ratio));
    return mark;
}

// Numbers and amounts read left to right even where the surrounding layout runs right to left.
QLabel* leftToRightLabel(AppTheme::TextRole role, QWidget* parent) {
    QLabel* label = makeLabel(QString(), role, parent);
    label->setLayoutDirection(Qt::LeftToRight);
    return label;
}

OptionDropdown* dropdown(const QString& label, int width, QWidget* parent) {
    auto* box = new OptionDropdown(label, parent);
    box->setFixedWidth(width);
    return box;
}

// Bound fields are only shaped here; their text is read later by readAmountBound, when filters are
// built.
AppTextField* amountField(const QString& label, QWidget* parent) {
    auto* field = new AppTextField(label, parent);
    field->setFixedWidth(135);
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

}  // namespace

// Lays out a sale row once: the status mark, then the number and status pill over the details
// line, then the net and returned amounts at the trailing edge. The texts are empty until setSale
// fills them, so one row can show different sales over time.
SaleHistoryRow::SaleHistoryRow(QWidget* parent) : TappableRow(parent) {
    setObjectName(QStringLiteral("saleHistoryRow"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    mark_ = new QLabel(this);
    mark_->setFixedSize(markSide, markSide);
    row->addWidget(mark_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    number_ = leftToRightLabel(AppTheme::TextRole::TitleSmall, this);
    number_->setObjectName(QStringLiteral("saleHistoryNumber"));
    {
        QFont f = number_->font();
        f.setWeight(QFont::Bold);
        number_->setFont(f);
    }
    top->addWidget(number_);
    status_ = new TintedPill(QFont::Bold, QMargins(10, 3, 10, 3), this);
    status_->setObjectName(QStringLiteral("saleHistoryStatus"));
    top->addWidget(status_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    texts->addLayout(top);
    details_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    details_->setObjectName(QStringLiteral("saleHistoryDetails"));
    texts->addWidget(details_);
    row->addLayout(texts, 1);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    net_ = leftToRightLabel(AppTheme::TextRole::TitleSmall, this);
    net_->setObjectName(QStringLiteral("saleHistoryNet"));
    {
        QFont f = net_->font();
        f.setWeight(QFont::Black);
        net_->setFont(f);
    }
    AppTheme::setTextColor(net_, AppTheme::primary);
    returned_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::deepOrange700);
    returned_->setObjectName(QStringLiteral("saleHistoryReturned"));
    // The stretches above and below centre the amounts vertically in the row.
    amounts->addStretch(1);
    amounts->addWidget(net_, 0, Qt::AlignTrailing);
    amounts->addWidget(returned_, 0, Qt::AlignTrailing);
    amounts->addStretch(1);
    row->addLayout(amounts);
}

QString SaleHistoryRow::detailsLine(const SaleHistory& sale) {
    return localMinuteText(sale.soldAtUtc) + QStringLiteral(" • ") +
           isolateNumberRuns(sale.cashierName) + QStringLiteral(" • ") +
           isolateNumberRuns(sale.registerName);
}

// Stores the sale so the tap handler can read it back through sale(). The returned amount is
// written every time but shown only above zero. The accessible description is built from the
// labels' texts, so it has to come after they are set.
void SaleHistoryRow::setSale(const SaleHistory& sale, bool firstRow) {
    setFirstRow(firstRow);
    sale_ = sale;
    markColor_ = statusColor(sale.status);
    mark_->setPixmap(statusMark(sale.status));
    number_->setText(sale.saleNumber);
    status_->set(saleStatusLabel(sale.status), markColor_);
    details_->setText(detailsLine(sale));
    net_->setText(formatMoney(sale.netTotal));
    returned_->setVisible(sale.returnedAmount > 0);
    returned_->setText(QStringLiteral("مرتجع ") + formatMoney(sale.returnedAmount));
    setAccessibleName(sale.saleNumber);
    setAccessibleDescription(saleStatusLabel(sale.status) + QStringLiteral(" • ") +
                             details_->text() + QStringLiteral(" • ") + net_->text());
}

// ---------------------------------------------------------------------------------------------

SalesHistoryPage::SalesHistoryPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("salesHistoryPage"),
                     {.scrolling = Scrolling::WholeWithBar,
                      .margins = QMargins(18, 18, 18, 18),
                      .spacing = 12,
                      .scrollStyle = QStringLiteral(
                          "QScrollArea, QScrollArea > QWidget > QWidget#salesHistoryContent {"
                          " background: transparent; }")},
                     parent) {
    saleLookUp_ = new DialogLookUp(this);
    // The page opens on today. The optional from resolvePeriod is read without a check, so today
    // must always resolve to a range.
    const DateRange today = *resolvePeriod(PeriodPreset::today, QDateTime::currentDateTime());
    from_ = today.from;
    to_ = today.to;

    scrollArea()->setObjectName(QStringLiteral("salesHistoryScroll"));
    columnWidget()->setObjectName(QStringLiteral("salesHistoryContent"));

    export_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تصدير Excel"),
                         QStringLiteral("file_download"));
    export_->setObjectName(QStringLiteral("salesExportButton"));
    // Export and refresh start coroutines that the click handler does not wait for.
    connect(export_, &QPushButton::clicked, this, [this] { fireAndForget(exportExcel()); });
    refresh_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("salesRefreshButton"));
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    setHeader(QStringLiteral("سجل المبيعات والفواتير"),
              QStringLiteral(
                  "ابحث في الفواتير بسرعة، راقب النتائج، وصدّر البيانات إلى Excel مع فلاتر متقدمة."),
              QStringLiteral("receipt_long"), {export_, refresh_});
    // Content is built after the header, so it sits below it in the page's column.
    buildContent();
}

// Builds, from top to bottom, the period chips, the filters card, the summary grid, the list card
// and the pager. The list card's stacked layout holds both the empty state and the row box, so
// exactly one of them shows; updateFromController picks which.
void SalesHistoryPage::buildContent() {
    QWidget* content = columnWidget();
    QVBoxLayout* column = this->column();
    periods_ =
        new PeriodChips({PeriodPreset::today, PeriodPreset::yesterday, PeriodPreset::thisWeek,
                         PeriodPreset::lastWeek, PeriodPreset::thisMonth, PeriodPreset::lastMonth,
                         PeriodPreset::thisYear, PeriodPreset::custom},
                        content);
    periods_->setObjectName(QStringLiteral("salesPeriods"));
    periods_->setRangeSeparator(QStringLiteral("  ←  "));
    // Given as a function, so the custom picker opens on from_ and to_ as they stand when it is
    // called, not as they were when the page was built.
    periods_->setCustomRangeOptions([this] {
        DateRangeOptions options;
        options.first = QDate(2020, 1, 1);
        options.last = QDate::currentDate();
        options.initial = DateRange{from_, to_};
        options.helpText = QStringLiteral("اختر فترة سجل المبيعات");
        return options;
    });
    // A preset may come with no range; selectPeriod then leaves everything as it was.
    connect(periods_, &PeriodChips::chosen, this,
            [this](PeriodPreset preset, std::optional<DateRange> range) {
                fireAndForget(selectPeriod(preset, range));
            });
    column->addWidget(periods_);

    column->addWidget(buildFilters(content));

    summary_ = new MetricCardGrid({{1180, 4}, {850, 3}, {560, 2}}, 10, content);
    summary_->setObjectName(QStringLiteral("salesSummary"));
    summary_->setCardHeight(cardHeight);
    struct Figure {
        const char* label;
        const char* icon;
        QColor accent;
    };
    // The order here must match the values list in updateFromController, which fills cards_ by
    // index: seven figures, seven values.
    const QList<Figure> figures = {
        {"الفواتير", "receipt_long", AppTheme::primary},
        {"إجمالي المبيعات", "payments", AppTheme::primary},
        {"المرتجعات", "assignment_return", AppTheme::deepOrange700},
        {"صافي المبيعات", "account_balance_wallet", AppTheme::primary},
        {"متوسط الفاتورة", "analytics", blue600},
        {"النقدي", "money", green800},
        {"البطاقة", "credit_card", indigo600},
    };
    for (const Figure& figure : figures) {
        auto* card = new AppStatCard(QString::fromUtf8(figure.label), QString(),
                                     QString::fromLatin1(figure.icon), std::nullopt, figure.accent,
                                     summary_);
        card->setObjectName(QStringLiteral("salesSummaryCard"));
        // Figures read left to right, on the card's start side; large sums shrink before
        // they are cut.
        card->valueLabel()->setLayoutDirection(Qt::LeftToRight);
        card->valueLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        card->valueLabel()->setShrinkLimit(0.55);
        summary_->addCard(card);
        cards_.push_back(card);
    }
    column->addWidget(summary_);

    auto* listCard = new AppCard(content);
    listCard->setObjectName(QStringLiteral("salesListCard"));
    auto* listColumn = new QVBoxLayout(listCard);
    listCard->setPadding(QMargins(4, 8, 4, 8));
    auto* body = new QWidget(listCard);
    listStack_ = new QStackedLayout(body);
    listStack_->setContentsMargins(0, 0, 0, 0);
    empty_ = new AppEmptyState(
        QStringLiteral("receipt_long"), QStringLiteral("لا توجد مبيعات تطابق الفلاتر"),
        QStringLiteral("جرّب تعديل الفترة أو مسح بعض الفلاتر لعرض نتائج أكثر."), body);
    empty_->setObjectName(QStringLiteral("salesEmpty"));
    empty_->setFixedHeight(emptyHeight);
    listStack_->addWidget(empty_);
    rowsBox_ = new QWidget(body);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listStack_->addWidget(rowsBox_);
    listColumn->addWidget(body);
    column->addWidget(listCard);

    pager_ = new Pager(Pager::Look::IconButtons, content);
    pager_->setObjectName(QStringLiteral("salesPager"));
    pager_->setCountText([](const PageSpan& span) {
        return QStringLiteral("إجمالي النتائج: ") + QString::number(span.resultCount);
    });
    pager_->setPageSizes({25, 50, 100, 200}, int(pageSize_));
    // The pager asks for a page number, which becomes a step from the page the pager shows. For
    // example, showing 3 and asked for 5 gives stepPage(2).
    connect(pager_, &Pager::pageRequested, this,
            [this](qint64 page) { stepPage(page - pager_->span().page); });
    // A size of zero or less falls back to 50. Any new size restarts at page 1, since the old page
    // number may lie past the new last page.
    connect(pager_, &Pager::pageSizeChosen, this, [this](int size) {
        pageSize_ = size > 0 ? size : 50;
        page_ = 1;
        fireAndForget(load());
    });
    column->addWidget(pager_);
    column->addStretch(1);
}

SalesHistoryPage::~SalesHistoryPage() = default;

// Each dropdown handler only stores its choice and shows it again. Nothing loads until Apply, a
// search, Refresh, paging or a period choice, so several filters can be set before a single query.
QWidget* SalesHistoryPage::buildFilters(QWidget* parent) {
    auto* card = new AppCard(parent);
    card->setObjectName(QStringLiteral("salesFiltersCard"));
    auto* column = new QVBoxLayout(card);
    // Once it has its layout, so that the fields stand inside the visible card.
    card->setPadding(QMargins(14, 10, 14, 12));
    column->setSpacing(8);

    filtersToggle_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("فلاتر متقدمة"),
                                QStringLiteral("tune"), card);
    filtersToggle_->setObjectName(QStringLiteral("salesFiltersToggle"));
    filtersToggle_->setCheckable(true);
    // The body starts open; the toggle shows or hides all of it at once.
    filtersToggle_->setChecked(true);
    column->addWidget(filtersToggle_, 0, Qt::AlignLeading);

    filtersBody_ = new QWidget(card);
    filtersBody_->setObjectName(QStringLiteral("salesFiltersBody"));
    auto* flow = new FlowLayout(filtersBody_, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    connect(filtersToggle_, &QPushButton::toggled, filtersBody_, &QWidget::setVisible);

    search_ =
        new SearchField(QStringLiteral("رقم الفاتورة، المنتج، SKU، الباركود، الكاشير أو الجهاز"),
                        searchDebounceMs, filtersBody_);
    search_->setObjectName(QStringLiteral("salesSearch"));
    search_->setFixedWidth(300);
    // Both the debounced search and an explicit submit restart at page 1, since the result set
    // changes.
    connect(search_, &SearchField::searchRequested, this,
            [this] { fireAndForget(load(/*resetPage=*/true)); });
    connect(search_, &SearchField::submitted, this,
            [this] { fireAndForget(load(/*resetPage=*/true)); });
    flow->addWidget(search_);

    cashier_ = dropdown(QStringLiteral("الكاشير"), 190, filtersBody_);
    cashier_->setObjectName(QStringLiteral("salesCashier"));
    connect(cashier_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        cashierId_ = id;
        cashier_->setValue(id);
    });
    register_ = dropdown(QStringLiteral("جهاز الكاشير"), 180, filtersBody_);
    register_->setObjectName(QStringLiteral("salesRegister"));
    connect(register_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        registerId_ = id;
        register_->setValue(id);
    });
    status_ = dropdown(QStringLiteral("الحالة"), 165, filtersBody_);
    status_->setObjectName(QStringLiteral("salesStatus"));
    status_->setOptions({{1, saleStatusLabel(1)},
                         {2, saleStatusLabel(2)},
                         {3, saleStatusLabel(3)},
                         {4, saleStatusLabel(4)}});
    connect(status_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        statusCode_ = code;
        status_->setValue(code);
    });
    payment_ = dropdown(QStringLiteral("طريقة الدفع"), 160, filtersBody_);
    payment_->setObjectName(QStringLiteral("salesPayment"));
    payment_->setOptions(
        {{1, QStringLiteral("نقدي")}, {2, QStringLiteral("بطاقة")}, {3, QStringLiteral("مختلط")}});
    connect(payment_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> method) {
        paymentMethod_ = method;
        payment_->setValue(method);
    });
    measure_ = dropdown(QStringLiteral("نوع المنتج"), 170, filtersBody_);
    measure_->setObjectName(QStringLiteral("salesMeasure"));
    measure_->setOptions({{0, QStringLiteral("بالقطعة")}, {1, QStringLiteral("بالوزن")}});
    connect(measure_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> mode) {
        measureMode_ = mode;
        measure_->setValue(mode);
    });
    minAmount_ = amountField(QStringLiteral("أقل مبلغ"), filtersBody_);
    minAmount_->setObjectName(QStringLiteral("salesMinAmount"));
    maxAmount_ = amountField(QStringLiteral("أعلى مبلغ"), filtersBody_);
    maxAmount_->setObjectName(QStringLiteral("salesMaxAmount"));
    for (AppTextField* field : {minAmount_, maxAmount_}) {
        // The mark of a refused bound goes as soon as the text changes.
        connect(field, &AppTextField::textChanged, field,
                [field] { field->setErrorText(QString()); });
    }
    sort_ = dropdown(QStringLiteral("الترتيب"), 190, filtersBody_);
    sort_->setObjectName(QStringLiteral("salesSort"));
    sort_->setNoneEntry(std::nullopt);
    sort_->setOptions({{0, QStringLiteral("الأحدث أولًا")},
                       {1, QStringLiteral("الأقدم أولًا")},
                       {2, QStringLiteral("الأعلى قيمة")},
                       {3, QStringLiteral("الأقل قيمة")}});
    sort_->setValue(0);
    // A cleared choice counts as index 0, and an index outside the list falls back to the first
    // key. For example, 2 gives "amount_desc" and 9 gives "newest". The dropdown is then set from
    // the key, so it always shows the sort in use.
    connect(sort_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> index) {
        const qint64 chosen = index.value_or(0);
        sortKey_ = sortKeys.value(chosen, sortKeys.first());
        sort_->setValue(sortKeys.indexOf(sortKey_));
    });
    apply_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تطبيق"),
                        QStringLiteral("filter_alt"), filtersBody_);
    apply_->setObjectName(QStringLiteral("salesApply"));
    connect(apply_, &QPushButton::clicked, this,
            [this] { fireAndForget(load(/*resetPage=*/true)); });
    reset_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إعادة ضبط"),
                        QStringLiteral("restart_alt"), filtersBody_);
    reset_->setObjectName(QStringLiteral("salesReset"));
    connect(reset_, &QPushButton::clicked, this, &SalesHistoryPage::resetFilters);
    for (QWidget* element : QList<QWidget*>{cashier_, register_, status_, payment_, measure_,
                                            minAmount_, maxAmount_, sort_, apply_, reset_}) {
        flow->addWidget(element);
    }
    column->addWidget(filtersBody_);
    return card;
}

// Only a session whose role manages the shop is offered returns and the user list. With no session
// there are neither.
bool SalesHistoryPage::returnsOffered() const {
    return controller_.session() && UserRoles::managesShop(controller_.session()->role);
}

bool SalesHistoryPage::showsEmptyState() const {
    return listStack_->currentWidget() == empty_;
}

// The pool only grows; rowsInUse_ counts how many of its rows, from the front, hold the current
// page.
QList<SaleHistoryRow*> SalesHistoryPage::rows() const {
    return rowPool_.mid(0, rowsInUse_);
}

std::optional<SalesFilters> SalesHistoryPage::currentFilters() const {
    // The fields as they stand, applied or not. Read like every number field: "12,5" is 12.5.
    const AmountBound least = readAmountBound(minAmount_->text());
    const AmountBound most = readAmountBound(maxAmount_->text());
    // One refused bound gives no filters at all, not filters without that bound.
    if (least.refused || most.refused) {
        return std::nullopt;
    }
    SalesFilters filters;
    filters.from = from_;
    filters.to = to_;
    filters.search = search_->text();
    filters.cashierId = cashierId_;
    filters.registerId = registerId_;
    filters.status = statusCode_;
    filters.paymentMethod = paymentMethod_;
    filters.minAmount = least.value;
    filters.maxAmount = most.value;
    filters.measureMode = measureMode_;
    filters.sort = sortKey_;
    return filters;
}

// Unlike currentFilters, this marks the fields. It checks both bounds before stopping, so two
// wrong fields show two marks and two lines in one notice.
std::optional<SalesFilters> SalesHistoryPage::checkedFilters() {
    QStringList refused;
    for (AppTextField* field : {minAmount_, maxAmount_}) {
        const bool wrong = readAmountBound(field->text()).refused;
        field->setErrorText(wrong ? amountBoundError : QString());
        if (wrong) {
            refused.push_back(amountBoundRefusal(field->label()));
        }
    }
    if (!refused.isEmpty()) {
        // The filters may be folded away: the notice says it where the user looks.
        AppNotice::show(this, refused.join(u'\n'));
        return std::nullopt;
    }
    return currentFilters();
}

// The user list is not awaited, so the first sales page is asked for at once. The cashier dropdown
// gets whatever users the controller holds each time updateFromController runs.
QCoro::Task<void> SalesHistoryPage::firstLoad() {
    // Cashiers get no user list: their cashier filter offers "الكل" alone.
    if (returnsOffered()) {
        fireAndForget(controller_.administration().loadUsers());
    }
    co_await load();
}

QCoro::Task<void> SalesHistoryPage::load(bool resetPage) {
    // The page is reset first, so the query below carries page 1.
    if (resetPage) {
        page_ = 1;
    }
    // This search reads the text as it stands: the one its typing scheduled would repeat it.
    search_->cancelPendingSearch();
    // Refused bounds stop here, before any request, and the list keeps its last answer.
    const std::optional<SalesFilters> filters = checkedFilters();
    if (!filters) {
        co_return;
    }
    SalesQuery query;
    query.filters = *filters;
    query.page = page_;
    query.pageSize = pageSize_;
    // A failure is stored by the controller for the banner; the previous answer stays.
    co_await succeeded(controller_.salesRecords().loadSalesPage(std::move(query)));
}

// The period is stored and shown on the chips before loading, and the list restarts at page 1.
QCoro::Task<void> SalesHistoryPage::selectPeriod(PeriodPreset preset,
                                                 std::optional<DateRange> range) {
    if (!range) {
        co_return;
    }
    preset_ = preset;
    from_ = range->from;
    to_ = range->to;
    periods_->setSelected(preset_);
    periods_->setRange(DateRange{from_, to_});
    auto loading = load(/*resetPage=*/true);
    co_await std::move(loading);
}

// Puts back today, no filters, newest first and 50 a page, and clears the three text fields. The
// widgets are then set again from these members before the load, so they show the defaults while
// the query runs.
void SalesHistoryPage::resetFilters() {
    const DateRange today = *resolvePeriod(PeriodPreset::today, QDateTime::currentDateTime());
    preset_ = PeriodPreset::today;
    from_ = today.from;
    to_ = today.to;
    cashierId_.reset();
    registerId_.reset();
    statusCode_.reset();
    paymentMethod_.reset();
    measureMode_.reset();
    sortKey_ = sortKeys.first();
    page_ = 1;
    // The pager is not told here. updateFromController sees its dropdown differ from 50 and sets
    // the sizes again.
    pageSize_ = 50;
    search_->setText(QString());
    minAmount_->setText(QString());
    maxAmount_->setText(QString());
    updateFromController();
    fireAndForget(load(/*resetPage=*/true));
}

void SalesHistoryPage::stepPage(qint64 step) {
    // The step counts from the page shown; the page number never goes below the first.
    page_ = steppedPage(page_, step);
    fireAndForget(load());
    // Scrolling back starts together with the load, not after it ends.
    scrollToTop();
}

// At the top already, no animation is made. Otherwise the bar's value runs to its minimum over
// scrollBackMs. The animation is owned by the page and deletes itself when it stops.
void SalesHistoryPage::scrollToTop() {
    QScrollBar* bar = scrollArea()->verticalScrollBar();
    if (bar->value() == bar->minimum()) {
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollBackMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(bar->minimum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Redraws the whole page from its members and the controller's state. Of the page's own state, it
// changes only the row pool and rowsInUse_, so it can run again at any point without losing a
// choice.
void SalesHistoryPage::updateFromController() {
    const bool busy = controller_.busy();
    export_->setEnabled(!busy);
    refresh_->setEnabled(!busy);

    // Filters and period show the page's own state.
    periods_->setSelected(preset_);
    periods_->setRange(DateRange{from_, to_});
    // For a cashier the list stays empty, so the cashier dropdown has no users to offer.
    QList<DropdownOption> users;
    if (returnsOffered()) {
        for (const ManagedUser& user : controller_.administration().users()) {
            users.push_back({user.id, user.displayName});
        }
    }
    cashier_->setOptions(users);
    // Options are set before the stored value, so the value is matched against the current
    // options.
    cashier_->setValue(cashierId_);
    QList<DropdownOption> registers;
    for (const RegisterInfo& info : controller_.till().registers()) {
        registers.push_back({info.id, info.name});
    }
    register_->setOptions(registers);
    register_->setValue(registerId_);
    status_->setValue(statusCode_);
    payment_->setValue(paymentMethod_);
    measure_->setValue(measureMode_);
    sort_->setValue(sortKeys.indexOf(sortKey_));

    const SalesPage& answer = controller_.salesRecords().salesPage();
    const SalesSummary& figures = answer.summary;
    const QList<QString> values = {
        QString::number(figures.invoiceCount), formatMoney(figures.salesTotal),
        formatMoney(figures.returnedTotal),    formatMoney(figures.netTotal),
        formatMoney(figures.averageTicket),    formatMoney(figures.cashTotal),
        formatMoney(figures.cardTotal)};
    // cards_ and values have the same seven entries in the same order, taken from the figures list
    // in buildContent.
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        cards_.at(i)->setValue(values.at(i));
    }

    // Rows are made only when a page has more sales than the pool holds, and each is connected
    // once; it reads its sale when tapped. For example, with a pool of 50 and a page of 20, 20
    // rows are filled, 30 are hidden and none are deleted.
    while (rowPool_.size() < answer.items.size()) {
        auto* row = new SaleHistoryRow(rowsBox_);
        connect(row, &SaleHistoryRow::tapped, this,
                [this, row] { fireAndForget(openSale(row->sale())); });
        rowsLayout_->addWidget(row);
        rowPool_.push_back(row);
    }
    rowsInUse_ = answer.items.size();
    for (qsizetype i = 0; i < rowPool_.size(); ++i) {
        SaleHistoryRow* row = rowPool_.at(i);
        if (i < rowsInUse_) {
            row->setSale(answer.items.at(i), i == 0);
        }
        row->setVisible(i < rowsInUse_);
    }
    // An empty answer shows the empty state in place of the rows.
    listStack_->setCurrentWidget(answer.items.isEmpty() ? static_cast<QWidget*>(empty_) : rowsBox_);

    // Values under 1 are raised to 1: an answer with page 0 and 0 pages shows as page 1 of 1.
    pager_->setSpan(PageSpan{std::max<qint64>(1, answer.page),
                             std::max<qint64>(1, answer.totalPages), answer.totalCount});
    // The sizes are set again only when the dropdown differs from pageSize_, as after resetFilters
    // set 50.
    if (pager_->pageSizeDropdown() && pager_->pageSizeDropdown()->value() != pageSize_) {
        pager_->setPageSizes({25, 50, 100, 200}, int(pageSize_));
    }
}

QCoro::Task<void> SalesHistoryPage::exportExcel() {
    // The filters as they stand when the export is asked for, applied or not.
    const std::optional<SalesFilters> checked = checkedFilters();
    if (!checked) {
        co_return;
    }
    // Without a path the export ends with no notice. The file name is built from the page's
    // period.
    const std::optional<QString> path = co_await guarded(
        this,
        SaveFileSeam::choosePath(window(), salesExportFileName(from_, to_), SaveFileType::excel()));
    if (!path) {
        co_return;
    }
    // The export uses the same checked filters a load would send. On failure the notice carries
    // the full failure text.
    const std::optional<std::exception_ptr> failure =
        co_await guarded(this, failureOf(SaveFileSeam::writeDownloaded(
                                   controller_.salesRecords().exportSalesExcel(*checked), *path)));
    AppNotice::show(this, failure ? describeFailure(*failure, FailureDetail::full)
                                  : QStringLiteral("تم حفظ ملف Excel بنجاح."));
}

QCoro::Task<void> SalesHistoryPage::openSale(SaleHistory sale) {
    // When begin refuses, the tap does nothing and no fetch starts.
    DialogLookUp::Running lookingUp = saleLookUp_->begin();
    if (!lookingUp) {
        co_return;
    }
    // A failed fetch opens nothing; the row can be tapped again.
    const std::optional<SaleDetails> details =
        co_await guarded(this, orNothing(controller_.sale().getSaleDetails(sale.id)));
    // The lookup ends as soon as the fetch is over, failed or not, before any dialog opens.
    lookingUp.end();
    if (!details) {
        co_return;
    }
    // Whether a return is offered is decided by the session's role at this moment.
    const std::optional<SaleAction> action =
        co_await guarded(this, askOnce<SaleDetailsDialog>(*details, returnsOffered(), window()));
    if (!action) {
        co_return;
    }
    if (*action == SaleAction::print) {
        co_await printSale(*details);
    } else {
        co_await returnItems(*details);
    }
}

QCoro::Task<void> SalesHistoryPage::printSale(SaleDetails details) {
    const std::optional<std::exception_ptr> failure =
        co_await guarded(this, failureOf(ReceiptPrinter::printSale(std::move(details))));
    // A refused print reads as a person reads it, its sentence and the receipt file; its kind
    // and the system's words went to the print log.
    AppNotice::show(this, failure ? describeFailure(*failure, FailureDetail::subject)
                                  : QStringLiteral("تم إرسال الوصل إلى طابعة Windows الافتراضية."));
}

// A cash return needs an open till session. Without one only a notice shows, and no dialog opens.
QCoro::Task<void> SalesHistoryPage::returnItems(SaleDetails details) {
    if (!controller_.till().cashSession()) {
        AppNotice::show(this, QStringLiteral("افتح الصندوق قبل تنفيذ الإرجاع النقدي."));
        co_return;
    }
    // After a lost answer the sale itself tells what was returned.
    auto reloaded = std::make_shared<SaleDetails>(details);
    // The reload captures the controller by pointer and the shared details, not the page.
    AppController* controller = &controller_;
    ChangeDescription<SaleReturnDraft, SaleReturnResult> change =
        controller_.salesRecords().returnChange(details, reloaded);
    // The reload overwrites the same shared details that returnChange was given, so after a lost
    // answer the change sees the sale as it was fetched again.
    change.reload = [controller, reloaded] { return fetchSaleInto(controller, reloaded); };
    const ChangeResult<SaleReturnResult> returned = co_await guarded(
        this, runChange(this, controller_, DialogSeam::make<SaleReturnDialog>(details, window()),
                        std::move(change)));
    // A return recorded by its answer reloaded the search with it, through the rule of a
    // recorded change; after a lost answer only the sale was read again.
    if (returned.outcome == ChangeOutcome::Cancelled || returned.answer) {
        co_return;
    }
    // Only a change that was neither cancelled nor answered reaches here, and the list is loaded
    // again so its rows and figures follow the sale.
    co_await load();
}
