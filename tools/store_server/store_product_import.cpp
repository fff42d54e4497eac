// The bulk product import: barcodes checked against the catalogue, the review workbook written
// with libxlsxwriter and read back (the first sheet and its shared strings, through libzip and
// QXmlStreamReader), and the commit that creates products and, when asked, their categories.
#include <zip.h>

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>

#include "store_product_import.h"
#include "wire.h"
#include "workbook.h"

namespace store_server {

namespace {

// Limits per request: at most 1000 barcodes to analyze and 100 items to commit, and a workbook of
// up to 10 MiB with at most 5000 rows under its header.
constexpr qsizetype maxAnalyzeBarcodes = 1000;
constexpr qsizetype maxCommitItems = 100;
constexpr qsizetype maxWorkbookRows = 5000;
constexpr qsizetype maxWorkbookBytes = 10 * 1024 * 1024;
constexpr qsizetype maxBarcodeLength = 64;

// The workbook's columns: the wire key and the Arabic header the template writes. Reading
// accepts either as a header, in any column order.
struct Column {
    const char* key;
    const char16_t* header;
};
// Order matters for writing: productImportTemplate writes entry i at sheet column i and fills data
// cells by the same fixed indices, so inserting or moving an entry needs those indices changed
// too. Reading looks columns up by header, so order does not matter there.
constexpr Column columns[] = {
    {"barcode", u"الباركود"},
    {"sku", u"SKU"},
    {"name", u"اسم المنتج"},
    {"salePrice", u"سعر البيع"},
    {"costPrice", u"سعر الشراء"},
    {"openingStock", u"مخزون افتتاحي"},
    {"minimumStock", u"حد أدنى"},
    {"categoryName", u"القسم"},
    {"measureMode", u"نوع البيع"},
    {"scalePlu", u"PLU الميزان"},
    {"priceBasisQuantity", u"أساس السعر بالكغ"},
    {"trackExpiry", u"يتتبع الصلاحية"},
    {"action", u"الإجراء"},
    {"imageFile", u"ملف الصورة"},
};

// These labels are written into the template and compared when reading it back, so a workbook is
// read as weight, yes or an action only if both sides use the same text.
const QString pieceLabel = QStringLiteral("بالقطعة");
const QString weightLabel = QStringLiteral("بالوزن");
const QString yesLabel = QStringLiteral("نعم");
const QString noLabel = QStringLiteral("لا");
// Position plus one is the action code: create is 1, skip 2, picture only 3.
const QStringList actionLabels = {QStringLiteral("إنشاء"), QStringLiteral("تخطي"),
                                  QStringLiteral("صورة فقط")};

// No value becomes JSON null rather than an empty string.
Json textOrNullJson(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json();
}

// Why a barcode cannot be imported; none when it can.
struct BarcodeProblem {
    const char* code;
    QString message;
};
// Checked in order, and the first problem wins: empty, then over 64 characters, then any space or
// non-printable character. For example, "12 34" fails on characters, and an empty string on
// barcode_required.
std::optional<BarcodeProblem> barcodeProblem(const QString& barcode) {
    if (barcode.isEmpty()) {
        return BarcodeProblem{"barcode_required", QStringLiteral("الباركود فارغ.")};
    }
    if (barcode.size() > maxBarcodeLength) {
        return BarcodeProblem{"barcode_too_long", QStringLiteral("الباركود أطول من 64 حرفًا.")};
    }
    const bool clean = std::all_of(barcode.begin(), barcode.end(),
                                   [](QChar c) { return c.isPrint() && !c.isSpace(); });
    if (!clean) {
        return BarcodeProblem{"barcode_invalid_characters",
                              QStringLiteral("الباركود يحتوي مسافات أو رموزًا غير مقبولة.")};
    }
    return std::nullopt;
}

// ---- Reading a workbook -------------------------------------------------------------------

[[noreturn]] void unreadableWorkbook() {
    // Every structural failure of an upload ends here with the same 400, so a corrupt archive and
    // a missing sheet get the same answer.
    refuse(400, "invalid_product_import_workbook",
           QStringLiteral("ملف Excel المحدد غير صالح أو ليس قالب استيراد المنتجات."));
}

// Owns an opened archive and discards it on every exit, thrown refusals included; zip_discard
// closes without writing anything back. Once zip_open_from_source succeeds, the archive also owns
// its source.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive) {
            zip_discard(archive);
        }
    }
};

