/*
 * Reads an .xlsx workbook held in memory with libzip and Qt's streaming XML reader, and returns
 * the first worksheet's cells as rows of texts. readFirstWorksheet opens the bytes as a read-only
 * archive. It asks firstSheetPath for the sheet's entry, which it finds by following the first
 * sheet element's relation id through the workbook relations. It then reads that entry and the
 * shared string table, and walks the sheet's XML once. Each row element starts a new list, and
 * each cell element sets the column and type under which the value or inline text inside it is
 * filed. Every failure gives an empty optional, with a reason in `error` when one was passed.
 */
#include "support/xlsx_reader.h"

#include <zip.h>

#include <QXmlStreamReader>
#include <memory>

namespace {

// zip_discard closes the handle without writing anything back, which fits an archive opened
// read-only over a borrowed buffer.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// Gets the whole contents of the named entry, or nothing when the entry is missing, cannot be
// opened or reads short. zip_stat gives the size first, so the buffer is sized once and a short
// read can be caught by comparing against it.
std::optional<QByteArray> entry(zip_t* archive, const QString& name) {
    zip_stat_t stat;
    const QByteArray path = name.toUtf8();
    if (zip_stat(archive, path.constData(), 0, &stat) != 0) {
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen(archive, path.constData(), 0);
    if (!file) {
        return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    // A read shorter than the size zip_stat reported counts as a failure, so no truncated entry is
    // ever returned.
    if (read != static_cast<zip_int64_t>(stat.size)) {
        return std::nullopt;
    }
    return bytes;
}

// The target of the workbook's first sheet, e.g. "xl/worksheets/sheet1.xml".
std::optional<QString> firstSheetPath(zip_t* archive) {
    const auto workbook = entry(archive, QStringLiteral("xl/workbook.xml"));
    const auto relations = entry(archive, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // Both files are needed: the workbook names the sheet's relation id, and only the relations
    // file maps that id to a path.
    if (!workbook || !relations) {
        return std::nullopt;
    }
    QString relationId;
    QXmlStreamReader sheets(*workbook);
    // The loop stops at the first sheet element that carries an id attribute, so later sheets are
    // never looked at. name() drops the namespace prefix, so "r:id" matches whatever the prefix
    // is.
    while (relationId.isEmpty() && !sheets.atEnd()) {
        if (sheets.readNext() == QXmlStreamReader::StartElement && sheets.name() == u"sheet") {
            // r:id, whatever the prefix is called.
            for (const QXmlStreamAttribute& attribute : sheets.attributes()) {
                if (attribute.name() == u"id") {
                    relationId = attribute.value().toString();
                }
            }
        }
    }
    QXmlStreamReader links(*relations);
    while (!links.atEnd()) {
        if (links.readNext() == QXmlStreamReader::StartElement && links.name() == u"Relationship" &&
            links.attributes().value(QStringLiteral("Id")) == relationId) {
            QString target = links.attributes().value(QStringLiteral("Target")).toString();
            // Targets are relative to xl/ unless they start with a slash: "worksheets/sheet1.xml"
            // becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" just loses its
            // leading slash.
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return std::nullopt;
}

// Returns the shared strings in table order. Each si entry's text is every t inside it joined,
// because rich text splits one string into several runs. A workbook without the table gives an
// empty list, and then every "s" cell reads as empty.
QStringList sharedStrings(zip_t* archive) {
    QStringList strings;
    const auto xml = entry(archive, QStringLiteral("xl/sharedStrings.xml"));
    if (!xml) {
        return strings;
    }
    QXmlStreamReader reader(*xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si") {
            current.clear();
        } else if (reader.isStartElement() && reader.name() == u"t") {
            current += reader.readElementText();
        } else if (reader.isEndElement() && reader.name() == u"si") {
            strings.append(current);
        }
    }
    return strings;
}

// "C7" gives 2.
int columnOf(QStringView reference) {
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter()) {
            break;
        }
        // Letters are read as a base-26 number with A as 1, and the first non-letter ends them:
        // "AB12" gives 1*26+2 = 28, and subtracting one gives index 27.
        column = column * 26 + (c.toUpper().unicode() - u'A' + 1);
    }
    return column - 1;
}

}  // namespace

std::optional<QList<QStringList>> readFirstWorksheet(const QByteArray& workbook, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<QList<QStringList>> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    zip_error_t zipError;
    zip_error_init(&zipError);
    // Passing 0 for freep makes the source borrow the workbook's bytes without copying or freeing
    // them. `workbook` outlives the archive, which is discarded when this function returns.
    zip_source_t* source = zip_source_buffer_create(
        workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &zipError);
    if (!source) {
        return fail(QStringLiteral("no zip source"));
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &zipError));
    if (!archive) {
        // After a failed open the source still belongs to the caller and must be freed here; after
        // a successful open the archive owns it and zip_discard releases it.
        zip_source_free(source);
        return fail(QStringLiteral("not a zip archive: ") +
                    QString::fromUtf8(zip_error_strerror(&zipError)));
    }
    const std::optional<QString> path = firstSheetPath(archive.get());
    if (!path) {
        return fail(QStringLiteral("no worksheet in the workbook"));
    }
    const auto sheet = entry(archive.get(), *path);
    if (!sheet) {
        return fail(QStringLiteral("the worksheet cannot be read: ") + *path);
    }
    const QStringList strings = sharedStrings(archive.get());

    QList<QStringList> rows;
    QXmlStreamReader reader(*sheet);
    // `column` and `type` carry over from the last c element to the v or t elements read inside
    // it.
    int column = 0;
    QString type;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == u"row") {
            rows.append(QStringList());
        } else if (reader.name() == u"c" && !rows.isEmpty()) {
            column = columnOf(reader.attributes().value(QStringLiteral("r")));
            type = reader.attributes().value(QStringLiteral("t")).toString();
        } else if ((reader.name() == u"v" || reader.name() == u"t") && !rows.isEmpty()) {
            QString text = reader.readElementText();
            if (type == u"s") {
                const int index = text.toInt();
                // The value of an "s" cell is an index into the shared strings. A non-number
                // parses as 0 here, and an index outside the table gives an empty text.
                text = index >= 0 && index < strings.size() ? strings.at(index) : QString();
            }
            QStringList& row = rows.last();
            // Pads the row with empty texts so that skipped columns stay in place: a row whose
            // only cell is C7 becomes ["", "", text].
            while (row.size() <= column) {
                row.append(QString());
            }
            // Appending rather than assigning joins the several t runs of an inline rich-text cell
            // into one text.
            row[column] += text;
        }
    }
    // A malformed sheet makes atEnd() true early. Checking for the error reports the failure
    // instead of returning the rows read so far.
    if (reader.hasError()) {
        return fail(QStringLiteral("unreadable worksheet: ") + reader.errorString());
    }
    return rows;
}
