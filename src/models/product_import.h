#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/json.h"
#include "models/product.h"

// What happens to an import row when it is committed.
enum class ProductImportAction { create, skip, imageOnly };

// The first action with the code; create for any other code.
ProductImportAction productImportActionFromCode(qint64 code);
int wireCode(ProductImportAction action);
QString label(ProductImportAction action);
// The three actions in the order the row tile offers them.
QList<ProductImportAction> productImportActions();

// One row of the bulk import: one picture of a folder or one line of a workbook read by the
// server. Rows are edited in place and shared by the page's list, its tiles and the row dialog,
// so the import keeps shared pointers. Only `sourceIndex` and `barcode` keep the values the row
// was made with.
struct ProductImportRowModel {
    // The fifteen values that travel to and from the server, in wire order.
    qint64 sourceIndex = 0;
    QString barcode;
    QString sku;
    QString name;
    double salePrice = 0;
    double costPrice = 0;
    double openingStock = 0;
    double minimumStock = 0;
    std::optional<QString> categoryName;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    std::optional<QString> scalePlu;
    double priceBasisQuantity = 1;
    bool trackExpiry = false;
    ProductImportAction action = ProductImportAction::create;
    std::optional<QString> imageFile;

    // Values of this PC only, never sent; empty after fromJson.
    std::optional<QString> imagePath;            // the picture's full path here
    std::optional<qint64> existingProductId;     // the product that has this barcode already
    std::optional<QString> existingProductName;  //   as the last analysis reported it
    std::optional<QString> issueMessage;         // why the row cannot be imported as it is
    std::optional<QString> nameSource;           // where a suggested name came from
    std::optional<double> ocrConfidence;         // 0 to 1
    std::optional<QString> ocrError;
    std::optional<QString> ocrText;      // what the recognition read from the picture
    std::optional<QString> ocrLanguage;  // the language of the recognition result kept

    static ProductImportRowModel fromJson(const Json& value);
    // All fifteen wire keys in order, nulls included, the enumerations as their codes.
    Json toJson() const;

    // The row classes of the filters, counts and tile colours.
    bool isProblem() const { return issueMessage.has_value(); }
    bool isExisting() const { return existingProductId.has_value(); }
    bool isNew() const { return !isProblem() && !isExisting(); }
    // A row to create whose name is blank: the commit refuses it, so it is no row ready to
    // create but one to review, on the card, in the filters, on its tile and at the commit.
    bool lacksName() const;
    bool isReadyToCreate() const { return action == ProductImportAction::create && !lacksName(); }
    bool needsReview() const { return isProblem() || lacksName(); }
};

// What the tile of a row that lacks a name says of it.
QString unnamedImportRowMessage();

using ProductImportRowPtr = std::shared_ptr<ProductImportRowModel>;
using ProductImportRows = QList<ProductImportRowPtr>;

// A problem of one workbook line; the import only counts them.
struct ProductImportParseIssue {
    static ProductImportParseIssue fromJson(const Json& value);
};

// The server's reading of a workbook.
struct ProductImportParseResponse {
    QList<ProductImportRowModel> items;
    QList<ProductImportParseIssue> issues;

    static ProductImportParseResponse fromJson(const Json& value);
};

// The server's check of one barcode.
struct ProductImportAnalyzeItem {
    bool isValid = false;
    std::optional<QString> validationMessage;
    std::optional<qint64> existingProductId;
    std::optional<QString> existingProductName;

    static ProductImportAnalyzeItem fromJson(const Json& value);
};

// One item per barcode sent, in the order sent.
struct ProductImportAnalyzeResponse {
    QList<ProductImportAnalyzeItem> items;

    static ProductImportAnalyzeResponse fromJson(const Json& value);
};

// What one committed row became.
struct ProductImportCommitItem {
    qint64 sourceIndex = 0;
    QString status;  // "created", "existing_image_target", "failed", ...
    std::optional<qint64> productId;
    std::optional<QString> message;  // why a failed row was refused

    static ProductImportCommitItem fromJson(const Json& value);
    // A picture goes to the product: it was created, or it is an existing product whose
    // picture the row replaces.
    bool isUploadTarget() const;
    bool isFailure() const { return status == u"failed"; }
};

// The answer to one commit batch.
struct ProductImportCommitResponse {
    qint64 created = 0;
    qint64 failed = 0;
    QList<ProductImportCommitItem> items;

    static ProductImportCommitResponse fromJson(const Json& value);
};

// ---------------------------------------------------------------------------------------------
// Rules of the import page, free of widgets.

// Which rows the list shows.
enum class ProductImportFilter { all, newRows, existing, create, invalid };

struct ProductImportFilterChoice {
    ProductImportFilter filter;
    QString key;    // "all", "new", "existing", "create", "invalid"
    QString label;  // "الكل", "جديد", ...
};
// The five choices in the order the page shows them.
QList<ProductImportFilterChoice> productImportFilterChoices();
bool passesFilter(const ProductImportRowModel& row, ProductImportFilter filter);

// The four figures of the page, over all rows whatever the filter shows.
struct ProductImportCounts {
    qint64 pictures = 0;     // every row
    qint64 existing = 0;     // rows with an existing product
    qint64 toCreate = 0;     // rows ready to create
    qint64 needsReview = 0;  // rows to review, plus the workbook's issues

    static ProductImportCounts of(const ProductImportRows& rows, qint64 issueCount);
};

// The texts of the five default fields.
struct ProductImportDefaultTexts {
    QString salePrice = QStringLiteral("0");
    QString costPrice = QStringLiteral("0");
    QString openingStock = QStringLiteral("0");
    QString minimumStock = QStringLiteral("0");
    QString category;
};

// Gives every row to create the four numbers and, when one is typed, the category. False and
// no row changed when any number cannot be read (a text that is no number, or one that is not
// finite such as "1e999") or is below zero.
bool applyImportDefaults(const ProductImportRows& rows, const ProductImportDefaultTexts& texts);

// The texts of the row dialog and what saving them writes into the row.
struct ProductImportRowEdit {
    QString name;
    QString sku;
    QString salePrice;
    QString costPrice;
    QString openingStock;
    QString minimumStock;
    QString category;
    QString plu;
    QString basis;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    bool trackExpiry = false;

    // The dialog's starting texts for a row: numbers in their shortest form with a point.
    static ProductImportRowEdit of(const ProductImportRowModel& row);
};

// Checks the texts and writes them into the row in one go; the error text, or nothing once the
// row took them. The row is unchanged on an error.
std::optional<QString> saveImportRowEdit(ProductImportRowModel& row,
                                         const ProductImportRowEdit& edit);

// The bulk import's lines that carry a path or a recognition error: the Arabic words first,
// then the path left to right, or the engine's own words in their own direction.
QString importFolderLine(const QString& folder);           // "المجلد: " …
QString importRecognitionErrorLine(const QString& error);  // on the row's tile
QString importRecognitionErrorBox(const QString& error);   // in the row's dialog

// The last segment of a picture's path. Only "/" separates on Linux, where a backslash may be
// part of a file name; on Windows a backslash separates too.
QString importFileName(const QString& path);
// The file name up to its last "." (the whole name when it has none or starts with its only
// "."), trimmed: the barcode a picture stands for.
QString importFileStem(const QString& fileName);
