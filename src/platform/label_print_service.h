#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPageLayout>
#include <QString>

// One barcode label document handed to the system print flow.
struct LabelPrintJob {
    QByteArray pdf;        // every page printed comes from these bytes, unchanged
    QString documentName;  // the job's name in the print queue
    QPageLayout pageLayout;  // the page format the flow offers first
};

// The system print flow behind a seam: the client installs the print dialog's service at start,
// tests install one of their own. Completes when the flow has ended, printed or cancelled.
class LabelPrintService {
public:
    virtual ~LabelPrintService();
    virtual QCoro::Task<void> print(LabelPrintJob job) = 0;

    // The installed service (not owned), or nullptr before one is installed.
    static LabelPrintService* current();
    // Installs `service` (nullptr removes it); returns the one installed before.
    static LabelPrintService* install(LabelPrintService* service);
};
