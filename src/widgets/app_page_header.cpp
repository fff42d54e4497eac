/*
 * Builds the dark page header: a lead with an icon tile beside a word-wrapped title and subtitle,
 * and an actions area whose flow layout holds the page's buttons, both placed by PageHeaderLayout.
 * The layout chooses by inner width whether the actions stand beside the lead or under it. It
 * answers height-for-width by running the same arrange() it uses to place the two items, so the
 * height asked for is the height it then lays out. Measures are kept at two levels: the layout
 * keeps hints and heights until invalidate(), and HeaderLead keeps its hint and per-width heights
 * while its texts, fonts and tile side stay. Each setter that changes texts, compactness or
 * actions invalidates the layout and calls updateGeometry, so parents ask again.
 */
#include "widgets/app_page_header.h"

#include "widgets/app_factories.h"
#include "widgets/icon_tile.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Unpolishing first forces the style to match its selectors again; polish on its own can leave the
// old match in place.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Descendant selectors of the style sheet are matched at polish time: restyle a subtree that
// has just moved under another ancestor.
void repolishTree(QWidget* root, bool darkScope) {
    repolish(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        repolish(child);
    }
    // findChildren never returns the root itself, so a root that is a button is put in front here;
    // each button's icon is then refreshed for darkScope.
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* button = qobject_cast<QAbstractButton*>(root)) {
        buttons.prepend(button);
    }
    for (QAbstractButton* button : buttons) {
        AppTheme::refreshButtonIcon(button, darkScope);
    }
}

// The full header's tile: a gold-tinted fill and border, a white icon, and the sparkle.
// compactHeaderTileLook starts from this.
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
    // Starting from the full look keeps the fill, border and icon colour the same, so only the
    // size changes.
    IconTile::Look look = headerTileLook();
    look.side = 40;
    look.radius = 12;
    look.iconSize = 20;
    look.sparkle = false;
    return look;
}

// The header's icon tile beside its title and subtitle. Its natural width is that of its
// longest line, so that the header can share a row fairly with the actions. Its measures are
// kept while its texts, fonts and tile stay: the header asks for them whenever its actions
// change size (the sale page's figures), and each asks the word-wrapped lines again.
class HeaderLead : public QWidget {
public:
    using QWidget::QWidget;

    QWidget* tile = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;

    // The tile's minimum width stands for its side. PageHeaderLayout::minimumSize uses it.
    int tileSide() const { return tile->minimumWidth(); }

    QSize sizeHint() const override { return measured().hint; }

    // The lead's height at `width`, as its layout item gives it.
    int heightAt(int width, const QLayoutItem& item) const {
        // measured() runs first, so a change of text or font drops every height kept for the old
        // texts before the width is looked up.
        const Measured& now = measured();
        auto found = now.heights.constFind(width);
        if (found == now.heights.constEnd()) {
            // A miss asks the item, which goes through the lead's own layout. A second call at the
            // same width, say 300, returns the kept value without wrapping the labels again.
            found = now.heights.insert(width, item.heightForWidth(width));
        }
        return *found;
    }

private:
    // The inputs the measures depend on, together with the results worked out from them.
    struct Measured {
        QString title;
        QFont titleFont;
        QString subtitle;
        QFont subtitleFont;
        int tileSide = 0;
        QSize hint;
        mutable QHash<int, int> heights;

        // Only the inputs are compared; hint and heights are results and would always differ from
        // a fresh snapshot.
        bool sameAs(const Measured& other) const {
            return title == other.title && subtitle == other.subtitle &&
                   tileSide == other.tileSide && titleFont == other.titleFont &&
                   subtitleFont == other.subtitleFont;
        }
    };

    const Measured& measured() const {
        // A hidden subtitle (empty, or in compact mode) adds no text to the width, though its font
        // is still compared.
        const bool withSubtitle = subtitle->isVisibleTo(this);
        Measured now{title->text(),
                     title->font(),
                     withSubtitle ? subtitle->text() : QString(),
                     subtitle->font(),
                     tileSide(),
                     {},
                     {}};
        // Replacing measured_ also discards the per-width heights kept for the old inputs.
        if (!measured_ || !measured_->sameAs(now)) {
            // Only the width is replaced; the height stays the one the lead's layout gives.
            const QSize base = QWidget::sizeHint();
            const int textWidth = std::max(
                title->fontMetrics().horizontalAdvance(now.title),
                withSubtitle ? subtitle->fontMetrics().horizontalAdvance(now.subtitle) : 0);
            // Tile side, plus the 16 px row spacing set in the constructor, plus the longest line
            // unwrapped, plus 2. Example: tile 58, title 300, subtitle 240 gives 58 + 16 + 300 + 2
            // = 376.
            now.hint = QSize(now.tileSide + 16 + textWidth + 2, base.height());
            measured_ = std::move(now);
        }
        return *measured_;
    }

