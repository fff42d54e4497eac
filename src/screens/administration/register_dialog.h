#pragma once

#include "models/administration.h"
#include "widgets/app_dialog.h"

class AppTextField;
class QPushButton;

// Asks the name and the device code of a new till.
class RegisterDialog : public FormDialog<RegisterDraft> {
    Q_OBJECT

public:
    explicit RegisterDialog(QWidget* parent = nullptr);

    // Offers the cleaned draft, or shows the one message.
    void submit();

    AppTextField* nameField() const { return name_; }
    AppTextField* codeField() const { return code_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

private:
    AppTextField* name_ = nullptr;
    AppTextField* code_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};
