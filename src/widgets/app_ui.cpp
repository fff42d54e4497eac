/*
 * Builds the app's shared widgets: button, label and divider factories, a card base that paints a
 * shadow, and the header, section, stat and empty-state views and pills built on it or beside it.
 * AppCard paints its shadow and then its body through paintCard(). setPadding() folds the shadow
 * margins into whatever layout the card has. AppPageHeader pairs a HeaderLead with a FlowLayout of
 * actions under PageHeaderLayout, which places them side by side or stacked by inner width. That
 * layout caches its size queries for one layout pass until invalidate(). The pills size themselves
 * from text and icon, and ask for a new layout only when that size changes.
 */
#include "widgets/app_ui.h"

#include "theme/app_icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Unpolish followed by polish makes the style apply its rules again against the widget's current
// ancestors.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Descendant selectors of the style sheet are matched at polish time: restyle a subtree that
// has just moved under another ancestor.
void repolishTree(QWidget* root, bool darkScope) {
    repolish(root);
    // findChildren searches recursively, so every descendant is repolished, not only the direct
    // children.
    for (QWidget* child : root->findChildren<QWidget*>()) {
        repolish(child);
    }
    // After the repolish, the buttons get their icons refreshed for the darkScope flag, and the
    // root is included when it is a button itself.
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* button = qobject_cast<QAbstractButton*>(root)) {
        buttons.prepend(button);
    }
    for (QAbstractButton* button : buttons) {
        AppTheme::refreshButtonIcon(button, darkScope);
    }
}

// A square tile with a Material icon, painted.
class IconTile : public QWidget {
public:
    // Everything that decides how a tile paints. The look is compared as a whole, so setLook()
    // skips a look equal to the current one.
    struct Look {
        int side;
        qreal radius;
        QColor fill;
        QColor border;
        int iconSize;
        QColor iconColor;
        bool sparkle = false;

        friend bool operator==(const Look&, const Look&) = default;
    };

    IconTile(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
        setFixedSize(look.side, look.side);
        // Mouse events pass through the tile to the widget under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setIcon(const QString& name) {
        if (name == icon_) {
            return;
        }
        icon_ = name;
        update();
    }

    void setLook(const Look& look) {
        if (look == look_) {
            return;
        }
        look_ = look;
        // A new look can change the side, so the fixed size follows it.
        setFixedSize(look.side, look.side);
        update();
    }

    QString icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppPaint::drawCard(painter, rect(), look_.radius, look_.fill, look_.border);
        // The icon is centred: a 58 tile with a 27 icon places it at 15.5.
        const QRectF iconRect(
            QPointF((width() - look_.iconSize) / 2.0, (height() - look_.iconSize) / 2.0),
            QSizeF(look_.iconSize, look_.iconSize));
        AppIcons::paint(painter, iconRect, icon_, look_.iconColor);
        if (look_.sparkle) {
            // Physically top left, whatever the reading direction.
            AppIcons::paint(painter, QRectF(5, 5, 13, 13), QStringLiteral("auto_awesome"),
                            AppTheme::gold);
        }
    }

private:
    Look look_;
    QString icon_;
};

// The section card's gold bar, 4 by 44 with fully rounded ends.
class GoldBar : public QWidget {
public:
    explicit GoldBar(QWidget* parent) : QWidget(parent) {
        setFixedSize(4, 44);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(AppPaint::roundedRect(rect(), AppTheme::pillRadius), AppTheme::gold);
    }
};

IconTile::Look headerTileLook() {
    return {58,
            16,
            AppTheme::withAlpha(AppTheme::gold, 0.16),
            AppTheme::withAlpha(AppTheme::gold, 0.55),
            27,
            AppTheme::white,
            true};
}

// The compact header's: smaller, without the sparkle.
IconTile::Look compactHeaderTileLook() {
    IconTile::Look look = headerTileLook();
    look.side = 40;
    look.radius = 12;
    look.iconSize = 20;
    look.sparkle = false;
    return look;
}

IconTile::Look statTileLook(const QColor& accent) {
    // The fill is the accent at 10% alpha and the icon takes the accent itself, so a new accent
    // recolours both.
    return {48, 14, AppTheme::withAlpha(accent, 0.10), QColor(), 24, accent, false};
}

IconTile::Look emptyTileLook() {
    return {74, 18, AppTheme::emptyStateTile, AppTheme::outline, 34, AppTheme::primary, false};
}

// The header's icon tile beside its title and subtitle. Its natural width is that of its
// longest line, so that the header can share a row fairly with the actions.
class HeaderLead : public QWidget {
public:
    using QWidget::QWidget;

