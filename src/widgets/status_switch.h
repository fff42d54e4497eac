#pragma once

#include <QAbstractButton>
#include <QHash>

// An on/off switch that shows the state last loaded from the server and never flips itself:
// a tap emits toggleRequested() with the opposite value, and the switch keeps showing the old
// one until the page hands it the reloaded state with setOn(). The page also decides when it is
// enabled (not while an action runs, for example); a disabled switch still shows its state.
// To a screen reader it is a check box whose checked state is the one shown, and its press and
// toggle actions ask like a tap (AppAccessibility).
// Where a change's answer was lost and its list could not be read, the page marks the state
// unknown: the thumb stands in the middle and a reader hears "mixed" and why, until the page
// has read the list. A switch held disabled for a reason (a till with its cash open) says it,
// as a tool tip and to a reader.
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
    // A tap while unknown asks again for the opposite of the last state read.
    void setUnknown(bool unknown);
    bool isUnknown() const { return unknown_; }
    // Why it is disabled; empty where nothing but a running action holds it. This and
    // setUnknown() set its tool tip and its description for a reader.
    void setDisabledReason(const QString& reason);
    QString disabledReason() const { return disabledReason_; }

    static const QString unknownText;  // "لم يُعرف بعد إن سُجّل التغيير؛ …"

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Checkable only to show its state: a tap never checks it.
    void nextCheckState() override {}

private:
    void describe();

    bool unknown_ = false;
    QString disabledReason_;
};

// The records of a list whose switch shows an unknown state: a change's answer was lost and the
// list has not been read since. Each mark keeps how often the list had been read then; a later
// read ends it, as does a change of the record recorded since.
class SwitchesInDoubt {
public:
    // After a switch's change ended: a recorded change ends the record's doubt; a lost answer
    // with no read of the list since the change was sent (`readBefore`) begins one.
    void settle(qint64 id, bool recorded, bool answerLost, quint64 readBefore, quint64 readNow) {
        if (recorded) {
            marks_.remove(id);
        } else if (answerLost && readNow == readBefore) {
            marks_.insert(id, readNow);
        }
    }
    bool isUnknown(qint64 id, quint64 listReads) const {
        const auto found = marks_.constFind(id);
        return found != marks_.constEnd() && *found == listReads;
    }

private:
    QHash<qint64, quint64> marks_;
};