// One member of the archive; none when it is missing.
std::optional<QByteArray> zipMember(zip_t* archive, const char* name) {
    // A missing member is a normal absence (nullopt), while a member that exists but cannot be
    // read is a refusal.
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0) {
        return std::nullopt;
    }
    zip_stat_t stat;
    // The uncompressed size must be known and at most eight times the upload limit, 80 MiB, before
    // that many bytes are allocated.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(8 * maxWorkbookBytes)) {
        unreadableWorkbook();
    }
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        unreadableWorkbook();
    }
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    // A short read is refused, so a member is never returned with uninitialized bytes at its end.
    if (read < 0 || zip_uint64_t(read) != stat.size) {
        unreadableWorkbook();
    }
    return bytes;
}

// Builds the shared string table in file order, so a cell's index points at the same position
// here. Rich text items with several runs are joined into one string.
QStringList sharedStrings(const QByteArray& xml) {
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    bool inItem = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (reader.isStartElement() && reader.name() == u"t" && inItem) {
            // readElementText consumes the run's closing tag, so the loop continues at the next
            // sibling.
            current += reader.readElementText();
        } else if (reader.isEndElement() && reader.name() == u"si") {
            strings.append(current);
            inItem = false;
        }
    }
    // Malformed XML refuses the whole upload rather than returning a partial table.
    if (reader.hasError()) {
        unreadableWorkbook();
    }
    return strings;
}

// The path of the workbook's first sheet inside the archive.
QByteArray firstSheetPath(zip_t* archive) {
    // Both parts are required even though only the first sheet is used.
    const std::optional<QByteArray> workbook = zipMember(archive, "xl/workbook.xml");
    const std::optional<QByteArray> relations = zipMember(archive, "xl/_rels/workbook.xml.rels");
    if (!workbook || !relations) {
        unreadableWorkbook();
    }
    QString relationId;
    QXmlStreamReader reader(*workbook);
    // The first sheet element that yields an id attribute ends the scan. name() is the local name,
    // so the prefixed relationship id matches.
    while (!reader.atEnd() && relationId.isEmpty()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"sheet") {
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (attribute.name() == u"id") {  // r:id
                    relationId = attribute.value().toString();
                }
            }
        }
    }
    QXmlStreamReader links(*relations);
    // Skipped entirely when no sheet id was found, which leads to the refusal below.
    while (!links.atEnd() && !relationId.isEmpty()) {
        links.readNext();
        if (links.isStartElement() && links.name() == u"Relationship" &&
            links.attributes().value(QLatin1String("Id")) == relationId) {
            // Example: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
            // "/xl/worksheets/sheet1.xml" loses only its leading slash.
            QString target = links.attributes().value(QLatin1String("Target")).toString();
            // A target is relative to xl/ unless it starts at the archive's root.
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            return target.toUtf8();
        }
    }
    unreadableWorkbook();
}

