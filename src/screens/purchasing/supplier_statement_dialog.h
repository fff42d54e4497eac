#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/change_description.h"
#include "models/supplier.h"
#include "widgets/app_dialog.h"

class AppController;
class AppStatCard;
class QLabel;
class QPushButton;
class QStackedWidget;
class VirtualTileList;

// A supplier's account: the totals of purchases and payments, the balance due and the ledger,
// loaded through the purchasing feature and kept here; a payment is recorded from it through
// SupplierPaymentDialog, after which the statement is loaded again. It shows its own failures.
// Shown with showOnce.
class SupplierStatementDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr int contentWidth = 920;
    static constexpr int contentHeight = 590;
    static const QString loadFailedText;     // "تعذر تحميل كشف حساب المورد."
    static const QString paymentFailedText;  // "تعذر تسجيل دفعة المورد."

    SupplierStatementDialog(AppController& controller, Supplier supplier,
                            QWidget* parent = nullptr);

    QCoro::Task<void> loadStatement();
    // Records a payment through SupplierPaymentDialog, then loads the statement again. The
    // saving flag stands while the payment is with the server and the statement reloads.
    QCoro::Task<void> addPayment();

    enum class View { Loading, Failure, Statement };
    View view() const;
    const std::optional<SupplierStatement>& statement() const { return statement_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    const std::optional<QString>& errorText() const { return error_; }

    AppStatCard* purchasesCard() const { return purchasesCard_; }
    AppStatCard* paymentsCard() const { return paymentsCard_; }
    AppStatCard* balanceCard() const { return balanceCard_; }
    VirtualTileList* ledger() const { return ledger_; }
    QLabel* noEntriesLabel() const { return noEntries_; }
    QLabel* failureLabel() const { return failureText_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* payButton() const { return pay_; }

private:
    // The load of a change's lost answer: its failure fails it.
    QCoro::Task<void> reloadStatement();
    // Sends the payment through the feature's `send`, with the saving flag raised.
    QCoro::Task<Recorded<SupplierPayment>> sendPayment(
        std::function<QCoro::Task<Recorded<SupplierPayment>>(SupplierPaymentDraft)> send,
        SupplierPaymentDraft draft);
    void setSaving(bool saving);
    QWidget* buildStatement();
    QWidget* buildFailure();
    void showState();

    AppController& controller_;
    Supplier supplier_;
    std::optional<SupplierStatement> statement_;
    bool loading_ = true;
    bool saving_ = false;
    std::optional<QString> error_;

    QStackedWidget* area_ = nullptr;
    QWidget* spinnerView_ = nullptr;
    QWidget* failureView_ = nullptr;
    QWidget* statementView_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* retry_ = nullptr;
    AppStatCard* purchasesCard_ = nullptr;
    AppStatCard* paymentsCard_ = nullptr;
    AppStatCard* balanceCard_ = nullptr;
    QStackedWidget* entriesArea_ = nullptr;
    QLabel* noEntries_ = nullptr;
    VirtualTileList* ledger_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* pay_ = nullptr;
};
