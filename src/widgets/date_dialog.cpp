/*
 * Builds a one-day calendar dialog, limited by optional first and last days and starting on the
 * given day or today kept inside those limits; confirm offers the day selected at that moment.
 */
#include "widgets/date_dialog.h"

#include "core/period.h"
#include "widgets/app_ui.h"
#include "widgets/date_range_dialog.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DateDialog::DateDialog(const DateOptions& options, QWidget* parent) : FormDialog(parent) {
    setTitle(options.helpText);
    setIcon(QStringLiteral("event"));
    calendar_ = new QCalendarWidget(card());
    calendar_->setObjectName(QStringLiteral("dateCalendar"));
    styleCalendar(calendar_);
    // An invalid, unset bound leaves the calendar's own limit in place.
    if (options.first.isValid()) {
        calendar_->setMinimumDate(options.first);
    }
    if (options.last.isValid()) {
        calendar_->setMaximumDate(options.last);
    }
    calendar_->setMinimumSize(320, 260);
    const QDate start = options.initial.isValid() ? options.initial : QDate::currentDate();
    // The start day goes through clampRange as a one-day range with the bounds, and the from end
    // of the result is the day selected.
    calendar_->setSelectedDate(clampRange({start, start}, options.first, options.last).from);
    contentLayout()->addWidget(calendar_);

    cancel_ = addButton(QStringLiteral("إلغاء"));
    confirm_ = addButton(QStringLiteral("تطبيق"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("dateConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] { offer(date()); });
}

QDate DateDialog::date() const {
    return calendar_->selectedDate();
}
