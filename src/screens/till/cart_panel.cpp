#include "screens/till/cart_panel.h"

#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/number_text.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "models/till_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QColor indigo = QColor::fromRgba(0xFF3F51B5);
const QColor tileBackground = QColor::fromRgba(0xFFFCFAF6);
// The panel's outlined buttons are smaller than the theme's, to share one row at 400.
constexpr int compactPaddingX = 11;

QColor modeColor(const CartLine& line) {
    return line.product.isWeighed() ? AppTheme::weightColor : AppTheme::pieceColor;
}

// A rounded box filled with one colour, or with the dark panel gradient, and an optional border.
class FilledBox : public QWidget {
public:
    FilledBox(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

    void setLook(const QColor& fill, const QColor& border = QColor()) {
        fill_ = fill;
        border_ = border;
        dark_ = false;
        update();
    }
    void setDarkLook(const QColor& border) {
        border_ = border;
        dark_ = true;
        update();
    }
    // What the box stands on, painted into its corners: the box is then opaque, and a change
    // inside it (the total, the checkout button) repaints the box alone, not the card around.
    void setUnderlay(const QColor& underlay) {
        underlay_ = underlay;
        setAttribute(Qt::WA_OpaquePaintEvent, underlay.isValid());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (underlay_.isValid()) {
            painter.fillRect(event->rect(), underlay_);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const QBrush fill = dark_ ? QBrush(AppPaint::darkPanelGradient(rect())) : QBrush(fill_);
        AppPaint::drawCard(painter, rect(), radius_, fill, border_);
    }

private:
    qreal radius_;
    QColor fill_;
    QColor border_;
    QColor underlay_;
    bool dark_ = false;
};

// An outlined button with a gold count badge in its top end corner while the count is not 0.
class BadgeButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    void setCount(int count) {
        if (count == count_) {
            return;
        }
        count_ = count;
        setAccessibleDescription(count > 0 ? QString::number(count) : QString());
        update();
    }
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (count_ <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont f = AppTheme::font(10, QFont::ExtraBold);
        painter.setFont(f);
        const QString text = QString::number(count_);
        const qreal side = 16;
        const qreal w = std::max<qreal>(side, QFontMetrics(f).horizontalAdvance(text) + 8);
        // On the icon's outer top corner, clear of the text.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal iconOuter = rtl ? width() - 1 - compactPaddingX : 1 + compactPaddingX;
        const qreal iconTop = (height() - iconSize().height()) / 2.0;
        const QRectF badge(iconOuter - w / 2, iconTop - side / 2 + 1, w, side);
        painter.setPen(QPen(AppTheme::surface, 1.5));
        painter.setBrush(AppTheme::gold);
        painter.drawRoundedRect(badge, side / 2, side / 2);
        painter.setPen(AppTheme::ink);
        painter.drawText(badge, int(Qt::AlignCenter), text);
    }

private:
    int count_ = 0;
};

// The tile's small buttons paint themselves: a tile is made for every line beyond those it can
// reuse, and a style sheet of its own per button would be parsed and matched each time.
class TileButton : public QToolButton {
public:
    // Outlined: a light box with a thin border (the quantity steps). Flat: a tint under the
    // pointer only (the remove button).
    enum class Look { outlined, flat };

