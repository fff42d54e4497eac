/*
 * Supports importing products from pictures: it reads the server's parse, analyze and commit
 * answers, keeps each row's editable model, and gives the import screen its filters, counts, bulk
 * defaults, row editing and message lines. Action codes go to and from the wire through one
 * three-entry table. Rows are held through ProductImportRowPtr, so applyImportDefaults changes the
 * rows the screen lists in place. Several fromJson functions require fields whose values they then
 * drop.
 */
#include "models/product_import.h"

#include <QDir>

#include <array>

#include "core/json_reader.h"
#include "core/number_text.h"
#include "core/text.h"
#include "models/wire_enum.h"

namespace {

// Codes 1 to 3 are the server's action codes; the labels are what the action choice shows.
constexpr std::array<WireEnumEntry<ProductImportAction>, 3> importActions{{
    {ProductImportAction::create, 1, "إنشاء"},
    {ProductImportAction::skip, 2, "تخطي"},
    {ProductImportAction::imageOnly, 3, "صورة فقط"},
}};

}  // namespace

ProductImportAction productImportActionFromCode(qint64 code) {
    return enumFromCode(importActions, code, ProductImportAction::create);
}

int wireCode(ProductImportAction action) {
    return enumEntry(importActions, action).code;
}

QString label(ProductImportAction action) {
    return QString::fromUtf8(enumEntry(importActions, action).label);
}

QList<ProductImportAction> productImportActions() {
    return {ProductImportAction::create, ProductImportAction::skip, ProductImportAction::imageOnly};
}

ProductImportRowModel ProductImportRowModel::fromJson(const Json& value) {
    const JsonReader json(value);
    ProductImportRowModel row;
    row.sourceIndex = json.integer("sourceIndex");
    row.barcode = json.string("barcode");
    // A row without its own SKU takes its barcode as SKU.
    row.sku = json.stringOr("sku", row.barcode);
    row.name = json.stringOr("name");
    row.salePrice = json.numberOr("salePrice", 0);
    row.costPrice = json.numberOr("costPrice", 0);
    row.openingStock = json.numberOr("openingStock", 0);
    row.minimumStock = json.numberOr("minimumStock", 0);
    row.categoryName = json.optString("categoryName");
    row.measureMode = productMeasureModeFromCode(json.integerOr("measureMode", 0));
    row.scalePlu = json.optString("scalePlu");
    row.priceBasisQuantity = json.numberOr("priceBasisQuantity", 1);
    row.trackExpiry = json.booleanOr("trackExpiry", false);
    // A missing action reads as code 1, so a row is created unless the server says otherwise.
    row.action = productImportActionFromCode(json.integerOr("action", 1));
    row.imageFile = json.optString("imageFile");
    return row;
}

Json ProductImportRowModel::toJson() const {
    return Json{
        {"sourceIndex", sourceIndex},
        {"barcode", toStd(barcode)},
        {"sku", toStd(sku)},
        {"name", toStd(name)},
        {"salePrice", salePrice},
        {"costPrice", costPrice},
        {"openingStock", openingStock},
        {"minimumStock", minimumStock},
        {"categoryName", optionalText(categoryName)},
        {"measureMode", ::wireCode(measureMode)},
        {"scalePlu", optionalText(scalePlu)},
        {"priceBasisQuantity", priceBasisQuantity},
        {"trackExpiry", trackExpiry},
        {"action", ::wireCode(action)},
        {"imageFile", optionalText(imageFile)},
    };
}

ProductImportParseIssue ProductImportParseIssue::fromJson(const Json& value) {
    const JsonReader json(value);
    // The issue's fields are only required; the returned issue carries none of them.
    json.requireNumber("rowNumber");
    json.requireString("code");
    json.requireString("message");
    return {};
}

ProductImportParseResponse ProductImportParseResponse::fromJson(const Json& value) {
    const JsonReader json(value);
    ProductImportParseResponse response;
    response.items = json.list<ProductImportRowModel>("items");
    response.issues = json.list<ProductImportParseIssue>("issues");
    return response;
}

ProductImportAnalyzeItem ProductImportAnalyzeItem::fromJson(const Json& value) {
    const JsonReader json(value);
    ProductImportAnalyzeItem item;
    // The barcode must be present but is not kept, and the (void) reads keep nothing.
    json.requireString("barcode");
    item.isValid = json.boolean("isValid");
    (void)json.optString("validationCode");
    item.validationMessage = json.optString("validationMessage");
    item.existingProductId = json.optInteger("existingProductId");
    item.existingProductName = json.optString("existingProductName");
    (void)json.optString("existingSku");
    (void)json.optBoolean("existingHasImage");
    return item;
}

