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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setErrorText(const QString& text);
    void refresh();

    double subtotal_;
    int method_ = cashMethod;
    QString errorText_;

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
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Shows a recorded sale as the server reported it and offers to print its receipt. A click
// outside it counts as not printing; "طباعة الوصل" offers true.
class SaleDoneDialog : public FormDialog<bool> {
    Q_OBJECT

public:
    // Prints the receipt of the sale (typically: fetch its details, then ReceiptPrinter).
    using PrintReceipt = std::function<QCoro::Task<void>()>;

    explicit SaleDoneDialog(const SaleResult& result, QWidget* parent = nullptr);

    // Opens a dialog over the parent's window and completes with true when the cashier chose to
    // print. With a print action, that choice then runs it (the dialog is gone by then) and
    // waits for it; its failure propagates.
    static QCoro::Task<bool> askToPrint(QWidget* parent, SaleResult result,
                                        PrintReceipt print = {});

    // "دفع مختلط" for two payments or more, the method's label for one, empty for none.
    static QString paymentText(const SaleResult& result);

    const SaleResult& result() const { return result_; }
    QLabel* saleNumberLabel() const { return saleNumber_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* paymentLabel() const { return payment_; }
    QLabel* changeLabel() const { return change_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* newSaleButton() const { return newSale_; }

private:
    SaleResult result_;
    QLabel* saleNumber_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* payment_ = nullptr;
    QLabel* change_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* newSale_ = nullptr;
};