    TileButton(Look look, const QString& icon, int iconSide, const QColor& iconColor, int side,
               qreal radius, const QString& name, QWidget* parent)
        : QToolButton(parent),
          look_(look),
          side_(side),
          radius_(radius),
          normal_(materialPixmap(icon, iconSide, iconColor)),
          disabled_(materialPixmap(icon, iconSide, AppTheme::withAlpha(iconColor, 0.38))) {
        setObjectName(name);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return QSize(side_, side_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool enabled = isEnabled();
        const bool pointed = enabled && (isDown() || underMouse());
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (look_ == Look::outlined) {
            painter.setPen(QPen(
                enabled ? AppTheme::outline : AppTheme::withAlpha(AppTheme::onSurface, 0.12), 1));
            painter.setBrush(pointed ? AppTheme::blend(AppTheme::surface, AppTheme::text, 0.06)
                                     : AppTheme::surface);
            painter.drawRoundedRect(box, radius_, radius_);
        } else if (pointed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::withAlpha(AppTheme::text, isDown() ? 0.12 : 0.08));
            painter.drawRoundedRect(box, radius_, radius_);
        }
        const QPixmap& icon = enabled ? normal_ : disabled_;
        const QSizeF iconSize = icon.deviceIndependentSize();
        painter.drawPixmap(
            QPointF((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), icon);
    }

private:
    Look look_;
    int side_;
    qreal radius_;
    QPixmap normal_;
    QPixmap disabled_;
};

constexpr int stepButtonSide = 31;
constexpr int removeButtonSide = 25;

TileButton* stepButton(const QString& icon, const QString& name, const QString& accessibleName,
                       QWidget* parent) {
    auto* button = new TileButton(TileButton::Look::outlined, icon, 18, AppTheme::text,
                                  stepButtonSide, 10, name, parent);
    button->setToolTip(accessibleName);
    button->setAccessibleName(accessibleName);
    return button;
}

// What a spare tile holds while it waits for a line: nothing the user sees.
CartLinePtr placeholderLine() {
    static const CartLinePtr placeholder = std::make_shared<CartLine>();
    return placeholder;
}

// Gold with dark text, on the dark total box.
QString checkoutStyle(int paddingY) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none;"
               " border-radius: 12px; padding: %6px 16px; font-weight: 800; }"
               "QPushButton:hover { background-color: %3; }"
               "QPushButton:disabled { background-color: %4; color: %5; }")
        .arg(AppTheme::css(AppTheme::gold), AppTheme::css(AppTheme::ink),
             AppTheme::css(AppTheme::blend(AppTheme::gold, AppTheme::white, 0.12)),
             AppTheme::css(AppTheme::withAlpha(AppTheme::white, 0.12)),
             AppTheme::css(AppTheme::withAlpha(AppTheme::white, 0.45)))
        .arg(paddingY);
}

QPushButton* compactOutlined(QPushButton* button, const QString& text, const QString& icon,
                             const QString& name) {
    button->setText(text);
    button->setObjectName(name);
    AppTheme::setButtonKind(button, AppTheme::ButtonKind::Outlined);
    AppTheme::setButtonIcon(button, icon);
    button->setStyleSheet(
        QStringLiteral("QPushButton { padding: 7px %1px; font-size: 13px; }").arg(compactPaddingX));
    return button;
}

// The lines, and over them the empty state, take the height the panel has left and ask for
// none: the empty state's wrapped message would otherwise be a height the panel must keep,
// squeezing the total and the checkout button of a short panel beside the grid.
class LinesStack : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    bool hasHeightForWidth() const override { return false; }
};

// A part of the card's flat inside that paints the card's surface itself: it is opaque, so
// that a change inside it repaints it alone, not the card and its shadow. The panel's button
// row is one; the empty cart is another, laid over the lines: the first line in hides it and
// the last one out shows it again, while the lines stay shown, so that a scan neither lays them
// out anew nor paints the card around them.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), AppTheme::surface);
    }
};

// The summary under the panel's title, on the card's surface, opaque for the same reason.
class SurfaceLabel : public ElidedLabel {
public:
    explicit SurfaceLabel(QWidget* parent) : ElidedLabel(QString(), parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), AppTheme::surface);
        ElidedLabel::paintEvent(event);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

QString CartLineTile::detailText(const CartLine& line) {
    const Product& product = line.product;
    if (product.isWeighed()) {
        return formatThreeDecimals(line.quantity) + QStringLiteral(" كغ × ") +
               formatMoney(product.salePrice) + QStringLiteral("/") +
               TillFormat::kilograms(product.priceBasisQuantity);
    }
    return QString::number(line.quantity, 'f', 0) + QStringLiteral(" × ") +
           formatMoney(product.salePrice);
}

