#pragma once

#include <QAbstractButton>

// An on/off switch that shows the state last loaded from the server and never flips itself:
// a tap emits toggleRequested() with the opposite value, and the switch keeps showing the old
// one until the page hands it the reloaded state with setOn(). The page also decides when it is
// enabled (not while an action runs, for example); a disabled switch still shows its state.
// To a screen reader it is a check box whose checked state is the one shown, and its press and
// toggle actions ask like a tap (AppAccessibility).
//
//   auto* active = new StatusSwitch();
//   active->setOn(till.isActive);
//   active->setEnabled(!controller.busy() && !till.hasOpenCashSession);
//   connect(active, &StatusSwitch::toggleRequested, this, [=](bool on) {
//       fireAndForget(controller.setRegisterStatus(till, on));
//   });
class StatusSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit StatusSwitch(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Checkable only to show its state: a tap never checks it.
    void nextCheckState() override {}
};
