#include "screens/till/pos_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/local_failure.h"
#include "core/number_text.h"
#include "core/text.h"
#include "models/session.h"
#include "screens/till/bottom_sheet.h"
#include "screens/till/cart_panel.h"
#include "screens/till/manual_weight_dialog.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/sale_done_dialog.h"
#include "screens/till/suspend_cart_dialog.h"
#include "screens/till/suspended_carts_dialog.h"
#include "services/receipt_printer.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/elided_label.h"
#include "widgets/fire_and_forget.h"
#include "widgets/product_card.h"
#include "widgets/search_debounce.h"

namespace {

bool isPrintableAscii(const QString& code) {
    for (QChar c : code) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            return false;
        }
    }
    return true;
}

const QString scaleOnlyText = QStringLiteral("هذا المنتج يُباع بملصق الميزان فقط.");
const QString receiptNotPrintedText = QStringLiteral("تعذرت طباعة الوصل، والبيع مسجل.");
constexpr int receiptNoticeMs = 6000;
const QString parkedCopyMayExistText =
    QStringLiteral("قد يكون الخادم علّق هذه السلة؛ راجع السلال المعلقة قبل البيع.");
constexpr int parkedCopyNoticeMs = 9000;

constexpr int pageMargin = 18;
constexpr int headingLineGap = 2;

// Margins above and below the content, gaps between its blocks, and the gap under the grid's
// heading; a compact page keeps them small.
struct PageSpacing {
    int margin;
    int gap;
    int heading;
};

// The page's column. A compact page is laid out to the window's height: the scroll area then
// sizes the content by its minimum, not by the height its parts would like at the width (a cart
// panel asks for room for its empty state), and so scrolls only when even that does not fit.
class PageColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    void setFollowsWindow(bool follows) {
        if (follows != followsWindow_) {
            followsWindow_ = follows;
            invalidate();
        }
    }

    bool hasHeightForWidth() const override {
        return !followsWindow_ && QVBoxLayout::hasHeightForWidth();
    }

private:
    bool followsWindow_ = false;
};

PageSpacing spacingOf(bool compact) {
    return compact ? PageSpacing{10, 6, 6} : PageSpacing{pageMargin, 12, 8};
}
// A page at its full height keeps the working area this high, and scrolls when the window is
// shorter.
constexpr int fullWorkingMinimumHeight = 560;

}  // namespace

