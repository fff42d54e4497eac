#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/administration.h"
#include "widgets/back_office_page.h"
#include "widgets/status_switch.h"

class AppController;
class QPushButton;
class QToolButton;
class RecordList;
class RecordRow;

// The shop's user accounts with their roles and status: new accounts through UserDialog,
// accounts switched on and off, and a new password for any account through
// PasswordResetDialog. The passwords pass through on their way to the server and are kept
// nowhere.
class UsersPage : public BackOfficePage {
    Q_OBJECT

public:
    explicit UsersPage(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> createUser();
    QCoro::Task<void> resetPassword(ManagedUser user);
    QCoro::Task<void> switchUser(ManagedUser user, bool on);

    QPushButton* newButton() const { return new_; }
    RecordList* list() const { return list_; }
    static StatusSwitch* switchOf(RecordRow* row);
    static QToolButton* passwordButtonOf(RecordRow* row);

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    RecordRow* makeRow();
    std::optional<ManagedUser> userOf(const RecordRow* row) const;

    SwitchesInDoubt inDoubt_;
    QPushButton* new_ = nullptr;
    RecordList* list_ = nullptr;
};
