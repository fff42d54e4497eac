#include "platform/cups_queue.h"

#include <QSizeF>

#include "core/local_failure.h"

#if defined(ORVANE_HAVE_CUPS)
#include <cups/cups.h>

#include "core/on_demand_library.h"
#endif

namespace CupsQueue {

namespace {

const QString refusedText = QStringLiteral("رفضت الطابعة مهمة الطباعة.");

[[noreturn]] void refuse(const QString& reason) {
    throw LocalOperationException(reason.isEmpty() ? refusedText
                                                   : refusedText + QStringLiteral(" (") + reason +
                                                         u')');
}

}  // namespace

QString mediaName(const QPageSize& size) {
    if (!size.isValid()) {
        return {};
    }
    if (size.id() != QPageSize::Custom) {
        return size.key();
    }
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'g', 6).arg(mm.height(), 0, 'g', 6);
}

#if defined(ORVANE_HAVE_CUPS)

namespace {

// libcups's functions, from the library opened when the first job is sent.
struct Cups {
    decltype(&cupsGetNamedDest) getNamedDest;
    decltype(&cupsLastErrorString) lastErrorString;
    decltype(&cupsAddOption) addOption;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsFreeOptions) freeOptions;
    decltype(&cupsCreateJob) createJob;
    decltype(&cupsStartDocument) startDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDocument) finishDocument;
    decltype(&cupsCancelJob2) cancelJob2;
};

const Cups& cups() {
    static const Cups functions = [] {
        OnDemandLibrary library(QStringLiteral("cups"), 2);
        return Cups{ORVANE_LIBRARY_FUNCTION(library, cupsGetNamedDest),
                    ORVANE_LIBRARY_FUNCTION(library, cupsLastErrorString),
                    ORVANE_LIBRARY_FUNCTION(library, cupsAddOption),
                    ORVANE_LIBRARY_FUNCTION(library, cupsFreeDests),
                    ORVANE_LIBRARY_FUNCTION(library, cupsFreeOptions),
                    ORVANE_LIBRARY_FUNCTION(library, cupsCreateJob),
                    ORVANE_LIBRARY_FUNCTION(library, cupsStartDocument),
                    ORVANE_LIBRARY_FUNCTION(library, cupsWriteRequestData),
                    ORVANE_LIBRARY_FUNCTION(library, cupsFinishDocument),
                    ORVANE_LIBRARY_FUNCTION(library, cupsCancelJob2)};
    }();
    return functions;
}

}  // namespace

bool available() {
    return true;
}

void submitPdf(const QString& queue, const QString& title, const QByteArray& pdf,
               const JobOptions& options) {
    const qsizetype slash = queue.indexOf(u'/');
    const QByteArray name = queue.left(slash < 0 ? queue.size() : slash).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : queue.mid(slash + 1).toUtf8();
    cups_dest_t* dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                            instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        refuse(QString::fromUtf8(cups().lastErrorString()));
    }
    // The destination's saved options first; what the dialog chose replaces them.
    cups_option_t* jobOptions = nullptr;
    int optionCount = 0;
    for (int i = 0; i < dest->num_options; ++i) {
        optionCount = cups().addOption(dest->options[i].name, dest->options[i].value, optionCount,
                                       &jobOptions);
    }
    cups().freeDests(1, dest);
    const QByteArray copies = QByteArray::number(std::max(1, options.copies));
    optionCount = cups().addOption("copies", copies.constData(), optionCount, &jobOptions);
    if (options.copies > 1) {
        optionCount = cups().addOption("multiple-document-handling",
                                       options.collate ? "separate-documents-collated-copies"
                                                       : "separate-documents-uncollated-copies",
                                       optionCount, &jobOptions);
    }
    const QByteArray media = mediaName(options.media).toUtf8();
    if (!media.isEmpty()) {
        optionCount = cups().addOption("media", media.constData(), optionCount, &jobOptions);
    }
    const QByteArray jobTitle = title.toUtf8();
    const int job = cups().createJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(),
                                     optionCount, jobOptions);
    cups().freeOptions(optionCount, jobOptions);
    if (job == 0) {
        refuse(QString::fromUtf8(cups().lastErrorString()));
    }
    if (cups().startDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(),
                             CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        refuse(QString::fromUtf8(cups().lastErrorString()));
    }
    const bool written =
        cups().writeRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                                static_cast<size_t>(pdf.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cups().finishDocument(CUPS_HTTP_DEFAULT, name.constData());
    if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        const QString reason = QString::fromUtf8(cups().lastErrorString());
        cups().cancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        refuse(reason);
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
