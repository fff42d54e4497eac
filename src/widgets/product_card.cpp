/*
 * Two widgets: ProductCard shows one product in a layout that its constructor builds once, and
 * setProduct rebinds it by calling refresh, which restyles tags, boxes and the button from the
 * product's kind (weighed or by piece) and its stock state. Taps arrive from the action button, or
 * from a left press and release that both land inside the card, and both paths pass through
 * isTappable, which joins the owner's flag with the stock check. ProductsGrid reads the active
 * products from the controller on each changed() notification, switches between an empty state and
 * a VirtualTileList, and gives the list the product ids as keys; the list creates cards on demand
 * and calls bindCard with an index into shown_.
 */
#include "widgets/product_card.h"

#include "core/number_text.h"
#include "core/text.h"

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "models/change_notices.h"
#include "models/till_format.h"
#include "widgets/product_image_view.h"
#include "widgets/text_lines.h"
#include "widgets/tinted_panel.h"
#include "widgets/virtual_tile_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor outOfStockRed = QColor::fromRgba(0xFFD32F2F);
const QColor lowStockOrange = QColor::fromRgba(0xFFEF6C00);
const QColor lowStockTagOrange = QColor::fromRgba(0xFFFF9800);
const QColor warmGrey = QColor::fromRgba(0xFFE6DFD3);

// The padding applies to all four sides of the card; the image side and radius are handed to
// ProductImageView.
constexpr int cardPadding = 14;
constexpr int imageSide = 60;
constexpr int imageRadius = 16;

// Plain text over at most `maxLines` lines, the last one cut with an ellipsis.
class ClampedLabel : public QWidget {
public:
    // A height-for-width policy lets the layout give the label one line or two, depending on how
    // the text wraps at the width it receives.
    ClampedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString& text) {
        text_ = text;
        // Newlines become spaces, so only wrapping decides where lines break.
        text_.replace(u'\n', u' ');
        setAccessibleName(text_);
        // The height depends on the text, so the layout is told to ask again.
        updateGeometry();
        update();
    }
    QString text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The height is the wrapped line count times lineStep. With the name's 15 px font,
        // lineStep is ceil(15 × 1.6) = 24, so a name that wraps onto two lines asks for 48 px.
        return wrappedLineCount(text_, font(), width, maxLines_) * lineStep();
    }
    QSize sizeHint() const override {
        // Before the label has a width, 120 px is the width it is measured at.
        return QSize(120, heightForWidth(width() > 0 ? width() : 120));
    }
    QSize minimumSizeHint() const override { return QSize(40, lineStep()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(AppTheme::text);
        painter.setFont(font());
        // The alignment is absolute, so AlignRight means the physical right edge; in a
        // right-to-left layout each line is drawn flush right.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int lineHeight = lineStep();
        int y = 0;
        for (const QString& line : wrappedLines(text_, font(), width(), maxLines_)) {
            // Each line gets its own strip, lineStep tall, stacked from the top.
            drawSingleLine(painter, QRectF(0, y, width(), lineHeight),
                           Qt::AlignVCenter | Qt::AlignAbsolute |
                               (rtl ? Qt::AlignRight : Qt::AlignLeft),
                           line);
            y += lineHeight;
        }
    }

    void changeEvent(QEvent* event) override {
        // A new font changes lineStep and the wrapping, so the height must be measured again.
        if (event->type() == QEvent::FontChange) {
            updateGeometry();
        }
        QWidget::changeEvent(event);
    }

private:
    // The Arabic face's own line spacing leaves room for stacked marks that names rarely
    // have; two lines of a name sit closer than that.
    int lineStep() const { return int(std::ceil(fontInfo().pixelSize() * 1.6)); }

    QString text_;
    int maxLines_;
};

