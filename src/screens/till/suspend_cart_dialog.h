#pragma once

#include "widgets/app_dialog.h"

#include <QString>

class AppTextField;
class QPushButton;

// Asks an optional name for the cart about to be parked.
class SuspendCartDialog : public FormDialog<QString> {
    Q_OBJECT

public:
    static constexpr int maxNameLength = 120;

    explicit SuspendCartDialog(QWidget* parent = nullptr);

    // Offers the trimmed name (possibly empty).
    void submit();

    AppTextField* nameField() const { return nameField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    AppTextField* nameField_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