ProductImportAnalyzeResponse ProductImportAnalyzeResponse::fromJson(const Json& value) {
    const JsonReader json(value);
    // The summary totals are required but not kept; only the items are.
    json.requireNumber("total");
    json.requireNumber("valid");
    json.requireNumber("invalid");
    json.requireNumber("existing");
    ProductImportAnalyzeResponse response;
    response.items = json.list<ProductImportAnalyzeItem>("items");
    return response;
}

ProductImportCommitItem ProductImportCommitItem::fromJson(const Json& value) {
    const JsonReader json(value);
    ProductImportCommitItem item;
    item.sourceIndex = json.integer("sourceIndex");
    json.requireString("barcode");
    item.status = json.string("status");
    item.productId = json.optInteger("productId");
    (void)json.optString("productName");
    item.message = json.optString("message");
    return item;
}

bool ProductImportRowModel::lacksName() const {
    // Only a create row needs a name; a skip or image-only row without one is fine.
    return action == ProductImportAction::create && trimText(name).isEmpty();
}

QString unnamedImportRowMessage() {
    return QStringLiteral("أدخل اسم المنتج قبل الإنشاء أو غيّر الإجراء إلى تخطي.");
}

bool ProductImportCommitItem::isUploadTarget() const {
    // A row gets a picture upload only with a product id and a status of created or
    // existing_image_target; a created row without productId is not a target.
    return productId.has_value() && (status == u"created" || status == u"existing_image_target");
}

ProductImportCommitResponse ProductImportCommitResponse::fromJson(const Json& value) {
    const JsonReader json(value);
    json.requireNumber("total");
    ProductImportCommitResponse response;
    // Of the four totals only created and failed are kept.
    response.created = json.integer("created");
    json.requireNumber("existing");
    json.requireNumber("skipped");
    response.failed = json.integer("failed");
    response.items = json.list<ProductImportCommitItem>("items");
    return response;
}

// ---------------------------------------------------------------------------------------------

QList<ProductImportFilterChoice> productImportFilterChoices() {
    using F = ProductImportFilter;
    return {
        {F::all, QStringLiteral("all"), QStringLiteral("الكل")},
        {F::newRows, QStringLiteral("new"), QStringLiteral("جديد")},
        {F::existing, QStringLiteral("existing"), QStringLiteral("موجود")},
        {F::create, QStringLiteral("create"), QStringLiteral("جاهز للإنشاء")},
        {F::invalid, QStringLiteral("invalid"), QStringLiteral("مشاكل")},
    };
}

bool passesFilter(const ProductImportRowModel& row, ProductImportFilter filter) {
    switch (filter) {
        case ProductImportFilter::all:
            return true;
        case ProductImportFilter::newRows:
            return row.isNew();
        case ProductImportFilter::existing:
            return row.isExisting();
        case ProductImportFilter::create:
            return row.isReadyToCreate();
        case ProductImportFilter::invalid:
            return row.needsReview();
    }
    // Reached only by a value outside the enum; such a value passes like all.
    return true;
}

ProductImportCounts ProductImportCounts::of(const ProductImportRows& rows, qint64 issueCount) {
    ProductImportCounts counts;
    // pictures is the number of rows; needsReview starts at the parse issues and adds each row
    // that needs review. Example: 10 rows, 2 issues and 3 rows to review give pictures 10 and
    // needsReview 5.
    counts.pictures = rows.size();
    counts.needsReview = issueCount;
    for (const ProductImportRowPtr& row : rows) {
        counts.existing += row->isExisting() ? 1 : 0;
        counts.toCreate += row->isReadyToCreate() ? 1 : 0;
        counts.needsReview += row->needsReview() ? 1 : 0;
    }
    return counts;
}

bool applyImportDefaults(const ProductImportRows& rows, const ProductImportDefaultTexts& texts) {
    const std::optional<double> sale = parseNumber(texts.salePrice);
    const std::optional<double> cost = parseNumber(texts.costPrice);
    const std::optional<double> opening = parseNumber(texts.openingStock);
    const std::optional<double> minimum = parseNumber(texts.minimumStock);
    // A price or stock below zero would be refused for every row at commit.
    if (!sale || !cost || !opening || !minimum || *sale < 0 || *cost < 0 || *opening < 0 ||
        *minimum < 0) {
        // On any bad text no row is changed.
        return false;
    }
    const QString category = trimText(texts.category);
    // The list is const but the rows are reached through pointers, so each create row is changed
    // in place; skip and image-only rows keep their values.
    for (const ProductImportRowPtr& row : rows) {
        if (row->action != ProductImportAction::create) {
            continue;
        }
        row->salePrice = *sale;
        row->costPrice = *cost;
        row->openingStock = *opening;
        row->minimumStock = *minimum;
        // A blank category keeps each row's own category instead of clearing it.
        if (!category.isEmpty()) {
            row->categoryName = category;
        }
    }
    return true;
}

