#pragma once

#include "widgets/app_dialog.h"

#include <QString>

class AppTextField;

// Asks for the eight-digit pairing code made on the owner's device.
class PairingDialog : public FormDialog<QString> {
    Q_OBJECT

public:
    static constexpr int codeLength = 8;

    explicit PairingDialog(QWidget* parent = nullptr);

    // Offers the trimmed code when it is exactly eight digits; otherwise shows why.
    void confirm();

    AppTextField* codeField() const { return codeField_; }

private:
    AppTextField* codeField_ = nullptr;
};