QString CartLineTile::quantityText(const CartLine& line) {
    return line.product.isWeighed() ? TillFormat::kilograms(line.quantity)
                                    : QString::number(line.quantity, 'f', 0);
}

CartLineTile::CartLineTile(AppController& controller, CartLinePtr line, QWidget* parent)
    : QWidget(parent), controller_(controller), line_(std::move(line)) {
    setObjectName(QStringLiteral("cartLineTile"));
    column_ = new QVBoxLayout(this);
    column_->setSpacing(4);
    for (int row = 0; row < 4; ++row) {
        auto* layout = new QHBoxLayout();
        layout->setSpacing(row == 3 ? 8 : 6);
        column_->addLayout(layout);
        rows_.append(layout);
    }

    name_ = new ElidedLabel(QString(), this);
    name_->setObjectName(QStringLiteral("cartLineName"));
    {
        QFont f = AppTheme::font(AppTheme::TextRole::TitleSmall);
        f.setWeight(QFont::Bold);
        name_->setFont(f);
        AppTheme::setTextColor(name_, AppTheme::text);
    }
    remove_ =
        new TileButton(TileButton::Look::flat, QStringLiteral("close"), 16, AppTheme::mutedText,
                       removeButtonSide, 12, QStringLiteral("cartLineRemove"), this);
    remove_->setToolTip(QStringLiteral("حذف السطر"));
    remove_->setAccessibleName(QStringLiteral("حذف السطر"));

    modePill_ = new TintedPill(QFont::DemiBold, QMargins(9, 3, 9, 3), this);
    modePill_->setObjectName(QStringLiteral("cartLineModePill"));
    sourcePill_ = new TintedPill(QFont::DemiBold, QMargins(9, 3, 9, 3), this);
    sourcePill_->setObjectName(QStringLiteral("cartLineSourcePill"));

    // Elided rather than wider than the tile where it shares a row.
    detail_ = new ElidedLabel(QString(), this);
    detail_->setObjectName(QStringLiteral("cartLineDetail"));
    detail_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    // A little smaller rather than cut, where a heavy line's figures are long.
    detail_->setShrinkLimit(0.85);
    AppTheme::setTextColor(detail_, AppTheme::text);

    increase_ = stepButton(QStringLiteral("add"), QStringLiteral("cartLineIncrease"),
                           QStringLiteral("زيادة الكمية"), this);
    quantity_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
    quantity_->setObjectName(QStringLiteral("cartLineQuantity"));
    {
        QFont f = quantity_->font();
        f.setWeight(QFont::Bold);
        quantity_->setFont(f);
    }
    decrease_ = stepButton(QStringLiteral("remove"), QStringLiteral("cartLineDecrease"),
                           QStringLiteral("إنقاص الكمية"), this);
    auto* totalBox = new FilledBox(10, this);
    totalBox_ = totalBox;
    auto* totalRow = new QHBoxLayout(totalBox_);
    totalRow->setContentsMargins(10, 5, 10, 5);
    total_ = new QLabel(totalBox_);
    total_->setObjectName(QStringLiteral("cartLineTotal"));
    total_->setTextFormat(Qt::PlainText);
    total_->setFont(AppTheme::font(14, QFont::Black));
    totalRow->addWidget(total_);
    arrange();

    // The buttons act on the line the tile shows, whatever the cart does meanwhile.
    connect(increase_, &QAbstractButton::clicked, this,
            [this] { controller_.sale().changeQuantity(line_, 1); });
    connect(decrease_, &QAbstractButton::clicked, this,
            [this] { controller_.sale().changeQuantity(line_, -1); });
    connect(remove_, &QAbstractButton::clicked, this,
            [this] { controller_.sale().removeLine(line_); });

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
    // Styled now rather than at its first paint, which would then find its sizes changed, lay
    // the panel out again and paint the tile twice.
    ensurePolished();
}

void CartLineTile::setCompact(bool compact) {
    if (compact != compact_) {
        compact_ = compact;
        arrange();
    }
}

