#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/administration.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class AppTextField;
class QPushButton;
class RecordList;
class RecordRow;
class StatusSwitch;

// The shop's tills as the administrator manages them: each with its device code, whether a
// cash session is open on it and a switch for whether it is active; new tills through
// RegisterDialog.
class RegistersScreen : public BackOfficePage {
    Q_OBJECT

public:
    explicit RegistersScreen(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> createRegister();
    QCoro::Task<void> switchTill(ManagedRegister till, bool on);

    QPushButton* newButton() const { return new_; }
    RecordList* list() const { return list_; }
    static StatusSwitch* switchOf(RecordRow* row);

protected:
    void buildContent() override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    RecordRow* makeRow();

    bool loaded_ = false;
    QPushButton* new_ = nullptr;
    RecordList* list_ = nullptr;
};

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* name_ = nullptr;
    AppTextField* code_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};
