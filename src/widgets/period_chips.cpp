/*
 * Builds the row of period chips from the presets the page passes, giving each preset a string key
 * that ChoiceChips uses to name its chips and report taps. A tap comes back as a key, is turned
 * back into a preset by searching allPresets, and then either emits chosen() with the range
 * resolvePeriod computes for today's date or, for the custom preset, starts a coroutine that asks
 * for a range and emits only when one was picked. A hidden range chip without its own action is
 * appended to the chips' flow and shown by setRange. The row's selection only changes through
 * setSelected, which the constructor first calls with the first preset.
 */
#include "widgets/period_chips.h"

#include "core/guarded.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/fire_and_forget.h"
#include "widgets/flow_layout.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr PeriodPreset allPresets[] = {
    PeriodPreset::all,       PeriodPreset::today,    PeriodPreset::yesterday,
    PeriodPreset::thisWeek,  PeriodPreset::lastWeek, PeriodPreset::thisMonth,
    PeriodPreset::lastMonth, PeriodPreset::thisYear, PeriodPreset::custom,
};

// A linear search over all nine presets; a key that no preset produces gives nullopt, and the
// chosen handler then does nothing.
std::optional<PeriodPreset> presetOfKey(const QString& key) {
    for (PeriodPreset preset : allPresets) {
        if (PeriodChips::key(preset) == key) {
            return preset;
        }
    }
    return std::nullopt;
}

}  // namespace

QString PeriodChips::key(PeriodPreset preset) {
    switch (preset) {
        case PeriodPreset::all:
            return QStringLiteral("all");
        case PeriodPreset::today:
            return QStringLiteral("today");
        case PeriodPreset::yesterday:
            return QStringLiteral("yesterday");
        case PeriodPreset::thisWeek:
            return QStringLiteral("thisWeek");
        case PeriodPreset::lastWeek:
            return QStringLiteral("lastWeek");
        case PeriodPreset::thisMonth:
            return QStringLiteral("thisMonth");
        case PeriodPreset::lastMonth:
            return QStringLiteral("lastMonth");
        case PeriodPreset::thisYear:
            return QStringLiteral("thisYear");
        case PeriodPreset::custom:
            return QStringLiteral("custom");
    }
    // Every enumerator returns above, so this empty key is reached only for a value outside the
    // enum, and presetOfKey matches it to no preset.
    return {};
}

PeriodChips::PeriodChips(const QList<PeriodPreset>& presets, QWidget* parent)
    : QWidget(parent), presets_(presets) {
    QList<ChoiceChips::Option> options;
    for (PeriodPreset preset : presets) {
        options.append({key(preset), periodLabel(preset)});
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    chips_ = new ChoiceChips(options, this);
    column->addWidget(chips_);

    // The range chip starts with no text; setRange fills it. It lives in the chips' own flow
    // layout, so it wraps along with them.
    rangeChip_ =
        makeButton(AppTheme::ButtonKind::Chip, QString(), QStringLiteral("date_range"), chips_);
    rangeChip_->setObjectName(QStringLiteral("periodRangeChip"));
    // It shows the range; nothing happens on a tap.
    rangeChip_->setFocusPolicy(Qt::NoFocus);
    rangeChip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rangeChip_->hide();
    chips_->flow()->addWidget(rangeChip_);

    // The policy tells the parent layout that this row's height depends on its width, as it does
    // when the chips wrap onto more lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(chips_, &ChoiceChips::chosen, this, [this](const QString& chosenKey) {
        const std::optional<PeriodPreset> preset = presetOfKey(chosenKey);
        if (!preset) {
            return;
        }
        // The custom chip emits nothing now: fireAndForget starts the picker without waiting, and
        // chosen() comes later from pickCustomRange, or never if it is cancelled.
        if (*preset == PeriodPreset::custom) {
            fireAndForget(pickCustomRange());
            return;
        }
        // The preset's days are resolved against today's date at the moment of the tap.
        emit chosen(*preset, resolvePeriod(*preset, QDate::currentDate()));
    });
    // With an empty preset list the selection falls back to all, even though no chip exists for
    // it.
    setSelected(presets.isEmpty() ? PeriodPreset::all : presets.front());
}

void PeriodChips::setSelected(PeriodPreset preset) {
    selected_ = preset;
    chips_->setSelected(key(preset));
}

void PeriodChips::setRange(const std::optional<DateRange>& range) {
    range_ = range;
    if (range) {
        // Read right to left: the start on the right, the arrow pointing on to the end.
        rangeChip_->setText(dateRangeText(*range, separator_));
    }
    rangeChip_->setVisible(range.has_value());
    // Showing or hiding the chip, or changing its text, can change how the flow wraps, so the
    // row's size hint is refreshed.
    updateGeometry();
}

void PeriodChips::setRangeSeparator(const QString& separator) {
    separator_ = separator;
    // Re-applying the stored range rebuilds the chip's text with the new separator; with no range
    // the chip stays hidden.
    setRange(range_);
}

void PeriodChips::setCustomRangeOptions(std::function<DateRangeOptions()> options) {
    customOptions_ = std::move(options);
}

QPushButton* PeriodChips::chip(PeriodPreset preset) const {
    return chips_->chip(key(preset));
}

QCoro::Task<void> PeriodChips::pickCustomRange() {
    // The options are read fresh at each tap. The page's own initial range takes precedence, and
    // the range shown on the chip is used only when the page gave none.
    DateRangeOptions options = customOptions_ ? customOptions_() : DateRangeOptions{};
    if (!options.initial) {
        options.initial = range_;
    }
    QCoro::Task<std::optional<DateRange>> asking = askOnce<DateRangeDialog>(options, window());
    const std::optional<DateRange> picked = co_await guarded(this, std::move(asking));
    // Nothing changes when the picker was cancelled.
    if (!picked) {
        co_return;
    }
    // Only the signal is emitted; the page answers with setSelected() and setRange() to make the
    // custom chip and its range show.
    emit chosen(PeriodPreset::custom, picked);
}
