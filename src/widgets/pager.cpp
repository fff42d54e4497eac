/*
 * Pager is a row of previous and next step buttons around a page label, with an optional count
 * label. In the non-text look it also has a rows-per-page dropdown. It holds the current PageSpan
 * and two optional text functions. Every setter stores its value and calls refresh, which derives
 * the buttons' enabled and shown states and the labels' texts from them. The buttons only emit
 * pageRequested for one page before or after the held span, and the dropdown emits pageSizeChosen;
 * the page moves the pager by calling setSpan.
 */
#include "widgets/pager.h"

#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QEvent>
#include <QPainter>

namespace {

// A step button: a chevron beside an optional word, the chevron drawn as two strokes. (Glyphs of
// the icon font come out turned back in some right-to-left spots of the style sheet, which
// would point a step the wrong way.)
class StepButton : public QPushButton {
public:
    // `forward`: the step to the next page, whose chevron points to the end of the reading
    // direction and stands after the word.
    StepButton(const QString& text, bool forward, QWidget* parent)
        : QPushButton(parent), forward_(forward) {
        // A step without a word takes the icon button look.
        AppTheme::setButtonKind(this, text.isEmpty() ? AppTheme::ButtonKind::Icon
                                                     : AppTheme::ButtonKind::Text);
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(text.isEmpty() ? QMargins(9, 9, 9, 9) : QMargins(10, 8, 12, 8));
        row->setSpacing(4);
        mark_ = new QWidget(this);
        mark_->setFixedSize(18, 18);
        // mark_ is an empty placeholder that reserves the 18 square where paintEvent draws the
        // chevron.
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark_);
        if (!text.isEmpty()) {
            text_ = makeLabel(text, AppTheme::TextRole::LabelLarge, this);
            text_->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (forward) {
                // For the forward step the word goes before the mark, so the chevron comes after
                // the word in reading order.
                row->insertWidget(0, text_);
            } else {
                row->addWidget(text_);
            }
        }
        updateLook();
    }

    // The hints come from the inner layout, since the word and mark are child widgets and the
    // button has no text of its own.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void changeEvent(QEvent* event) override {
        // The word's color and the chevron both follow isEnabled, so they are redone whenever it
        // changes.
        if (event->type() == QEvent::EnabledChange) {
            updateLook();
        }
        QPushButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        // The base button paints first; the chevron is then stroked over it.
        QPushButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron's box is the mark inset to 8 wide and 10 high.
        const QRectF box = QRectF(mark_->geometry()).adjusted(5, 4, -5, -4);
        // Forward points to the end: the left in a right-to-left page.
        const bool pointsLeft = forward_ == (layoutDirection() == Qt::RightToLeft);
        const qreal tip = pointsLeft ? box.left() : box.right();
        const qreal back = pointsLeft ? box.right() : box.left();
        // Both ends sit on the back edge and the middle point on the tip, which makes an open
        // angle.
        painter.drawPolyline(QPolygonF{{back, box.top()}, {tip, box.center().y()},
                                       {back, box.bottom()}});
    }

private:
    QColor color() const {
        // Enabled: primary for steps with a word, plain text color for icon-only ones. Disabled:
        // onSurface at 38% alpha.
        return isEnabled() ? (text_ != nullptr ? AppTheme::primary : AppTheme::text)
                           : AppTheme::withAlpha(AppTheme::onSurface, 0.38);
    }

    void updateLook() {
        if (text_ != nullptr) {
            AppTheme::setTextColor(text_, color());
        }
        update();
    }

    bool forward_;
    QWidget* mark_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace

Pager::Pager(Look look, QWidget* parent) : QWidget(parent), look_(look) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    pageLabel_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
    pageLabel_->setObjectName(QStringLiteral("pagerText"));
    countLabel_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
    countLabel_->setObjectName(QStringLiteral("pagerCount"));
    countLabel_->hide();

    if (look == Look::TextButtons) {
        // Stretches on both sides centre the steps and page label, with the count label at the
        // start of the row.
        previous_ = new StepButton(QStringLiteral("السابق"), false, this);
        next_ = new StepButton(QStringLiteral("التالي"), true, this);
        row->addWidget(countLabel_);
        row->addStretch(1);
        row->addWidget(previous_);
        row->addWidget(pageLabel_);
        row->addWidget(next_);
        row->addStretch(1);
    } else {
        // Icon-only steps take their names from the tooltip text, since they show no word.
        previous_ = new StepButton(QString(), false, this);
        previous_->setToolTip(QStringLiteral("الصفحة السابقة"));
        previous_->setAccessibleName(QStringLiteral("الصفحة السابقة"));
        next_ = new StepButton(QString(), true, this);
        next_->setToolTip(QStringLiteral("الصفحة التالية"));
        next_->setAccessibleName(QStringLiteral("الصفحة التالية"));
        sizeBox_ = new QWidget(this);
        auto* sizeRow = new QHBoxLayout(sizeBox_);
        sizeRow->setContentsMargins(0, 0, 0, 0);
        sizeRow->setSpacing(8);
        QLabel* sizeCaption = makeLabel(QStringLiteral("عدد الصفوف:"),
                                        AppTheme::TextRole::BodyMedium, sizeBox_);
        sizeRow->addWidget(sizeCaption);
        // An empty label paints no caption. The caption beside the dropdown labels it through the
        // buddy link, and nameForReaders names it for screen readers.
        pageSize_ = new OptionDropdown(QString(), sizeBox_);
        pageSize_->nameForReaders(QStringLiteral("عدد الصفوف"));
        sizeCaption->setBuddy(pageSize_);
        // Without a none entry, every entry in the dropdown is a page size.
        pageSize_->setNoneEntry(std::nullopt);
        pageSize_->setMinimumContentsLength(3);
        sizeRow->addWidget(pageSize_);
        // Hidden until setPageSizes gives a non-empty list.
        sizeBox_->hide();
        connect(pageSize_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> size) {
            // A choice that carries no id falls back to 50.
            emit pageSizeChosen(int(size.value_or(50)));
        });
        row->addWidget(countLabel_);
        row->addStretch(1);
        row->addWidget(sizeBox_);
        row->addWidget(previous_);
        row->addWidget(pageLabel_);
        row->addWidget(next_);
    }
    previous_->setObjectName(QStringLiteral("pagerPrevious"));
    next_->setObjectName(QStringLiteral("pagerNext"));
    connect(previous_, &QAbstractButton::clicked, this,
            [this] { emit pageRequested(span_.page - 1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { emit pageRequested(span_.page + 1); });
    // With the default span and no text functions, this first refresh hides both labels.
    refresh();
}

QString Pager::defaultPageText(const PageSpan& span) {
    return QStringLiteral("صفحة %1 من %2").arg(span.page).arg(span.pageCount);
}

void Pager::setSpan(const PageSpan& span) {
    span_ = span;
    refresh();
}

void Pager::setPageText(SpanText text) {
    pageText_ = std::move(text);
    refresh();
}

void Pager::setCountText(SpanText text) {
    countText_ = std::move(text);
    refresh();
}

void Pager::setPageSizes(const QList<int>& sizes, int current) {
    // The text-button look has no dropdown, so page sizes are ignored there.
    if (pageSize_ == nullptr) {
        return;
    }
    QList<DropdownOption> options;
    for (int size : sizes) {
        options.append({size, QString::number(size)});
    }
    pageSize_->setOptions(options);
    // Called after setOptions so the current size is selected. A size missing from the list leaves
    // the previous selection.
    pageSize_->setValue(current);
    // An empty list hides both the caption and the dropdown.
    sizeBox_->setVisible(!sizes.isEmpty());
}

void Pager::setHiddenOnSinglePage(bool hidden) {
    hiddenOnSinglePage_ = hidden;
    refresh();
}

void Pager::setStepsAllowed(bool allowed) {
    stepsAllowed_ = allowed;
    refresh();
}

void Pager::refresh() {
    // A step is enabled only while steps are allowed and the span has a page on that side.
    previous_->setEnabled(stepsAllowed_ && span_.hasPrevious());
    next_->setEnabled(stepsAllowed_ && span_.hasNext());
    // The steps hide only when asked to and the span has at most one page, which includes a page
    // count of 0.
    const bool buttons = !(hiddenOnSinglePage_ && span_.pageCount <= 1);
    previous_->setVisible(buttons);
    next_->setVisible(buttons);
    // Each label is shown only while its text function is set, and its text is recomputed from the
    // span on every refresh.
    pageLabel_->setVisible(static_cast<bool>(pageText_));
    if (pageText_) {
        pageLabel_->setText(pageText_(span_));
    }
    countLabel_->setVisible(static_cast<bool>(countText_));
    if (countText_) {
        countLabel_->setText(countText_(span_));
    }
}