    QWidget* tile = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;

    // IconTile has a fixed square size, so its minimum width equals its side.
    int tileSide() const { return tile->minimumWidth(); }

    QSize sizeHint() const override {
        const QSize base = QWidget::sizeHint();
        // The width is the tile, the lead row's 16 spacing, the wider of title and subtitle on one
        // line, and 2 more. A 58 tile with a 300-pixel title gives 376. A hidden subtitle counts
        // as 0, and the height is the ordinary layout hint.
        const int textWidth =
            std::max(title->fontMetrics().horizontalAdvance(title->text()),
                     subtitle->isVisibleTo(this)
                         ? subtitle->fontMetrics().horizontalAdvance(subtitle->text())
                         : 0);
        return QSize(tileSide() + 16 + textWidth + 2, base.height());
    }
};

// Lays the header's lead and actions out in one row or in a column, by the inner width.
class PageHeaderLayout : public QLayout {
public:
    // Wraps both widgets in QWidgetItems that this layout owns and deletes in its destructor.
    // addChildWidget() puts the widgets under the layout's widget.
    PageHeaderLayout(QWidget* parent, QWidget* lead, QWidget* actions)
        : QLayout(parent), lead_(new QWidgetItem(lead)), actions_(new QWidgetItem(actions)) {
        addChildWidget(lead);
        addChildWidget(actions);
    }

    ~PageHeaderLayout() override {
        delete lead_;
        delete actions_;
    }

    // The two items are fixed at construction: anything else added is discarded, and takeAt()
    // never gives an item away.
    void addItem(QLayoutItem* item) override { delete item; }
    // Always two, even with no actions; hasActions() decides whether the second item takes space.
    int count() const override { return 2; }
    QLayoutItem* itemAt(int index) const override {
        return index == 0 ? lead_ : index == 1 ? actions_ : nullptr;
    }
    QLayoutItem* takeAt(int) override { return nullptr; }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    // Arranges the content at the given width with a zero height and returns the height that
    // results, margins included.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0)).height; }

    // Every change below the header invalidates it, as it does any layout: the measures are
    // kept until then, since one layout pass asks for them many times over and each asks the
    // word-wrapped title and subtitle again.
    void invalidate() override {
        leadHint_.reset();
        actionsHint_.reset();
        heights_.clear();
        QLayout::invalidate();
    }

    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        // The preferred width is both natural widths plus the gap and the margins, and the height
        // is what that width needs. For example, a lead of 376 and actions of 200 give 576 plus
        // actionGap plus margins.
        int width = hintOf(lead_).width();
        if (hasActions()) {
            width += AppPageHeader::actionGap + hintOf(actions_).width();
        }
        width += m.left() + m.right();
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSize() const override {
        const QMargins m = contentsMargins();
        // Heights follow the width through heightForWidth; a wrapped title must not make the
        // minimum as tall as at a width of one letter.
        const int side = static_cast<HeaderLead*>(lead_->widget())->tileSide();
        return QSize(side + m.left() + m.right(), side + m.top() + m.bottom());
    }

    void setGeometry(const QRect& rect) override {
        // Places both items and records whether this pass chose a row, which row() then reports.
        QLayout::setGeometry(rect);
        const Arrangement a = arrange(rect);
        lead_->setGeometry(a.lead);
        if (hasActions()) {
            actions_->setGeometry(a.actions);
        }
        row_ = a.row;
    }

    bool row() const { return row_; }

    // Depends only on the inner width against rowBreakpoint, so AppPageHeader can ask without a
    // layout pass.
    static bool rowFor(int innerWidth) { return innerWidth >= AppPageHeader::rowBreakpoint; }

private:
    struct Arrangement {
        QRect lead;
        QRect actions;
        int height = 0;
        bool row = false;
    };

    // The actions item is empty while the actions area is hidden, which is how setActions() leaves
    // it when there are no actions.
    bool hasActions() const { return !actions_->isEmpty(); }

    QSize hintOf(QLayoutItem* item) const {
        // Size hints are kept per item in leadHint_ or actionsHint_ until invalidate().
        std::optional<QSize>& kept = item == lead_ ? leadHint_ : actionsHint_;
        if (!kept) {
            kept = item->sizeHint();
        }
        return *kept;
    }

    int heightOf(QLayoutItem* item, int width) const {
        // The key packs the width with which item is asked: width 300 gives 600 for the lead and
        // 601 for the actions.
        const qint64 key = (qint64(width) << 1) | (item == lead_ ? 0 : 1);
        auto found = heights_.constFind(key);
        if (found == heights_.constEnd()) {
            // Items without height-for-width fall back to the height of their cached size hint.
            found = heights_.insert(key, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                   : hintOf(item).height());
        }
        return *found;
    }

