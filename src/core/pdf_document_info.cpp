#include "core/pdf_document_info.h"

#include <QRegularExpression>

namespace {

// A text string as UTF-16BE with its byte-order mark, in hexadecimal: safe for any text.
QByteArray pdfText(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

}  // namespace

QByteArray withPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& author) {
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < trailerAt) {
        return pdf;
    }
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    static const QRegularExpression sizePattern(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootPattern(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression infoPattern(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression startPattern(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizePattern.match(trailer);
    const auto root = rootPattern.match(trailer);
    const auto previous = startPattern.match(QString::fromLatin1(pdf.mid(startAt, 64)));
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch()) {
        return pdf;
    }
    const qint64 objectCount = size.captured(1).toLongLong();
    // The old information dictionary's number is reused, so the update replaces it.
    const auto info = infoPattern.match(trailer);
    const qint64 infoNumber = info.hasMatch() ? info.captured(1).toLongLong() : objectCount;
    const qint64 newSize = std::max(objectCount, infoNumber + 1);

    QByteArray out = pdf;
    if (!out.endsWith('\n')) {
        out += '\n';
    }
    const qsizetype objectOffset = out.size();
    out += QByteArray::number(infoNumber) + " 0 obj\n<<\n/Title " + pdfText(title) +
           "\n/Author " + pdfText(author) + "\n/Creator " + pdfText(author) +
           "\n/Producer " + pdfText(QStringLiteral("Qt " QT_VERSION_STR)) + "\n>>\nendobj\n";
    const qsizetype xrefOffset = out.size();
    out += "xref\n" + QByteArray::number(infoNumber) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n\r\n";
    out += "trailer\n<<\n/Size " + QByteArray::number(newSize) + "\n/Info " +
           QByteArray::number(infoNumber) + " 0 R\n/Root " + root.captured(1).toLatin1() +
           "\n/Prev " + previous.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}