    // Mutable because it is filled from the const sizeHint and heightAt.
    mutable std::optional<Measured> measured_;
};

// Lays the header's lead and actions out in one row or in a column, by the inner width.
class PageHeaderLayout : public QLayout {
public:
    // The layout owns both QWidgetItems; addChildWidget makes the two widgets children of the
    // layout's parent.
    PageHeaderLayout(QWidget* parent, QWidget* lead, QWidget* actions)
        : QLayout(parent), lead_(new QWidgetItem(lead)), actions_(new QWidgetItem(actions)) {
        addChildWidget(lead);
        addChildWidget(actions);
    }

    ~PageHeaderLayout() override {
        delete lead_;
        delete actions_;
    }

    // Only the two items given to the constructor are laid out. Any item added later is deleted at
    // once, and takeAt never gives one up.
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override { return 2; }
    QLayoutItem* itemAt(int index) const override {
        return index == 0 ? lead_ : index == 1 ? actions_ : nullptr;
    }
    QLayoutItem* takeAt(int) override { return nullptr; }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    // A zero-height rectangle is enough, because arrange() works out the height from the width
    // alone.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0)).height; }

    // Every change below the header invalidates it, as it does any layout: the measures are
    // kept until then, since one layout pass asks for them many times over (the lead keeps its
    // own while its texts stay).
    void invalidate() override {
        leadHint_.reset();
        actionsHint_.reset();
        // The lead's own kept measures are left alone here, since HeaderLead compares its inputs
        // on every ask.
        heights_.clear();
        QLayout::invalidate();
    }

    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        // The hint puts everything in one line: lead hint, plus the gap, plus the actions hint,
        // plus the side margins. Example: 376 + 18 + 300 = 694 inner. That is below rowBreakpoint,
        // so the hint's height is the height of the column arrangement.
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
        QLayout::setGeometry(rect);
        // Geometry comes from the same arrange() that heightForWidth uses, so the height granted
        // and the placement agree.
        const Arrangement a = arrange(rect);
        lead_->setGeometry(a.lead);
        // A hidden actions area keeps its old geometry; it is not shown anyway.
        if (hasActions()) {
            actions_->setGeometry(a.actions);
        }
        row_ = a.row;
    }

    bool row() const { return row_; }

    // With a breakpoint of 700, an inner width of 700 gives a row and 699 gives a column.
    static bool rowFor(int innerWidth) { return innerWidth >= AppPageHeader::rowBreakpoint; }

