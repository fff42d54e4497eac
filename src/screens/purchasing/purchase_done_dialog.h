#pragma once

#include "models/purchase.h"
#include "widgets/app_dialog.h"

class QLabel;
class QPushButton;

// The outcome of a recorded purchase: its number (selectable), its total and the note that
// stock and costs followed; "حسنًا" closes it. Shown with showOnce.
class PurchaseDoneDialog : public AppDialog {
    Q_OBJECT

public:
    PurchaseDoneDialog(const PurchaseResult& result, QWidget* parent = nullptr);

    QLabel* numberLabel() const { return number_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLabel* number_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* ok_ = nullptr;
};
