#pragma once

#include "models/administration.h"
#include "widgets/app_dialog.h"

class AppTextField;
class OptionDropdown;
class QPushButton;
class QToolButton;

// Asks the display name, user name, password and role of a new account.
class UserDialog : public FormDialog<UserDraft> {
    Q_OBJECT

public:
    explicit UserDialog(QWidget* parent = nullptr);

    // Offers the draft, or shows each field's message.
    void submit();
    // Closing clears the password from its field, whatever the answer.
    void done(int result) override;

    AppTextField* displayNameField() const { return displayName_; }
    AppTextField* usernameField() const { return username_; }
    AppTextField* passwordField() const { return password_; }
    QToolButton* revealButton() const { return reveal_; }
    OptionDropdown* roleField() const { return role_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

private:
    void setPasswordHidden(bool hidden);

    AppTextField* displayName_ = nullptr;
    AppTextField* username_ = nullptr;
    AppTextField* password_ = nullptr;
    QToolButton* reveal_ = nullptr;
    OptionDropdown* role_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
    bool passwordHidden_ = true;
};
