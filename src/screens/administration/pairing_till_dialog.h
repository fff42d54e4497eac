#pragma once

#include "models/administration.h"
#include "widgets/app_dialog.h"

#include <QList>

class OptionDropdown;
class QPushButton;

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
