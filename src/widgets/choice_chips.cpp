/*
 * Builds a wrapping row of checkable chips from key and label pairs, and keeps their checked
 * states equal to one selected key that only setSelected() changes. A click puts the selection
 * back before emitting chosen(), so the row keeps showing the page's state until the page answers.
 */
#include "widgets/choice_chips.h"

#include "widgets/app_ui.h"
#include "widgets/flow_layout.h"

#include <QPushButton>

ChoiceChips::ChoiceChips(const QList<Option>& options, QWidget* parent) : QWidget(parent) {
    flow_ = new FlowLayout(this, 8, 8);
    flow_->setContentsMargins(0, 0, 0, 0);
    for (const Option& option : options) {
        QPushButton* button = makeButton(AppTheme::ButtonKind::Chip, option.label, {}, this);
        button->setCheckable(true);
        // Object names of the form chip_ plus the key let a chip be found by its key; the key
        // "all" gives "chip_all".
        button->setObjectName(QStringLiteral("chip_") + option.key);
        flow_->addWidget(button);
        chips_.append({option.key, button});
        const QString key = option.key;
        connect(button, &QPushButton::clicked, this, [this, key] {
            // A checkable button flips itself on a click; the page's answer decides.
            showSelection();
            emit chosen(key);
        });
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the row's height follow the wrapping its flow layout does at the given
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    showSelection();
}

void ChoiceChips::setSelected(const QString& key) {
    selected_ = key;
    showSelection();
}

QList<QString> ChoiceChips::keys() const {
    QList<QString> result;
    for (const auto& [key, button] : chips_) {
        result.append(key);
    }
    return result;
}

QPushButton* ChoiceChips::chip(const QString& key) const {
    for (const auto& [chipKey, button] : chips_) {
        if (chipKey == key) {
            return button;
        }
    }
    return nullptr;
}

void ChoiceChips::showSelection() {
    for (const auto& [key, button] : chips_) {
        // Every chip is set on each call, so a chip its own click has flipped is put back to match
        // selected_.
        button->setChecked(key == selected_);
    }
}
