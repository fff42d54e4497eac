/*
 * Styles calendars for the client and builds a two-calendar dialog for choosing a date range.
 * styleCalendar, also used by the one-day dialog, gives a calendar Arabic names, Monday first, no
 * red weekend, the theme's colours and named white month arrows. DateRangeDialog keeps the choice
 * in range_: a click on the first calendar sets the start and on the second the end, each clamped
 * into the options' bounds and pushing the other end along so that from never passes to. showRange
 * then selects both ends, tints the days between and writes the summary, and confirm offers
 * range_.
 */
#include "widgets/date_range_dialog.h"

#include "widgets/app_ui.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

void styleCalendar(QCalendarWidget* calendar) {
    // Arabic month and day names; Algeria writes its digits as the rest of the client does.
    calendar->setLocale(QLocale(QLocale::Arabic, QLocale::Algeria));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setGridVisible(false);
    // No day of the week in red: the shop's weekend is not the calendar's.
    calendar->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    calendar->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
    // Day-name headings are drawn bold in the muted text colour.
    QTextCharFormat heading;
    heading.setForeground(AppTheme::mutedText);
    heading.setFontWeight(QFont::Bold);
    calendar->setHeaderTextFormat(heading);
    // The placeholders take the theme colours in the order of the arg call; %4, the text colour,
    // is used twice, for menus and for the enabled day view.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1;"
                       " border-radius: 10px; }"
                       "QCalendarWidget QToolButton { color: %2; font-weight: 700;"
                       " padding: 6px; border-radius: 8px; }"
                       "QCalendarWidget QToolButton:hover { background-color: %3; }"
                       "QCalendarWidget QMenu { color: %4; }"
                       "QCalendarWidget QSpinBox { padding: 2px; border-radius: 6px; }"
                       "QCalendarWidget QAbstractItemView:enabled { background-color: %5;"
                       " color: %4; selection-background-color: %6; selection-color: %7;"
                       " border: none; outline: none; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %8; }"
                       "QCalendarWidget QTableView { padding: 0px; border: none; }")
            .arg(AppTheme::css(AppTheme::primary), AppTheme::css(AppTheme::white),
                 AppTheme::css(AppTheme::withAlpha(AppTheme::white, 0.14)),
                 AppTheme::css(AppTheme::text), AppTheme::css(AppTheme::surface),
                 AppTheme::css(AppTheme::primary), AppTheme::css(AppTheme::onPrimary),
                 AppTheme::css(AppTheme::withAlpha(AppTheme::onSurface, 0.30))));
    // The day grid is the calendar's inner QTableView; when none is found the sections keep their
    // default minimum.
    if (auto* days = calendar->findChild<QTableView*>()) {
        // The style sheet's headings would make every day column as wide as a heading.
        days->horizontalHeader()->setMinimumSectionSize(24);
        days->verticalHeader()->setMinimumSectionSize(24);
    }
    // The arrows are matched by Qt's internal object names; a button with another name keeps the
    // style's arrow and gets no accessible name.
    for (QToolButton* button : calendar->findChildren<QToolButton*>()) {
        // The month arrows come from the style; painted in white they show on the green bar.
        // They carry no text, so a screen reader hears them by these names.
        if (button->objectName() == QLatin1String("qt_calendar_prevmonth")) {
            button->setIcon(materialIcon(QStringLiteral("chevron_left"), 22, AppTheme::white));
            button->setAccessibleName(QStringLiteral("الشهر السابق"));
        } else if (button->objectName() == QLatin1String("qt_calendar_nextmonth")) {
            button->setIcon(materialIcon(QStringLiteral("chevron_right"), 22, AppTheme::white));
            button->setAccessibleName(QStringLiteral("الشهر التالي"));
        }
    }
}

namespace {

// Each range calendar gets the shared style, the options' bounds when they are valid, and a
// minimum size of 340 by 280, a little larger than the one-day calendar's.
QCalendarWidget* makeCalendar(const DateRangeOptions& options, QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    styleCalendar(calendar);
    if (options.first.isValid()) {
        calendar->setMinimumDate(options.first);
    }
    if (options.last.isValid()) {
        calendar->setMaximumDate(options.last);
    }
    calendar->setMinimumSize(340, 280);
    return calendar;
}

}  // namespace