private:
    struct Arrangement {
        QRect lead;
        QRect actions;
        int height = 0;
        bool row = false;
    };

    // QWidgetItem reports a hidden widget as empty, and setActions hides the area when the list
    // has no actions.
    bool hasActions() const { return !actions_->isEmpty(); }

    // The first hint asked for each item is kept until invalidate().
    QSize hintOf(QLayoutItem* item) const {
        std::optional<QSize>& kept = item == lead_ ? leadHint_ : actionsHint_;
        if (!kept) {
            kept = item->sizeHint();
        }
        return *kept;
    }

    // The lead's heights go to HeaderLead's cache, which outlives invalidate() while its texts
    // stay. Other heights are kept here under the width shifted left one bit, with the low bit
    // telling the items apart: width 300 gives key 600 for the lead and 601 for the actions.
    int heightOf(QLayoutItem* item, int width) const {
        if (item == lead_ && lead_->hasHeightForWidth()) {
            return static_cast<const HeaderLead*>(lead_->widget())->heightAt(width, *lead_);
        }
        const qint64 key = (qint64(width) << 1) | (item == lead_ ? 0 : 1);
        auto found = heights_.constFind(key);
        if (found == heights_.constEnd()) {
            found = heights_.insert(key, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                   : hintOf(item).height());
        }
        return *found;
    }

    // Room the lead keeps beyond its measured width, against rounding in the labels' own
    // measures.
    static constexpr int leadSlack = 8;

    Arrangement arrange(const QRect& outer) const {
        const QMargins m = contentsMargins();
        // Margins are taken off first, so the breakpoint and all widths below refer to the inner
        // width. The width is clamped at zero for a rectangle smaller than its margins.
        const QRect r = outer.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        const int width = std::max(0, r.width());
        const Qt::LayoutDirection direction =
            parentWidget() != nullptr ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        Arrangement a;
        a.row = rowFor(width);
        // Without actions the lead takes the full inner width in both arrangements.
        if (!hasActions()) {
            const int h = heightOf(lead_, width);
            a.lead = QRect(r.x(), r.y(), width, h);
            a.height = h + m.top() + m.bottom();
            return a;
        }
        const int gap = AppPageHeader::actionGap;
        if (a.row) {
            const int shared = width - gap;
            // The lead keeps its natural width up to half the row; the actions get the rest
            // and wrap when that is too little; the lead then takes what is left, no more than
            // it needs, so that actions growing into the free room leave the title as it is.
            const int leadNatural = hintOf(lead_).width();
            // Example: inner width 900 gives shared 882 and half 441. A lead of 376 keeps its 376.
            // Actions asking 600 are clamped to 882 - 376 = 506, and the lead gets min(376, 376 +
            // 8) = 376. Actions asking 300 get 300, and the lead gets min(582, 384) = 384. A lead
            // of 600 is floored at 441 and wraps.
            const int leadFloor = std::min(leadNatural, shared / 2);
            const int actionsWidth =
                std::clamp(hintOf(actions_).width(), 0, std::max(0, shared - leadFloor));
            const int leadWidth = std::min(shared - actionsWidth, leadNatural + leadSlack);
            const int leadHeight = heightOf(lead_, leadWidth);
            const int actionsHeight = heightOf(actions_, actionsWidth);
            const int height = std::max(leadHeight, actionsHeight);
            // Each part is centred vertically within the taller of the two.
            const QRect leadLogical(r.x(), r.y() + (height - leadHeight) / 2, leadWidth,
                                    leadHeight);
            const QRect actionsLogical(r.x() + width - actionsWidth,
                                       r.y() + (height - actionsHeight) / 2, actionsWidth,
                                       actionsHeight);
            // Positions are worked out left to right and then mirrored for right-to-left windows.
            // The column needs no mirroring, since both parts span the full width.
            a.lead = QStyle::visualRect(direction, r, leadLogical);
            a.actions = QStyle::visualRect(direction, r, actionsLogical);
            a.height = height + m.top() + m.bottom();
        } else {
            // In the column both parts take the full width, with the actions one gap below the
            // lead.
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
    // The arrangement applied by the last setGeometry, as opposed to rowFor, which only tells what
    // a width would give.
    bool row_ = false;
    mutable std::optional<QSize> leadHint_;
    mutable std::optional<QSize> actionsHint_;
    mutable QHash<qint64, int> heights_;
};

}  // namespace

AppPageHeader::AppPageHeader(const QString& title, const QString& subtitle, const QString& iconName,
                             const QList<QWidget*>& actions, QWidget* parent)
    : AppCard(parent) {
    // The dark panel with a gold border, under a darker shadow than the light cards'.
    setLook({.fill = AppTheme::panel,
             .fadeTo = AppTheme::ink,
             .diagonal = true,
             .border = AppTheme::withAlpha(AppTheme::gold, 0.30),
             .radius = AppTheme::headerRadius,
             .shadow = AppPaint::headerShadow()});
    auto* lead = new HeaderLead(this);
    lead_ = lead;
    auto* leadRow = new QHBoxLayout(lead_);
    leadRow->setContentsMargins(0, 0, 0, 0);
    // HeaderLead::measured adds the same 16 between tile and text, so the two must change
    // together.
    leadRow->setSpacing(16);
    tile_ = new IconTile(headerTileLook(), lead_);
    tile_->setIcon(iconName);
    leadRow->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::HeadlineSmall, lead_, AppTheme::white);
    titleLabel_->setWordWrap(true);
    subtitleLabel_ = makeLabel(subtitle, AppTheme::TextRole::BodyMedium, lead_,
                               AppTheme::withAlpha(AppTheme::white, 0.70));
    subtitleLabel_->setWordWrap(true);
    // Hiding an empty subtitle also keeps it out of the lead's measured width.
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel_);
    texts->addWidget(subtitleLabel_);
    leadRow->addLayout(texts, 1);
    // measured() dereferences these pointers, so they must be set before any layout asks the lead
    // for a size.
    lead->tile = tile_;
    lead->title = titleLabel_;
    lead->subtitle = subtitleLabel_;

    actionsArea_ = new QWidget(this);
    // Set before any action is moved in, so that repolishTree in setActions matches the actions
    // under this ancestor.
    actionsArea_->setProperty("darkScope", true);
    actionsLayout_ = new FlowLayout(actionsArea_, actionSpacing, actionSpacing);

    // The layout takes this widget as its parent and so becomes its layout. It keeps both widgets
    // for its whole life.
    new PageHeaderLayout(this, lead_, actionsArea_);
    setPadding(QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // Called last, once the layout exists, so its invalidate reaches the new layout.
    setActions(actions);
}

