#pragma once

#include "widgets/app_dialog.h"

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;
class QPushButton;

// What a single-day picker offers: the first and last selectable days, the day it starts on
// (today, kept inside the bounds, when none is given) and its title.
struct DateOptions {
    QDate first;
    QDate last;
    QDate initial;
    QString helpText = QStringLiteral("اختر التاريخ");
};

// Picks one day on a calendar: "تطبيق" closes with it, "إلغاء", Escape or a click outside with
// none (an expiry date, for example).
//
//   auto asking = askOnce<DateDialog>(options, this);
class DateDialog : public FormDialog<QDate> {
    Q_OBJECT

public:
    explicit DateDialog(const DateOptions& options, QWidget* parent = nullptr);

    QDate date() const;
    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
