#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

// A label document's pages as drawings, for a printer that is handed drawings rather than the
// PDF: the same layout code draws them that wrote the PDF, so both carry one geometry.
class LabelPages {
public:
    // The drawing unit: 1/1200 inch, from the top-left corner of the page.
    static constexpr int unitsPerInch = 1200;

    virtual ~LabelPages();
    virtual int pageCount() const = 0;
    // Every page has this size, in points.
    virtual QSizeF pageSizePoints() const = 0;
    // Draws the pages in order, calling `newPage` between two pages; drawing stops when it
    // gives false. The texts are laid out anew on the calling thread: any thread may draw, one
    // at a time.
    virtual void paint(QPainter& painter, const std::function<bool()>& newPage) const = 0;
};

// One barcode label document handed to the system print flow.
struct LabelPrintJob {
    QByteArray pdf;  // what a print system that takes PDF, or a file, is given unchanged
    std::shared_ptr<const LabelPages> pages;  // the same pages, for a printer that draws
    QString documentName;                     // the job's name in the print queue
    QPageLayout pageLayout;                   // the page format the flow offers first
};

// The system print flow behind a seam: the client installs the print dialog's service at start,
// tests install one of their own. Completes when the flow has ended, printed or cancelled; a
// failure of the printer or the dialog is thrown.
class LabelPrintService {
public:
    virtual ~LabelPrintService();
    virtual QCoro::Task<void> print(LabelPrintJob job) = 0;

    // The installed service (not owned), or nullptr before one is installed.
    static LabelPrintService* current();
    // Installs `service` (nullptr removes it); returns the one installed before.
    static LabelPrintService* install(LabelPrintService* service);
};