// Column number (0 for A) of a cell reference such as "C12".
int columnOf(QStringView reference) {
    // Reads the leading capital letters in base 26 with A as 1: "C12" gives 3, then 2; "AA1" gives
    // 27, then 26. A reference with no leading capitals, including an empty one, gives -1.
    int column = 0;
    for (QChar c : reference) {
        if (c < u'A' || c > u'Z') {
            break;
        }
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column - 1;
}

// The cells of the first sheet by row number, each row by column; values as text.
using SheetRows = QList<std::pair<qint64, QHash<int, QString>>>;
// Rows keep sheet order. A cell seen before any row is dropped, as is a cell in column -1. A
// second cell in the same column replaces the first.
SheetRows sheetRows(const QByteArray& xml, const QStringList& strings) {
    SheetRows rows;
    QXmlStreamReader reader(xml);
    qint64 rowNumber = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"row") {
            const qint64 declared = reader.attributes().value(QLatin1String("r")).toLongLong();
            // A missing or non-positive r attribute numbers the row one after the previous one, so
            // rows without it count 1, 2, 3.
            rowNumber = declared > 0 ? declared : rowNumber + 1;
            rows.append(std::make_pair(rowNumber, QHash<int, QString>()));
        } else if (reader.isStartElement() && reader.name() == u"c" && !rows.isEmpty()) {
            const QString reference = reader.attributes().value(QLatin1String("r")).toString();
            const QString type = reader.attributes().value(QLatin1String("t")).toString();
            const int column = columnOf(reference);
            QString value;
            // Collects text from both v (stored values) and t (inline strings) until the cell
            // closes, so either kind of storage reads the same.
            while (!(reader.isEndElement() && reader.name() == u"c") && !reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && (reader.name() == u"v" || reader.name() == u"t")) {
                    value += reader.readElementText();
                }
            }
            // A shared string cell holds an index into the table. An index outside it, or any
            // non-number, refuses the upload.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (!ok || index < 0 || index >= strings.size()) {
                    unreadableWorkbook();
                }
                value = strings.at(index);
            } else if (type == QLatin1String("b")) {
                // Boolean cells become the yes and no labels, so the trackExpiry column reads the
                // same whether typed as text or stored as a boolean.
                value = value == QLatin1String("1") ? yesLabel : noLabel;
            }
            if (column >= 0) {
                rows.last().second.insert(column, value);
            }
        }
    }
    if (reader.hasError()) {
        unreadableWorkbook();
    }
    return rows;
}

// The buffer source is created with freep 0, so libzip does not free the bytes. The caller's array
// must outlive the archive, and ZipArchive discards it before this function returns.
SheetRows readWorkbook(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        unreadableWorkbook();
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip.archive) {
        // Only after a failed open does the source still belong to this code and need freeing
        // here.
        zip_source_free(source);
        unreadableWorkbook();
    }
    // The shared string table is optional: a sheet of numbers and inline strings reads without it,
    // while a shared string cell then fails its index check.
    const std::optional<QByteArray> strings = zipMember(zip.archive, "xl/sharedStrings.xml");
    const QByteArray sheetPath = firstSheetPath(zip.archive);
    const std::optional<QByteArray> sheet = zipMember(zip.archive, sheetPath.constData());
    if (!sheet) {
        unreadableWorkbook();
    }
    return sheetRows(*sheet, strings ? sharedStrings(*strings) : QStringList());
}

// A number cell, "12,5" included; none for a blank cell, a refusal text for anything else.
struct CellNumber {
    std::optional<double> value;
    bool unreadable = false;
};
// Example: " 12,5 " reads as 12.5. "1,234.5" becomes "1.234.5" and is unreadable, as are text and
// non-finite values. A blank cell gives no value and no error.
CellNumber cellNumber(const QString& text) {
    const QString trimmedText = trimmed(text);
    if (trimmedText.isEmpty()) {
        return {};
    }
    bool ok = false;
    const double value = QString(trimmedText).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return {std::nullopt, true};
    }
    return {value, false};
}

}  // namespace

// ---- Routes -------------------------------------------------------------------------------

const DemoProduct* ProductImportRoutes::productWithBarcode(const QString& barcode) const {
    // Barcodes match regardless of case, and the first match is returned. The pointer is into
    // data_.products and stays valid until that list changes.
    for (const DemoProduct& p : store_.data_.products) {
        if (p.barcode && p.barcode->compare(barcode, Qt::CaseInsensitive) == 0) {
            return &p;
        }
    }
    return nullptr;
}

