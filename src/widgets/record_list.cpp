/*
 * Builds the rows of a record list and the card that holds them. A RecordRow lays out a round
 * badge, a title line (optional lead, eliding title, optional chip), a subtitle and an optional
 * note, with a trailing box for extra widgets; its getters report hidden parts as empty.
 * RecordList keeps a column of any headers, then the empty state, then the rows body, which sits
 * either inside a scroll area or inline. setRowCount grows rows from the factory with dividers
 * between them, deletes surplus rows later and switches between the empty state and the rows.
 */
#include "widgets/record_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/transparent_scroll.h"

namespace {

constexpr int badgeSide = 44;
constexpr int badgeIconSide = 22;
constexpr int listInset = 12;

// Isolates a line of the other reading direction so that it stays in one piece.
QString isolated(const QString& text, Qt::LayoutDirection direction) {
    if (direction == Qt::RightToLeft) {
        return text;
    }
    // Left-to-right text is wrapped in the Unicode left-to-right isolate and pop directional
    // isolate marks; right-to-left text comes back unchanged.
    return QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace

// A round tile in a light tint of its colour with the icon in the colour itself.
class RecordRow::Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) {
        setFixedSize(badgeSide, badgeSide);
        // Clicks pass through to the row beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const QString& icon, const QColor& color) {
        icon_ = icon;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(color_, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // Centres the icon: (44 - 22) / 2 = 11 px in from each edge.
        const qreal inset = (badgeSide - badgeIconSide) / 2.0;
        AppIcons::paint(painter, QRectF(inset, inset, badgeIconSide, badgeIconSide), icon_, color_);
    }

private:
    QString icon_;
    QColor color_ = AppTheme::primary;
};

RecordRow::RecordRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recordRow"));
    auto* row = new QHBoxLayout(this);
    // 12 px above and below each row, none at the sides.
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(14);
    badge_ = new Badge(this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    lead_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
    lead_->setObjectName(QStringLiteral("recordLead"));
    lead_->hide();
    title_ = new ElidedLabel(QString(), this);
    title_->setObjectName(QStringLiteral("recordTitle"));
    AppTheme::setTextStyle(title_, AppTheme::TextRole::TitleSmall);
    chip_ = new TintedPill(QFont::Bold, QMargins(10, 3, 10, 3), this);
    chip_->setObjectName(QStringLiteral("recordChip"));
    chip_->hide();
    titleLine->addWidget(lead_);
    // The title takes its own width, shrinking with an ellipsis, so that the chip stays beside
    // it.
    titleLine->addWidget(title_);
    titleLine->addWidget(chip_);
    // The stretch after the chip takes the leftover width, so the title grows no wider than its
    // text.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);

    subtitleLabel_ = new ElidedLabel(QString(), this);
    subtitleLabel_->setObjectName(QStringLiteral("recordSubtitle"));
    AppTheme::setTextStyle(subtitleLabel_, AppTheme::TextRole::BodySmall);
    texts->addWidget(subtitleLabel_);
    note_ = new ElidedLabel(QString(), this);
    note_->setObjectName(QStringLiteral("recordNote"));
    AppTheme::setTextStyle(note_, AppTheme::TextRole::BodySmall, AppTheme::onSurfaceVariant);
    note_->hide();
    texts->addWidget(note_);
    row->addLayout(texts, 1);

    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(10);
    row->addLayout(trailing_);
}

void RecordRow::setBadge(const QString& iconName, const QColor& color) {
    badgeIcon_ = iconName;
    badgeColor_ = color;
    badge_->set(iconName, color);
}

void RecordRow::setLead(const QString& text, const QColor& color) {
    lead_->setText(text);
    AppTheme::setTextColor(lead_, color);
    // An empty text hides the lead, and lead() then reports an empty string.
    lead_->setVisible(!text.isEmpty());
}

void RecordRow::setTitle(const QString& text, QFont::Weight weight) {
    QFont font = title_->font();
    font.setWeight(weight);
    title_->setFont(font);
    title_->setText(text);
}

void RecordRow::setChip(const QString& text, const QColor& color) {
    chip_->set(text, color);
    chip_->setVisible(!text.isEmpty());
}

void RecordRow::setSubtitle(const QString& text, Qt::LayoutDirection direction) {
    // subtitle_ keeps the plain text; only the label shows the isolated form.
    subtitle_ = text;
    subtitleLabel_->setText(isolated(text, direction));
}

void RecordRow::setNote(const std::optional<QString>& note) {
    // Only nullopt hides the label; an empty string still shows it, and note() then returns an
    // empty string rather than nullopt.
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

QString RecordRow::lead() const {
    return lead_->isHidden() ? QString() : lead_->text();
}

QString RecordRow::title() const {
    return title_->text();
}

QString RecordRow::chip() const {
    return chip_->isHidden() ? QString() : chip_->text();
}

std::optional<QString> RecordRow::note() const {
    return note_->isHidden() ? std::nullopt : std::optional(note_->text());
}

// ---------------------------------------------------------------------------------------------

RecordList::RecordList(const QString& emptyIcon, const QString& emptyTitle,
                       const QString& emptyMessage, Scrolling scrolling, QWidget* parent)
    : AppCard(parent) {
    setObjectName(QStringLiteral("recordList"));
    column_ = new QVBoxLayout(this);
    setPadding(QMargins(listInset, listInset, listInset, listInset));
    column_->setSpacing(0);

    empty_ = new AppEmptyState(emptyIcon, emptyTitle, emptyMessage, this);
    empty_->setObjectName(QStringLiteral("recordListEmpty"));
    column_->addWidget(empty_, 1);

    // Created without a parent; the scroll area or the setParent below takes it.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("recordListRows"));
    rowsColumn_ = new QVBoxLayout(body_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    // This trailing stretch keeps the rows packed at the top; new rows and dividers go just before
    // it, at count() - 1.
    rowsColumn_->addStretch(1);
    if (scrolling == Scrolling::Rows) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("recordListScroll"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        makeTransparent(scroll_);
        scroll_->setWidget(body_);
        column_->addWidget(scroll_, 1);
        // Hidden until setRowCount puts a row in.
        scroll_->hide();
    } else {
        body_->setParent(this);
        column_->addWidget(body_);
        body_->hide();
    }
}

void RecordList::setRowFactory(std::function<RecordRow*()> factory) {
    factory_ = std::move(factory);
}

void RecordList::addHeader(QWidget* widget) {
    // Before the empty state and the rows, which are always the last two.
    column_->insertWidget(column_->count() - 2, widget);
}

bool RecordList::showsEmptyState() const {
    return !empty_->isHidden();
}

void RecordList::setRowCount(int count) {
    // Negative counts act as 0.
    count = std::max(0, count);
    // Without a factory no row is created, so the list cannot grow past its current size.
    while (rowCount() < count && factory_) {
        // A divider goes before every row but the first, so n rows have n - 1 dividers.
        if (!rows_.isEmpty()) {
            QFrame* divider = makeDivider(body_);
            dividers_.push_back(divider);
            rowsColumn_->insertWidget(rowsColumn_->count() - 1, divider);
        }
        RecordRow* row = factory_();
        row->setParent(body_);
        rows_.push_back(row);
        rowsColumn_->insertWidget(rowsColumn_->count() - 1, row);
        row->show();
    }
    // A row may be the sender of the signal being handled: it goes once control is back in
    // the event loop.
    const auto drop = [this](QWidget* widget) {
        rowsColumn_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    };
    while (rowCount() > count) {
        drop(rows_.takeLast());
        // Each removed row takes the last divider with it; removing the only row finds none left.
        if (!dividers_.isEmpty()) {
            drop(dividers_.takeLast());
        }
    }
    const bool empty = rows_.isEmpty();
    // Zero rows shows the empty state; any row shows the scroll area or the inline body instead.
    empty_->setVisible(empty);
    (scroll_ ? static_cast<QWidget*>(scroll_) : body_)->setVisible(!empty);
}