PosPage::PosPage(AppController& controller, std::function<void()> onOpenCash, QWidget* parent)
    : ControllerPage(controller, QStringLiteral("posPage"), parent),
      onOpenCash_(std::move(onOpenCash)) {
    // Short windows scroll the page rather than squeeze the cart and the grid.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("posPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* column = new PageColumn(content);
    pageColumn_ = column;
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(spacingOf(false).gap);

    linesPill_ = new StatusPill(QString(), QStringLiteral("shopping_cart"));
    valuePill_ = new StatusPill(QString(), QStringLiteral("payments"));
    productsPill_ = new StatusPill(QString(), QStringLiteral("inventory"));
    header_ = new AppPageHeader(QStringLiteral("واجهة البيع السريع"), QString(),
                                QStringLiteral("shopping_bag"),
                                {linesPill_, valuePill_, productsPill_}, this);
    column->addWidget(header_);

    // The card that asks for an open cash session before any selling: icon and text in a row,
    // the button beside them, or under them on narrow pages.
    closedCashCard_ = new AppCard(this);
    closedCashCard_->setObjectName(QStringLiteral("closedCashCard"));
    closedCashLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, closedCashCard_);
    closedCashLayout_->setContentsMargins(closedCashCard_->contentsMargins() +
                                          QMargins(16, 12, 16, 12));
    closedCashLayout_->setSpacing(12);
    auto* infoRow = new QHBoxLayout;
    infoRow->setSpacing(12);
    auto* infoIcon = new QLabel(closedCashCard_);
    infoIcon->setObjectName(QStringLiteral("closedCashIcon"));
    infoIcon->setPixmap(materialPixmap(QStringLiteral("info"), 26, QColor::fromRgba(0xFFEF6C00)));
    auto* infoText = makeLabel(
        QStringLiteral(
            "افتح الصندوق قبل بدء عمليات البيع حتى تتمكّن من الإضافة والدفع والإرجاع النقدي."),
        AppTheme::TextRole::BodyMedium, closedCashCard_);
    infoText->setObjectName(QStringLiteral("closedCashText"));
    infoText->setWordWrap(true);
    openCashButton_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("فتح الصندوق"),
                                 QStringLiteral("lock_open"), closedCashCard_);
    openCashButton_->setObjectName(QStringLiteral("openCashButton"));
    connect(openCashButton_, &QPushButton::clicked, this, [this] {
        if (onOpenCash_) {
            onOpenCash_();
        }
    });
    infoRow->addWidget(infoIcon);
    infoRow->addWidget(infoText, 1);
    closedCashLayout_->addLayout(infoRow, 1);
    closedCashLayout_->addWidget(openCashButton_, 0, Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(closedCashCard_);

    // The scan card.
    auto* scanCard = new AppCard(this);
    scanCard_ = scanCard;
    auto* scanColumn = new QVBoxLayout(scanCard);
    scanColumn->setContentsMargins(scanCard->contentsMargins() + QMargins(12, 10, 12, 10));
    scanField_ = new AppTextField(QStringLiteral("امسح الباركود أو ابحث باسم المنتج أو SKU أو PLU"),
                                  scanCard);
    scanField_->setObjectName(QStringLiteral("scanField"));
    scanField_->setHint(QStringLiteral("مثال: حليب، 2100142004251، 00142"));
    scanField_->setLeadingIcon(QStringLiteral("qr_code_scanner"));
    auto* clear = makeIconButton(QStringLiteral("clear"), QStringLiteral("مسح"), scanCard);
    clear->setObjectName(QStringLiteral("clearScan"));
    scanField_->setTrailingWidget(clear);
    connect(clear, &QToolButton::clicked, this, [this] {
        scanField_->setText(QString());
        fireAndForget(controller_.catalogue().refreshProducts());
        focusSearch();
    });
    connect(scanField_, &AppTextField::textEdited, this, &PosPage::search);
    connect(scanField_, &AppTextField::returnPressed, this,
            [this] { fireAndForget(processBarcode(scanField_->text())); });
    scanColumn->addWidget(scanField_);
    scanColumn->addWidget(makeLabel(QStringLiteral("اختصارات لوحة المفاتيح: F2 للبحث • F4 لإتمام "
                                                   "البيع • F6 لتعليق السلة • F7 للسلال المعلقة"),
                                    AppTheme::TextRole::BodySmall, scanCard));
    column->addWidget(scanCard);

    statsRow_ = new QWidget(this);
    statsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, statsRow_);
    statsLayout_->setContentsMargins(0, 0, 0, 0);
    statsLayout_->setSpacing(10);
    valueCard_ = new AppStatCard(QStringLiteral("قيمة السلة الحالية"), QString(),
                                 QStringLiteral("account_balance_wallet"));
    linesCard_ = new AppStatCard(QStringLiteral("عناصر السلة"), QString(),
                                 QStringLiteral("shopping_cart_checkout"), std::nullopt,
                                 QColor::fromRgba(0xFF356AE6));
    cashCard_ = new AppStatCard(QStringLiteral("حالة الصندوق"), QString(), QStringLiteral("lock"));
    for (AppStatCard* card : {valueCard_, linesCard_, cashCard_}) {
        statsLayout_->addWidget(card, 1);
    }
    column->addWidget(statsRow_);

    workingArea_ = new QWidget(this);
    productsBlock_ = new QWidget(workingArea_);
    auto* productsColumn = new QVBoxLayout(productsBlock_);
    productsColumn_ = productsColumn;
    productsColumn->setContentsMargins(0, 0, 0, 0);
    productsColumn->setSpacing(spacingOf(false).heading);
    headingLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
    headingLayout_->setSpacing(headingLineGap);
    productsTitle_ = makeLabel(QStringLiteral("المنتجات"), AppTheme::TextRole::TitleMedium);
    productsHint_ = new ElidedLabel(QString(), productsBlock_);
    productsHint_->setObjectName(QStringLiteral("productsHint"));
    productsHint_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    AppTheme::setTextColor(productsHint_, AppTheme::mutedText);
    headingLayout_->addWidget(productsTitle_);
    headingLayout_->addWidget(productsHint_, 1);
    productsColumn->addLayout(headingLayout_);
    grid_ = new ProductsGrid(controller_, productsBlock_);
    grid_->setObjectName(QStringLiteral("productsGrid"));
    connect(grid_, &ProductsGrid::productSelected, this,
            [this](const Product& product) { fireAndForget(addProductToCart(product)); });
    productsColumn->addWidget(grid_, 1);

    cartPanel_ = new CartPanel(controller_, workingArea_);
    cartPanel_->setObjectName(QStringLiteral("cartPanel"));
    connect(cartPanel_, &CartPanel::checkoutRequested, this,
            [this] { fireAndForget(completeSale()); });
    connect(cartPanel_, &CartPanel::suspendRequested, this,
            [this] { fireAndForget(suspendCart()); });
    connect(cartPanel_, &CartPanel::openSuspendedRequested, this,
            [this] { fireAndForget(openSuspendedCarts()); });

    // The strip of narrow windows stays at the page's foot, under the scrolling content, so that
    // the cart's value and its button are in view however short the window.
    cartStrip_ = new QWidget(this);
    cartStrip_->setObjectName(QStringLiteral("cartStrip"));
    cartStrip_->setFixedHeight(cartStripHeight);
    auto* stripRow = new QHBoxLayout(cartStrip_);
    stripRow->setContentsMargins(pageMargin, 0, pageMargin, 0);
    auto* stripIcon = new QLabel(cartStrip_);
    stripIcon->setPixmap(materialPixmap(QStringLiteral("shopping_cart"), 26, AppTheme::primary));
    stripBadge_ = makeLabel(QString(), AppTheme::TextRole::LabelLarge, cartStrip_, AppTheme::white);
    stripBadge_->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 0 6px;")
                                   .arg(AppTheme::gold.name()));
    stripValue_ = makeLabel(QString(), AppTheme::TextRole::TitleLarge, cartStrip_);
    auto* showCart = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("عرض السلة"),
                                QStringLiteral("shopping_cart_checkout"), cartStrip_);
    showCart->setObjectName(QStringLiteral("showCartButton"));
    connect(showCart, &QPushButton::clicked, this, [this] { fireAndForget(openMobileCart()); });
    stripRow->addWidget(stripIcon);
    stripRow->addWidget(stripBadge_, 0, Qt::AlignVCenter);
    stripRow->addWidget(stripValue_, 1);
    stripRow->addWidget(showCart);
    outer->addWidget(cartStrip_);
    column->addWidget(workingArea_, 1);

    searchDebounce_ = new SearchDebounce(searchDebounceMs, this);
    connect(searchDebounce_, &SearchDebounce::fired, this, [this](const QString& text) {
        fireAndForget(controller_.catalogue().searchProducts(text));
    });

    updateFromController();
    updateLayout();
}

