/*
 * Builds the till's cash-closing dialog: a counted-amount field and an optional note, centred in
 * one fixed-width column, with cancel and confirm buttons. Cancel rejects the dialog, and confirm
 * runs submit, which either marks the amount field with an error or hands a CloseCashResult to
 * offer.
 */
#include "screens/till/close_cash_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "widgets/cash_amount_field.h"
#include "widgets/app_ui.h"

CloseCashDialog::CloseCashDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("closeCashDialog"));
    setIcon(QStringLiteral("lock_clock"));
    setTitle(QStringLiteral("إغلاق الصندوق"));

    auto* column = new QWidget(this);
    // The fixed width gives both fields one width, and the column is centred in the content
    // layout.
    column->setFixedWidth(390);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);

    countedField_ = new AppTextField(QStringLiteral("المبلغ المحسوب داخل الصندوق"), column);
    countedField_->setObjectName(QStringLiteral("closeCashCounted"));
    makeCashAmountEditor(countedField_);
    columnLayout->addWidget(countedField_);

    noteField_ =
        new AppTextField(QStringLiteral("ملاحظة اختيارية"), AppTextField::Mode::MultiLine, column);
    noteField_->setObjectName(QStringLiteral("closeCashNote"));
    noteField_->setMaxLines(2);
    columnLayout->addWidget(noteField_);
    contentLayout()->addWidget(column, 0, Qt::AlignHCenter);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("closeCashCancel"));
    confirm_ = addButton(QStringLiteral("تأكيد الإغلاق"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("closeCashConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &CloseCashDialog::submit);
    setInitialFocus(countedField_);
}

void CloseCashDialog::submit() {
    const std::optional<double> counted = readCashAmount(countedField_->text());
    // When readCashAmount can't read the text, the dialog stays open with the error on the field,
    // and nothing is offered.
    if (!counted) {
        countedField_->setErrorText(invalidCashAmountText);
        return;
    }
    const QString note = trimText(noteField_->text());
    // A note that trims to nothing, such as only spaces, is passed as no note instead of an empty
    // string.
    offer(CloseCashResult{.countedAmount = *counted,
                          .note = note.isEmpty() ? std::nullopt : std::optional(note)});
}

