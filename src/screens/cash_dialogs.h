#pragma once

#include "widgets/app_dialog.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppTextField;
class QPushButton;

// The answer of CloseCashDialog.
struct CloseCashResult {
    // Finite and not negative.
    double countedAmount = 0;
    // Trimmed; absent when the trimmed note is empty.
    std::optional<QString> note;
};

// Reads a cash amount as typed: trimmed, "," as decimal point, a finite number not below 0.
std::optional<double> readCashAmount(const QString& text);

// Asks the opening amount of the current till's cash session. It only collects and checks the
// amount; the caller opens the cash with it.
class OpenCashDialog : public AppDialog {
    Q_OBJECT

public:
    explicit OpenCashDialog(QWidget* parent = nullptr);

    // Opens a dialog over the parent's window; the amount, or nothing when it was cancelled or
    // dismissed. The dialog is deleted afterwards.
    static QCoro::Task<std::optional<double>> ask(QWidget* parent);
    // Opens this dialog and completes likewise; the dialog is left to its owner.
    QCoro::Task<std::optional<double>> run();

    // Closes with the amount when it is accepted; otherwise shows the error and stays open.
    void submit();

    AppTextField* amountField() const { return amountField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    std::optional<double> acceptedAmount() const { return accepted_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* amountField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    std::optional<double> accepted_;
};

// Asks the amount counted in the drawer and an optional note that end the cash session.
class CloseCashDialog : public AppDialog {
    Q_OBJECT

public:
    explicit CloseCashDialog(QWidget* parent = nullptr);

    static QCoro::Task<std::optional<CloseCashResult>> ask(QWidget* parent);
    QCoro::Task<std::optional<CloseCashResult>> run();

    void submit();

    AppTextField* countedField() const { return countedField_; }
    AppTextField* noteField() const { return noteField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    const std::optional<CloseCashResult>& acceptedResult() const { return accepted_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* countedField_ = nullptr;
    AppTextField* noteField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    std::optional<CloseCashResult> accepted_;
};