void PosPage::controllerChanged() {
    updateFromController();
    // The closed-cash card comes and goes with the cash session, and takes height with it.
    if (cashOpen() != layoutCashOpen_) {
        updateLayout();
    }
}

PosPage::~PosPage() = default;

bool PosPage::isShown() const {
    return isVisible();
}

bool PosPage::cashOpen() const {
    return controller_.till().cashSession().has_value();
}

void PosPage::updateFromController() {
    const bool open = cashOpen();
    const qsizetype lines = controller_.sale().cart().size();
    const QString value = formatMoney(controller_.sale().subtotal());
    qsizetype active = 0;
    for (const Product& product : controller_.catalogue().products()) {
        active += product.isActive ? 1 : 0;
    }
    header_->setSubtitle(
        open ? QStringLiteral("امسح الباركود أو ابحث عن المنتج ثم أكمل عملية البيع بسرعة.")
             : QStringLiteral("قبل بدء البيع افتح الصندوق حتى تُفعّل عمليات السلة والدفع."));
    linesPill_->setLabel(QString::number(lines) + QStringLiteral(" عنصر في السلة"));
    valuePill_->setLabel(value);
    productsPill_->setLabel(QString::number(active) + QStringLiteral(" منتج ظاهر"));
    closedCashCard_->setVisible(!open);
    openCashButton_->setEnabled(!controller_.busy());
    valueCard_->setValue(value);
    linesCard_->setValue(QString::number(lines));
    cashCard_->setValue(open ? QStringLiteral("مفتوح") : QStringLiteral("مغلق"));
    cashCard_->setIcon(open ? QStringLiteral("lock_open") : QStringLiteral("lock"));
    cashCard_->setAccent(open ? QColor::fromRgba(0xFF388E3C) : QColor::fromRgba(0xFFEF6C00));
    grid_->setCardsEnabled(open);
    stripBadge_->setText(QString::number(lines));
    stripValue_->setText(value);
}

