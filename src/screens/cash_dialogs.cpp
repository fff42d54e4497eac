/*
 * Provides the two dialogs that open and close a cash session, and both check the typed amount
 * with readCashAmount before offering a result to the FormDialog base. Each submit either marks
 * the amount field with one shared error text and keeps the dialog open, or calls offer with the
 * parsed value. The close dialog also bundles a trimmed, optional note with the amount. Both
 * dialogs move keyboard focus to their amount field each time they are shown, after the base show
 * handling.
 */
#include "screens/cash_dialogs.h"

#include "core/text.h"
#include "widgets/app_ui.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString invalidAmountText = QStringLiteral("أدخل مبلغًا صحيحًا.");

// Both dialogs use this so their amount fields behave alike. The input hint only guides input
// methods; bad text is turned down by readCashAmount.
void makeAmountEditor(AppTextField* field) {
    // Amounts read left to right inside the Arabic dialog ("-5", not "5-").
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

}  // namespace

// Rejects what parseNumber cannot read and any negative value, so "-5" gives nothing while "0"
// passes as a valid opening or counted amount.
std::optional<double> readCashAmount(const QString& text) {
    const std::optional<double> value = parseNumber(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

OpenCashDialog::OpenCashDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("openCashDialog"));
    setIcon(QStringLiteral("lock_open"));
    setTitle(QStringLiteral("فتح الصندوق"));

    amountField_ = new AppTextField(QStringLiteral("الرصيد الافتتاحي بالدينار"), this);
    amountField_->setObjectName(QStringLiteral("openCashAmount"));
    amountField_->setFixedWidth(360);
    // Starts at 0, so a till with no opening float can be opened by confirming straight away.
    amountField_->setText(QStringLiteral("0"));
    makeAmountEditor(amountField_);
    contentLayout()->addWidget(amountField_, 0, Qt::AlignHCenter);
    // Enter in the field submits just like the confirm button; on bad input both leave the dialog
    // open with the error shown.
    connect(amountField_, &AppTextField::returnPressed, this, &OpenCashDialog::submit);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("openCashCancel"));
    confirm_ = addButton(QStringLiteral("فتح"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("openCashConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &OpenCashDialog::submit);
}

void OpenCashDialog::submit() {
    const std::optional<double> amount = readCashAmount(amountField_->text());
    if (!amount) {
        amountField_->setErrorText(invalidAmountText);
        return;
    }
    offer(*amount);
}

void OpenCashDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    amountField_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------

CloseCashDialog::CloseCashDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("closeCashDialog"));
    setIcon(QStringLiteral("lock_clock"));
    setTitle(QStringLiteral("إغلاق الصندوق"));

    // The fields sit in a fixed-width inner column, so both share one width and are centred
    // together in the dialog.
    auto* column = new QWidget(this);
    column->setFixedWidth(390);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);

    countedField_ = new AppTextField(QStringLiteral("المبلغ المحسوب داخل الصندوق"), column);
    countedField_->setObjectName(QStringLiteral("closeCashCounted"));
    makeAmountEditor(countedField_);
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
}

void CloseCashDialog::submit() {
    const std::optional<double> counted = readCashAmount(countedField_->text());
    if (!counted) {
        countedField_->setErrorText(invalidAmountText);
        return;
    }
    const QString note = trimText(noteField_->text());
    // A blank note becomes nullopt rather than an empty string, so "  " and "" give the same
    // result as no note at all.
    offer(CloseCashResult{.countedAmount = *counted,
                          .note = note.isEmpty() ? std::nullopt : std::optional(note)});
}

void CloseCashDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    countedField_->setFocus(Qt::OtherFocusReason);
}
