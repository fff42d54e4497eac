/*
 * Collects the opening amount of a cash session in one field preset to 0 and prepared by
 * makeCashAmountEditor. Confirm and Return both call submit, which reads the text with
 * readCashAmount and either offers the amount or puts invalidCashAmountText under the field and
 * keeps the dialog open.
 */
#include "screens/till/open_cash_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/cash_amount_field.h"
#include "widgets/app_ui.h"

OpenCashDialog::OpenCashDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("openCashDialog"));
    setIcon(QStringLiteral("lock_open"));
    setTitle(QStringLiteral("فتح الصندوق"));

    amountField_ = new AppTextField(QStringLiteral("الرصيد الافتتاحي بالدينار"), this);
    amountField_->setObjectName(QStringLiteral("openCashAmount"));
    amountField_->setFixedWidth(360);
    amountField_->setText(QStringLiteral("0"));
    makeCashAmountEditor(amountField_);
    contentLayout()->addWidget(amountField_, 0, Qt::AlignHCenter);
    // Return in the field submits as the confirm button does, through the same check.
    connect(amountField_, &AppTextField::returnPressed, this, &OpenCashDialog::submit);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("openCashCancel"));
    confirm_ = addButton(QStringLiteral("فتح"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("openCashConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &OpenCashDialog::submit);
    setInitialFocus(amountField_);
}

void OpenCashDialog::submit() {
    const std::optional<double> amount = readCashAmount(amountField_->text());
    if (!amount) {
        amountField_->setErrorText(invalidCashAmountText);
        return;
    }
    offer(*amount);
}

