#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>

#include "models/sale.h"

// The till receipt of one recorded sale: plain text for a narrow thermal printer, written to a
// temporary file, printed by the system's print program and deleted again.
class ReceiptPrinter {
public:
    // Writes the receipt (UTF-8, no byte-order mark) to its file in a fresh folder of its own
    // inside the temporary folder, prints it and removes file and folder, also when printing
    // failed. A file left in the temporary folder by anyone never blocks a print, and is never
    // touched. Failures are those of ReceiptPrintAdapter::printFile, and "تعذر حفظ الملف." for
    // a receipt that cannot be written; each is logged to orvane.print with its kind and the
    // system's words.
    static QCoro::Task<void> printSale(SaleDetails details);

    // The receipt's text: every line ends with a line feed, the last one included.
    static QString composeText(const SaleDetails& details);

    // "orvane_", the sale number with every character outside A-Z, a-z, 0-9, ".", "_" and "-"
    // replaced by "_", then ".txt": a sale number never leaves the receipt's folder.
    static QString receiptFileName(const QString& saleNumber);
};