HttpResponse ProductImportRoutes::analyzeProductImport(const HttpRequest& request) const {
    const Json body = bodyObject(request);
    const Json& barcodes = requireArray(body, "barcodes");
    // An empty list and more than 1000 entries are both refused before any lookup.
    if (barcodes.empty() || qsizetype(barcodes.size()) > maxAnalyzeBarcodes) {
        refuse(400, "invalid_product_import_size",
               QStringLiteral("عدد الباركودات في دفعة الفحص غير صالح."));
    }
    Json items = Json::array();
    int valid = 0;
    int existing = 0;
    for (const Json& entry : barcodes) {
        // One non-string entry refuses the whole request, with no partial answer.
        if (!entry.is_string()) {
            refuse(400, "validation_failed", QStringLiteral("كل باركود يجب أن يكون نصًا."));
        }
        const QString barcode = trimmed(QString::fromStdString(entry.get<std::string>()));
        const std::optional<BarcodeProblem> problem = barcodeProblem(barcode);
        // Invalid barcodes are not looked up, so their existing-product fields are null and they
        // never count as existing.
        const DemoProduct* product = problem ? nullptr : productWithBarcode(barcode);
        valid += problem ? 0 : 1;
        existing += product ? 1 : 0;
        items.push_back(Json{
            {"barcode", toStd(barcode)},
            {"isValid", !problem},
            {"validationCode", problem ? Json(problem->code) : Json()},
            {"validationMessage", problem ? Json(toStd(problem->message)) : Json()},
            {"existingProductId", product ? Json(product->id) : Json()},
            {"existingProductName", product ? Json(toStd(product->name)) : Json()},
            {"existingSku", product ? Json(toStd(product->sku)) : Json()},
            {"existingHasImage", product ? Json(!product->imageBytes.isEmpty()) : Json()},
        });
    }
    // invalid is derived as total minus valid: 10 barcodes with 7 valid gives 3.
    return HttpResponse::json(200, Json{
                                       {"total", items.size()},
                                       {"valid", valid},
                                       {"invalid", int(items.size()) - valid},
                                       {"existing", existing},
                                       {"items", items},
                                   });
}

HttpResponse ProductImportRoutes::productImportTemplate(const HttpRequest& request) const {
    const Json body = bodyObject(request);
    const Json& items = requireArray(body, "items");

    // Items that are not objects are skipped silently; other fields fall back to defaults when
    // missing or of the wrong type.
    return workbookResponse(
        "import.xlsx",
        [&](lxw_workbook* workbook) {
            lxw_worksheet* sheet = workbook_add_worksheet(workbook, "المنتجات");
            worksheet_right_to_left(sheet);
            lxw_format* bold = workbook_add_format(workbook);
            format_set_bold(bold);
            lxw_col_t c = 0;
            for (const Column& column : columns) {
                worksheet_write_string(
                    sheet, 0, c, QString::fromUtf16(column.header).toUtf8().constData(), bold);
                // Column 2, the product name, is 36 wide; all others are 16.
                worksheet_set_column(sheet, c, c, c == 2 ? 36 : 16, nullptr);
                ++c;
            }
            lxw_row_t r = 1;
            // Leaves the cell unwritten for empty text. The lambdas capture r by reference, so
            // each one writes into the current data row.
            const auto text = [&](lxw_col_t col, const QString& value) {
                if (!value.isEmpty()) {
                    worksheet_write_string(sheet, r, col, value.toUtf8().constData(), nullptr);
                }
            };
            // Numbers are always written, using the fallback when the key is missing or not a
            // number.
            const auto number = [&](lxw_col_t col, const Json& item, const char* key,
                                    double fallback) {
                const auto it = item.find(key);
                const double value =
                    it != item.end() && it->is_number() ? it->get<double>() : fallback;
                worksheet_write_number(sheet, r, col, value, nullptr);
            };
            const auto string = [](const Json& item, const char* key) {
                const auto it = item.find(key);
                return it != item.end() && it->is_string()
                           ? QString::fromStdString(it->get<std::string>())
                           : QString();
            };
            for (const Json& item : items) {
                if (!item.is_object()) {
                    continue;
                }
                // Fractional values are truncated toward zero, so a measureMode of 1.9 becomes 1.
                const auto integer = [&](const char* key, qint64 fallback) {
                    const auto it = item.find(key);
                    return it != item.end() && it->is_number() ? qint64(it->get<double>())
                                                               : fallback;
                };
                text(0, string(item, "barcode"));
                text(1, string(item, "sku"));
                text(2, string(item, "name"));
                number(3, item, "salePrice", 0);
                number(4, item, "costPrice", 0);
                number(5, item, "openingStock", 0);
                number(6, item, "minimumStock", 0);
                text(7, string(item, "categoryName"));
                // Any mode other than 1 is written as the piece label.
                text(8, integer("measureMode", 0) == 1 ? weightLabel : pieceLabel);
                text(9, string(item, "scalePlu"));
                number(10, item, "priceBasisQuantity", 1);
                const auto expiry = item.find("trackExpiry");
                text(11, expiry != item.end() && expiry->is_boolean() && expiry->get<bool>()
                             ? yesLabel
                             : noLabel);
                // A missing action means create. One outside 1 to 3 is also written as create: 5
                // gives index 0.
                const qint64 action = integer("action", 1);
                text(12, actionLabels.value(int(action >= 1 && action <= 3 ? action - 1 : 0)));
                text(13, string(item, "imageFile"));
                ++r;
            }
            // Freezing the first row keeps the headers in view while scrolling.
            worksheet_freeze_panes(sheet, 1, 0);
        },
        "workbook_failed", QStringLiteral("تعذر إنشاء ملف Excel."));
}