    Arrangement arrange(const QRect& outer) const {
        const QMargins m = contentsMargins();
        const QRect r = outer.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        // A negative inner width, from margins wider than the rect, is treated as 0.
        const int width = std::max(0, r.width());
        // The direction comes from the header widget, and visualRect() uses it below to mirror the
        // row.
        const Qt::LayoutDirection direction =
            parentWidget() != nullptr ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        Arrangement a;
        a.row = rowFor(width);
        if (!hasActions()) {
            // Without actions, the lead takes the whole inner width in either arrangement.
            const int h = heightOf(lead_, width);
            a.lead = QRect(r.x(), r.y(), width, h);
            a.height = h + m.top() + m.bottom();
            return a;
        }
        const int gap = AppPageHeader::actionGap;
        if (a.row) {
            const int shared = width - gap;
            // The lead keeps its natural width up to half the row; the actions get the rest
            // and wrap when that is too little; the lead then takes what is left.
            const int leadFloor = std::min(hintOf(lead_).width(), shared / 2);
            // Take shared 600, a lead hint of 376 and an actions hint of 200. leadFloor is
            // min(376, 300) = 300, the actions keep 200, and the lead gets 400. With an actions
            // hint of 450, the actions are clamped to 300 and the lead gets 300.
            const int actionsWidth =
                std::clamp(hintOf(actions_).width(), 0, std::max(0, shared - leadFloor));
            const int leadWidth = shared - actionsWidth;
            const int leadHeight = heightOf(lead_, leadWidth);
            const int actionsHeight = heightOf(actions_, actionsWidth);
            // Both items are centred vertically in the taller of the two.
            const int height = std::max(leadHeight, actionsHeight);
            const QRect leadLogical(r.x(), r.y() + (height - leadHeight) / 2, leadWidth,
                                    leadHeight);
            const QRect actionsLogical(r.x() + leadWidth + gap,
                                       r.y() + (height - actionsHeight) / 2, actionsWidth,
                                       actionsHeight);
            // Rects are built left to right and then mirrored within r for right-to-left, so the
            // lead sits at the reading start.
            a.lead = QStyle::visualRect(direction, r, leadLogical);
            a.actions = QStyle::visualRect(direction, r, actionsLogical);
            a.height = height + m.top() + m.bottom();
        } else {
            // When stacked, each item takes the whole inner width, with the actions below the lead
            // and the gap between them.
            const int leadHeight = heightOf(lead_, width);
            const int actionsHeight = heightOf(actions_, width);
            a.lead = QRect(r.x(), r.y(), width, leadHeight);
            a.actions = QRect(r.x(), r.y() + leadHeight + gap, width, actionsHeight);
            a.height = leadHeight + gap + actionsHeight + m.top() + m.bottom();
        }
        return a;
    }

    QLayoutItem* lead_;
    QLayoutItem* actions_;
    bool row_ = false;
    // Caches filled by const queries, hence mutable; invalidate() clears all three together.
    mutable std::optional<QSize> leadHint_;
    mutable std::optional<QSize> actionsHint_;
    mutable QHash<qint64, int> heights_;
};

}  // namespace

QPushButton* makeButton(AppTheme::ButtonKind kind, const QString& text, const QString& iconName,
                        QWidget* parent) {
    // Chip buttons are made as ChipButton, every other kind as a plain QPushButton.
    QPushButton* button = kind == AppTheme::ButtonKind::Chip ? new ChipButton(text, parent)
                                                             : new QPushButton(text, parent);
    AppTheme::setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        AppTheme::setButtonIcon(button, iconName);
    }
    return button;
}

QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    AppTheme::setButtonKind(button, AppTheme::ButtonKind::Icon);
    AppTheme::setButtonIcon(button, iconName);
    button->setToolTip(toolTip);
    // The tooltip doubles as the accessible name, since the button shows only an icon.
    button->setAccessibleName(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QFrame* makeDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    // Marked only by its "role" property, with no frame shape set here; it is 1 pixel tall and
    // stretches across.
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return divider;
}

QLabel* makeLabel(const QString& text, AppTheme::TextRole role, QWidget* parent,
                  const QColor& color) {
    auto* label = new QLabel(parent);
    // Plain text, so any markup in the text is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    AppTheme::setTextStyle(label, role, color);
    return label;
}

// ---------------------------------------------------------------------------------------------

AppCard::AppCard(QWidget* parent) : QWidget(parent), padding_(20, 20, 20, 20) {}

