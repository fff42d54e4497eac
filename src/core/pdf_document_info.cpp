/*
 * Edits PDFs from Qt's writer by appending incremental updates instead of rewriting them.
 * readTrailer reads the newest trailer for the object count, the catalog reference, any info
 * reference and the previous cross-reference offset. The two public functions build new or
 * replacement dictionaries, and appendUpdate writes them after the old bytes with their own
 * cross-reference section and a trailer whose /Prev links back. dictionaryOf and referenceIn find
 * existing objects by plain text search, which only works on the layout Qt writes.
 */
#include "core/pdf_document_info.h"

#include <QRegularExpression>

#include <map>

namespace {

// A text string as UTF-16BE with its byte-order mark, in hexadecimal: safe for any text.
QByteArray pdfText(const QString& text) {
    // Each UTF-16 code unit becomes four uppercase hex digits after the FEFF mark, so no character
    // needs escaping; characters outside the basic plane go out as their two surrogate units.
    QByteArray hex = "<FEFF";
    for (const QChar c : text) {
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

// What an update must carry over from the last trailer.
struct Trailer {
    qint64 size = 0;
    QByteArray root;  // "2 0 R"
    QByteArray previousXref;
    std::optional<qint64> info;
};

std::optional<Trailer> readTrailer(const QByteArray& pdf) {
    // The last "trailer" and "startxref" are the newest, so a file that has already been updated
    // is read from its latest update; startxref must come after the trailer.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startAt < trailerAt) {
        return std::nullopt;
    }
    // Latin-1 maps each byte to one character, so the bytes of the trailer convert without loss.
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
    static const QRegularExpression sizePattern(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootPattern(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression infoPattern(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression startPattern(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizePattern.match(trailer);
    const auto root = rootPattern.match(trailer);
    // Only the 64 bytes after startxref are read, which is room for the keyword and the offset
    // number.
    const auto previous = startPattern.match(QString::fromLatin1(pdf.mid(startAt, 64)));
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch()) {
        return std::nullopt;
    }
    Trailer read;
    read.size = size.captured(1).toLongLong();
    read.root = root.captured(1).toLatin1();
    read.previousXref = previous.captured(1).toLatin1();
    // /Info is optional; when it is missing, the caller later gives the information dictionary a
    // new number.
    if (const auto info = infoPattern.match(trailer); info.hasMatch()) {
        read.info = info.captured(1).toLongLong();
    }
    return read;
}

// Appends the objects (number to dictionary) with their cross-reference section, in runs of
// consecutive numbers, and a trailer that points back to the previous one.
QByteArray appendUpdate(QByteArray pdf, const Trailer& trailer,
                        const std::map<qint64, QByteArray>& objects) {
    // Each new object must start on a line of its own.
    if (!pdf.endsWith('\n')) {
        pdf += '\n';
    }
    std::map<qint64, qsizetype> offsets;
    for (const auto& [number, body] : objects) {
        // Offsets are byte positions from the start of the file, which is what a cross-reference
        // entry records.
        offsets[number] = pdf.size();
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xrefOffset = pdf.size();
    pdf += "xref\n";
    // std::map keeps the numbers sorted, so each pass takes one run of consecutive numbers:
    // objects 5, 6 and 9 give a subsection "5 2" and then "9 1".
    for (auto run = offsets.cbegin(); run != offsets.cend();) {
        auto end = run;
        qint64 next = run->first;
        while (end != offsets.cend() && end->first == next) {
            ++end;
            ++next;
        }
        pdf += QByteArray::number(run->first) + ' ' + QByteArray::number(next - run->first) + '\n';
        for (; run != end; ++run) {
            // Each entry is a ten-digit offset, generation 00000, "n" and CR LF, which makes the
            // fixed 20 bytes the format expects.
            pdf += QByteArray::number(run->second).rightJustified(10, '0') + " 00000 n\r\n";
        }
    }
    // /Size must be at least the highest object number plus one, and it never drops below the
    // previous trailer's value.
    const qint64 size = std::max(trailer.size, offsets.empty() ? 0 : offsets.rbegin()->first + 1);
    pdf += "trailer\n<<\n/Size " + QByteArray::number(size);
    if (trailer.info) {
        pdf += "\n/Info " + QByteArray::number(*trailer.info) + " 0 R";
    }
    // /Prev chains the new section to the previous one, and the new startxref points at the new
    // section.
    pdf += "\n/Root " + trailer.root + "\n/Prev " + trailer.previousXref + "\n>>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

// The dictionary of object `number` as Qt writes it ("N 0 obj\n<<...>>\nendobj"); the last
// one, which a later update puts in place of the first.
std::optional<QByteArray> dictionaryOf(const QByteArray& pdf, qint64 number) {
    // The leading newline in the search keeps "12 0 obj" from matching inside "112 0 obj".
    const QByteArray head = '\n' + QByteArray::number(number) + " 0 obj\n";
    const qsizetype at = pdf.lastIndexOf(head);
    if (at < 0) {
        return std::nullopt;
    }
    const qsizetype start = at + head.size();
    const qsizetype end = pdf.indexOf("\nendobj", start);
    // An object whose body does not start with "<<" gives nothing.
    if (end < 0 || !pdf.sliced(start, end - start).startsWith("<<")) {
        return std::nullopt;
    }
    return pdf.sliced(start, end - start);
}

// The object number a key refers to in a dictionary ("/Pages 3 0 R" gives 3).
std::optional<qint64> referenceIn(const QByteArray& dictionary, const QByteArray& key) {
    // The number is read from the first space-separated word after the key; a word that is not a
    // number gives nothing.
    const qsizetype at = dictionary.indexOf(key + ' ');
    if (at < 0) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = dictionary.sliced(at + key.size() + 1).split(' ').front().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

}  // namespace

QByteArray withPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& author) {
    std::optional<Trailer> trailer = readTrailer(pdf);
    if (!trailer) {
        return pdf;
    }
    // The old information dictionary's number is reused, so the update replaces it.
    const qint64 infoNumber = trailer->info.value_or(trailer->size);
    // Setting info makes the new trailer carry /Info even when the old one had none. In that case
    // the number is the old /Size, and appendUpdate raises /Size to cover it.
    trailer->info = infoNumber;
    // Creator is also set to the author, and Producer names the Qt version the program was built
    // against.
    const QByteArray info = "<<\n/Title " + pdfText(title) + "\n/Author " + pdfText(author) +
                            "\n/Creator " + pdfText(author) + "\n/Producer " +
                            pdfText(QStringLiteral("Qt " QT_VERSION_STR)) + "\n>>";
    return appendUpdate(pdf, *trailer, {{infoNumber, info}});
}

std::optional<QByteArray> withPagesInOrder(const QByteArray& pdf, const QList<int>& order) {
    const std::optional<Trailer> trailer = readTrailer(pdf);
    if (!trailer || order.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> catalog =
        dictionaryOf(pdf, trailer->root.split(' ').front().toLongLong());
    const std::optional<qint64> pagesNumber =
        catalog ? referenceIn(*catalog, "/Pages") : std::nullopt;
    const std::optional<QByteArray> pages =
        pagesNumber ? dictionaryOf(pdf, *pagesNumber) : std::nullopt;
    if (!pages) {
        return std::nullopt;
    }
    // "/Kids \n[\n6 0 R\n12 0 R\n]\n/Count 2"
    const qsizetype kidsAt = pages->indexOf("/Kids");
    const qsizetype open = pages->indexOf('[', kidsAt);
    const qsizetype close = pages->indexOf(']', open);
    const qsizetype countAt = pages->indexOf("/Count");
    if (kidsAt < 0 || open < 0 || close < 0 || countAt < 0) {
        return std::nullopt;
    }
    QList<qint64> kids;
    // The kids list is flattened to words and read in threes such as "6 0 R"; any triple that does
    // not end in R makes the whole edit give nothing.
    const QList<QByteArray> words = pages->sliced(open + 1, close - open - 1).simplified().split(' ');
    for (qsizetype i = 0; i + 2 < words.size(); i += 3) {
        if (words.at(i + 2) != "R") {
            return std::nullopt;
        }
        kids.push_back(words.at(i).toLongLong());
    }
    QList<QByteArray> kidDictionaries;
    for (const qint64 kid : kids) {
        const std::optional<QByteArray> page = dictionaryOf(pdf, kid);
        // Each kid must be a leaf page matched by the exact text Qt writes. A "/Type /Pages" node
        // fails this match, so a nested page tree gives nothing.
        if (!page || !page->contains("/Type /Page\n")) {
            return std::nullopt;
        }
        kidDictionaries.push_back(*page);
    }

    // The first use of a page is the page itself; every later one a new page object with the
    // same contents and resources, and without the original's (empty) annotations.
    std::map<qint64, QByteArray> objects;
    QList<bool> used(kids.size(), false);
    QByteArray newKids;
    // Copies are numbered upward from the old /Size, numbers the document has not used yet.
    qint64 next = trailer->size;
    for (const int index : order) {
        if (index < 0 || index >= kids.size()) {
            return std::nullopt;
        }
        qint64 number = kids.at(index);
        // The first use of a page keeps the original object, and later uses become copies so each
        // kid entry names its own object. Order {1, 0, 1} over kids 6 and 12 gives 12, 6 and a new
        // copy of 12.
        if (used.at(index)) {
            QByteArray copy = kidDictionaries.at(index);
            const qsizetype annots = copy.indexOf("/Annots ");
            if (annots >= 0) {
                // Removes the whole /Annots line, from the key through its newline.
                copy.remove(annots, copy.indexOf('\n', annots) + 1 - annots);
            }
            number = next++;
            objects[number] = copy;
        }
        used[index] = true;
        newKids += QByteArray::number(number) + " 0 R\n";
    }
    const qsizetype countEnd = pages->indexOf('\n', countAt);
    // The new pages dictionary keeps everything up to "[", then the new kids, then the text from
    // "]" up to /Count, then the new count, then whatever followed the old count's line.
    QByteArray newPages = pages->left(open + 1) + '\n' + newKids +
                          pages->sliced(close, countAt - close) + "/Count " +
                          QByteArray::number(order.size()) +
                          (countEnd < 0 ? QByteArray("\n>>") : pages->sliced(countEnd));
    // The pages dictionary keeps its number, so the update replaces it in place, written together
    // with any copies.
    objects[*pagesNumber] = newPages;
    return appendUpdate(pdf, *trailer, objects);
}
