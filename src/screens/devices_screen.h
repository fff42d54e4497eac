#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/administration.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class OptionDropdown;
class QLabel;
class QPushButton;
class RecordList;
class RecordRow;
class StatusSwitch;

// The devices the store server trusts: each with its till, switched off and on or deleted
// (never the device in use), and one-time pairing codes made for an active till, which a new
// device types at its login screen.
class DevicesScreen : public BackOfficePage {
    Q_OBJECT

public:
    explicit DevicesScreen(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> createPairingCode();
    QCoro::Task<void> switchDevice(RegisteredDevice device, bool on);
    QCoro::Task<void> deleteDevice(RegisteredDevice device);

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* addButton() const { return add_; }
    RecordList* list() const { return list_; }
    static StatusSwitch* switchOf(RecordRow* row);
    static QPushButton* deleteButtonOf(RecordRow* row);
    static QPushButton* ownDeviceButtonOf(RecordRow* row);

protected:
    void buildContent() override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override;

private:
    RecordRow* makeRow();
    std::optional<RegisteredDevice> deviceOf(const RecordRow* row) const;
    bool isThisDevice(const RegisteredDevice& device) const;

    QPushButton* refresh_ = nullptr;
    QPushButton* add_ = nullptr;
    RecordList* list_ = nullptr;
};

// Chooses the active till a pairing code is made for.
class PairingTillDialog : public FormDialog<qint64> {
    Q_OBJECT

public:
    PairingTillDialog(const QList<ManagedRegister>& activeTills, QWidget* parent = nullptr);

    // Offers the chosen till's id ("إنشاء").
    void submit();

    OptionDropdown* tillField() const { return till_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

private:
    OptionDropdown* till_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};

// Shows a one-time pairing code until "تم". A click outside leaves it open, and the code
// reaches the clipboard only through "نسخ".
class PairingCodeDialog : public AppDialog {
    Q_OBJECT

public:
    explicit PairingCodeDialog(const PairingCode& code, QWidget* parent = nullptr);

    QLabel* codeLabel() const { return code_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* doneButton() const { return done_; }

private:
    QLabel* code_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* done_ = nullptr;
};
