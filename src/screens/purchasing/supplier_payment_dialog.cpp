/*
 * Collects one payment to a supplier and hands it on as a SupplierPaymentDraft through
 * FormDialog's offer once the amount passes its check. The constructor builds a balance banner, a
 * method dropdown, and amount, reference and note fields. method_ holds the chosen method, and
 * chooseMethod keeps it and the dropdown in step. submit parses the amount, has
 * supplierPaymentAmountError judge it against the supplier's balance, and either shows the error
 * under the amount field or offers the draft.
 */
#include "screens/purchasing/supplier_payment_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

SupplierPaymentDialog::SupplierPaymentDialog(const Supplier& supplier, bool cashAllowed,
                                             QWidget* parent)
    : FormDialog(parent),
      supplier_(supplier),
      cashAllowed_(cashAllowed),
      method_(cashAllowed ? SupplierPaymentMethod::cash : SupplierPaymentMethod::bank) {
    setObjectName(QStringLiteral("supplierPaymentDialog"));
    setIcon(QStringLiteral("payments"));
    setTitle(QStringLiteral("دفعة إلى ") + supplier_.name);

    auto* content = new QWidget(this);
    content->setFixedWidth(500);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    balance_ = makeLabel(QStringLiteral("الرصيد المستحق: ") + formatMoney(supplier_.balance),
                         AppTheme::TextRole::TitleSmall, content);
    balance_->setObjectName(QStringLiteral("paymentBalance"));
    balance_->setAttribute(Qt::WA_StyledBackground);
    balance_->setContentsMargins(14, 10, 14, 10);
    balance_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;")
            .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::deepOrange, 0.1))));
    column->addWidget(balance_);

    methodField_ = new OptionDropdown(QStringLiteral("طريقة الدفع"), content);
    methodField_->setObjectName(QStringLiteral("paymentMethod"));
    methodField_->setNoneEntry(std::nullopt);
    QList<DropdownOption> options;
    for (const SupplierPaymentMethod method : supplierPaymentMethods()) {
        // Cash stays in the list when it cannot be used, under a label that says why, and is
        // disabled below rather than dropped.
        const bool unavailableCash = method == SupplierPaymentMethod::cash && !cashAllowed_;
        options.push_back({wireCode(method), unavailableCash
                                                 ? QStringLiteral("نقدي — يتطلب صندوقًا مفتوحًا")
                                                 : label(method)});
    }
    methodField_->setOptions(options);
    if (!cashAllowed_) {
        // Cash leaves the drawer of an open cash session only.
        if (auto* model = qobject_cast<QStandardItemModel*>(methodField_->model())) {
            const int index = methodField_->findData(
                QVariant::fromValue<qint64>(wireCode(SupplierPaymentMethod::cash)));
            // findData gives -1 when no item carries cash's code, and the lookup is skipped in
            // that case.
            if (QStandardItem* item = index >= 0 ? model->item(index) : nullptr) {
                item->setEnabled(false);
            }
        }
    }
    // This runs after setOptions so the value can be matched to an existing option, making the
    // shown choice agree with method_.
    methodField_->setValue(wireCode(method_));
    // A cleared choice, an empty optional, is ignored, and method_ keeps its value.
    connect(methodField_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        if (code) {
            chooseMethod(supplierPaymentMethodFromCode(*code));
        }
    });
    column->addWidget(methodField_);

    amount_ = new AppTextField(QStringLiteral("المبلغ بالدينار"), content);
    amount_->setObjectName(QStringLiteral("paymentAmount"));
    // Digits are edited left to right inside the right-to-left form.
    amount_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    amount_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Enter in the amount field submits the same way the confirm button does.
    connect(amount_, &AppTextField::returnPressed, this, &SupplierPaymentDialog::submit);
    column->addWidget(amount_);

    reference_ = new AppTextField(QStringLiteral("مرجع الدفع اختياري"), content);
    reference_->setObjectName(QStringLiteral("paymentReference"));
    reference_->setHint(QStringLiteral("رقم التحويل أو وصل الدفع"));
    // The field limits match the draft's limits, so typed text never exceeds what the draft
    // allows.
    reference_->setMaxLength(SupplierPaymentDraft::referenceMaxLength);
    column->addWidget(reference_);

    note_ =
        new AppTextField(QStringLiteral("ملاحظة اختيارية"), AppTextField::Mode::MultiLine, content);
    note_->setObjectName(QStringLiteral("paymentNote"));
    note_->setMaxLines(2);
    note_->setMaxLength(SupplierPaymentDraft::noteMaxLength);
    column->addWidget(note_);
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("paymentCancel"));
    confirm_ = addButton(QStringLiteral("تسجيل الدفعة"), AppTheme::ButtonKind::Filled);
    confirm_->setObjectName(QStringLiteral("paymentConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &SupplierPaymentDialog::submit);
    setInitialFocus(amount_);
}

bool SupplierPaymentDialog::isOffered(SupplierPaymentMethod method) const {
    return method != SupplierPaymentMethod::cash || cashAllowed_;
}

// A method that is not offered leaves method_ unchanged, and the dropdown is reset to method_ in
// either case. For example, picking cash while cash is not allowed snaps the dropdown back to
// bank.
void SupplierPaymentDialog::chooseMethod(SupplierPaymentMethod method) {
    if (isOffered(method)) {
        method_ = method;
    }
    methodField_->setValue(wireCode(method_));
}

void SupplierPaymentDialog::submit() {
    // parseNumber can give an empty optional for unreadable text. *amount is read below only after
    // supplierPaymentAmountError has returned empty text for that value.
    const std::optional<double> amount = parseNumber(amount_->text());
    const QString error = supplierPaymentAmountError(amount, supplier_.balance);
    if (!error.isEmpty()) {
        amount_->setErrorText(error);
        return;
    }
    // Any error left from an earlier attempt is cleared before the draft goes out.
    amount_->setErrorText(QString());
    // Empty reference and note texts pass through nullableText, and supplierId comes from the
    // supplier given at construction. offer only hands the draft to the dialog's runner.
    offer(SupplierPaymentDraft{.method = method_,
                               .amount = *amount,
                               .reference = nullableText(reference_->text()),
                               .note = nullableText(note_->text()),
                               .supplierId = supplier_.id});
}