QRectF AppCard::cardRect() const {
    // The card body is the widget minus the shadow margins, which leaves room to paint the shadow
    // around it.
    return QRectF(rect()).marginsRemoved(AppPaint::cardShadowMargins());
}

void AppCard::setPadding(const QMargins& padding) {
    padding_ = padding;
    if (layout() != nullptr) {
        // The layout's margins are the shadow margins plus the padding, so content stays inside
        // the card body; padding 20 adds 20 to each side. Without a layout, the padding is only
        // stored here.
        layout()->setContentsMargins(AppPaint::cardShadowMargins() + padding);
    }
}

void AppCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // Shadow first, then the body over it through paintCard().
    AppPaint::drawShadow(painter, card, radius(), shadow());
    paintCard(painter, card);
}

void AppCard::paintCard(QPainter& painter, const QRectF& card) {
    AppPaint::drawCard(painter, card, radius(), AppTheme::surface, AppTheme::softOutline);
}

AppPaint::Shadow AppCard::shadow() const {
    return AppPaint::cardShadow();
}

// ---------------------------------------------------------------------------------------------

AppPageHeader::AppPageHeader(const QString& title, const QString& subtitle, const QString& iconName,
                             const QList<QWidget*>& actions, QWidget* parent)
    : AppCard(parent) {
    auto* lead = new HeaderLead(this);
    lead_ = lead;
    auto* leadRow = new QHBoxLayout(lead_);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(16);
    auto* tile = new IconTile(headerTileLook(), lead_);
    tile->setIcon(iconName);
    tile_ = tile;
    leadRow->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::HeadlineSmall, lead_, AppTheme::white);
    titleLabel_->setWordWrap(true);
    subtitleLabel_ = makeLabel(subtitle, AppTheme::TextRole::BodyMedium, lead_,
                               AppTheme::withAlpha(AppTheme::white, 0.70));
    subtitleLabel_->setWordWrap(true);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel_);
    texts->addWidget(subtitleLabel_);
    leadRow->addLayout(texts, 1);
    // HeaderLead::sizeHint() reads these three pointers, so they must be set before the header is
    // first laid out.
    lead->tile = tile_;
    lead->title = titleLabel_;
    lead->subtitle = subtitleLabel_;

    actionsArea_ = new QWidget(this);
    // Marks the actions area as a dark scope; setActions() refreshes each action's button icons
    // for that scope.
    actionsArea_->setProperty("darkScope", true);
    actionsLayout_ = new FlowLayout(actionsArea_, actionSpacing, actionSpacing);

    // Not kept in a variable: a QLayout constructed with a parent widget installs itself there,
    // and layout() reaches it later.
    new PageHeaderLayout(this, lead_, actionsArea_);
    // Called after the layout exists, so that setPadding() can apply the margins to it.
    setPadding(QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // Runs last, once the layout and the actions area exist, since it fills the flow layout and
    // invalidates the header layout.
    setActions(actions);
}

void AppPageHeader::setTitle(const QString& title) {
    // An unchanged title returns early, which keeps the layout's caches.
    if (title == titleLabel_->text()) {
        return;
    }
    titleLabel_->setText(title);
    // Drops PageHeaderLayout's cached hints and heights, which depend on the title's width.
    layout()->invalidate();
    setAccessibleName(title);
    updateGeometry();
}

void AppPageHeader::setSubtitle(const QString& subtitle) {
    if (subtitle == subtitleLabel_->text()) {
        return;
    }
    subtitleLabel_->setText(subtitle);
    // A compact header hides the subtitle even when it has text. The text is still kept for
    // subtitle() and for leaving compact mode.
    subtitleLabel_->setVisible(!subtitle.isEmpty() && !compact_);
    layout()->invalidate();
    setAccessibleDescription(subtitle);
    updateGeometry();
}