ProductImportRowEdit ProductImportRowEdit::of(const ProductImportRowModel& row) {
    ProductImportRowEdit edit;
    edit.name = row.name;
    edit.sku = row.sku;
    // Numbers go back as their shortest text and absent optionals as empty texts, the forms
    // saveImportRowEdit reads.
    edit.salePrice = formatShortestDecimal(row.salePrice);
    edit.costPrice = formatShortestDecimal(row.costPrice);
    edit.openingStock = formatShortestDecimal(row.openingStock);
    edit.minimumStock = formatShortestDecimal(row.minimumStock);
    edit.category = row.categoryName.value_or(QString());
    edit.plu = row.scalePlu.value_or(QString());
    edit.basis = formatShortestDecimal(row.priceBasisQuantity);
    edit.measureMode = row.measureMode;
    edit.trackExpiry = row.trackExpiry;
    return edit;
}

std::optional<QString> saveImportRowEdit(ProductImportRowModel& row,
                                         const ProductImportRowEdit& edit) {
    const std::optional<double> sale = parseNumber(edit.salePrice);
    const std::optional<double> cost = parseNumber(edit.costPrice);
    const std::optional<double> opening = parseNumber(edit.openingStock);
    const std::optional<double> minimum = parseNumber(edit.minimumStock);
    const QString name = trimText(edit.name);
    // Everything is checked before the row is touched, so a refused edit leaves the row as it was.
    if (name.isEmpty() || !sale || !cost || !opening || !minimum) {
        return QStringLiteral("أكمل الاسم وتحقق من القيم الرقمية.");
    }
    const bool weighed = edit.measureMode == ProductMeasureMode::weight;
    const QString plu = trimText(edit.plu);
    if (weighed && plu.isEmpty()) {
        return QStringLiteral("المنتج الموزون يحتاج PLU.");
    }
    const QString sku = trimText(edit.sku);
    const QString category = trimText(edit.category);
    row.name = name;
    // A blank SKU falls back to the barcode, as in fromJson.
    row.sku = sku.isEmpty() ? row.barcode : sku;
    row.salePrice = *sale;
    row.costPrice = *cost;
    row.openingStock = *opening;
    row.minimumStock = *minimum;
    row.categoryName = category.isEmpty() ? std::nullopt : std::optional(category);
    row.measureMode = edit.measureMode;
    // A piece row drops its PLU and goes back to basis 1; a weighed row with an unreadable basis
    // also gets 1.
    row.scalePlu = weighed ? std::optional(plu) : std::nullopt;
    row.priceBasisQuantity = weighed ? parseNumber(edit.basis).value_or(1.0) : 1.0;
    row.trackExpiry = edit.trackExpiry;
    return std::nullopt;
}

QString importFileName(const QString& path) {
#ifdef Q_OS_WIN
    // On Windows both separators end a folder. With no separator cut is -1, so the whole path is
    // returned; "C:\img\a.jpg" gives "a.jpg".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
#else
    const qsizetype cut = path.lastIndexOf(u'/');
#endif
    return path.mid(cut + 1);
}

QString importFileStem(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at index 0 or none keeps the whole name: ".jpg" stays ".jpg" while "tea.box.jpg" gives
    // "tea.box", then trimmed.
    return trimText(dot <= 0 ? fileName : fileName.left(dot));
}

QString importFolderLine(const QString& folder) {
    // The folder is shown with the platform's separators and passed through leftToRightIsolate
    // before it is appended to the prefix.
    return QStringLiteral("المجلد: ") + leftToRightIsolate(QDir::toNativeSeparators(folder));
}

QString importRecognitionErrorLine(const QString& error) {
    return QStringLiteral("تعذرت قراءة النص: ") + ownDirectionIsolate(trimText(error));
}

QString importRecognitionErrorBox(const QString& error) {
    // The box puts the trimmed error on its own line under its fixed sentence.
    return QStringLiteral("تعذر على OCR قراءة هذه الصورة.") + u'\n' +
           ownDirectionIsolate(trimText(error));
}
