#pragma once

#include "models/administration.h"
#include "widgets/app_dialog.h"

#include <QString>

class AppTextField;
class QPushButton;

// Asks a new password for one account. The text is never shown, and the field is cleared
// when the dialog closes.
class PasswordResetDialog : public FormDialog<QString> {
    Q_OBJECT

public:
    explicit PasswordResetDialog(const ManagedUser& user, QWidget* parent = nullptr);

    void submit();
    void done(int result) override;

    AppTextField* passwordField() const { return password_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* changeButton() const { return change_; }

private:
    AppTextField* password_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* change_ = nullptr;
};