void AppPageHeader::setCompact(bool compact) {
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    // Compact shrinks the tile to 40, sets the title to TitleLarge, hides the subtitle and cuts
    // the padding to 16 by 8. Leaving compact restores all of these.
    static_cast<IconTile*>(tile_)->setLook(compact ? compactHeaderTileLook() : headerTileLook());
    AppTheme::setTextStyle(
        titleLabel_, compact ? AppTheme::TextRole::TitleLarge : AppTheme::TextRole::HeadlineSmall,
        AppTheme::white);
    subtitleLabel_->setVisible(!subtitleLabel_->text().isEmpty() && !compact);
    setPadding(compact ? QMargins(16, 8, 16, 8)
                       : QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    layout()->invalidate();
    updateGeometry();
}

void AppPageHeader::setIcon(const QString& iconName) {
    static_cast<IconTile*>(tile_)->setIcon(iconName);
}

QString AppPageHeader::title() const {
    return titleLabel_->text();
}

QString AppPageHeader::subtitle() const {
    return subtitleLabel_->text();
}

void AppPageHeader::setActions(const QList<QWidget*>& actions) {
    // Old actions missing from the new list are hidden and deleted later, and those kept are
    // reused. The QPointer skips any that were already deleted.
    for (const QPointer<QWidget>& old : actions_) {
        if (old != nullptr && !actions.contains(old.data())) {
            old->hide();
            old->deleteLater();
        }
    }
    // Empties the flow layout; the widgets themselves stay and are added back below in the new
    // order.
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
        delete item;
    }
    actions_.clear();
    for (QWidget* action : actions) {
        if (action == nullptr) {
            continue;
        }
        action->setParent(actionsArea_);
        actionsLayout_->addWidget(action);
        action->show();
        // Each action now has the darkScope actions area as an ancestor, so its style and icons
        // are refreshed for it.
        repolishTree(action, true);
        actions_.append(action);
    }
    // Hiding the area makes the layout treat the actions item as empty, so the lead takes the
    // whole width.
    actionsArea_->setVisible(!actions_.isEmpty());
    if (layout() != nullptr) {
        layout()->invalidate();
    }
    updateGeometry();
}

QList<QWidget*> AppPageHeader::actions() const {
    QList<QWidget*> list;
    // Actions deleted elsewhere are left out of the list.
    for (const QPointer<QWidget>& action : actions_) {
        if (action != nullptr) {
            list.append(action.data());
        }
    }
    return list;
}

int AppPageHeader::innerWidth() const {
    // The width minus the shadow margins and innerMargin on each side; widthForInnerWidth() is its
    // inverse.
    const QMargins m = AppPaint::cardShadowMargins();
    return width() - m.left() - m.right() - 2 * innerMargin;
}

int AppPageHeader::widthForInnerWidth(int inner) {
    const QMargins m = AppPaint::cardShadowMargins();
    return inner + m.left() + m.right() + 2 * innerMargin;
}

bool AppPageHeader::isRowArrangement() const {
    // Answers from the current width without waiting for a layout pass.
    return PageHeaderLayout::rowFor(innerWidth());
}

void AppPageHeader::paintCard(QPainter& painter, const QRectF& card) {
    // A dark gradient body with the header radius and a gold border at 30% alpha, in place of the
    // plain surface.
    AppPaint::drawCard(painter, card, AppTheme::headerRadius, AppPaint::darkPanelGradient(card),
                       AppTheme::withAlpha(AppTheme::gold, 0.30));
}

AppPaint::Shadow AppPageHeader::shadow() const {
    return AppPaint::headerShadow();
}

// ---------------------------------------------------------------------------------------------

AppSectionCard::AppSectionCard(const QString& title, const QString& subtitle, QWidget* child,
                               QWidget* parent)
    : AppCard(parent) {
    column_ = new QVBoxLayout(this);
    // 18 pixels between the head and the child.
    column_->setSpacing(18);

    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    // The gold bar stays at the top of the head however far the texts wrap.
    head->addWidget(new GoldBar(this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::TitleLarge, this);
    titleLabel_->setWordWrap(true);
    subtitleLabel_ = makeLabel(subtitle, AppTheme::TextRole::BodySmall, this);
    subtitleLabel_->setWordWrap(true);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel_);
    texts->addWidget(subtitleLabel_);
    // When the 44-pixel bar is taller than the texts, the stretch keeps the title and subtitle
    // together at the top.
    texts->addStretch(1);
    head->addLayout(texts, 1);
    column_->addLayout(head);

    // Called after column_ exists, so the margins reach the layout.
    setPadding(QMargins(20, 20, 20, 20));
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setChild(child);
}

void AppSectionCard::setTitle(const QString& title) {
    titleLabel_->setText(title);
    setAccessibleName(title);
}