void CartLineTile::arrange() {
    for (QHBoxLayout* row : std::as_const(rows_)) {
        while (QLayoutItem* item = row->takeAt(0)) {
            delete item;
        }
    }
    const auto fill = [](QHBoxLayout* row, const QList<QWidget*>& widgets) {
        for (QWidget* widget : widgets) {
            row->addWidget(widget);
        }
    };
    totalBox_->layout()->setContentsMargins(compact_ ? QMargins(8, 2, 8, 2)
                                                     : QMargins(10, 5, 10, 5));
    if (compact_) {
        column_->setContentsMargins(8, 4, 8, 4);
        rows_[0]->addWidget(name_, 1);
        fill(rows_[0], {totalBox_});
        rows_[0]->addWidget(remove_, 0, Qt::AlignVCenter);
        fill(rows_[1], {modePill_, sourcePill_});
        rows_[1]->addWidget(detail_, 1);
        fill(rows_[1], {increase_, quantity_, decrease_});
    } else {
        column_->setContentsMargins(12, 8, 12, 8);
        rows_[0]->addWidget(name_, 1);
        rows_[0]->addWidget(remove_, 0, Qt::AlignTop);
        fill(rows_[1], {modePill_, sourcePill_});
        rows_[1]->addStretch(1);
        rows_[2]->addWidget(detail_, 1);
        fill(rows_[3], {increase_, quantity_, decrease_});
        rows_[3]->addStretch(1);
        fill(rows_[3], {totalBox_});
    }
    showSecondRow();
}

bool CartLineTile::secondRowFits() const {
    const QList<QWidget*> parts =
        line_->product.isWeighed()
            ? QList<QWidget*>{modePill_, sourcePill_, detail_, increase_, quantity_, decrease_}
            : QList<QWidget*>{modePill_, detail_, increase_, quantity_, decrease_};
    const QMargins margins = column_->contentsMargins();
    int need = margins.left() + margins.right() + rows_[1]->spacing() * int(parts.size() - 1);
    for (const QWidget* part : parts) {
        need += part->sizeHint().width();
    }
    return need <= width();
}

void CartLineTile::showSecondRow() {
    const CartLine& line = *line_;
    const bool weighed = line.product.isWeighed();
    // A weighed line's detail starts with its quantity and its source pill says it is weighed,
    // so where the row is short of room those go before the price per kilogram does; a scale
    // label's weight cannot be stepped, so its disabled buttons go too.
    const bool narrow = compact_ && weighed && !secondRowFits();
    modePill_->setVisible(!narrow);
    sourcePill_->setVisible(weighed);
    quantity_->setVisible(!narrow);
    increase_->setVisible(!(narrow && line.isScaleLabel()));
    decrease_->setVisible(!(narrow && line.isScaleLabel()));
}

void CartLineTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (compact_) {
        showSecondRow();
    }
}

void CartLineTile::setLine(CartLinePtr line) {
    line_ = std::move(line);
    shown_.reset();
    refresh();
    update();
}

void CartLineTile::refresh() {
    const CartLine& line = *line_;
    if (shown_ == line) {
        return;
    }
    shown_ = line;
    const bool weighed = line.product.isWeighed();
    const QColor mode = modeColor(line);
    name_->setText(line.product.name);
    modePill_->set(weighed ? QStringLiteral("موزون") : QStringLiteral("بالقطعة"), mode);
    if (weighed) {
        sourcePill_->set(
            line.isScaleLabel() ? QStringLiteral("ملصق ميزان") : QStringLiteral("وزن يدوي"),
            indigo);
    }
    detail_->setText(detailText(line));
    quantity_->setText(quantityText(line));
    total_->setText(formatMoney(line.total()));
    AppTheme::setTextColor(total_, mode);
    static_cast<FilledBox*>(totalBox_)->setLook(AppTheme::withAlpha(mode, 0.10));
    // A scale label's weight and price come from the label.
    increase_->setEnabled(!line.isScaleLabel());
    decrease_->setEnabled(!line.isScaleLabel());
    setAccessibleName(line.product.name);
    setAccessibleDescription(detail_->text() + QStringLiteral(" • ") + total_->text());
    showSecondRow();
}

