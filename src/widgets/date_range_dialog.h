#pragma once

#include "core/period.h"
#include "widgets/app_dialog.h"

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// What a range picker offers: the first and last selectable days, the range it starts on
// (today alone when none is given) and its title.
struct DateRangeOptions {
    QDate first;
    QDate last;
    std::optional<DateRange> initial = std::nullopt;
    QString helpText = QStringLiteral("اختر الفترة");
};

// Picks a span of days on two calendars, its start on the first and its end on the second. A
// start after the end moves the end to it, and the other way round, so the range is always
// whole. "تطبيق" closes with the range; "إلغاء", Escape or a click outside with none.
//
//   auto asking = askOnce<DateRangeDialog>(options, this);
class DateRangeDialog : public FormDialog<DateRange> {
    Q_OBJECT

public:
    explicit DateRangeDialog(const DateRangeOptions& options, QWidget* parent = nullptr);

    DateRange range() const { return range_; }
    // Selects like clicks on the calendars (clamped to the selectable days).
    void selectStart(const QDate& day);
    void selectEnd(const QDate& day);

    QCalendarWidget* startCalendar() const { return start_; }
    QCalendarWidget* endCalendar() const { return end_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void showRange();

    DateRangeOptions options_;
    DateRange range_;
    QCalendarWidget* start_ = nullptr;
    QCalendarWidget* end_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Makes a calendar look like the rest of the application: Arabic names, weeks from Monday,
// the theme's colours.
void styleCalendar(QCalendarWidget* calendar);
