/*
 * Lists the given active tills in a dropdown keyed by till id, each labelled with its name and
 * device code. The create button calls submit, which offers the chosen id through FormDialog. The
 * cancel button rejects the dialog.
 */
#include "screens/administration/pairing_till_dialog.h"

#include <QPushButton>

#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

namespace {

constexpr int pairingTillDialogWidth = 420;

}  // namespace

PairingTillDialog::PairingTillDialog(const QList<ManagedRegister>& activeTills, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("pairingTillDialog"));
    setIcon(QStringLiteral("add_link"));
    setTitle(QStringLiteral("إنشاء رمز اقتران"));
    card()->setFixedWidth(pairingTillDialogWidth);

    till_ = new OptionDropdown(QStringLiteral("الكاشير"), this);
    till_->setObjectName(QStringLiteral("pairingTill"));
    till_->setNoneEntry(std::nullopt);
    QList<DropdownOption> options;
    for (const ManagedRegister& till : activeTills) {
        options.push_back({till.id, till.name + QStringLiteral(" — ") + till.deviceCode});
    }
    till_->setOptions(options);
    // Only a non-empty list gets its first till preselected. With an empty list nothing is set
    // here.
    if (!activeTills.isEmpty()) {
        till_->setValue(activeTills.front().id);
    }
    // A reported choice is written back with setValue, so the chosen id becomes the value that
    // submit reads.
    connect(till_, &OptionDropdown::valueChosen, till_,
            [this](std::optional<qint64> value) { till_->setValue(value); });
    contentLayout()->addWidget(till_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("pairingTillCancel"));
    create_ = addButton(QStringLiteral("إنشاء"), AppTheme::ButtonKind::Filled);
    create_->setObjectName(QStringLiteral("pairingTillCreate"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &PairingTillDialog::submit);
}

void PairingTillDialog::submit() {
    // When the dropdown holds no id, submit offers nothing.
    if (const std::optional<qint64> till = till_->value()) {
        offer(*till);
    }
}
