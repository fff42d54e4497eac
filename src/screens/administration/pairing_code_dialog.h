#pragma once

#include "models/administration.h"
#include "widgets/app_dialog.h"

class QLabel;
class QPushButton;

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
