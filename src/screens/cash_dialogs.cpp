#include "screens/cash_dialogs.h"

#include "core/text.h"
#include "widgets/app_ui.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString invalidAmountText = QStringLiteral("أدخل مبلغًا صحيحًا.");

void makeAmountEditor(AppTextField* field) {
    // Amounts read left to right inside the Arabic dialog ("-5", not "5-").
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

}  // namespace

std::optional<double> readCashAmount(const QString& text) {
    const std::optional<double> value = parseNumber(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

OpenCashDialog::OpenCashDialog(QWidget* parent) : AppDialog(parent) {
    setObjectName(QStringLiteral("openCashDialog"));
    setIcon(QStringLiteral("lock_open"));
    setTitle(QStringLiteral("فتح الصندوق"));

    amountField_ = new AppTextField(QStringLiteral("الرصيد الافتتاحي بالدينار"), this);
    amountField_->setObjectName(QStringLiteral("openCashAmount"));
    amountField_->setFixedWidth(360);
    amountField_->setText(QStringLiteral("0"));
    makeAmountEditor(amountField_);
    contentLayout()->addWidget(amountField_, 0, Qt::AlignHCenter);
    connect(amountField_, &AppTextField::returnPressed, this, &OpenCashDialog::submit);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("openCashCancel"));
    confirm_ = addButton(QStringLiteral("فتح"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("openCashConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &OpenCashDialog::submit);
}

QCoro::Task<std::optional<double>> OpenCashDialog::ask(QWidget* parent) {
    const QPointer<OpenCashDialog> dialog = new OpenCashDialog(parent);
    QCoro::Task<std::optional<double>> asking = dialog->run();
    const std::optional<double> amount = co_await std::move(asking);
    if (dialog != nullptr) {
        dialog->deleteLater();
    }
    co_return amount;
}

QCoro::Task<std::optional<double>> OpenCashDialog::run() {
    const QPointer<OpenCashDialog> self(this);
    QCoro::Task<int> running = AppDialog::run();
    const int result = co_await std::move(running);
    if (self == nullptr || result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return self->accepted_;
}

void OpenCashDialog::submit() {
    const std::optional<double> amount = readCashAmount(amountField_->text());
    if (!amount) {
        amountField_->setErrorText(invalidAmountText);
        return;
    }
    accepted_ = amount;
    accept();
}

void OpenCashDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    amountField_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------

CloseCashDialog::CloseCashDialog(QWidget* parent) : AppDialog(parent) {
    setObjectName(QStringLiteral("closeCashDialog"));
    setIcon(QStringLiteral("lock_clock"));
    setTitle(QStringLiteral("إغلاق الصندوق"));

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

QCoro::Task<std::optional<CloseCashResult>> CloseCashDialog::ask(QWidget* parent) {
    const QPointer<CloseCashDialog> dialog = new CloseCashDialog(parent);
    QCoro::Task<std::optional<CloseCashResult>> asking = dialog->run();
    std::optional<CloseCashResult> result = co_await std::move(asking);
    if (dialog != nullptr) {
        dialog->deleteLater();
    }
    co_return result;
}

QCoro::Task<std::optional<CloseCashResult>> CloseCashDialog::run() {
    const QPointer<CloseCashDialog> self(this);
    QCoro::Task<int> running = AppDialog::run();
    const int result = co_await std::move(running);
    if (self == nullptr || result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return self->accepted_;
}

void CloseCashDialog::submit() {
    const std::optional<double> counted = readCashAmount(countedField_->text());
    if (!counted) {
        countedField_->setErrorText(invalidAmountText);
        return;
    }
    const QString note = trimText(noteField_->text());
    accepted_ = CloseCashResult{.countedAmount = *counted,
                                .note = note.isEmpty() ? std::nullopt : std::optional(note)};
    accept();
}

void CloseCashDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    countedField_->setFocus(Qt::OtherFocusReason);
}