QString actionButtonStyle(const QColor& background, const QColor& foreground) {
    // The hover shade is the background blended 10% toward white; the disabled colours come from
    // the theme and are the same for both kinds of product.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none; border-radius: 10px;"
               " padding: 7px 12px; font-size: 13px; font-weight: 800; }"
               "QPushButton:hover { background-color: %3; }"
               "QPushButton:disabled { background-color: %4; color: %5; }")
        .arg(AppTheme::css(background), AppTheme::css(foreground),
             AppTheme::css(AppTheme::blend(background, AppTheme::white, 0.10)),
             AppTheme::css(AppTheme::surfaceContainerHighest),
             AppTheme::css(AppTheme::withAlpha(AppTheme::onSurface, 0.38)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool ProductCard::isOutOfStock(const Product& product) {
    // An untracked product is never out of stock; a tracked one is out of stock at zero or below.
    return product.trackStock && product.stockQuantity <= 0;
}

bool ProductCard::isLowStock(const Product& product) {
    // The test is inclusive: with a minimum of 5, a stock of exactly 5 already counts as low.
    return product.trackStock && product.stockQuantity <= product.minimumStock;
}

QColor ProductCard::accentColor(const Product& product) {
    return product.isWeighed() ? AppTheme::weightColor : AppTheme::pieceColor;
}

QColor ProductCard::statusColor(const Product& product) {
    // Out of stock is tested first, so it wins red even when the low-stock test would also hold.
    if (isOutOfStock(product)) {
        return outOfStockRed;
    }
    if (isLowStock(product)) {
        return lowStockOrange;
    }
    return AppTheme::mutedText;
}

QString ProductCard::stockText(const Product& product) {
    // The same order as statusColor: out of stock first, then the tracked quantity, and otherwise
    // the untracked note.
    if (isOutOfStock(product)) {
        return QStringLiteral("غير متوفر حاليًا");
    }
    if (product.trackStock) {
        return QStringLiteral("المخزون: ") + formatQuantity(product.stockQuantity);
    }
    return QStringLiteral("دون تتبع مخزون");
}

QString ProductCard::codeText(const Product& product) {
    // A barcode that is present but empty falls back to the SKU, just as a missing one does.
    if (product.barcode && !product.barcode->isEmpty()) {
        return *product.barcode;
    }
    return product.sku;
}

ProductCard::ProductCard(QWidget* parent) : AppCard(parent) {
    setObjectName(QStringLiteral("productCard"));
    AppPaint::Look look = cardLook();
    // This border is the starting look; refresh sets the border again from the product's kind.
    look.border = warmGrey;
    setLook(look);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    image_ = new ProductImageView(imageSide, imageRadius, QStringLiteral("inventory_2"), this);
    image_->setObjectName(QStringLiteral("productCardImage"));
    top->addWidget(image_, 0, Qt::AlignTop);
    // The stretch pushes the tags to the far edge, away from the image.
    top->addStretch(1);
    auto* tags = new QVBoxLayout();
    tags->setSpacing(6);
    typeTag_ = new TintedPill(QFont::Bold, QMargins(8, 4, 8, 4), this);
    typeTag_->setObjectName(QStringLiteral("productCardTypeTag"));
    auto* lowTag = new TintedPill(QFont::Bold, QMargins(8, 4, 8, 4), this);
    lowTag->setObjectName(QStringLiteral("productCardLowStockTag"));
    // The low-stock tag's text, colour and icon are set once here; refresh only shows or hides it.
    lowTag->set(QStringLiteral("مخزون منخفض"), lowStockTagOrange, QStringLiteral("warning_amber"));
    lowTag_ = lowTag;
    tags->addWidget(typeTag_, 0, Qt::AlignTrailing);
    tags->addWidget(lowTag_, 0, Qt::AlignTrailing);
    tags->addStretch(1);
    top->addLayout(tags);
    column->addLayout(top);

    auto* name = new ClampedLabel(2, this);
    name->setObjectName(QStringLiteral("productCardName"));
    {
        QFont f = AppTheme::font(AppTheme::TextRole::TitleSmall);
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        name->setFont(f);
    }
    name_ = name;
    column->addWidget(name_);

    code_ = new ElidedLabel(QString(), this);
    code_->setObjectName(QStringLiteral("productCardCode"));
    // Codes read left to right, also inside the Arabic card.
    code_->setLayoutDirection(Qt::LeftToRight);
    // The left-to-right direction keeps the characters of a code in their order, and AlignAbsolute
    // keeps AlignRight on the physical right edge, in line with the right-to-left text above it.
    code_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    code_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    AppTheme::setTextColor(code_, AppTheme::mutedText);
    column->addWidget(code_);

    // The stretch keeps the price and stock boxes at the bottom of the card, whether the name
    // takes one line or two.
    column->addStretch(1);

    // Two rounded boxes tinted by the product's kind and stock, without a border.
    priceBox_ = new TintedPanel(AppTheme::pieceColor, this);
    // The colour here is only a starting value; refresh replaces it with the product's accent.
    priceBox_->setRadius(12);
    auto* priceRow = new QHBoxLayout(priceBox_);
    priceRow->setContentsMargins(12, 7, 12, 7);
    priceRow->setSpacing(8);
    priceIcon_ = new QLabel(priceBox_);
    priceRow->addWidget(priceIcon_, 0, Qt::AlignVCenter);
    price_ = new ElidedLabel(QString(), priceBox_);
    price_->setObjectName(QStringLiteral("productCardPrice"));
    price_->setFont(AppTheme::font(17, QFont::Black));
    priceRow->addWidget(price_, 1);
    column->addWidget(priceBox_);

    stockBar_ = new TintedPanel(AppTheme::mutedText, this);
    stockBar_->setRadius(12);
    stockBar_->setAlphas(0.07, 0);
    auto* stockRow = new QHBoxLayout(stockBar_);
    stockRow->setContentsMargins(10, 6, 6, 6);
    stockRow->setSpacing(6);
    stockIconLabel_ = new QLabel(stockBar_);
    stockRow->addWidget(stockIconLabel_, 0, Qt::AlignVCenter);
    stock_ = new ElidedLabel(QString(), stockBar_);
    stock_->setObjectName(QStringLiteral("productCardStock"));
    stock_->setFont(AppTheme::font(12, QFont::Bold));
    stockRow->addWidget(stock_, 1);
    button_ = new QPushButton(stockBar_);
    button_->setObjectName(QStringLiteral("productCardAction"));
    button_->setAutoDefault(false);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setIconSize(QSize(16, 16));
    stockRow->addWidget(button_, 0, Qt::AlignVCenter);
    column->addWidget(stockBar_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // The button is also disabled while the card is not tappable; this check guards the emit
        // itself at click time.
        if (isTappable()) {
            emit tapped();
        }
    });

    setPadding(QMargins(cardPadding, cardPadding, cardPadding, cardPadding));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ProductCard::setProduct(const Product& product, const std::optional<ProductPicture>& picture) {
    // Equality covers only the product, so the picture, a separate argument, is still handed to
    // the image view.
    if (hasProduct_ && product == product_) {
        // Scrolling and unrelated notifications land here: nothing to redraw.
        image_->setSource(picture);
        return;
    }
    // A new id clears the old picture; the same id with new data keeps its current picture until
    // setSource replaces it.
    if (hasProduct_ && product.id != product_.id) {
        // Another product's picture must not linger while this one's loads.
        image_->reset();
    }
    // hasProduct_ makes the first bind always refresh, even when the product compares equal to the
    // default one.
    hasProduct_ = true;
    product_ = product;
    image_->setSource(picture);
    image_->setAccessibleName(product.name);
    refresh();
}

void ProductCard::setTapEnabled(bool enabled) {
    tapEnabled_ = enabled;
    updateTappable();
}

bool ProductCard::isTappable() const {
    // Reads product_, so before any setProduct it judges the default-constructed product.
    return tapEnabled_ && !isOutOfStock(product_);
}

QWidget* ProductCard::typeTag() const {
    return typeTag_;
}

QWidget* ProductCard::lowStockTag() const {
    return lowTag_;
}

QString ProductCard::nameText() const {
    // name_ is declared as a plain QWidget, but the constructor always makes it a ClampedLabel,
    // which is what this cast relies on.
    return static_cast<ClampedLabel*>(name_)->text();
}

QString ProductCard::priceText() const {
    return price_->text();
}

QString ProductCard::shownStockText() const {
    return stock_->text();
}

QString ProductCard::shownCodeText() const {
    return code_->text();
}

QColor ProductCard::shownStatusColor() const {
    // Computed again from product_, not read back from the stock bar.
    return statusColor(product_);
}

void ProductCard::refresh() {
    const bool weighted = product_.isWeighed();
    const QColor accent = accentColor(product_);
    const QColor status = statusColor(product_);

    // refresh sets every shown part each time, so a reused card keeps nothing from the product it
    // showed before.
    typeTag_->set(weighted ? QStringLiteral("موزون") : QStringLiteral("بالقطعة"), accent,
                  weighted ? QStringLiteral("scale") : QStringLiteral("sell"));
    lowTag_->setVisible(isLowStock(product_));

    static_cast<ClampedLabel*>(name_)->setText(isolateNumberRuns(product_.name));
    code_->setText(codeText(product_));

    priceBox_->setColor(accent);
    // Weighed products get a stronger tint of their accent (0.14 against 0.08).
    priceBox_->setAlphas(weighted ? 0.14 : 0.08, 0);
    priceIcon_->setPixmap(materialPixmap(
        weighted ? QStringLiteral("scale") : QStringLiteral("payments"), 18, accent));
    price_->setText(TillFormat::priceLabel(product_));
    AppTheme::setTextColor(price_, weighted ? AppTheme::ink : AppTheme::primary);

    stockBar_->setColor(status);
    // The warning icon marks only low stock that is not yet out of stock; an out-of-stock product
    // keeps the inventory icon, drawn in red.
    stockIcon_ = isLowStock(product_) && !isOutOfStock(product_) ? QStringLiteral("warning_amber")
                                                                 : QStringLiteral("inventory_2");
    stockIconLabel_->setPixmap(materialPixmap(stockIcon_, 18, status));
    stock_->setText(stockText(product_));
    AppTheme::setTextColor(stock_, status);

    button_->setText(weighted ? QStringLiteral("وزن") : QStringLiteral("إضافة"));
    // A reader going from card to card hears which product each button adds.
    button_->setAccessibleName(button_->text() + u' ' + ChangeNames::quoted(product_.name));
    const QColor background = weighted ? AppTheme::ink : AppTheme::primary;
    const QColor foreground = weighted ? AppTheme::gold : AppTheme::white;
    // A card bound to another product of the same kind keeps its button's style sheet: setting
    // it again would polish the button anew.
    const QString buttonStyle = actionButtonStyle(background, foreground);
    if (button_->styleSheet() != buttonStyle) {
        button_->setStyleSheet(buttonStyle);
    }
    button_->setIcon(materialIcon(
        weighted ? QStringLiteral("scale") : QStringLiteral("add_shopping_cart"), 16, foreground));

    setAccessibleName(product_.name);
    // The description joins the price and stock texts exactly as they are shown.
    setAccessibleDescription(price_->text() + QStringLiteral(" • ") + stock_->text());
    // The new product's stock can change whether the card may be tapped, so the button and cursor
    // are updated after every bind.
    updateTappable();
    AppPaint::Look look = cardLook();
    look.border = weighted ? AppTheme::withAlpha(AppTheme::gold, 0.34) : warmGrey;
    setLook(look);
}

void ProductCard::updateTappable() {
    const bool tappable = isTappable();
    button_->setEnabled(tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Clearing pressed_ stops a press made while the card was tappable from completing as a tap
    // after it has stopped being tappable.
    if (!tappable) {
        pressed_ = false;
    }
}

void ProductCard::mousePressEvent(QMouseEvent* event) {
    // A press counts only with the left button, while tappable, inside cardRect. It is accepted
    // either way, so it does not propagate to the parent widgets.
    pressed_ =
        event->button() == Qt::LeftButton && isTappable() && cardRect().contains(event->position());
    event->accept();
}

void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    // Both the press and the release must land inside cardRect, so dragging out before releasing
    // cancels the tap.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && isTappable() &&
                     cardRect().contains(event->position());
    pressed_ = false;
    event->accept();
    if (tap) {
        // The signal is emitted after the press state is cleared, so a handler that rebinds or
        // disables the card finds it idle.
        emit tapped();
    }
}

// ---------------------------------------------------------------------------------------------

ProductsGrid::Metrics ProductsGrid::metricsFor(int width) {
    // For example, a width of 800 is below 1050 but at least 720, so it gets 3 columns with 310 px
    // tiles.
    if (width >= 1050) {
        return {4, 318};
    }
    if (width >= 720) {
        return {3, 310};
    }
    return {2, 296};
}

ProductsGrid::ProductsGrid(AppController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("productsGrid"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    empty_ = new AppEmptyState(
        QStringLiteral("inventory_2"), QStringLiteral("لا توجد منتجات ظاهرة"),
        QStringLiteral("أضف أول منتج من صفحة المنتجات أو عدّل البحث الحالي."), this);
    empty_->setObjectName(QStringLiteral("productsGridEmpty"));
    stack_->addWidget(empty_);

    list_ = new VirtualTileList(
        [this](QWidget* canvas) {
            // The list creates cards on demand as children of its canvas. tapped is connected
            // once, and product() is read at tap time, so a reused card reports the product it
            // shows now.
            auto* card = new ProductCard(canvas);
            connect(card, &ProductCard::tapped, this,
                    [this, card] { emit productSelected(card->product()); });
            return card;
        },
        [this](QWidget* tile, int index) { bindCard(static_cast<ProductCard*>(tile), index); },
        this);
    list_->setGridForWidth([](int width) {
        const Metrics m = metricsFor(width);
        return VirtualTileList::Grid{m.columns, m.tileHeight, spacing};
    });
    // The visible card fills the tile; its shadow spills into the gaps.
    list_->setTileMargins(AppPaint::cardShadowMargins());
    list_->scrollArea()->setObjectName(QStringLiteral("productsGridScroll"));
    list_->scrollArea()->widget()->setObjectName(QStringLiteral("productsGridCanvas"));
    stack_->addWidget(list_);

    connect(&controller_, &AppController::changed, this, &ProductsGrid::refresh);
    refresh();
}

void ProductsGrid::setCardsEnabled(bool enabled) {
    // Nothing changes when the flag is the same. Cards created later get the flag in bindCard, so
    // only the existing cards need updating here.
    if (cardsEnabled_ == enabled) {
        return;
    }
    cardsEnabled_ = enabled;
    for (ProductCard* card : cards()) {
        card->setTapEnabled(enabled);
    }
}

bool ProductsGrid::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

QList<ProductCard*> ProductsGrid::cards() const {
    QList<ProductCard*> list;
    for (QWidget* tile : list_->tiles()) {
        list.append(static_cast<ProductCard*>(tile));
    }
    return list;
}

ProductCard* ProductsGrid::cardFor(qint64 productId) const {
    // The tiles are keyed by product id, the same keys refresh hands to the list.
    return static_cast<ProductCard*>(list_->tileFor(productId));
}

QScrollArea* ProductsGrid::scrollArea() const {
    return list_->scrollArea();
}

void ProductsGrid::refresh() {
    QList<Product> shown;
    QList<qint64> ids;
    for (const Product& product : controller_.catalogue().products()) {
        // Inactive products are left out, and ids is built in step with shown, so key i names the
        // product at index i of shown_.
        if (product.isActive) {
            shown.append(product);
            ids.append(product.id);
        }
    }
    shown_ = std::move(shown);
    // The cast gives the conditional one pointer type for both branches.
    stack_->setCurrentWidget(shown_.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
    // shown_ is replaced before the keys reach the list, so any bindCard that follows indexes the
    // new list.
    list_->setKeys(std::move(ids));
}

void ProductsGrid::bindCard(ProductCard* card, int index) {
    // The index comes from the list and points into shown_; at() expects it to be in range.
    const Product& product = shown_.at(index);
    card->setProduct(product, controller_.catalogue().productPicture(product));
    // The tap flag is applied on every bind, so a card created or reused after setCardsEnabled
    // still follows the current flag.
    card->setTapEnabled(cardsEnabled_);
}
