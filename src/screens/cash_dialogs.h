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

    friend bool operator==(const CloseCashResult&, const CloseCashResult&) = default;
};

// Reads a cash amount as typed: trimmed, "," as decimal point, a finite number not below 0.
std::optional<double> readCashAmount(const QString& text);

// Asks the opening amount of the current till's cash session. It only collects and checks the
// amount; the caller opens the cash with it.
class OpenCashDialog : public FormDialog<double> {
    Q_OBJECT

public:
    explicit OpenCashDialog(QWidget* parent = nullptr);

    // Offers the amount when it is accepted; otherwise shows the error.
    void submit();

    AppTextField* amountField() const { return amountField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* amountField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Asks the amount counted in the drawer and an optional note that end the cash session.
class CloseCashDialog : public FormDialog<CloseCashResult> {
    Q_OBJECT

public:
    explicit CloseCashDialog(QWidget* parent = nullptr);

    void submit();

    AppTextField* countedField() const { return countedField_; }
    AppTextField* noteField() const { return noteField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* countedField_ = nullptr;
    AppTextField* noteField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
