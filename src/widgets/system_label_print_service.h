#pragma once

#include "platform/label_print_service.h"

#include <QImage>
#include <QList>

// The system print flow for barcode labels: Qt's print dialog on a printer set to the job's
// page format and name (the native dialog on Windows), then every page of the job's PDF
// rendered with QtPdf onto the printer's page.
class SystemLabelPrintService : public LabelPrintService {
public:
    static constexpr int renderDpi = 300;

    QCoro::Task<void> print(LabelPrintJob job) override;

    // The pages of a PDF as pictures at `dpi`, in order; a document that does not load fails
    // with LocalOperationException.
    static QList<QImage> renderPages(const QByteArray& pdf, int dpi);
};
