#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/administration.h"
#include "widgets/back_office_page.h"
#include "widgets/status_switch.h"

class AppController;
class QPushButton;
class RecordList;
class RecordRow;

// The shop's tills as the administrator manages them: each with its device code, whether a
// cash session is open on it and a switch for whether it is active; new tills through
// RegisterDialog.
class RegistersPage : public BackOfficePage {
    Q_OBJECT

public:
    explicit RegistersPage(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> createRegister();
    QCoro::Task<void> switchTill(ManagedRegister till, bool on);

    QPushButton* newButton() const { return new_; }
    RecordList* list() const { return list_; }
    static StatusSwitch* switchOf(RecordRow* row);

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    RecordRow* makeRow();

    SwitchesInDoubt inDoubt_;
    QPushButton* new_ = nullptr;
    RecordList* list_ = nullptr;
};
