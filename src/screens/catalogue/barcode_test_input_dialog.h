#pragma once

#include "widgets/app_dialog.h"

#include <QString>

class AppTextField;
class QPushButton;

// Takes one code scanned from a real scale label or typed by hand; offers it trimmed.
class BarcodeTestInputDialog : public FormDialog<QString> {
    Q_OBJECT

public:
    explicit BarcodeTestInputDialog(QWidget* parent = nullptr);

    // Blank: nothing happens and the dialog stays open.
    void submit();
    AppTextField* codeField() const { return code_; }
    QPushButton* analyseButton() const { return analyse_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    AppTextField* code_ = nullptr;
    QPushButton* analyse_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
