/*
 * Sends a PDF to a CUPS print queue with copies, collation and paper size; in a build without
 * CUPS, it instead reports that printing through CUPS is not possible. mediaName turns a QPageSize
 * into the CUPS media name that submitPdf sends, and is built in both cases. Every CUPS failure is
 * logged in English and thrown as a LocalOperationException with an Arabic message.
 */
#include "platform/cups_queue.h"

#include <QLoggingCategory>
#include <QSizeF>

#include "core/local_failure.h"

#if defined(ORVANE_HAVE_CUPS)
#include <cups/cups.h>
#endif

namespace CupsQueue {

namespace {

#if defined(ORVANE_HAVE_CUPS)
Q_LOGGING_CATEGORY(cupsLog, "orvane.cups")

// The user reads Arabic; CUPS's own words, in English, go to the log.
[[noreturn]] void refuse(const char* step, const char* reason) {
    qCWarning(cupsLog) << step << reason;
    throw LocalOperationException(QStringLiteral("رفضت الطابعة مهمة الطباعة."));
}

// Takes CUPS's last error text as the reason written to the log.
[[noreturn]] void refuse(const char* step) {
    refuse(step, cupsLastErrorString());
}
#endif

}  // namespace

QString mediaName(const QPageSize& size) {
    if (!size.isValid()) {
        // An empty name makes submitPdf send no media option, so the queue keeps its own paper.
        return {};
    }
    if (size.id() != QPageSize::Custom) {
        return size.key();
    }
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Up to six significant digits per side: an 80 by 200 mm page gives "Custom.80x200mm".
    return QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'g', 6).arg(mm.height(), 0, 'g', 6);
}

#if defined(ORVANE_HAVE_CUPS)

bool available() {
    return true;
}

void submitPdf(const QString& queue, const QString& title, const QByteArray& pdf,
               const JobOptions& options) {
    // A queue written "name/instance" is split at the first slash. Without a slash, the whole text
    // is the name and no instance is asked for.
    const qsizetype slash = queue.indexOf(u'/');
    const QByteArray name = queue.left(slash < 0 ? queue.size() : slash).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : queue.mid(slash + 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        refuse("cupsGetNamedDest:");
    }
    // The destination's saved options first; what the dialog chose replaces them.
    cups_option_t* jobOptions = nullptr;
    int optionCount = 0;
    for (int i = 0; i < dest->num_options; ++i) {
        optionCount =
            cupsAddOption(dest->options[i].name, dest->options[i].value, optionCount, &jobOptions);
    }
    // cupsAddOption has already copied the saved options, so the destination can be freed here.
    cupsFreeDests(1, dest);
    // A copy count below 1 is sent as 1, and collation is set only when more than one copy is
    // asked for.
    const QByteArray copies = QByteArray::number(std::max(1, options.copies));
    optionCount = cupsAddOption("copies", copies.constData(), optionCount, &jobOptions);
    if (options.copies > 1) {
        optionCount = cupsAddOption("multiple-document-handling",
                                    options.collate ? "separate-documents-collated-copies"
                                                    : "separate-documents-uncollated-copies",
                                    optionCount, &jobOptions);
    }
    const QByteArray media = mediaName(options.media).toUtf8();
    if (!media.isEmpty()) {
        optionCount = cupsAddOption("media", media.constData(), optionCount, &jobOptions);
    }
    const QByteArray jobTitle = title.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(),
                                  optionCount, jobOptions);
    // The options are freed right after cupsCreateJob, before its result is checked, so both
    // outcomes release them.
    cupsFreeOptions(optionCount, jobOptions);
    if (job == 0) {
        refuse("cupsCreateJob:");
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        refuse("cupsStartDocument:");
    }
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size())) ==
        HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so the request is closed before the job
    // is cancelled.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
    // In IPP's numbering, any status above IPP_STATUS_OK_CONFLICTING is an error.
    if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        // The error text is copied before cupsCancelJob2, which may replace CUPS's last error.
        const QByteArray reason = cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        refuse("cupsFinishDocument:", reason.constData());
    }
}

#else

bool available() {
    return false;
}

void submitPdf(const QString&, const QString&, const QByteArray&, const JobOptions&) {
    throw LocalOperationException(QStringLiteral("لا يمكن الطباعة عبر CUPS في هذا الإصدار."));
}

#endif

}  // namespace CupsQueue