void AppSectionCard::setSubtitle(const QString& subtitle) {
    subtitleLabel_->setText(subtitle);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

QString AppSectionCard::title() const {
    return titleLabel_->text();
}

QString AppSectionCard::subtitle() const {
    return subtitleLabel_->text();
}

void AppSectionCard::setChild(QWidget* child) {
    // Setting the same child does nothing. The old child is taken out and deleted later, and the
    // new one is reparented and takes the stretch below the head. A null child leaves only the
    // head.
    if (child_ == child) {
        return;
    }
    if (child_ != nullptr) {
        column_->removeWidget(child_);
        child_->deleteLater();
    }
    child_ = child;
    if (child != nullptr) {
        child->setParent(this);
        column_->addWidget(child, 1);
        child->show();
    }
}

// ---------------------------------------------------------------------------------------------

AppStatCard::AppStatCard(const QString& label, const QString& value, const QString& iconName,
                         const std::optional<QString>& caption, const std::optional<QColor>& accent,
                         QWidget* parent)
    : AppCard(parent), iconName_(iconName) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    // Starts with primary; updateAccent() at the end of the constructor gives the tile its real
    // look.
    auto* tile = new IconTile(statTileLook(AppTheme::primary), this);
    tile->setIcon(iconName);
    tile_ = tile;
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts_ = texts;
    valueLabel_ = new ElidedLabel(value, this);
    valueLabel_->setFont(AppTheme::font(AppTheme::TextRole::TitleLarge));
    {
        // The value uses the TitleLarge font raised to Black weight, coloured with TitleLarge's
        // text colour.
        QFont f = valueLabel_->font();
        f.setWeight(QFont::Black);
        valueLabel_->setFont(f);
        AppTheme::setTextColor(valueLabel_, AppTheme::textColor(AppTheme::TextRole::TitleLarge));
    }
    labelLabel_ = makeLabel(label, AppTheme::TextRole::BodySmall, this);
    labelLabel_->setWordWrap(true);
    // The caption label starts empty, and setCaption() below fills it.
    captionLabel_ = makeLabel(QString(), AppTheme::TextRole::LabelSmall, this);
    captionLabel_->setWordWrap(true);
    {
        QFont f = captionLabel_->font();
        f.setWeight(QFont::ExtraBold);
        captionLabel_->setFont(f);
    }
    texts->addWidget(valueLabel_);
    texts->addWidget(labelLabel_);
    texts->addWidget(captionLabel_);
    row->addLayout(texts, 1);
    setPadding(QMargins(16, 16, 16, 16));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    caption_ = caption;
    // No accent means primary.
    accent_ = accent.value_or(AppTheme::primary);
    setCaption(caption);
    updateAccent();
}

void AppStatCard::setLabel(const QString& label) {
    if (label == labelLabel_->text()) {
        return;
    }
    labelLabel_->setText(label);
    updateAccessibility();
}

void AppStatCard::setValue(const QString& value) {
    if (value == valueLabel_->text()) {
        return;
    }
    valueLabel_->setText(value);
    updateAccessibility();
}

void AppStatCard::setCaption(const std::optional<QString>& caption) {
    // Returns early only when the stored caption, the label's text and its hidden state all
    // already match the request.
    if (caption == caption_ && captionLabel_->text() == caption.value_or(QString()) &&
        captionLabel_->isHidden() == !caption.has_value()) {
        return;
    }
    caption_ = caption;
    captionLabel_->setText(caption.value_or(QString()));
    // A caption that is present but empty keeps the label visible; only nullopt hides it.
    captionLabel_->setVisible(caption.has_value());
    updateAccessibility();
}

void AppStatCard::setAccent(const std::optional<QColor>& accent) {
    const QColor color = accent.value_or(AppTheme::primary);
    // Compared after the default is applied, so nullopt while the accent is already primary
    // changes nothing.
    if (color == accent_) {
        return;
    }
    accent_ = color;
    updateAccent();
}

void AppStatCard::setIcon(const QString& iconName) {
    iconName_ = iconName;
    static_cast<IconTile*>(tile_)->setIcon(iconName);
}

void AppStatCard::setArrangement(Arrangement arrangement) {
    arrangement_ = arrangement;
    const bool labelFirst = arrangement == Arrangement::LabelFirst;
    // The three labels are taken out and added back in the new order, with the caption always
    // last.
    texts_->removeWidget(valueLabel_);
    texts_->removeWidget(labelLabel_);
    texts_->removeWidget(captionLabel_);
    if (labelFirst) {
        texts_->addWidget(labelLabel_);
        texts_->addWidget(valueLabel_);
    } else {
        texts_->addWidget(valueLabel_);
        texts_->addWidget(labelLabel_);
    }
    texts_->addWidget(captionLabel_);
    // LabelFirst shows the value larger, as HeadlineSmall instead of TitleLarge, at Black weight
    // in both arrangements.
    QFont value = AppTheme::font(labelFirst ? AppTheme::TextRole::HeadlineSmall
                                            : AppTheme::TextRole::TitleLarge);
    value.setWeight(QFont::Black);
    valueLabel_->setFont(value);
    AppTheme::setTextStyle(
        labelLabel_, labelFirst ? AppTheme::TextRole::LabelLarge : AppTheme::TextRole::BodySmall,
        labelFirst ? AppTheme::mutedText : QColor());
    QFont caption = AppTheme::font(AppTheme::TextRole::LabelSmall);
    caption.setWeight(labelFirst ? QFont::DemiBold : QFont::ExtraBold);
    captionLabel_->setFont(caption);
    // At most two lines of caption.
    captionLabel_->setMaximumHeight(labelFirst ? 2 * QFontMetrics(caption).lineSpacing() + 2
                                               : QWIDGETSIZE_MAX);
    // Colours depend on the arrangement, so they are applied again.
    updateAccent();
}