// The options are kept because selectStart and selectEnd clamp each click against the same bounds
// later.
DateRangeDialog::DateRangeDialog(const DateRangeOptions& options, QWidget* parent)
    : FormDialog(parent), options_(options) {
    setTitle(options.helpText);
    setIcon(QStringLiteral("date_range"));

    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    // Each call stacks a caption over its calendar and appends the box to the row, so the call
    // order puts the start calendar before the end one.
    const auto column = [&](const QString& caption, QCalendarWidget* calendar) {
        auto* box = new QVBoxLayout();
        box->setSpacing(8);
        box->addWidget(makeLabel(caption, AppTheme::TextRole::TitleSmall, card()));
        box->addWidget(calendar);
        row->addLayout(box);
    };
    start_ = makeCalendar(options, card());
    start_->setObjectName(QStringLiteral("rangeStartCalendar"));
    end_ = makeCalendar(options, card());
    end_->setObjectName(QStringLiteral("rangeEndCalendar"));
    column(QStringLiteral("من"), start_);
    column(QStringLiteral("إلى"), end_);
    contentLayout()->addLayout(row);

    // The summary stays empty until showRange() fills it at the end of the constructor.
    summary_ = makeLabel(QString(), AppTheme::TextRole::TitleMedium, card(), AppTheme::primary);
    summary_->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(summary_);

    cancel_ = addButton(QStringLiteral("إلغاء"));
    confirm_ = addButton(QStringLiteral("تطبيق"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("rangeConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Offers range_ as it stands, already in order and inside the bounds after selectStart and
    // selectEnd.
    connect(confirm_, &QPushButton::clicked, this, [this] { offer(range_); });
    connect(start_, &QCalendarWidget::clicked, this, &DateRangeDialog::selectStart);
    connect(end_, &QCalendarWidget::clicked, this, &DateRangeDialog::selectEnd);

    // Without an initial range the dialog starts on today alone, clamped into the bounds like any
    // other range.
    const QDate today = QDate::currentDate();
    range_ =
        clampRange(options.initial.value_or(DateRange{today, today}), options.first, options.last);
    showRange();
}

// Only the start moves; if it passes the end, the end follows. With 5 to 10 selected, a click on
// 12 gives 12 to 12.
void DateRangeDialog::selectStart(const QDate& day) {
    DateRange picked = clampRange(DateRange{day, day}, options_.first, options_.last);
    range_.from = picked.from;
    if (range_.to < range_.from) {
        range_.to = range_.from;
    }
    showRange();
}

// The mirror of selectStart. With 5 to 10 selected, a click on 3 in the end calendar gives 3 to 3.
void DateRangeDialog::selectEnd(const QDate& day) {
    DateRange picked = clampRange(DateRange{day, day}, options_.first, options_.last);
    range_.to = picked.to;
    if (range_.from > range_.to) {
        range_.from = range_.to;
    }
    showRange();
}

void DateRangeDialog::showRange() {
    // Each calendar is re-selected on its own end, since a click on the other calendar may have
    // moved that end.
    start_->setSelectedDate(range_.from);
    end_->setSelectedDate(range_.to);
    // The days between the ends are tinted on both calendars.
    QTextCharFormat inside;
    inside.setBackground(AppTheme::withAlpha(AppTheme::primary, 0.14));
    QTextCharFormat plain;
    for (QCalendarWidget* calendar : {start_, end_}) {
        // A null date clears every per-day format, so the tint of the previous range does not
        // remain.
        calendar->setDateTextFormat(QDate(), plain);
        // The isValid check stops the walk if addDays leaves the range of valid dates.
        for (QDate day = range_.from; day <= range_.to && day.isValid(); day = day.addDays(1)) {
            calendar->setDateTextFormat(day, inside);
            // The break comes after the day 401 days past the start is tinted, so a longer range
            // shows only its first 402 days tinted.
            if (range_.from.daysTo(day) > 400) {
                break;  // tinting years of days would only cost time
            }
        }
    }
    // A leading right-to-left mark: a line of digits would otherwise be laid out left to right
    // and put the start on the wrong side of the arrow.
    summary_->setText(QChar(0x200F) + dateRangeText(range_, QStringLiteral("  ←  ")));
}
