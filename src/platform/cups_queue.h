#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

// Printing through CUPS itself (Linux), for documents CUPS takes as they are: a label PDF is
// handed over unchanged and the printer's own filters draw it at the printer's resolution.
namespace CupsQueue {

// Whether this build can hand a job to CUPS (it was built with libcups).
bool available();

// What one job asks of the queue beside the document.
struct JobOptions {
    int copies = 1;
    bool collate = false;
    QPageSize media;  // the document's own paper; invalid: the queue's own
};

// The CUPS `media` value for a paper: its standard name, or "Custom.WxHmm".
QString mediaName(const QPageSize& size);

// Sends `pdf` to the destination `queue` ("name" or "name/instance", whose saved options come
// first) as one job named `title`. Blocks until CUPS holds the whole document: call it off the
// event loop. A refusal throws LocalOperationException with CUPS's own reason.
void submitPdf(const QString& queue, const QString& title, const QByteArray& pdf,
               const JobOptions& options);

}  // namespace CupsQueue