void AppStatCard::setTinted(bool tinted) {
    tinted_ = tinted;
    update();
}

QString AppStatCard::label() const {
    return labelLabel_->text();
}

QString AppStatCard::value() const {
    return valueLabel_->text();
}

void AppStatCard::updateAccent() {
    static_cast<IconTile*>(tile_)->setLook(statTileLook(accent_));
    // LabelFirst paints the value in the accent and the caption muted. The other arrangement keeps
    // the value in the title colour and gives the caption the accent.
    if (arrangement_ == Arrangement::LabelFirst) {
        AppTheme::setTextColor(valueLabel_, accent_);
        AppTheme::setTextColor(captionLabel_, AppTheme::mutedText);
    } else {
        AppTheme::setTextColor(valueLabel_, AppTheme::textColor(AppTheme::TextRole::TitleLarge));
        AppTheme::setTextColor(captionLabel_, accent_);
    }
    update();
}

void AppStatCard::updateAccessibility() {
    setAccessibleName(labelLabel_->text());
    QString description = valueLabel_->text();
    // The description is the value, joined to any non-empty caption by a dash: value "42" with
    // caption "this week" gives "42 — this week".
    if (caption_.has_value() && !caption_->isEmpty()) {
        description += QStringLiteral(" — ") + *caption_;
    }
    setAccessibleDescription(description);
}