void AppPageHeader::setTitle(const QString& title) {
    // An unchanged title returns early and so does not cost a relayout.
    if (title == titleLabel_->text()) {
        return;
    }
    titleLabel_->setText(title);
    layout()->invalidate();
    setAccessibleName(title);
    updateGeometry();
}

void AppPageHeader::setSubtitle(const QString& subtitle) {
    if (subtitle == subtitleLabel_->text()) {
        return;
    }
    subtitleLabel_->setText(subtitle);
    // In compact mode the subtitle stays hidden even when it has text, though it still becomes the
    // accessible description.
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
    tile_->setLook(compact ? compactHeaderTileLook() : headerTileLook());
    AppTheme::setTextStyle(
        titleLabel_, compact ? AppTheme::TextRole::TitleLarge : AppTheme::TextRole::HeadlineSmall,
        AppTheme::white);
    subtitleLabel_->setVisible(!subtitleLabel_->text().isEmpty() && !compact);
    // Compact mode uses a lower padding of 16 by 8; otherwise innerMargin applies on every side.
    setPadding(compact ? QMargins(16, 8, 16, 8)
                       : QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    layout()->invalidate();
    updateGeometry();
}

void AppPageHeader::setIcon(const QString& iconName) {
    tile_->setIcon(iconName);
}

QString AppPageHeader::title() const {
    return titleLabel_->text();
}

QString AppPageHeader::subtitle() const {
    return subtitleLabel_->text();
}

void AppPageHeader::setActions(const QList<QWidget*>& actions) {
    // Old actions missing from the new list are hidden at once and deleted later. Widgets in both
    // lists survive and are added again below, in the new order.
    for (const QPointer<QWidget>& old : actions_) {
        if (old != nullptr && !actions.contains(old.data())) {
            old->hide();
            old->deleteLater();
        }
    }
    // Only the layout items are deleted here; the widgets remain children of the actions area.
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
        delete item;
    }
    actions_.clear();
    for (QWidget* action : actions) {
        if (action == nullptr) {
            continue;
        }
        // Moving the action under actionsArea_ changes its ancestors, which is why it is
        // repolished for the dark scope just after.
        action->setParent(actionsArea_);
        actionsLayout_->addWidget(action);
        action->show();
        repolishTree(action, true);
        actions_.append(action);
    }
    // An empty list hides the area, which the layout then treats as empty, and the lead takes the
    // full width.
    actionsArea_->setVisible(!actions_.isEmpty());
    if (layout() != nullptr) {
        layout()->invalidate();
    }
    updateGeometry();
}

QList<QWidget*> AppPageHeader::actions() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& action : actions_) {
        // An action deleted elsewhere leaves a null QPointer and is skipped here.
        if (action != nullptr) {
            list.append(action.data());
        }
    }
    return list;
}

// Card width, less the shadow margins on both sides and innerMargin twice. widthForInnerWidth
// below is its inverse: an inner 700 gives 700 + 44 plus the shadow margins.
int AppPageHeader::innerWidth() const {
    const QMargins m = AppPaint::cardShadowMargins();
    return width() - m.left() - m.right() - 2 * innerMargin;
}

int AppPageHeader::widthForInnerWidth(int inner) {
    const QMargins m = AppPaint::cardShadowMargins();
    return inner + m.left() + m.right() + 2 * innerMargin;
}

bool AppPageHeader::isRowArrangement() const {
    return PageHeaderLayout::rowFor(innerWidth());
}