QString CartLineTile::nameText() const {
    return name_->text();
}

QStringList CartLineTile::pillTexts() const {
    QStringList texts;
    for (const TintedPill* pill : {modePill_, sourcePill_}) {
        if (!pill->isHidden()) {
            texts.append(pill->text());
        }
    }
    return texts;
}

QString CartLineTile::detailText() const {
    return detail_->text();
}

QString CartLineTile::quantityText() const {
    return quantity_->text();
}

QString CartLineTile::totalText() const {
    return total_->text();
}

void CartLineTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = line_->product.isWeighed() ? AppTheme::withAlpha(AppTheme::gold, 0.28)
                                                     : AppTheme::softOutline;
    AppPaint::drawCard(painter, rect(), 16, tileBackground, border);
}

// ---------------------------------------------------------------------------------------------

CartPanel::CartPanel(AppController& controller, QWidget* parent)
    : AppCard(parent), controller_(controller) {
    setObjectName(QStringLiteral("cartPanel"));
    column_ = new QVBoxLayout(this);
    QVBoxLayout* column = column_;
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(materialPixmap(QStringLiteral("shopping_cart"), 22, AppTheme::gold));
    tile->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 12px;")
                            .arg(AppTheme::css(AppTheme::ink)));
    header->addWidget(tile, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(makeLabel(QStringLiteral("سلة البيع"), AppTheme::TextRole::TitleLarge, this));
    summary_ = new SurfaceLabel(this);
    summary_->setObjectName(QStringLiteral("cartSummary"));
    summary_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    AppTheme::setTextColor(summary_, AppTheme::mutedText);
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    top_ = new QBoxLayout(QBoxLayout::TopToBottom);
    top_->setSpacing(12);
    top_->addLayout(header, 1);
    column->addLayout(top_);

    auto* actions = new CardSurface(this);
    auto* flow = new FlowLayout(actions, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    suspended_ =
        compactOutlined(new BadgeButton(actions), QStringLiteral("السلال المعلقة"),
                        QStringLiteral("inventory_2"), QStringLiteral("openSuspendedButton"));
    suspend_ = compactOutlined(new QPushButton(actions), QStringLiteral("تعليق السلة"),
                               QStringLiteral("pause_circle"), QStringLiteral("suspendCartButton"));
    clear_ =
        compactOutlined(new QPushButton(actions), QStringLiteral("تفريغ"),
                        QStringLiteral("cleaning_services"), QStringLiteral("clearCartButton"));
    flow->addWidget(suspended_);
    flow->addWidget(suspend_);
    flow->addWidget(clear_);
    actions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    top_->addWidget(actions, 0, Qt::AlignVCenter);
    connect(suspended_, &QPushButton::clicked, this, &CartPanel::openSuspendedRequested);
    connect(suspend_, &QPushButton::clicked, this, &CartPanel::suspendRequested);
    // Clearing asks nothing: the controller refuses it while a sale awaits verification.
    connect(clear_, &QPushButton::clicked, this, [this] { controller_.sale().clearCart(); });

    column->addWidget(makeDivider(this));

    body_ = new LinesStack(this);
    static_cast<QStackedLayout*>(body_->layout())->setStackingMode(QStackedLayout::StackAll);
    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("cartLines"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* linesHost = new QWidget();
    linesHost->setAutoFillBackground(false);
    linesLayout_ = new QVBoxLayout(linesHost);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(10);
    linesLayout_->addStretch(1);
    scroll_->setWidget(linesHost);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->addWidget(scroll_);
    emptyCover_ = new CardSurface(body_);
    auto* coverLayout = new QVBoxLayout(emptyCover_);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    empty_ = new AppEmptyState(
        QStringLiteral("shopping_cart_checkout"), QStringLiteral("السلة فارغة"),
        QStringLiteral("امسح الباركود أو اختر منتجًا من الشبكة ليظهر هنا."), emptyCover_);
    empty_->setObjectName(QStringLiteral("cartEmptyState"));
    coverLayout->addWidget(empty_);
    body_->addWidget(emptyCover_);
    body_->setCurrentWidget(emptyCover_);
    body_->setMinimumHeight(0);
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(body_, 1);

    column->addWidget(makeDivider(this));

    auto* totalBox = new FilledBox(16, this);
    totalBox->setDarkLook(AppTheme::withAlpha(AppTheme::gold, 0.55));
    totalBox->setUnderlay(AppTheme::surface);
    totalLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, totalBox);
    totalLayout_->setContentsMargins(16, 12, 16, 14);
    totalLayout_->setSpacing(10);
    auto* totalRow = new QHBoxLayout();
    totalRow->addWidget(makeLabel(QStringLiteral("إجمالي السلة"), AppTheme::TextRole::TitleSmall,
                                  totalBox, AppTheme::white));
    totalRow->addStretch(1);
    total_ = new QLabel(totalBox);
    total_->setObjectName(QStringLiteral("cartTotal"));
    total_->setTextFormat(Qt::PlainText);
    total_->setFont(AppTheme::font(22, QFont::Black));
    AppTheme::setTextColor(total_, AppTheme::gold);
    totalRow->addWidget(total_);
    totalLayout_->addLayout(totalRow, 1);
    checkout_ = new QPushButton(QStringLiteral("اختيار الدفع وإتمام البيع (F4)"), totalBox);
    checkout_->setObjectName(QStringLiteral("checkoutButton"));
    checkout_->setAutoDefault(false);
    checkout_->setCursor(Qt::PointingHandCursor);
    checkout_->setIcon(materialIcon(QStringLiteral("payments"), 18, AppTheme::ink));
    checkout_->setIconSize(QSize(18, 18));
    checkout_->setStyleSheet(checkoutStyle(13));
    totalLayout_->addWidget(checkout_);
    column->addWidget(totalBox);
    connect(checkout_, &QPushButton::clicked, this, &CartPanel::checkoutRequested);

    setPadding(QMargins(16, 16, 16, 16));
    // A moment after the last line came, when the till is likely to stand idle.
    spareTimer_ = new QTimer(this);
    spareTimer_->setSingleShot(true);
    spareTimer_->setInterval(spareDelayMs);
    connect(spareTimer_, &QTimer::timeout, this, [this] {
        if (spares_.isEmpty()) {
            makeSpare();
        }
    });
    connect(&controller_, &AppController::changed, this, &CartPanel::refresh);
    refresh();
    spareTimer_->start();
}

bool CartPanel::isCompact() const {
    return compact_;
}

void CartPanel::resizeEvent(QResizeEvent* event) {
    AppCard::resizeEvent(event);
    // Under the grid the panel is wide and 330 high: stacked, its header, buttons and total
    // would leave no room for a single line, so they stand in rows beside each other.
    const QRectF card = cardRect();
    const bool compact = card.height() < compactBelowHeight && card.width() >= compactFromWidth;
    const bool tight = !compact && card.height() < tightBelowHeight;
    if (compact == compact_ && tight == tight_) {
        return;
    }
    compact_ = compact;
    tight_ = tight;
    const auto direction = compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    top_->setDirection(direction);
    totalLayout_->setDirection(direction);
    totalLayout_->setSpacing(compact ? 24 : tight ? 6 : 10);
    totalLayout_->setContentsMargins(compact ? QMargins(16, 8, 16, 8)
                                     : tight ? QMargins(14, 8, 14, 8)
                                             : QMargins(16, 12, 16, 14));
    column_->setSpacing(compact ? 8 : tight ? 6 : 12);
    setPadding(compact ? QMargins(16, 12, 16, 12)
               : tight ? QMargins(14, 10, 14, 10)
                       : QMargins(16, 16, 16, 16));
    checkout_->setStyleSheet(checkoutStyle(compact ? 10 : tight ? 8 : 13));
    // The page header's pills and the total say what the summary line says.
    summary_->setVisible(!tight);
    linesLayout_->setSpacing(tight ? 6 : 10);
    for (CartLineTile* tile : std::as_const(order_)) {
        tile->setCompact(compact || tight);
    }
}

void CartPanel::refresh() {
    const Cart& cart = controller_.sale().cart();
    const bool hasLines = !cart.isEmpty();
    const bool cashOpen = controller_.till().cashSession().has_value();
    const bool idle = !controller_.busy();
    const QString subtotal = formatMoney(controller_.sale().subtotal());

    summary_->setText(QString::number(cart.size()) + QStringLiteral(" عنصر • ") + subtotal);
    static_cast<BadgeButton*>(suspended_)
        ->setCount(int(controller_.parkedCarts().suspendedCarts().size()));
    suspended_->setEnabled(cashOpen && idle);
    suspend_->setEnabled(hasLines && cashOpen && idle);
    clear_->setEnabled(hasLines);
    checkout_->setEnabled(hasLines && cashOpen && idle);
    total_->setText(subtotal);

    // Tiles follow their line objects: a line edited in place keeps its tile. The tiles of
    // lines that went wait, hidden, for lines to come.
    QHash<const CartLine*, CartLineTile*> kept;
    for (const CartLinePtr& line : cart) {
        if (CartLineTile* tile = tiles_.take(line.get())) {
            tile->refresh();
            kept.insert(line.get(), tile);
        }
    }
    for (CartLineTile* gone : std::as_const(tiles_)) {
        linesLayout_->removeWidget(gone);
        gone->hide();
        if (spares_.size() < keptSpareTiles) {
            spares_.append(gone);
        } else {
            // Possibly inside the click of one of its own buttons: delete it later.
            gone->deleteLater();
        }
    }
    QList<CartLineTile*> order;
    for (const CartLinePtr& line : cart) {
        CartLineTile* tile = kept.value(line.get());
        if (tile == nullptr) {
            tile = takeTile(line);
            kept.insert(line.get(), tile);
        }
        order.append(tile);
    }
    tiles_ = std::move(kept);
    if (order != order_) {
        placeTiles(order);
        order_ = std::move(order);
    }
    emptyCover_->setVisible(!hasLines);
    setAccessibleName(summary_->text());
}

CartLineTile* CartPanel::takeTile(const CartLinePtr& line) {
    if (spares_.isEmpty()) {
        makeSpare();
    }
    CartLineTile* tile = spares_.takeLast();
    tile->setCompact(compact_ || tight_);
    tile->setLine(line);
    if (spares_.isEmpty() && !spareTimer_->isActive()) {
        spareTimer_->start();
    }
    return tile;
}

void CartPanel::makeSpare() {
    auto* tile = new CartLineTile(controller_, placeholderLine(), scroll_->widget());
    tile->setCompact(compact_ || tight_);
    tile->hide();
    spares_.append(tile);
}

void CartPanel::placeTiles(const QList<CartLineTile*>& order) {
    // The gone tiles are out of the layout already; the stretch stays last.
    for (int i = 0; i < order.size(); ++i) {
        CartLineTile* tile = order.at(i);
        QLayoutItem* item = linesLayout_->itemAt(i);
        if (item != nullptr && item->widget() == tile) {
            continue;
        }
        linesLayout_->removeWidget(tile);
        linesLayout_->insertWidget(i, tile);
        tile->show();
    }
}

QString CartPanel::badgeText() const {
    const int count = static_cast<BadgeButton*>(suspended_)->count();
    return count > 0 ? QString::number(count) : QString();
}

QString CartPanel::summaryText() const {
    return summary_->text();
}

QString CartPanel::totalText() const {
    return total_->text();
}

bool CartPanel::showsEmptyState() const {
    return !emptyCover_->isHidden();
}

QList<CartLineTile*> CartPanel::tiles() const {
    return order_;
}
