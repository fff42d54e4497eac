/*
 * Offers two widgets: a dialog for searching products and picking one from paged results drawn as
 * tiles, and a field that shows the chosen product and opens that dialog. load(page) either
 * filters the local product list or awaits the page loader. Each load takes a ticket from
 * loadSerial_, and a result whose ticket is no longer current is dropped. showState maps loading_,
 * errorText_ and currentPage_ to one of four stacked pages and refills TableOrCards, whose card
 * painter calls back tileHeight, paintTile and tileTint. The selected row's highlight eases
 * between tintFrom_ and tintTo_ through one animation. The field's choose awaits the dialog and
 * emits picked with the chosen product.
 */
#include "widgets/product_picker.h"

#include "core/guarded.h"
#include "core/layout_rules.h"
#include "core/text.h"
#include "models/product_picker.h"
#include "widgets/app_ui.h"
#include "widgets/fire_and_forget.h"
#include "widgets/pager.h"
#include "widgets/progress_spinner.h"
#include "widgets/search_debounce.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"
#include "widgets/text_lines.h"
#include "widgets/transparent_scroll.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <climits>

namespace {

// Side of each tile's icon square, which is also the smallest tile height.
constexpr int tileSquare = 40;
constexpr int tileGap = 12;
constexpr int stockBoxWidth = 96;
constexpr int checkSide = 22;
// At this content width or wider, the stock caption and value get their own box at the tile's end
// edge instead of joining the codes line.
constexpr int wideTile = 520;
constexpr int badgeIcon = 13;

// Every channel, alpha included, from `from` towards `to`.
QColor mixColours(const QColor& from, const QColor& to, double amount) {
    // Linear in each channel: an amount of 0 gives `from` and 1 gives `to`; halfway between alpha
    // 0.2 and 0.6 is 0.4.
    const auto mix = [amount](float a, float b) { return float(a + (b - a) * amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QFont nameFont() {
    return AppTheme::font(15, QFont::Bold);
}

QFont smallFont() {
    QFont font = AppTheme::baseFont();
    font.setPixelSize(12);
    return font;
}

QFont badgeFont() {
    return AppTheme::font(11, QFont::DemiBold);
}

int badgeWidth() {
    // Padding 8, icon, gap 4, word width, 2 spare, padding 8. paintBadge's text rect is this width
    // minus 20 and the icon, which is the word width plus 2, so the two must change together.
    return 8 + badgeIcon + 4 +
           QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("موزون")) + 2 + 8;
}

// The "موزون" badge: a fully rounded label in the secondary container colour, the scale icon
// then the word. `x` is its left edge.
void paintBadge(QPainter& painter, qreal x, qreal centreY, Qt::LayoutDirection direction) {
    const qreal height = 20;
    const QRectF box(x, centreY - height / 2, badgeWidth(), height);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::secondaryContainer);
    painter.drawPath(AppPaint::roundedRect(box, AppTheme::pillRadius));
    const bool rtl = direction == Qt::RightToLeft;
    // The icon sits at the start edge: 8 from the right in right-to-left layout, 8 from the left
    // otherwise.
    const QRectF icon(rtl ? box.right() - 8 - badgeIcon : box.left() + 8, centreY - badgeIcon / 2.0,
                      badgeIcon, badgeIcon);
    AppIcons::paint(painter, icon, QStringLiteral("scale"), AppTheme::onSecondaryContainer);
    painter.setFont(badgeFont());
    painter.setPen(AppTheme::onSecondaryContainer);
    const QRect text =
        (rtl ? QRectF(box.left() + 8, box.top(), box.width() - 20 - badgeIcon, height)
             : QRectF(icon.right() + 4, box.top(), box.width() - 20 - badgeIcon, height))
            .toRect();
    drawLine(painter, text, QStringLiteral("موزون"), direction);
    painter.restore();
}

// A rect given from the start edge, placed for the reading direction inside `area`.
QRect fromStart(const QRect& area, int offset, int width, int top, int height,
                Qt::LayoutDirection direction) {
    // QRect::right() is left + width − 1, hence the +1: for an area from 0 with width 400, a
    // right-to-left rect of width 40 at offset 0 starts at x = 360 and ends at 399.
    const int x =
        direction == Qt::RightToLeft ? area.right() + 1 - offset - width : area.left() + offset;
    return QRect(x, top, width, height);
}

}  // namespace

const QString ProductPickerDialog::failureText =
    QStringLiteral("تعذر تحميل المنتجات. تحقق من الاتصال ثم أعد المحاولة.");

QSize ProductPickerDialog::cardSizeFor(const QSize& window) {
    return productPickerSize(window);
}

ProductPickerDialog::ProductPickerDialog(ProductPageLoader loadPage, QList<Product> products,
                                         std::optional<Product> selected, QWidget* parent)
    : FormDialog(parent),
      loadPage_(std::move(loadPage)),
      products_(std::move(products)),
      selected_(std::move(selected)) {
    setObjectName(QStringLiteral("productPicker"));
    setAccessibleName(QStringLiteral("اختيار المنتج"));
    setWindowTitle(QStringLiteral("اختيار المنتج"));
    // The card keeps 16 from the window's edges.
    layout()->setContentsMargins(16, 16, 16, 16);

    // Header: the tile, the title and subtitle, the close button at the end.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* tile = new QLabel(card());
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(materialPixmap(QStringLiteral("inventory_2"), 24, AppTheme::primary));
    tile->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 12px;")
                            .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::primary, 0.10))));
    header->addWidget(tile, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(
        makeLabel(QStringLiteral("اختيار المنتج"), AppTheme::TextRole::TitleLarge, card()));
    auto* subtitle = makeLabel(
        loadPage_ ? QStringLiteral("بحث مباشر في جميع المنتجات بالاسم أو SKU أو الباركود أو PLU")
                  : QStringLiteral("ابحث بالاسم أو SKU أو الباركود أو PLU"),
        AppTheme::TextRole::BodySmall, card(), AppTheme::mutedText);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    close_ = makeIconButton(QStringLiteral("close"), QStringLiteral("إغلاق"), card());
    close_->setObjectName(QStringLiteral("pickerClose"));
    header->addWidget(close_, 0, Qt::AlignTop);
    contentLayout()->addLayout(header);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);

    // searchEdited marks the shown results as stale at once, while the load for page 1 waits for
    // searchRequested.
    search_ = new SearchField(QString(), searchPauseMs, card());
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setHint(QStringLiteral("اكتب اسم المنتج، SKU، الباركود أو PLU..."));
    search_->setClearable(true);
    contentLayout()->addWidget(search_);
    connect(search_, &SearchField::searchEdited, this, &ProductPickerDialog::searchChanged);
    connect(search_, &SearchField::searchRequested, this, [this] { fireAndForget(load(1)); });
    connect(search_, &SearchField::submitted, this, [this] { fireAndForget(submitSearch()); });
    connect(search_, &SearchField::cleared, this, [this] {
        // load reads query_, and only searchChanged otherwise sets it, so clearing must empty it
        // here before reloading.
        query_.clear();
        fireAndForget(load(1));
    });

    auto* countRow = new QHBoxLayout();
    count_ = makeLabel(QString(), AppTheme::TextRole::LabelLarge, card(), AppTheme::mutedText);
    count_->setObjectName(QStringLiteral("pickerCount"));
    pageLabel_ = makeLabel(QString(), AppTheme::TextRole::LabelLarge, card(), AppTheme::mutedText);
    pageLabel_->setObjectName(QStringLiteral("pickerPage"));
    countRow->addWidget(count_);
    countRow->addStretch(1);
    countRow->addWidget(pageLabel_);
    contentLayout()->addLayout(countRow);

    // The spinner must stay the first page: showState selects it by index 0, and the others by
    // widget.
    area_ = new QStackedWidget(card());
    // Spinner.
    auto* spinnerPage = new QWidget(area_);
    auto* spinnerBox = new QVBoxLayout(spinnerPage);
    spinnerBox->addWidget(new ProgressSpinner(40, spinnerPage), 0, Qt::AlignCenter);
    area_->addWidget(spinnerPage);
    // Failure.
    failure_ = new QWidget(area_);
    auto* failureBox = new QVBoxLayout(failure_);
    failureBox->addStretch(1);
    auto* cloud = new QLabel(failure_);
    cloud->setPixmap(materialPixmap(QStringLiteral("cloud_off"), 40, AppTheme::error));
    cloud->setAlignment(Qt::AlignCenter);
    failureBox->addWidget(cloud);
    failureLabel_ = makeLabel(failureText, AppTheme::TextRole::BodyMedium, failure_);
    failureLabel_->setAlignment(Qt::AlignCenter);
    failureLabel_->setWordWrap(true);
    failureBox->addWidget(failureLabel_);
    retry_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إعادة المحاولة"),
                        QStringLiteral("refresh"), failure_);
    retry_->setObjectName(QStringLiteral("pickerRetry"));
    failureBox->addWidget(retry_, 0, Qt::AlignCenter);
    failureBox->addStretch(1);
    area_->addWidget(failure_);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // Retry asks again for the page that failed, not for the one left behind it.
        fireAndForget(load(failedPage_));
    });
    // No match.
    noMatch_ = new QWidget(area_);
    auto* noMatchBox = new QVBoxLayout(noMatch_);
    noMatchBox->addStretch(1);
    auto* searchOff = new QLabel(noMatch_);
    searchOff->setPixmap(materialPixmap(QStringLiteral("search_off"), 40, AppTheme::mutedText));
    searchOff->setAlignment(Qt::AlignCenter);
    noMatchBox->addWidget(searchOff);
    auto* noMatchText = makeLabel(QStringLiteral("لا توجد منتجات مطابقة للبحث."),
                                  AppTheme::TextRole::BodyMedium, noMatch_, AppTheme::mutedText);
    noMatchText->setAlignment(Qt::AlignCenter);
    noMatchBox->addWidget(noMatchText);
    noMatchBox->addStretch(1);
    area_->addWidget(noMatch_);
    // Results.
    resultsBox_ = new QWidget(area_);
    auto* resultsColumn = new QVBoxLayout(resultsBox_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    progress_ = new QProgressBar(resultsBox_);
    // A 0..0 range makes the bar indeterminate; this thin bar shows above results that stay on
    // screen while a newer page loads.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { min-height: 2px; max-height: 2px; }"));
    resultsColumn->addWidget(progress_);
    scroll_ = new QScrollArea(resultsBox_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tiles lie on the dialog's card, not on the page colour of a scroll area.
    makeTransparent(scroll_);
    // A single column with an empty header; with the breakpoint at INT_MAX, rows are always drawn
    // by the card painter below.
    results_ = new TableOrCards({{QString(), 1}});
    results_->setObjectName(QStringLiteral("pickerResults"));
    results_->setBreakpoint(INT_MAX);  // tiles at every width
    results_->setCardGap(6);
    // The three callbacks give a row's height at a width, paint its content, and paint its card.
    // All of them read currentPage_ rather than the row cells.
    results_->setCardPainter(
        {[this](int row, int width) { return tileHeight(row, width); },
         [this](QPainter& painter, const QRect& content, int row) {
             paintTile(painter, content, row);
         },
         [this](QPainter& painter, const QRectF& card, int row) {
             // A tint of 0 gives no fill and the outline border; 1 gives primaryContainer at 0.45
             // alpha and a border of primary at 0.45. Values between blend the two.
             const double tint = tileTint(row);
             AppPaint::drawCard(
                 painter, card, 14, AppTheme::withAlpha(AppTheme::primaryContainer, 0.45 * tint),
                 mixColours(AppTheme::outline, AppTheme::withAlpha(AppTheme::primary, 0.45), tint));
         }});
    // The animation only drives progress from 0 to 1; tileTint turns that into each row's tint.
    tint_ = new QVariantAnimation(this);
    tint_->setStartValue(0.0);
    tint_->setEndValue(1.0);
    tint_->setDuration(tintChangeMs);
    // Each animation step repaints the tiles, since the tint is read while painting.
    connect(tint_, &QVariantAnimation::valueChanged, results_, [this] { results_->update(); });
    results_->setCursor(Qt::PointingHandCursor);
    scroll_->setWidget(results_);
    resultsColumn->addWidget(scroll_, 1);
    area_->addWidget(resultsBox_);
    connect(results_, &TableOrCards::rowClicked, this, &ProductPickerDialog::pickRow);
    contentLayout()->addWidget(area_, 1);

    // Bottom row: cancel, and the paging buttons while there are several pages.
    auto* bottom = new QHBoxLayout();
    cancel_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إلغاء"), {}, card());
    cancel_->setObjectName(QStringLiteral("pickerCancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    pager_ = new Pager(Pager::Look::TextButtons, card());
    pager_->setPageText({});
    pager_->setHiddenOnSinglePage(true);
    connect(pager_, &Pager::pageRequested, this,
            [this](qint64 page) { fireAndForget(load(page)); });
    bottom->addWidget(pager_, 1);
    bottom->addWidget(cancel_);
    contentLayout()->addLayout(bottom);
    // Sets the labels and the area before the first load, which showEvent starts.
    showState();
}

void ProductPickerDialog::done(int result) {
    // Closed: the pending search never runs and what is still on its way is dropped.
    ++loadSerial_;
    if (search_->debounce() != nullptr) {
        search_->debounce()->cancel();
    }
    AppDialog::done(result);
}

ProductPickerDialog::Area ProductPickerDialog::area() const {
    // The spinner appears only when nothing is on screen yet; a load with a page present keeps the
    // results and shows the thin bar instead.
    if (loading_ && !currentPage_) {
        return Area::Spinner;
    }
    // A failure outranks results: after page 2 fails, the failure page shows even though page 1 is
    // still held in currentPage_.
    if (errorText_) {
        return Area::Failure;
    }
    if (!currentPage_ || currentPage_->items.isEmpty()) {
        return Area::NoMatch;
    }
    return Area::Results;
}

QString ProductPickerDialog::countText() const {
    return pickerCountText(currentPage_ ? &*currentPage_ : nullptr);
}

QString ProductPickerDialog::pageText() const {
    return pickerPageText(currentPage_ ? &*currentPage_ : nullptr);
}

void ProductPickerDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    fitCard();
    search_->lineEdit()->setFocus(Qt::OtherFocusReason);
    // started_ keeps a second showing from starting another first load.
    if (!started_) {
        started_ = true;
        // After the first frame, as the page loads do.
        QTimer::singleShot(0, this, [this] { fireAndForget(load(1)); });
    }
}

void ProductPickerDialog::resizeEvent(QResizeEvent* event) {
    AppDialog::resizeEvent(event);
    fitCard();
}

void ProductPickerDialog::fitCard() {
    card()->setFixedSize(cardSizeFor(size()));
}

void ProductPickerDialog::searchChanged(const QString& text) {
    // Every load already on its way is stale now.
    ++loadSerial_;
    // The page is dropped and loading_ set, so the spinner shows until the load that
    // searchRequested starts has answered.
    query_ = text;
    currentPage_.reset();
    errorText_.reset();
    loading_ = true;
    showState();
}

QCoro::Task<void> ProductPickerDialog::load(qint64 page) {
    // Taking a new ticket makes every earlier load stale.
    const quint64 ticket = ++loadSerial_;
    loading_ = true;
    errorText_.reset();
    showState();
    // Without a loader, the local list is filtered at once, with no await and no chance of
    // failure.
    if (!loadPage_) {
        currentPage_ = localProductPage(products_, query_, page, pageSize);
        loading_ = false;
        showState();
        co_return;
    }
    // Only the copy sent is trimmed; query_ keeps what was typed.
    QCoro::Task<ProductSearchPage> asking = loadPage_(page, pageSize, trimText(query_));
    std::optional<ProductSearchPage> answer = co_await guarded(this, orNothing(std::move(asking)));
    // A closed dialog or a newer load leaves all state alone; loading_ then belongs to the newer
    // load.
    if (!isVisible() || loadSerial_ != ticket) {
        co_return;
    }
    loading_ = false;
    if (!answer) {
        // The page shown before stays, behind the failure.
        errorText_ = failureText;
        // Kept so Retry asks for this page again.
        failedPage_ = page;
    } else {
        currentPage_ = std::move(answer);
    }
    showState();
}

QCoro::Task<void> ProductPickerDialog::submitSearch() {
    // A pending debounced search is cancelled so it cannot start a second load after this one.
    if (search_->debounce() != nullptr) {
        search_->debounce()->cancel();
    }
    co_await guarded(this, load(1));
    // Nothing is offered if the dialog closed, another load is running, or page 1 came back empty.
    if (!isVisible() || loading_ || !currentPage_ || currentPage_->items.isEmpty()) {
        co_return;
    }
    offer(currentPage_->items.front());
}

double ProductPickerDialog::tileTint(int row) const {
    // Rows outside the current targets, such as rows of a page just replaced, get no tint.
    if (row < 0 || row >= tintTo_.size()) {
        return 0;
    }
    const double progress =
        tint_->state() == QAbstractAnimation::Stopped ? 1.0 : tint_->currentValue().toDouble();
    // For example, a row going from 0 to 1 at progress 0.3 has a tint of 0.3.
    return tintFrom_.at(row) + (tintTo_.at(row) - tintFrom_.at(row)) * progress;
}

void ProductPickerDialog::retint() {
    const ProductSearchPage* page = currentPage_ ? &*currentPage_ : nullptr;
    const qsizetype count = page ? page->items.size() : 0;
    QList<double> targets(count, 0.0);
    for (qsizetype row = 0; row < count; ++row) {
        // Only the row whose id matches the selected product gets 1; with no selection all rows
        // are 0.
        targets[row] = selected_ && page->items.at(row).id == selected_->id ? 1.0 : 0.0;
    }
    // showState calls this on every change, so equal targets return early and leave a running ease
    // alone.
    if (targets == tintTo_) {
        return;
    }
    // A row that stays eases from what it shows; a row that was not there starts as it ends,
    // like a tile just made.
    QList<double> from(count, 0.0);
    for (qsizetype row = 0; row < count; ++row) {
        from[row] = row < tintTo_.size() ? tileTint(int(row)) : targets.at(row);
    }
    // The starting values above are read before stop(), while the animation still reports its
    // current progress; start() then runs it again from 0.
    tint_->stop();
    tintFrom_ = std::move(from);
    tintTo_ = std::move(targets);
    // When every row already starts at its target, such as on a newly shown page, no animation
    // runs.
    if (tintFrom_ != tintTo_) {
        tint_->start();
    }
    results_->update();
}

void ProductPickerDialog::pickRow(int row) {
    // Clicks on a row outside the page currently held are ignored.
    if (!currentPage_ || row < 0 || row >= currentPage_->items.size()) {
        return;
    }
    offer(currentPage_->items.at(row));
}

void ProductPickerDialog::showState() {
    const ProductSearchPage* page = currentPage_ ? &*currentPage_ : nullptr;
    count_->setText(countText());
    pageLabel_->setText(pageText());
    // The page label is hidden with no page, or when the page reports zero pages.
    pageLabel_->setVisible(page != nullptr && page->totalPages > 0);
    switch (area()) {
        case Area::Spinner:
            area_->setCurrentIndex(0);
            break;
        case Area::Failure:
            area_->setCurrentWidget(failure_);
            break;
        case Area::NoMatch:
            area_->setCurrentWidget(noMatch_);
            break;
        case Area::Results:
            area_->setCurrentWidget(resultsBox_);
            break;
    }
    progress_->setVisible(loading_);
    if (page != nullptr) {
        QList<QList<TableCell>> rows;
        rows.reserve(page->items.size());
        for (const Product& product : page->items) {
            // Each row holds the product name as its cell text; the tiles themselves are drawn
            // from currentPage_.
            rows.append({TableCell{isolateNumberRuns(product.name)}});
        }
        results_->setRows(std::move(rows));
    } else {
        results_->setRows({});
    }
    // Runs after setRows, so tints follow the new page.
    retint();
    // At least one page, so an empty result still forms a valid one-page span.
    pager_->setSpan(PageSpan{page ? page->page : 1,
                             page ? std::max<qint64>(page->totalPages, 1) : 1,
                             page ? page->totalCount : 0});
    // Paging stays disabled while a load runs, so steps are not asked for over an unanswered page.
    pager_->setStepsAllowed(!loading_);
}

// The width sums here must match paintTile, or wrapped text would be clipped or leave gaps. For
// example, at width 600 the text width is 600 − 40 − 12 = 548, minus the stock box and gap gives
// 440, and a selected tile drops another 30 to 410.
int ProductPickerDialog::tileHeight(int row, int width) const {
    if (!currentPage_ || row >= currentPage_->items.size()) {
        return tileSquare;
    }
    const Product& product = currentPage_->items.at(row);
    const bool wide = width >= wideTile;
    const bool selected = selected_ && selected_->id == product.id;
    int textWidth = width - tileSquare - tileGap;
    if (wide) {
        textWidth -= stockBoxWidth + tileGap;
    }
    if (selected) {
        textWidth -= checkSide + 8;
    }
    const int nameWidth = product.isWeighed() ? textWidth - badgeWidth() - 6 : textWidth;
    // Names wrap to at most 2 lines, and at least one line is counted, so an empty name still
    // takes a line.
    const int nameLines =
        std::max(1, wrappedLineCount(isolateNumberRuns(product.name), nameFont(), nameWidth, 2));
    QString codes = productIdentifiers(product).join(QStringLiteral(" • "));
    if (!wide) {
        // Narrow tiles have no stock box, so the stock text joins the codes line.
        codes += QStringLiteral(" • ") + productStockText(product, StockTextPlace::tile);
    }
    const int codeLines = std::max(1, wrappedLineCount(codes, smallFont(), textWidth, 2));
    const int text = nameLines * TableOrCards::lineStep(nameFont()) + 2 +
                     codeLines * TableOrCards::lineStep(smallFont());
    // A tile is never shorter than its icon square.
    return std::max(tileSquare, text);
}

void ProductPickerDialog::paintTile(QPainter& painter, const QRect& content, int row) const {
    if (!currentPage_ || row >= currentPage_->items.size()) {
        return;
    }
    const Product& product = currentPage_->items.at(row);
    const Qt::LayoutDirection direction = layoutDirection();
    const bool wide = content.width() >= wideTile;
    const bool selected = selected_ && selected_->id == product.id;
    const int top = content.top();

    // The square at the start: a scale for weighed products, a box for the others.
    const QRect square = fromStart(
        content, 0, tileSquare, top + (content.height() - tileSquare) / 2, tileSquare, direction);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        AppTheme::withAlpha(product.isWeighed() ? AppTheme::weightColor : AppTheme::primary, 0.12));
    painter.drawPath(AppPaint::roundedRect(square, 12));
    AppIcons::paint(painter, QRectF(square).adjusted(9, 9, -9, -9),
                    product.isWeighed() ? QStringLiteral("scale") : QStringLiteral("inventory_2"),
                    product.isWeighed() ? AppTheme::weightColor : AppTheme::primary);

    // endReserve gathers the width taken at the end edge: first the check mark at the outer end,
    // then the stock box before it.
    int endReserve = 0;
    if (selected) {
        endReserve += checkSide + 8;
        const QRect check =
            fromStart(content, content.width() - checkSide, checkSide,
                      top + (content.height() - checkSide) / 2, checkSide, direction);
        AppIcons::paint(painter, check, QStringLiteral("check_circle"), AppTheme::primary);
    }
    if (wide) {
        const QRect box = fromStart(content, content.width() - endReserve - stockBoxWidth,
                                    stockBoxWidth, top, content.height(), direction);
        const int smallStep = TableOrCards::lineStep(smallFont());
        // The caption sits in the line just above the middle, and the value in the line starting
        // at the middle.
        const int mid = box.top() + box.height() / 2;
        painter.setFont(smallFont());
        painter.setPen(AppTheme::mutedText);
        drawLine(painter, QRect(box.left(), mid - smallStep, box.width(), smallStep),
                 productStockCaption(product), direction, Qt::AlignHCenter);
        painter.setFont(nameFont());
        painter.setPen(product.trackStock ? AppTheme::text : AppTheme::mutedText);
        drawLine(painter, QRect(box.left(), mid, box.width(), smallStep + 4),
                 productStockValue(product), direction, Qt::AlignHCenter);
        endReserve += stockBoxWidth + tileGap;
    }

    const int textStart = tileSquare + tileGap;
    // Text runs from after the icon square and gap up to what the end edge has reserved.
    const int textWidth = content.width() - textStart - endReserve;
    const int nameWidth = product.isWeighed() ? textWidth - badgeWidth() - 6 : textWidth;
    const QStringList nameLines =
        wrappedLines(isolateNumberRuns(product.name), nameFont(), nameWidth, 2);
    QString codes = productIdentifiers(product).join(QStringLiteral(" • "));
    if (!wide) {
        codes += QStringLiteral(" • ") + productStockText(product, StockTextPlace::tile);
    }
    const QStringList codeLines = wrappedLines(codes, smallFont(), textWidth, 2);
    const int nameStep = TableOrCards::lineStep(nameFont());
    const int smallStep = TableOrCards::lineStep(smallFont());
    const int textHeight = int(nameLines.size()) * nameStep + 2 + int(codeLines.size()) * smallStep;
    // The text block is centred vertically; max(0, …) keeps it at the top when it is taller than
    // the tile.
    int y = top + std::max(0, (content.height() - textHeight) / 2);
    painter.setFont(nameFont());
    painter.setPen(AppTheme::text);
    for (qsizetype i = 0; i < nameLines.size(); ++i) {
        drawLine(painter, fromStart(content, textStart, nameWidth, y, nameStep, direction),
                 nameLines.at(i), direction);
        if (i == 0 && product.isWeighed()) {
            // The badge follows the first line's drawn width, capped at nameWidth: a 150-pixel
            // line starts the badge at offset 52 + 150 + 6 = 208.
            const int used =
                std::min(nameWidth, QFontMetrics(nameFont()).horizontalAdvance(nameLines.at(i)));
            const QRect badgeSlot =
                fromStart(content, textStart + used + 6, badgeWidth(), y, nameStep, direction);
            paintBadge(painter, badgeSlot.left(), badgeSlot.center().y(), direction);
            painter.setFont(nameFont());
            painter.setPen(AppTheme::text);
        }
        y += nameStep;
    }
    y += 2;
    painter.setFont(smallFont());
    painter.setPen(AppTheme::mutedText);
    for (const QString& line : codeLines) {
        drawLine(painter, fromStart(content, textStart, textWidth, y, smallStep, direction), line,
                 direction);
        y += smallStep;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// fieldPadding is the inset of the content from the border's sides; the label font uses the pixel
// size below.
constexpr int fieldPadding = 14;
constexpr int pickerLabelPixelSize = 12;

QFont fieldLabelFont() {
    QFont font = AppTheme::baseFont();
    font.setPixelSize(pickerLabelPixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The border starts this far down, so the label's middle sits on the border's top line.
int fieldLift() {
    return QFontMetrics(fieldLabelFont()).height() / 2;
}

}  // namespace

ProductPickerField::ProductPickerField(const QString& label, Product product,
                                       ProductPageLoader loadPage, QList<Product> products,
                                       QWidget* parent)
    : QAbstractButton(parent),
      label_(label),
      product_(std::move(product)),
      loadPage_(std::move(loadPage)),
      products_(std::move(products)) {
    setObjectName(QStringLiteral("productPickerField"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    setAccessibleDescription(product_.name);
    // Each click runs choose, which ignores clicks while a dialog is already open.
    connect(this, &QAbstractButton::clicked, this, [this] { fireAndForget(choose()); });
}

void ProductPickerField::setProduct(const Product& product) {
    product_ = product;
    setAccessibleDescription(product.name);
    update();
}

QString ProductPickerField::secondLineText() const {
    return (productIdentifiers(product_) +
            QStringList{productStockText(product_, StockTextPlace::field)})
        .join(QStringLiteral(" • "));
}

QCoro::Task<void> ProductPickerField::choose() {
    // choosing_ keeps a second dialog from opening while one is awaited; a disabled field opens
    // none.
    if (choosing_ || !isEnabled()) {
        co_return;
    }
    choosing_ = true;
    QCoro::Task<std::optional<Product>> asking =
        askOnce<ProductPickerDialog>(loadPage_, products_, product_, window());
    const std::optional<Product> picked = co_await guarded(this, std::move(asking));
    // Cleared whatever the outcome, so a cancelled dialog still lets the field open again.
    choosing_ = false;
    if (picked) {
        emit this->picked(*picked);
    }
}

QSize ProductPickerField::sizeHint() const {
    const int content =
        TableOrCards::lineStep(nameFont()) + 2 + TableOrCards::lineStep(smallFont());
    // The height is the label lift, the padding above and below, and a name line, 2 pixels and a
    // small line; the preferred width is 360.
    return QSize(360, fieldLift() + 2 * fieldPadding + content);
}

QSize ProductPickerField::minimumSizeHint() const {
    return QSize(200, sizeHint().height());
}

void ProductPickerField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Qt::LayoutDirection direction = layoutDirection();
    const bool rtl = direction == Qt::RightToLeft;
    const bool active = hasFocus() || isDown();
    // The border starts fieldLift below the top, leaving room for the upper half of the label.
    const QRectF border = QRectF(rect()).adjusted(0, fieldLift(), 0, 0);
    QColor borderColor = active ? AppTheme::gold : AppTheme::outline;
    if (!isEnabled()) {
        borderColor = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
    }
    p.fillPath(AppPaint::roundedRect(border, AppTheme::fieldRadius), AppTheme::fieldFill);
    const QFontMetricsF labelMetrics(fieldLabelFont());
    // The label is capped at the border's width minus 16 on each side.
    const qreal labelWidth = std::min(labelMetrics.horizontalAdvance(label_), border.width() - 32);
    // The label sits 16 from the start edge, centred on the border's top line.
    const QRectF labelRect(rtl ? width() - 16 - labelWidth : 16,
                           border.top() - labelMetrics.height() / 2, labelWidth,
                           labelMetrics.height());
    p.save();
    // The label's area, widened by 4 on each side, is clipped out, so the border line breaks
    // behind the label.
    p.setClipRegion(QRegion(rect()) - QRegion(labelRect.adjusted(-4, 0, 4, 0).toAlignedRect()));
    const qreal lineWidth = active ? AppTheme::focusedBorderWidth : 1.0;
    p.setPen(QPen(borderColor, lineWidth));
    // The stroke is inset by half its width, with the radius reduced to match, so the whole line
    // stays inside the border rect.
    p.drawPath(AppPaint::roundedRect(
        border.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2),
        AppTheme::fieldRadius - lineWidth / 2));
    p.restore();
    p.setFont(fieldLabelFont());
    p.setPen(AppTheme::mutedText);
    drawLine(p, labelRect.toRect(), label_, direction);

    const QRect inner = border.toRect().adjusted(fieldPadding, 0, -fieldPadding, 0);
    // At the far end the search icon, before it the expand icon; a fixed product offers none.
    const int icon = 22;
    const int iconTop = int(border.center().y()) - icon / 2;
    // A disabled field draws no icons, but textWidth below still leaves their space.
    if (isEnabled()) {
        AppIcons::paint(p, fromStart(inner, inner.width() - icon, icon, iconTop, icon, direction),
                        QStringLiteral("search"), AppTheme::fieldIcon);
        AppIcons::paint(
            p, fromStart(inner, inner.width() - 2 * icon - 8, icon, iconTop, icon, direction),
            QStringLiteral("expand_more"), AppTheme::fieldIcon);
    }
    // Two icons plus 20 (the 8 between them and 12 before the text) are taken off: an inner width
    // of 332 leaves 268.
    const int textWidth = inner.width() - 2 * icon - 20;
    const int nameStep = TableOrCards::lineStep(nameFont());
    const int smallStep = TableOrCards::lineStep(smallFont());
    // The name line, 2 pixels and the small line together are centred on the border's middle.
    int y = int(border.center().y()) - (nameStep + 2 + smallStep) / 2;
    const bool weighed = product_.isWeighed();
    const int nameWidth = weighed ? textWidth - badgeWidth() - 6 : textWidth;
    p.setFont(nameFont());
    p.setPen(isEnabled() ? AppTheme::text : AppTheme::mutedText);
    // The field shows the name on a single elided line, where tiles wrap it to two.
    const QString name =
        QFontMetrics(nameFont())
            .elidedText(isolateNumberRuns(product_.name), Qt::ElideRight, nameWidth);
    drawLine(p, fromStart(inner, 0, nameWidth, y, nameStep, direction), name, direction);
    if (weighed) {
        // The badge follows the elided name's width, capped at nameWidth, after a 6-pixel gap.
        const int used = std::min(nameWidth, QFontMetrics(nameFont()).horizontalAdvance(name));
        const QRect slot = fromStart(inner, used + 6, badgeWidth(), y, nameStep, direction);
        paintBadge(p, slot.left(), slot.center().y(), direction);
    }
    y += nameStep + 2;
    p.setFont(smallFont());
    p.setPen(AppTheme::mutedText);
    drawLine(p, fromStart(inner, 0, textWidth, y, smallStep, direction), secondLineText(),
             direction);
}
