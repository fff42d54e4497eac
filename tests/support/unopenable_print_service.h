#pragma once

#include <QPrintDialog>

#include "platform_ui/system_label_print_service.h"

// The system print flow with a dialog that never comes up, as a system dialog that fails to
// open.
class UnopenablePrintService : public SystemLabelPrintService {
    class Dialog : public QPrintDialog {
    public:
        using QPrintDialog::QPrintDialog;
        void setVisible(bool) override {}
    };

protected:
    QPrintDialog* makeDialog(QPrinter* printer, QWidget* parent) override {
        return new Dialog(printer, parent);
    }
};
