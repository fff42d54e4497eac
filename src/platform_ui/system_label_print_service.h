#pragma once

#include "platform/label_print_service.h"

class QPrintDialog;
class QPrinter;
class QWidget;

// The system print flow for barcode labels: Qt's print dialog (the native one on Windows) on a
// printer set to the job's page format and name, then the job handed to what the user chose:
// a file gets the label PDF itself, a CUPS queue the PDF through libcups on the labels' own
// paper (whatever paper the dialog shows for the queue's defaults), any other printer
// the pages drawn on it one by one. Nothing is turned into pictures, and everything after
// the dialog runs off the event loop.
class SystemLabelPrintService : public LabelPrintService {
public:
    static const QString dialogFailedText;   // "تعذر فتح نافذة الطباعة."
    static const QString printerFailedText;  // "تعذر بدء الطباعة على الطابعة المختارة."
    static const QString printerStoppedText; // "توقفت الطابعة قبل أن تنتهي الطباعة."
    static const QString fileFailedText;     // "تعذر حفظ ملف اللاصقات."

    QCoro::Task<void> print(LabelPrintJob job) override;

    // How the job reaches the printer the dialog set up.
    enum class Route { file, cupsQueue, drawnPages };
    static Route routeFor(const QPrinter& printer);

    // Writes the PDF to `path`, a file whole or not at all; a device that exists is written
    // to as it is. FileSystemException.
    static void writeFile(const QByteArray& pdf, const QString& path);
    // Draws every page on the printer at its own resolution from the paper's corner, a page
    // larger than the paper scaled down to fit. LocalOperationException when the printer
    // cannot start or stops.
    static void drawPages(const LabelPages& pages, QPrinter& printer);

protected:
    // The dialog for the printer; tests put another in its place.
    virtual QPrintDialog* makeDialog(QPrinter* printer, QWidget* parent);
};
