#pragma once

#include "core/period.h"
#include "widgets/date_range_dialog.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChoiceChips;
class QPushButton;

// The period chips of a page, in the order the page gives, and after them a chip that shows a
// range ("2024-03-01 ← 2024-03-31") whenever the page sets one.
//
// A tap on a preset emits chosen() with the days it covers today (none for "all"). A tap on
// "فترة مخصصة" first opens the range picker that the page describes with
// setCustomRangeOptions(), starting on the range shown; chosen() follows only when a range was
// picked, so a cancelled picker changes nothing. Like ChoiceChips the row never selects by
// itself: the page answers with setSelected() and setRange().
//
//   auto* periods = new PeriodChips({PeriodPreset::all, PeriodPreset::today,
//                                    PeriodPreset::custom});
//   periods->setCustomRangeOptions([] { return DateRangeOptions{first, last}; });
//   connect(periods, &PeriodChips::chosen, this, &Page::selectPeriod);
class PeriodChips : public QWidget {
    Q_OBJECT

public:
    explicit PeriodChips(const QList<PeriodPreset>& presets, QWidget* parent = nullptr);

    void setSelected(PeriodPreset preset);
    PeriodPreset selected() const { return selected_; }

    // Shown on the range chip, which is hidden without a range; the picker starts on it.
    void setRange(const std::optional<DateRange>& range);
    std::optional<DateRange> range() const { return range_; }
    // Between the two dates of the range chip; " ← " unless the page says otherwise.
    void setRangeSeparator(const QString& separator);

    // Asked at every tap on the custom chip, so that "today" in the bounds is today.
    void setCustomRangeOptions(std::function<DateRangeOptions()> options);

    QPushButton* chip(PeriodPreset preset) const;
    QPushButton* rangeChip() const { return rangeChip_; }
    QList<PeriodPreset> presets() const { return presets_; }

    static QString key(PeriodPreset preset);

signals:
    void chosen(PeriodPreset preset, std::optional<DateRange> range);

private:
    QCoro::Task<void> pickCustomRange();

    QList<PeriodPreset> presets_;
    ChoiceChips* chips_ = nullptr;
    QPushButton* rangeChip_ = nullptr;
    PeriodPreset selected_ = PeriodPreset::all;
    std::optional<DateRange> range_;
    QString separator_ = QStringLiteral(" ← ");
    std::function<DateRangeOptions()> customOptions_;
};