void AppStatCard::paintCard(QPainter& painter, const QRectF& card) {
    AppCard::paintCard(painter, card);
    // A 6% tint of the accent goes over the plain card body.
    if (tinted_) {
        painter.fillPath(AppPaint::roundedRect(card, radius()), AppTheme::withAlpha(accent_, 0.06));
    }
    painter.save();
    // Clipped to the rounded body, so the 3-pixel accent stripe follows the corners.
    painter.setClipPath(AppPaint::roundedRect(card, radius()));
    // Along the physical left edge in either reading direction.
    painter.fillRect(QRectF(card.left(), card.top(), 3, card.height()), accent_);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

AppEmptyState::AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // Equal stretches above and below centre the block vertically.
    column->addStretch(1);
    auto* tile = new IconTile(emptyTileLook(), this);
    tile->setIcon(iconName);
    tile_ = tile;
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::TitleMedium, this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    column->addWidget(titleLabel_);
    column->addSpacing(6);
    messageLabel_ = makeLabel(message, AppTheme::TextRole::BodySmall, this);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    // An empty message is hidden, so the title ends the block.
    messageLabel_->setVisible(!message.isEmpty());
    column->addWidget(messageLabel_);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

void AppEmptyState::setTitle(const QString& title) {
    titleLabel_->setText(title);
    setAccessibleName(title);
}

void AppEmptyState::setMessage(const QString& message) {
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
}

void AppEmptyState::setIcon(const QString& iconName) {
    static_cast<IconTile*>(tile_)->setIcon(iconName);
}

QString AppEmptyState::title() const {
    return titleLabel_->text();
}

QString AppEmptyState::message() const {
    return messageLabel_->text();
}

// ---------------------------------------------------------------------------------------------

namespace {

// StatusPill's measures: 12 by 6 padding, a 16-pixel icon and 6 pixels between icon and text.
constexpr int pillPaddingX = 12;
constexpr int pillPaddingY = 6;
constexpr int pillIcon = 16;
constexpr int pillGap = 6;

QFont pillFont() {
    return AppTheme::font(13, QFont::Bold);
}

}  // namespace

TintedPill::TintedPill(QFont::Weight weight, QMargins padding, QWidget* parent)
    : QWidget(parent), padding_(padding) {
    // An 11-pixel font at the given weight, with padding chosen by the caller.
    setFont(AppTheme::font(11, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TintedPill::set(const QString& text, const QColor& color, const QString& iconName) {
    // Returns early when text, colour and icon are all unchanged.
    if (text == text_ && color == color_ && iconName == iconName_) {
        return;
    }
    // The size hint is compared before and after, so a change that keeps the size only repaints
    // without a new layout.
    const QSize before = sizeHint();
    text_ = text;
    color_ = color;
    iconName_ = iconName;
    setAccessibleName(text);
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize TintedPill::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // The width is the padding, the icon and gap when there is an icon, and the text's advance.
    // The height is the taller of icon and text line, plus padding.
    const int iconPart = iconName_.isEmpty() ? 0 : iconSide + iconGap;
    const int contentHeight = iconName_.isEmpty() ? fm.height() : std::max(iconSide, fm.height());
    return QSize(padding_.left() + iconPart + fm.horizontalAdvance(text_) + padding_.right(),
                 padding_.top() + contentHeight + padding_.bottom());
}

void TintedPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(AppPaint::roundedRect(rect(), AppTheme::pillRadius),
                     AppTheme::withAlpha(color_, 0.10));
    painter.setPen(color_);
    painter.setFont(font());
    if (iconName_.isEmpty()) {
        // Without an icon the text is centred in the whole pill, and the padding plays no part.
        painter.drawText(rect(), int(Qt::AlignCenter | Qt::TextSingleLine), text_);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal y = (height() - iconSide) / 2.0;
    // The icon sits inside the padding on the reading-start side, which is the physical right in
    // right-to-left.
    const qreal iconX = rtl ? width() - padding_.right() - iconSide : padding_.left();
    AppIcons::paint(painter, QRectF(iconX, y, iconSide, iconSide), iconName_, color_);
    // The text gets the padded rect minus the icon and gap on the icon's side.
    QRectF text = QRectF(rect()).adjusted(padding_.left(), 0, -padding_.right(), 0);
    if (rtl) {
        text.setRight(text.right() - iconSide - iconGap);
    } else {
        text.setLeft(text.left() + iconSide + iconGap);
    }
    // AlignAbsolute makes the Left or Right choice physical, so the text starts beside the icon in
    // both directions.
    painter.drawText(text,
                     int(Qt::AlignVCenter | Qt::AlignAbsolute |
                         (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine),
                     text_);
}

StatusPill::StatusPill(const QString& label, const QString& iconName, QWidget* parent)
    : QWidget(parent), label_(label), iconName_(iconName) {
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void StatusPill::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    const QSize before = sizeHint();
    label_ = label;
    setAccessibleName(label);
    // A figure of the same width moves nothing: only the pill paints again.
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

void StatusPill::setIcon(const QString& iconName) {
    if (iconName == iconName_) {
        return;
    }
    const QSize before = sizeHint();
    iconName_ = iconName;
    if (sizeHint() != before) {
        updateGeometry();
    }
    update();
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int iconPart = iconName_.isEmpty() ? 0 : pillIcon + pillGap;
    const int width = 2 * pillPaddingX + iconPart + fm.horizontalAdvance(label_);
    // A 16-pixel text line gives 2 * 6 + 16 = 28 in height. With an icon, the width is 24 + 22
    // plus the text's advance.
    const int height = 2 * pillPaddingY + std::max(pillIcon, fm.height());
    return QSize(width, height);
}

// The minimum equals the hint, so a layout never squeezes the pill below it.
QSize StatusPill::minimumSizeHint() const {
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset puts the 1-pixel border on whole pixels, and a radius of half the
    // height gives round ends.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(AppTheme::withAlpha(AppTheme::gold, 0.30), 1));
    painter.setBrush(AppTheme::withAlpha(AppTheme::white, 0.07));
    const qreal r = box.height() / 2;
    painter.drawRoundedRect(box, r, r);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF content =
        QRectF(rect()).adjusted(pillPaddingX, pillPaddingY, -pillPaddingX, -pillPaddingY);
    if (!iconName_.isEmpty()) {
        const qreal y = (height() - pillIcon) / 2.0;
        const qreal x = rtl ? content.right() - pillIcon : content.left();
        AppIcons::paint(painter, QRectF(x, y, pillIcon, pillIcon), iconName_, AppTheme::gold);
        if (rtl) {
            content.setRight(content.right() - pillIcon - pillGap);
        } else {
            content.setLeft(content.left() + pillIcon + pillGap);
        }
    }
    painter.setPen(AppTheme::white);
    painter.setFont(font());
    // Elides only when the widget is narrower than its hint; +1 offsets the truncation of
    // content.width().
    painter.drawText(content,
                     int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) |
                         Qt::AlignAbsolute | Qt::TextSingleLine),
                     fontMetrics().elidedText(label_, Qt::ElideRight, int(content.width()) + 1));
}

void StatusPill::changeEvent(QEvent* event) {
    // A new font changes the size hint, so the layout is asked again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
