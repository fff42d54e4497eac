#pragma once

#include "models/supplier.h"
#include "widgets/app_dialog.h"

class AppTextField;
class OptionDropdown;
class QLabel;
class QPushButton;

// How much to pay a supplier, by which method, with an optional reference and note. Cash is
// offered only when the till's cash session is open. It offers a SupplierPaymentDraft and
// sends nothing itself.
class SupplierPaymentDialog : public FormDialog<SupplierPaymentDraft> {
    Q_OBJECT

public:
    SupplierPaymentDialog(const Supplier& supplier, bool cashAllowed, QWidget* parent = nullptr);

    // Checks the amount and offers the draft, or shows why not.
    void submit();
    void chooseMethod(SupplierPaymentMethod method);

    SupplierPaymentMethod method() const { return method_; }
    // Whether the method can be chosen in the dropdown.
    bool isOffered(SupplierPaymentMethod method) const;

    QLabel* balanceLabel() const { return balance_; }
    OptionDropdown* methodField() const { return methodField_; }
    AppTextField* amountField() const { return amount_; }
    AppTextField* referenceField() const { return reference_; }
    AppTextField* noteField() const { return note_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    Supplier supplier_;
    bool cashAllowed_;
    SupplierPaymentMethod method_;
    QLabel* balance_ = nullptr;
    OptionDropdown* methodField_ = nullptr;
    AppTextField* amount_ = nullptr;
    AppTextField* reference_ = nullptr;
    AppTextField* note_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