PosPage::LayoutChoice PosPage::chooseLayout(const LayoutMeasures& m) {
    const auto rowOf = [](int gridWidth) { return ProductsGrid::metricsFor(gridWidth).tileHeight; };
    // The height the page needs: margins, what stands above the working area, and in it the
    // heading and one row of cards, and the cart's own.
    const auto needs = [&](WorkingLayout layout, bool compact) {
        const PageSpacing spacing = spacingOf(compact);
        const int heading = (compact ? std::max(m.titleHeight, m.hintHeight)
                                     : m.titleHeight + headingLineGap + m.hintHeight) +
                            spacing.heading;
        const int scan = m.scanHeight + spacing.gap;
        const int above = 2 * spacing.margin + m.topHeight + m.topItems * spacing.gap +
                          (compact ? 0 : m.statsHeight + spacing.gap);
        switch (layout) {
            case WorkingLayout::row: {
                const int products = heading + rowOf(m.width - rowGap - rowCartWidth);
                if (compact) {
                    return above + std::max(scan + products, rowCartMinimumHeight);
                }
                return above + scan + std::max(products, rowCartMinimumHeight);
            }
            case WorkingLayout::column:
                return above + scan + heading + rowOf(m.width) + columnGap + columnCartHeight;
            case WorkingLayout::strip:
                return above + scan + heading + rowOf(m.width) + cartStripHeight;
        }
        return 0;
    };
    const auto fits = [&](WorkingLayout layout, bool compact) {
        return needs(layout, compact) <= m.height;
    };
    const auto choice = [&](WorkingLayout layout) {
        return LayoutChoice{layout, !fits(layout, false)};
    };
    if (m.width >= wideBreakpoint) {
        return choice(WorkingLayout::row);
    }
    if (m.width < narrowBreakpoint) {
        return choice(WorkingLayout::strip);
    }
    if (fits(WorkingLayout::column, false)) {
        return {WorkingLayout::column, false};
    }
    // Too short for the cart under the grid: beside it where the grid keeps its room.
    if (m.width >= rowGap + rowCartWidth + rowGridMinimumWidth) {
        return choice(WorkingLayout::row);
    }
    if (fits(WorkingLayout::column, true)) {
        return {WorkingLayout::column, true};
    }
    return choice(WorkingLayout::strip);
}

namespace {

int heightAt(const QWidget* widget, int width) {
    const int forWidth = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return forWidth >= 0 ? forWidth : widget->sizeHint().height();
}

}  // namespace

PosPage::LayoutMeasures PosPage::layoutMeasures() const {
    LayoutMeasures m;
    m.width = width() - 2 * pageMargin;
    m.height = height();
    m.topHeight = heightAt(header_, m.width);
    m.topItems = 1;
    if (!cashOpen()) {
        m.topHeight += heightAt(closedCashCard_, m.width);
        m.topItems = 2;
    }
    m.scanHeight = heightAt(scanCard_, m.width);
    m.statsHeight = heightAt(statsRow_, m.width);
    m.titleHeight = productsTitle_->sizeHint().height();
    m.hintHeight = productsHint_->sizeHint().height();
    return m;
}

