#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/administration.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class AppTextField;
class OptionDropdown;
class QPushButton;
class QToolButton;
class RecordList;
class RecordRow;
class StatusSwitch;

// The shop's user accounts with their roles and status: new accounts through UserDialog,
// accounts switched on and off, and a new password for any account through
// PasswordResetDialog. The passwords pass through on their way to the server and are kept
// nowhere.
class UsersScreen : public BackOfficePage {
    Q_OBJECT

public:
    explicit UsersScreen(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> createUser();
    QCoro::Task<void> resetPassword(ManagedUser user);
    QCoro::Task<void> switchUser(ManagedUser user, bool on);

    QPushButton* newButton() const { return new_; }
    RecordList* list() const { return list_; }
    static StatusSwitch* switchOf(RecordRow* row);
    static QToolButton* passwordButtonOf(RecordRow* row);

protected:
    void buildContent() override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    RecordRow* makeRow();
    std::optional<ManagedUser> userOf(const RecordRow* row) const;

    bool loaded_ = false;
    QPushButton* new_ = nullptr;
    RecordList* list_ = nullptr;
};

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

protected:
    void showEvent(QShowEvent* event) override;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* password_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* change_ = nullptr;
};