HttpResponse ProductImportRoutes::parseProductImportWorkbook(const HttpRequest& request) const {
    const std::optional<QByteArray> workbook = formPart(request, "workbook");
    // A missing, empty or over-10-MiB part gets the same unreadable-workbook refusal as a corrupt
    // file.
    if (!workbook || workbook->isEmpty() || workbook->size() > maxWorkbookBytes) {
        unreadableWorkbook();
    }
    const SheetRows rows = readWorkbook(*workbook);
    // The first row read is the header row, whatever its sheet row number.
    if (rows.isEmpty()) {
        unreadableWorkbook();
    }
    // The header row names the columns.
    QHash<QString, int> columnOfKey;
    // A header matches by its Arabic text exactly or by its wire key ignoring case, such as
    // "SALEPRICE". Unrecognized headers are ignored, and only the barcode column is required.
    for (auto it = rows.first().second.cbegin(); it != rows.first().second.cend(); ++it) {
        const QString header = trimmed(it.value());
        for (const Column& column : columns) {
            if (header == QString::fromUtf16(column.header) ||
                header.compare(QLatin1String(column.key), Qt::CaseInsensitive) == 0) {
                columnOfKey.insert(QLatin1String(column.key), it.key());
            }
        }
    }
    if (!columnOfKey.contains(QStringLiteral("barcode"))) {
        refuse(400, "product_import_barcode_column_missing",
               QStringLiteral("ملف Excel لا يحتوي عمود الباركود المطلوب."));
    }
    // The limit counts every row after the header, blank ones included: 5001 rows below the header
    // are refused even if some are empty.
    if (rows.size() - 1 > maxWorkbookRows) {
        refuse(400, "product_import_workbook_too_large",
               QStringLiteral("ملف Excel يحتوي عددًا أكبر من المنتجات المسموح به في دفعة واحدة."));
    }

    Json items = Json::array();
    Json issues = Json::array();
    // sourceIndex numbers only the rows that become items, starting at 1, while rowNumber keeps
    // the sheet's own number for issues.
    qint64 sourceIndex = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const qint64 rowNumber = rows.at(i).first;
        const QHash<int, QString>& cells = rows.at(i).second;
        const auto cell = [&](const char* key) {
            const auto at = columnOfKey.constFind(QLatin1String(key));
            return at == columnOfKey.constEnd() ? QString() : trimmed(cells.value(*at));
        };
        // A row whose every cell, in any column, is blank after trimming is skipped without an
        // issue.
        const bool blank = std::all_of(cells.cbegin(), cells.cend(),
                                       [](const QString& v) { return trimmed(v).isEmpty(); });
        if (blank) {
            continue;
        }
        const auto issue = [&](const char* code, const QString& message) {
            issues.push_back(
                Json{{"rowNumber", rowNumber}, {"code", code}, {"message", toStd(message)}});
        };
        const QString barcode = cell("barcode");
        // A row without a barcode is reported and left out of items.
        if (barcode.isEmpty()) {
            issue("barcode_required", QStringLiteral("السطر %1 بدون باركود.").arg(rowNumber));
            continue;
        }
        // An unreadable number records an issue, but the item is still produced with the fallback.
        // One row can therefore appear in items and in issues, once per bad cell.
        const auto number = [&](const char* key, double fallback) {
            const CellNumber read = cellNumber(cell(key));
            if (read.unreadable) {
                issue("invalid_number",
                      QStringLiteral("قيمة رقمية غير صالحة في السطر %1.").arg(rowNumber));
            }
            return read.value.value_or(fallback);
        };
        const auto optionalText = [&](const char* key) {
            const QString value = cell(key);
            return value.isEmpty() ? Json() : Json(toStd(value));
        };
        const QString mode = cell("measureMode");
        const QString expiry = cell("trackExpiry");
        const QString action = cell("action");
        // The action reads a label (create, skip, picture only) or the digits 2 or 3. Anything
        // else, including blank or "1", means create.
        int actionCode = 1;
        if (const qsizetype labelAt = actionLabels.indexOf(action); labelAt >= 0) {
            actionCode = int(labelAt) + 1;
        } else if (action == QLatin1String("2") || action == QLatin1String("3")) {
            actionCode = action.toInt();
        }
        const QString sku = cell("sku");
        // sku falls back to the barcode when blank. measureMode is 1 for the weight label or "1".
        // trackExpiry is true for the yes label, "1" or "true" in any case.
        items.push_back(Json{
            {"sourceIndex", ++sourceIndex},
            {"barcode", toStd(barcode)},
            {"sku", toStd(sku.isEmpty() ? barcode : sku)},
            {"name", toStd(cell("name"))},
            {"salePrice", number("salePrice", 0)},
            {"costPrice", number("costPrice", 0)},
            {"openingStock", number("openingStock", 0)},
            {"minimumStock", number("minimumStock", 0)},
            {"categoryName", optionalText("categoryName")},
            {"measureMode", mode == weightLabel || mode == QLatin1String("1") ? 1 : 0},
            {"scalePlu", optionalText("scalePlu")},
            {"priceBasisQuantity", number("priceBasisQuantity", 1)},
            {"trackExpiry", expiry == yesLabel || expiry == QLatin1String("1") ||
                                expiry.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0},
            {"action", actionCode},
            {"imageFile", optionalText("imageFile")},
        });
    }
    return HttpResponse::json(200, Json{{"items", items}, {"issues", issues}});
}

