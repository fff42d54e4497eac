#pragma once

#include "models/session.h"
#include "widgets/app_dialog.h"

class AppTextField;
class QPushButton;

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

private:
    AppTextField* countedField_ = nullptr;
    AppTextField* noteField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
