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

// The devices the store server trusts: each with its till, switched off and on or deleted
// (never the device in use), and one-time pairing codes made for an active till, which a new
// device types at its login screen.
class DevicesPage : public BackOfficePage {
    Q_OBJECT

public:
    explicit DevicesPage(AppController& controller, QWidget* parent = nullptr);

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
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override;

private:
    RecordRow* makeRow();
    std::optional<RegisteredDevice> deviceOf(const RecordRow* row) const;
    bool isThisDevice(const RegisteredDevice& device) const;

    SwitchesInDoubt inDoubt_;
    QPushButton* refresh_ = nullptr;
    QPushButton* add_ = nullptr;
    RecordList* list_ = nullptr;
};