void PosPage::updateLayout() {
    // By the height alone, so that the header's own height never feeds back into it.
    header_->setCompact(height() < compactHeaderBelowHeight);
    const int available = width() - 2 * pageMargin;
    closedCashLayout_->setDirection(available >= cashCardRowBreakpoint ? QBoxLayout::LeftToRight
                                                                       : QBoxLayout::TopToBottom);
    statsLayout_->setDirection(available >= statRowBreakpoint ? QBoxLayout::LeftToRight
                                                              : QBoxLayout::TopToBottom);
    layoutCashOpen_ = cashOpen();
    layout_ = chooseLayout(layoutMeasures());
    if (applied_ == layout_) {
        return;
    }
    if (!applied_ || applied_->layout != layout_.layout) {
        applyWorkingLayout(layout_.layout);
    }
    applied_ = layout_;
    const bool compact = layout_.compact;
    statsRow_->setVisible(!compact);
    headingLayout_->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    headingLayout_->setSpacing(compact ? 12 : headingLineGap);
    // The scan card stays over the grid, the cart beside both.
    const bool scanOverGrid = compact && layout_.layout == WorkingLayout::row;
    if (scanOverGrid != (productsColumn_->indexOf(scanCard_) >= 0)) {
        if (scanOverGrid) {
            pageColumn_->removeWidget(scanCard_);
            productsColumn_->insertWidget(0, scanCard_);
        } else {
            productsColumn_->removeWidget(scanCard_);
            pageColumn_->insertWidget(pageColumn_->indexOf(statsRow_), scanCard_);
        }
    }
    const PageSpacing spacing = spacingOf(compact);
    static_cast<PageColumn*>(pageColumn_)->setFollowsWindow(compact);
    pageColumn_->setContentsMargins(pageMargin, spacing.margin, pageMargin, spacing.margin);
    pageColumn_->setSpacing(spacing.gap);
    productsColumn_->setSpacing(scanOverGrid ? spacing.gap : spacing.heading);
    // A compact page fits the window; a full one may scroll the page, as it always did.
    workingArea_->setMinimumHeight(compact ? 0 : fullWorkingMinimumHeight);
}

