#pragma once

#include "models/scale_barcode.h"
#include "widgets/app_dialog.h"

#include <QString>

class QLabel;
class QPushButton;

// The server's reading of a tested code; shown with showOnce.
class BarcodeTestResultDialog : public AppDialog {
    Q_OBJECT

public:
    BarcodeTestResultDialog(const ScaleBarcodeResolution& resolution,
                            const ScaleBarcodeProfile& profile, QWidget* parent = nullptr);

    // The body's text: five lines for a match, the server's message otherwise.
    static QString bodyText(const ScaleBarcodeResolution& resolution,
                            const ScaleBarcodeProfile& profile);
    QLabel* bodyLabel() const { return body_; }
    QPushButton* closeButton() const { return close_; }

private:
    QLabel* body_ = nullptr;
    QPushButton* close_ = nullptr;
};
