/*
 * Builds the form for a new cash movement and turns a press of Save into a draft for FormDialog.
 * The constructor lays out a type dropdown preset to expense, an amount field, a category field
 * and a two-line note, then wires Cancel to reject and Save to submit. submit reads all four
 * fields through readCashMovementForm and puts its amount and category messages under those
 * fields. It hands a draft to offer only when the form produced one, so the user can correct a
 * field and press Save again.
 */
#include "screens/administration/cash_movement_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "models/administration_forms.h"
#include "widgets/cash_amount_field.h"
#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

namespace {

constexpr int cashMovementDialogWidth = 480;
constexpr int maxCategoryLength = 120;
constexpr int maxNoteLength = 500;

}  // namespace

CashMovementDialog::CashMovementDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("cashMovementDialog"));
    setIcon(QStringLiteral("account_balance_wallet"));
    setTitle(QStringLiteral("تسجيل حركة صندوق"));
    card()->setFixedWidth(cashMovementDialogWidth);
    contentLayout()->setSpacing(12);

    type_ = new OptionDropdown(QStringLiteral("نوع الحركة"), this);
    type_->setObjectName(QStringLiteral("cashMovementType"));
    // The dropdown is given no empty entry, so a type is always selected.
    type_->setNoneEntry(std::nullopt);
    QList<DropdownOption> types;
    for (const CashMovementTypeChoice& choice : cashMovementTypeChoices()) {
        types.push_back({choice.movementType, choice.label});
    }
    type_->setOptions(types);
    // Expense is the starting type, and submit falls back to the same type if the dropdown ever
    // holds no value.
    type_->setValue(CashMovement::expense);
    // Writes the picked value back into the dropdown, so the value() that submit reads is the
    // user's choice.
    connect(type_, &OptionDropdown::valueChosen, type_,
            [this](std::optional<qint64> value) { type_->setValue(value); });
    contentLayout()->addWidget(type_);

    amount_ = new AppTextField(QStringLiteral("المبلغ بالدينار"), this);
    amount_->setObjectName(QStringLiteral("cashMovementAmountField"));
    makeCashAmountEditor(amount_);
    contentLayout()->addWidget(amount_);

    category_ = new AppTextField(QStringLiteral("التصنيف"), this);
    category_->setObjectName(QStringLiteral("cashMovementCategory"));
    category_->setHint(QStringLiteral("مثال: نقل، تنظيف، صيانة"));
    category_->setMaxLength(maxCategoryLength);
    contentLayout()->addWidget(category_);

    note_ =
        new AppTextField(QStringLiteral("ملاحظة اختيارية"), AppTextField::Mode::MultiLine, this);
    note_->setObjectName(QStringLiteral("cashMovementNote"));
    note_->setMaxLines(2);
    note_->setMaxLength(maxNoteLength);
    contentLayout()->addWidget(note_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("cashMovementCancel"));
    save_ = addButton(QStringLiteral("حفظ الحركة"), AppTheme::ButtonKind::Filled);
    save_->setObjectName(QStringLiteral("cashMovementSave"));
    // With auto-default off, neither button becomes Qt's default button when it takes focus, so
    // Enter in a field presses neither Save nor Cancel.
    for (QPushButton* button : {cancel_, save_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CashMovementDialog::submit);
    // Focus starts on the amount because the type already has a usable preset.
    setInitialFocus(amount_);
}

void CashMovementDialog::submit() {
    const CashMovementForm form =
        readCashMovementForm(type_->value().value_or(CashMovement::expense), amount_->text(),
                             category_->text(), note_->text());
    // An absent error is written as an empty string, which clears a message left by an earlier
    // failed Save once the field is valid.
    amount_->setErrorText(form.amountError.value_or(QString()));
    category_->setErrorText(form.categoryError.value_or(QString()));
    if (form.draft) {
        offer(*form.draft);
    }
}

