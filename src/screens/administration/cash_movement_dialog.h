#pragma once

#include "models/cash_movement.h"
#include "widgets/app_dialog.h"

class AppTextField;
class OptionDropdown;
class QPushButton;

// Asks the type, amount, category and note of a new cash movement.
class CashMovementDialog : public FormDialog<CashMovementDraft> {
    Q_OBJECT

public:
    explicit CashMovementDialog(QWidget* parent = nullptr);

    // Offers the draft when every field is valid; otherwise shows the messages under the
    // fields.
    void submit();

    OptionDropdown* typeField() const { return type_; }
    AppTextField* amountField() const { return amount_; }
    AppTextField* categoryField() const { return category_; }
    AppTextField* noteField() const { return note_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

private:
    OptionDropdown* type_ = nullptr;
    AppTextField* amount_ = nullptr;
    AppTextField* category_ = nullptr;
    AppTextField* note_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
