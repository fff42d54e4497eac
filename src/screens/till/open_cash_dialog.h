#pragma once

#include "widgets/app_dialog.h"

class AppTextField;
class QPushButton;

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

private:
    AppTextField* amountField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
