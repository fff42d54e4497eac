#pragma once

#include "models/sale.h"
#include "widgets/app_dialog.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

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