// Works in three passes: shape checks, category checks, then per-item creation. The first two
// refuse the whole batch before any product exists. In the third, a refusal only fails its own
// row, and earlier rows stay created.
HttpResponse ProductImportRoutes::commitProductImport(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const bool createCategories = requireBoolean(body, "createMissingCategories");
    const Json& items = requireArray(body, "items");
    if (qsizetype(items.size()) > maxCommitItems) {
        refuse(400, "invalid_product_import_batch_size",
               QStringLiteral("دفعة الاستيراد كبيرة جدًا. سيقسمها التطبيق تلقائيًا."));
    }
    // Every item must be an object with an integer sourceIndex and a string barcode, or the whole
    // batch is refused.
    for (const Json& item : items) {
        if (!item.is_object()) {
            refuse(400, "validation_failed", QStringLiteral("كل سطر استيراد يجب أن يكون كائنًا."));
        }
        requireInteger(item, "sourceIndex");
        requireString(item, "barcode");
    }
    // Unknown categories refuse the whole batch before anything is created.
    QStringList missing;
    // Only create rows (action 1 or missing) count. Names are trimmed and collected once
    // regardless of case: "Dairy" and "dairy " add one entry.
    for (const Json& item : items) {
        const std::optional<QString> category = optionalString(item, "categoryName");
        const qint64 action = optionalInteger(item, "action").value_or(1);
        if (action == 1 && category && !trimmed(*category).isEmpty() &&
            !store_.productCategories_.contains(trimmed(*category), Qt::CaseInsensitive) &&
            !missing.contains(trimmed(*category), Qt::CaseInsensitive)) {
            missing.append(trimmed(*category));
        }
    }
    if (!missing.isEmpty() && !createCategories) {
        refuse(400, "unknown_import_category",
               QStringLiteral("يوجد قسم في Excel غير موجود. صححه أو فعّل إنشاء الأقسام المفقودة."));
    }
    // Missing categories are added before any product is made, so they remain even if every row
    // then fails.
    store_.productCategories_.append(missing);

    Json answers = Json::array();
    int created = 0;
    int existing = 0;
    int skipped = 0;
    int failed = 0;
    for (const Json& item : items) {
        const qint64 sourceIndex = requireInteger(item, "sourceIndex");
        const QString barcode = trimmed(requireString(item, "barcode"));
        const qint64 action = optionalInteger(item, "action").value_or(1);
        const auto answer = [&](const char* status, const DemoProduct* product,
                                const std::optional<QString>& message) {
            answers.push_back(Json{
                {"sourceIndex", sourceIndex},
                {"barcode", toStd(barcode)},
                {"status", status},
                {"productId", product ? Json(product->id) : Json()},
                {"productName", product ? Json(toStd(product->name)) : Json()},
                {"message", textOrNullJson(message)},
            });
        };
        // Action 2 is counted as skipped without even a barcode check.
        if (action == 2) {
            ++skipped;
            answer("skipped", nullptr, std::nullopt);
            continue;
        }
        // A barcode already in the catalogue, including one created by an earlier row of this
        // batch, counts as existing for both create and picture rows. The same barcode twice in
        // one batch therefore creates one product.
        const DemoProduct* known = productWithBarcode(barcode);
        if (known) {
            ++existing;
            answer(action == 3 ? "existing_image_target" : "existing", known, std::nullopt);
            continue;
        }
        // A picture-only row needs an existing product; without one the row fails.
        if (action == 3) {
            ++failed;
            answer("failed", nullptr, QStringLiteral("لا يوجد منتج بهذا الباركود لتحديث صورته."));
            continue;
        }
        // A new product: the same checks as the product form, answered per row.
        try {
            // Barcode problems are raised as a refusal, so they land in the catch below and become
            // a failed row with that message.
            if (barcodeProblem(barcode)) {
                refuse(400, "validation_failed", barcodeProblem(barcode)->message);
            }
            Json fields = item;
            fields["barcode"] = toStd(barcode);
            // Imported rows have no columns for weight details, so these fixed values satisfy
            // readProductFields. A weighed product gets a 0.001 rounding step and minimum sale
            // quantity, no tare, no maximum and no scale profile.
            fields["roundingIncrement"] = 0.001;
            fields["tareWeight"] = 0;
            fields["minimumSaleQuantity"] = 0.001;
            fields["maximumSaleQuantity"] = nullptr;
            fields["allowManualMeasure"] = true;
            fields["scaleBarcodeProfileId"] = nullptr;
            // A piece product must carry no PLU, or readProductFields would refuse it.
            if (optionalInteger(item, "measureMode").value_or(0) == 0) {
                fields["scalePlu"] = nullptr;
            }
            // addProduct reads the rest from the item itself, such as sku, name, prices,
            // openingStock, measureMode, trackExpiry and priceBasisQuantity. It refuses when one
            // is missing or out of range. The new id feeds the category link below.
            const DemoProduct& product = store_.addProduct(fields);
            if (const std::optional<QString> category = optionalString(item, "categoryName")) {
                if (!trimmed(*category).isEmpty()) {
                    store_.productCategoryOf_.insert(product.id, trimmed(*category));
                }
            }
            ++created;
            answer("created", &product, std::nullopt);
        } catch (const Refusal& refusal) {
            ++failed;
            answer("failed", nullptr, refusal.message());
        }
    }
    // total equals created plus existing plus skipped plus failed, since each item gets exactly
    // one answer.
    return HttpResponse::json(200, Json{
                                       {"total", answers.size()},
                                       {"created", created},
                                       {"existing", existing},
                                       {"skipped", skipped},
                                       {"failed", failed},
                                       {"items", answers},
                                   });
}

}  // namespace store_server
