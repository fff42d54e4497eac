#pragma once

#include "models/sale.h"
#include "widgets/app_dialog.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppTextField;
class QButtonGroup;
class QLabel;
class QPushButton;

// Takes the invoice discount and the payment of a cart (cash, card, or cash and card) and
// answers the payments, the cash received and the discount. It records nothing itself; a click
// outside it does not close it.
class CheckoutPaymentDialog : public FormDialog<CheckoutPayment> {
    Q_OBJECT

public:
    enum Method { cashMethod = 1, cardMethod = 2, mixedMethod = 3 };

    // `subtotal` is the cart's, unrounded; it stays fixed for the life of the dialog.
    explicit CheckoutPaymentDialog(double subtotal, QWidget* parent = nullptr);

    // Checks the discount and the tender and offers the payment, or shows why not.
    void submit();
    // Chooses a method as its segment does.
    void selectMethod(int method);
    // Puts the proposed tender for the payable total into the fields.
    void syncTenderToPayableTotal();
    // Shows the payment a sale awaiting its answer was sent with and offers only it: the retry
    // must be the same sale. Nothing can be changed afterwards.
    void holdPayment(const CheckoutPayment& payment);
    bool isHeld() const { return held_.has_value(); }

    int method() const { return method_; }
    // Readings of the fields, all money rounded to two decimals; a field that holds no finite
    // number counts as 0.
    double subtotal() const;
    double discountAmount() const;
    double payableTotal() const;
    // The payable total, 0 when it is negative.
    double shownPayable() const;
    double cashPart() const;
    double received() const;
    double cardPart() const;
    double change() const;
    QString errorText() const { return errorText_; }

    AppTextField* discountField() const { return discountField_; }
    AppTextField* cashPartField() const { return cashPartField_; }
    AppTextField* receivedField() const { return receivedField_; }
    QPushButton* methodButton(int method) const;
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    QLabel* subtotalLabel() const { return subtotalValue_; }
    QLabel* payableLabel() const { return payableValue_; }
    QLabel* cardPartLabel() const { return cardPartLabel_; }
    QLabel* changeLabel() const { return changeValue_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLabel* heldNote() const { return heldNote_; }

private:
    void setErrorText(const QString& text);
    void refresh();

    double subtotal_;
    int method_ = cashMethod;
    QString errorText_;
    std::optional<CheckoutPayment> held_;

    QLabel* subtotalValue_ = nullptr;
    AppTextField* discountField_ = nullptr;
    QLabel* payableValue_ = nullptr;
    QButtonGroup* methods_ = nullptr;
    QWidget* cashPartArea_ = nullptr;
    AppTextField* cashPartField_ = nullptr;
    QLabel* cardPartLabel_ = nullptr;
    QWidget* receivedArea_ = nullptr;
    AppTextField* receivedField_ = nullptr;
    QLabel* changeValue_ = nullptr;
    QWidget* cardNote_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* heldNote_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