void PosPage::applyWorkingLayout(WorkingLayout layout) {
    delete workingArea_->layout();
    if (layout == WorkingLayout::row) {
        auto* row = new QHBoxLayout(workingArea_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(rowGap);
        row->addWidget(productsBlock_, 1);
        row->addWidget(cartPanel_);
        cartPanel_->setMinimumSize(rowCartWidth, 0);
        cartPanel_->setMaximumSize(rowCartWidth, QWIDGETSIZE_MAX);
        productsHint_->setText(QStringLiteral(
            "اضغط على المنتج لإضافته إلى السلة. المنتجات الموزونة تطلب الوزن مباشرة."));
    } else if (layout == WorkingLayout::column) {
        auto* stack = new QVBoxLayout(workingArea_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(columnGap);
        stack->addWidget(productsBlock_, 1);
        stack->addWidget(cartPanel_);
        cartPanel_->setMinimumSize(0, columnCartHeight);
        cartPanel_->setMaximumSize(QWIDGETSIZE_MAX, columnCartHeight);
        productsHint_->setText(QStringLiteral("نتائج البحث المعروضة حاليًا"));
    } else {
        auto* stack = new QVBoxLayout(workingArea_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(productsBlock_, 1);
        productsHint_->setText(QStringLiteral("نتائج البحث المعروضة حاليًا"));
    }
    cartPanel_->setVisible(layout != WorkingLayout::strip);
    cartStrip_->setVisible(layout == WorkingLayout::strip);
}

void PosPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

void PosPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusedOnce_) {
        focusedOnce_ = true;
        focusSearch();
    }
}

void PosPage::focusSearch() {
    scanField_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void PosPage::clearScanField() {
    scanField_->setText(QString());
    focusSearch();
}

bool PosPage::isSearchPending() const {
    return searchDebounce_->isPending();
}

void PosPage::search(const QString& text) {
    searchDebounce_->schedule(text);
}

QCoro::Task<void> PosPage::processBarcode(QString text) {
    const QString code = trimText(text);
    if (code.isEmpty() || !cashOpen()) {
        co_return;
    }
    // The search its typing scheduled would replace the list the scan leaves, and the
    // background refresh would go on repeating it.
    searchDebounce_->cancel();
    std::optional<ScaleBarcodeResolution> resolution;
    if (isPrintableAscii(code)) {
        // The look-up failing is no error here: the code falls back to the text search.
        resolution =
            co_await guarded(this, orNothing(controller_.catalogue().resolveScaleBarcode(code)));
    }
    if (!isShown()) {
        co_return;
    }
    // A failed search or refresh is the controller's to tell: it stored the text the banner
    // shows.
    if (resolution && resolution->matched && resolution->product) {
        if (resolution->isScaleBarcode && resolution->quantity) {
            controller_.sale().addMeasuredToCart(*resolution->product, *resolution->quantity,
                                                 resolution->barcode, resolution->profileId,
                                                 resolution->embeddedTotal);
        } else {
            co_await guarded(this, addProductToCart(*resolution->product));
        }
        scanField_->setText(QString());
        co_await guarded(this, succeeded(controller_.catalogue().refreshProducts()));
    } else {
        const bool searched =
            co_await guarded(this, succeeded(controller_.catalogue().searchProducts(code)));
        if (!isShown()) {
            co_return;
        }
        if (searched && controller_.catalogue().products().size() == 1) {
            co_await guarded(this, addProductToCart(controller_.catalogue().products().front()));
            scanField_->setText(QString());
            co_await guarded(this, succeeded(controller_.catalogue().refreshProducts()));
        } else if (searched && resolution && resolution->message) {
            AppNotice::show(window(), *resolution->message);
        }
    }
    if (isShown()) {
        focusSearch();
        // A code left in the field is selected, so that the next scan replaces it instead of
        // being typed after it; a click or an arrow key ends the selection for a correction.
        if (scanField_->text() == text) {
            scanField_->lineEdit()->selectAll();
        }
    }
}

QCoro::Task<void> PosPage::addProductToCart(Product product) {
    if (!cashOpen() || controller_.busy()) {
        co_return;
    }
    if (!product.isWeighed()) {
        controller_.sale().addToCart(product);
        co_return;
    }
    if (!product.allowManualMeasure) {
        AppNotice::show(window(), scaleOnlyText, 4000);
        co_return;
    }
    const std::optional<double> weight =
        co_await guarded(this, askOnce<ManualWeightDialog>(product, window()));
    if (!weight || !isShown()) {
        co_return;
    }
    controller_.sale().addMeasuredToCart(product, *weight);
}

bool PosPage::cartChangeable() const {
    return !controller_.sale().cart().isEmpty() && cashOpen() && !controller_.busy();
}

namespace {

// The receipt of a recorded sale, fetched and printed.
QCoro::Task<void> printReceipt(SaleFeature& sale, qint64 saleId) {
    auto fetching = sale.getSaleDetails(saleId);
    const SaleDetails details = co_await std::move(fetching);
    auto printing = ReceiptPrinter::printSale(details);
    co_await std::move(printing);
}

}  // namespace

QCoro::Task<void> PosPage::completeSale() {
    if (!cartChangeable()) {
        co_return;
    }
    SaleFeature& sale = controller_.sale();
    ChangeDescription<CheckoutPayment, SaleResult> change = sale.saleChange();
    // No list shows the sale: only its own retry, which carries the same identifier, tells
    // whether the server has it, and the dialog stays for it.
    change.retryIsSafe = true;
    change.ownRetry = QStringLiteral("تأكيد البيع من جديد من هذه النافذة لا يسجّله مرتين.");
    // The sale-done dialog tells it.
    change.recordedNotice = false;
    const std::optional<PendingSale>& pending = sale.pendingSale();
    FormDialog<CheckoutPayment>* dialog = DialogSeam::make<CheckoutPaymentDialog>(
        pending ? pending->subtotal() : sale.subtotal(), window());
    // A sale awaiting its answer is repeated as it was sent: the dialog shows its payment and
    // takes no other, also once a send from it is left in doubt.
    if (auto* paying = qobject_cast<CheckoutPaymentDialog*>(dialog)) {
        const auto holdPending = [paying, feature = &sale] {
            if (const std::optional<PendingSale>& held = feature->pendingSale()) {
                paying->holdPayment(held->payment);
            }
        };
        holdPending();
        connect(&controller_, &AppController::changed, paying, holdPending);
    }
    const ChangeResult<SaleResult> sold =
        co_await guarded(this, runChange(this, controller_, dialog, std::move(change)));
    if (!sold.answer || !isShown()) {
        co_return;
    }
    const SaleResult result = *sold.answer;
    const bool print = co_await guarded(this, SaleDoneDialog::askToPrint(window(), result));
    if (print) {
        const std::optional<std::exception_ptr> notPrinted =
            co_await guarded(this, failureOf(printReceipt(controller_.sale(), result.id)));
        // The sale stays recorded; the cashier who asked for a receipt hears that none came,
        // and why.
        if (notPrinted) {
            AppNotice::show(window(),
                            receiptNotPrintedText + u'\n' +
                                describeFailure(*notPrinted, FailureDetail::message),
                            receiptNoticeMs);
            co_return;
        }
    }
    clearScanField();
}

namespace {

// The list read after a lost answer, noting whether it could not be read.
QCoro::Task<void> readNotingFailure(QCoro::Task<void> reading, std::shared_ptr<bool> failed) {
    try {
        co_await std::move(reading);
    } catch (...) {
        *failed = true;
        throw;
    }
    *failed = false;
}

}  // namespace

QCoro::Task<void> PosPage::suspendCart() {
    if (!cartChangeable()) {
        co_return;
    }
    ChangeDescription<QString, SuspendedCartSummary> change =
        controller_.parkedCarts().parkingChange();
    auto listUnread = std::make_shared<bool>(false);
    change.reload = [reload = change.reload, listUnread] {
        return readNotingFailure(reload(), listUnread);
    };
    const ChangeResult<SuspendedCartSummary> suspended = co_await guarded(
        this, runChange(this, controller_, DialogSeam::make<SuspendCartDialog>(window()),
                        std::move(change)));
    // A lost answer ends the operation only once the list shows the cart parked, as does a
    // retry that found it there: it is parked all the same, and leaves the cart as a recorded
    // parking does (else it could be sold now and restored later).
    const bool parkedUnanswered =
        suspended.outcome == ChangeOutcome::Unknown || (suspended.recorded() && !suspended.answer);
    if (parkedUnanswered) {
        controller_.parkedCarts().takeCartAsParked();
    }
    if ((suspended.recorded() || parkedUnanswered) && isShown()) {
        clearScanField();
    }
    // Closed after a lost answer that no list could settle: the cart stays in the till, while
    // a parked copy may be on the server, to be restored and sold a second time.
    if (suspended.outcome == ChangeOutcome::Cancelled && *listUnread &&
        controller_.parkedCarts().parkingInDoubt()) {
        AppNotice::show(window(), parkedCopyMayExistText, parkedCopyNoticeMs);
    }
}

QCoro::Task<void> PosPage::openSuspendedCarts() {
    if (!cashOpen() || controller_.busy()) {
        co_return;
    }
    const bool restored = co_await guarded(this, showSuspendedCartsDialog(window(), controller_));
    if (restored && isShown()) {
        clearScanField();
    }
}

QCoro::Task<void> PosPage::openMobileCart() {
    // A sheet over the window holding a cart panel wired like the page's own: its buttons act
    // with the sheet left open, and it follows the cart while it is open.
    auto* sheet = new BottomSheet(window());
    sheet->setObjectName(QStringLiteral("cartSheet"));
    auto* panel = new CartPanel(controller_, sheet->card());
    panel->setObjectName(QStringLiteral("sheetCartPanel"));
    sheet->contentLayout()->addWidget(panel, 1);
    connect(panel, &CartPanel::checkoutRequested, this, [this] { fireAndForget(completeSale()); });
    connect(panel, &CartPanel::suspendRequested, this, [this] { fireAndForget(suspendCart()); });
    connect(panel, &CartPanel::openSuspendedRequested, this,
            [this] { fireAndForget(openSuspendedCarts()); });
    auto showing = showOnce(sheet);
    co_await std::move(showing);
}

void PosPage::runShortcut(PosShortcutAction action) {
    switch (action) {
        case PosShortcutAction::focusSearch:
            focusSearch();
            break;
        case PosShortcutAction::completeSale:
            fireAndForget(completeSale());
            break;
        case PosShortcutAction::suspendCart:
            fireAndForget(suspendCart());
            break;
        case PosShortcutAction::openSuspendedCarts:
            fireAndForget(openSuspendedCarts());
            break;
    }
}
