// The bulk import's records as the server sends and takes them, and the import page's rules
// that need no widgets: row classes and filters, counts, the defaults and the row dialog's save.
#include <QtTest>

#include "core/api_exception.h"
#include "core/number_text.h"
#include "models/product_import.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_product_import_records {

namespace {

// Builds a shared row whose barcode and SKU are both "B", with the given action, optional existing
// product id and optional issue message. Every other field keeps the value a default-constructed
// row has, so each test sets only the fields it checks.
ProductImportRowPtr rowWith(ProductImportAction action, std::optional<qint64> existing = {},
                            std::optional<QString> message = {}) {
    auto row = std::make_shared<ProductImportRowModel>();
    row->barcode = QStringLiteral("B");
    row->sku = QStringLiteral("B");
    row->action = action;
    row->existingProductId = existing;
    row->issueMessage = message;
    return row;
}

// The single message the dialog's save is expected to return for a blank name or a sale price that
// does not read as a finite number. Three rows of rowDialogSaves_data share it.
const QString kCheckFields = QStringLiteral("أكمل الاسم وتحقق من القيم الرقمية.");

}  // namespace

// QtTest runs the private slots in the order they are declared. Each slot ending in _data fills
// the table for the slot of the same name without that suffix, and the plain slot then runs once
// per table row.
class ProductImportRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void aMinimalRowTakesItsDefaultsAndWritesFifteenKeys();
    void aFullRowReadsBackAsItWasWritten();
    void codesReadWithTheirFallbacks();
    void answersWithMissingOrWronglyTypedKeysFail_data();
    void answersWithMissingOrWronglyTypedKeysFail();
    void answersReadWhatTheImportUses();
    void filtersAndCountsFollowTheRowClasses();
    void aRowToCreateWithoutANameIsToReview_data();
    void aRowToCreateWithoutANameIsToReview();
    void defaultsFillRowsToCreateOnly_data();
    void defaultsFillRowsToCreateOnly();
    void rowDialogStartsFromTheRow();
    void rowDialogSaves_data();
    void rowDialogSaves();
    void fileNamesAndStems_data();
    void fileNamesAndStems();
};

// Only sourceIndex and barcode are sent. The SKU falls back to the barcode, the action to create,
// the measure mode to piece and the price basis to 1. The optional local fields stay empty.
void ProductImportRecordsTest::aMinimalRowTakesItsDefaultsAndWritesFifteenKeys() {
    const ProductImportRowModel row =
        ProductImportRowModel::fromJson(parse(R"({"sourceIndex":3,"barcode":"B"})"));
    QCOMPARE(row.sourceIndex, 3);
    QCOMPARE(row.sku, QStringLiteral("B"));
    QCOMPARE(row.name, QString());
    QCOMPARE(row.salePrice, 0.0);
    QCOMPARE(row.openingStock, 0.0);
    QCOMPARE(row.measureMode, ProductMeasureMode::piece);
    QCOMPARE(row.priceBasisQuantity, 1.0);
    QCOMPARE(row.trackExpiry, false);
    QCOMPARE(row.action, ProductImportAction::create);
    QVERIFY(!row.imagePath && !row.issueMessage && !row.ocrText && !row.existingProductId);

    // toJson writes exactly fifteen keys in a fixed order. Absent optionals are written as null,
    // and enums are written as integer codes: piece as 0, create as 1. None of the local-only
    // fields (image path, issue message, OCR text, existing id) appears among the keys.
    const Json json = row.toJson();
    QStringList keys;
    // The expected list is not alphabetical, so this comparison holds only while Json keeps keys
    // in insertion order. A key-sorted object would fail it.
    for (const auto& item : json.items()) {
        keys.append(QString::fromStdString(item.key()));
    }
    QCOMPARE(keys,
             (QStringList{"sourceIndex", "barcode", "sku", "name", "salePrice", "costPrice",
                          "openingStock", "minimumStock", "categoryName", "measureMode", "scalePlu",
                          "priceBasisQuantity", "trackExpiry", "action", "imageFile"}));
    QVERIFY(json.at("categoryName").is_null());
    QVERIFY(json.at("scalePlu").is_null());
    QVERIFY(json.at("imageFile").is_null());
    QCOMPARE(json.at("measureMode"), Json(0));
    QCOMPARE(json.at("action"), Json(1));
}

void ProductImportRecordsTest::aFullRowReadsBackAsItWasWritten() {
    // A row with every server key set. Code 1 reads as weight and code 3 as imageOnly, and
    // sourceIndex 7.9 is truncated to 7.
    const Json sent =
        parse(R"({"sourceIndex":7.9,"barcode":"613","sku":"S-1","name":"Huile","salePrice":250.5,)"
              R"("costPrice":200,"openingStock":12,"minimumStock":2,"categoryName":"Boissons",)"
              R"("measureMode":1,"scalePlu":"00042","priceBasisQuantity":0.5,"trackExpiry":true,)"
              R"("action":3,"imageFile":"613.jpg"})");
    ProductImportRowModel row = ProductImportRowModel::fromJson(sent);
    QCOMPARE(row.sourceIndex, 7);  // the fraction is cut off
    QCOMPARE(row.measureMode, ProductMeasureMode::weight);
    QCOMPARE(row.action, ProductImportAction::imageOnly);
    // The image path and OCR text set here are local to the client. The size check below proves
    // toJson still writes fifteen keys and leaves them out.
    row.imagePath = QStringLiteral("/photos/613.jpg");  // local values never travel
    row.ocrText = QStringLiteral("Huile");
    const Json again = row.toJson();
    QCOMPARE(again.size(), std::size_t(15));
    QCOMPARE(again.at("sourceIndex"), Json(7));
    QCOMPARE(again.at("categoryName"), Json("Boissons"));
    QCOMPARE(again.at("priceBasisQuantity").get<double>(), 0.5);
    QCOMPARE(again.at("imageFile"), Json("613.jpg"));
    // Reading what was written and writing it again gives the same JSON, so the sent values
    // survive a round trip unchanged.
    QCOMPARE(ProductImportRowModel::fromJson(again).toJson(), again);
}

void ProductImportRecordsTest::codesReadWithTheirFallbacks() {
    // Code 2 maps to skip, while an unknown code such as 9 falls back to create rather than
    // failing.
    QCOMPARE(productImportActionFromCode(2), ProductImportAction::skip);
    QCOMPARE(productImportActionFromCode(9), ProductImportAction::create);
    QCOMPARE(label(ProductImportAction::imageOnly), QStringLiteral("صورة فقط"));
    QCOMPARE(label(ProductImportAction::skip), QStringLiteral("تخطي"));
    // A fractional action code 2.7 is truncated to 2, which is skip. A null measureMode reads as
    // piece, and a null sku falls back to the barcode, the same as if those keys were absent.
    const auto row = ProductImportRowModel::fromJson(
        parse(R"({"sourceIndex":1,"barcode":"B","action":2.7,"measureMode":null,"sku":null})"));
    QCOMPARE(row.action, ProductImportAction::skip);
    QCOMPARE(row.measureMode, ProductMeasureMode::piece);
    QCOMPARE(row.sku, QStringLiteral("B"));
}

// Each row names which reader to use and gives JSON that lacks a required key or has one of the
// wrong type. Parse needs a barcode per item, a string name, a message per issue and the issues
// array itself. Analyze needs isValid and a barcode per item, plus the totals. Commit needs
// skipped and a numeric productId.
void ProductImportRecordsTest::answersWithMissingOrWronglyTypedKeysFail_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::newRow("row without barcode") << "parse"
                                         << R"({"items":[{"sourceIndex":1}],"issues":[]})";
    QTest::newRow("row with a numeric name")
        << "parse"
        << R"({"items":[{"sourceIndex":1,"barcode":"B","name":5}],"issues":[]})";
    QTest::newRow("issue without message")
        << "parse"
        << R"({"items":[],"issues":[{"rowNumber":2,"code":"x"}]})";
    QTest::newRow("no issues") << "parse"
                               << R"({"items":[]})";
    QTest::newRow("item without isValid")
        << "analyze"
        << R"({"total":1,"valid":1,"invalid":0,"existing":0,"items":[{"barcode":"B"}]})";
    QTest::newRow("item without barcode")
        << "analyze"
        << R"({"total":1,"valid":1,"invalid":0,"existing":0,"items":[{"isValid":true}]})";
    QTest::newRow("analysis without totals") << "analyze"
                                             << R"({"items":[]})";
    QTest::newRow("commit without skipped")
        << "commit"
        << R"({"total":0,"created":0,"existing":0,"failed":0,"items":[]})";
    QTest::newRow("commit item with a text id")
        << "commit"
        << R"({"total":1,"created":1,"existing":0,"skipped":0,"failed":0,)"
           R"("items":[{"sourceIndex":1,"barcode":"B","status":"created","productId":"9"}]})";
}

void ProductImportRecordsTest::answersWithMissingOrWronglyTypedKeysFail() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    // Every string here is well-formed JSON. A malformed one would throw from Json::parse outside
    // the expectation below and fail the test outright, instead of counting as the expected shape
    // error.
    const Json value = Json::parse(json.toStdString());
    if (kind == u"parse") {
        // Each case must throw JsonShapeException instead of returning a partly filled answer.
        QVERIFY_THROWS_EXCEPTION(JsonShapeException, ProductImportParseResponse::fromJson(value));
    } else if (kind == u"analyze") {
        QVERIFY_THROWS_EXCEPTION(JsonShapeException, ProductImportAnalyzeResponse::fromJson(value));
    } else {
        QVERIFY_THROWS_EXCEPTION(JsonShapeException, ProductImportCommitResponse::fromJson(value));
    }
}

void ProductImportRecordsTest::answersReadWhatTheImportUses() {
    // One item and three issues. The issues are only counted here; their row numbers are not
    // checked.
    const auto parsed = ProductImportParseResponse::fromJson(parse(
        R"({"items":[{"sourceIndex":4,"barcode":"B"}],"issues":[)"
        R"({"rowNumber":2,"code":"a","message":"m"},{"rowNumber":3,"code":"b","message":"m"},)"
        R"({"rowNumber":5,"code":"c","message":"m"}]})"));
    QCOMPARE(parsed.items.size(), 1);
    QCOMPARE(parsed.issues.size(), 3);

    // existingProductId arrives as 12.0 and must still read as qint64 12. Keys that are missing
    // (validationCode on the first item) or null (existingSku on the second) are accepted as empty
    // optionals.
    const auto analysis = ProductImportAnalyzeResponse::fromJson(parse(
        R"({"total":2,"valid":1,"invalid":1,"existing":1,"items":[)"
        R"({"barcode":"A","isValid":true,"existingProductId":12.0,"existingProductName":"حليب"},)"
        R"({"barcode":"B","isValid":false,"validationCode":"bad","validationMessage":"غير صالح",)"
        R"("existingSku":null,"existingHasImage":false}]})"));
    QCOMPARE(analysis.items.at(0).existingProductId, std::optional<qint64>(12));
    QCOMPARE(analysis.items.at(0).existingProductName, std::optional<QString>("حليب"));
    QCOMPARE(analysis.items.at(1).isValid, false);
    QCOMPARE(analysis.items.at(1).validationMessage, std::optional<QString>("غير صالح"));

    // Four commit items that test isUploadTarget. A created item with an id and an
    // existing_image_target item both qualify. A failed item with an id does not qualify.
    const auto commit = ProductImportCommitResponse::fromJson(parse(
        R"({"total":3,"created":1,"existing":1,"skipped":0,"failed":1,"items":[)"
        R"({"sourceIndex":1,"barcode":"A","status":"created","productId":40},)"
        R"({"sourceIndex":2,"barcode":"B","status":"existing_image_target","productId":12},)"
        R"({"sourceIndex":3,"barcode":"C","status":"created","productId":null,"message":"x"},)"
        R"({"sourceIndex":4,"barcode":"D","status":"failed","productId":41}]})"));
    QCOMPARE(commit.created, 1);
    QCOMPARE(commit.failed, 1);
    QCOMPARE(commit.items.size(), 4);
    QVERIFY(commit.items.at(0).isUploadTarget());
    QVERIFY(commit.items.at(1).isUploadTarget());
    QVERIFY(!commit.items.at(2).productId);
    // The third item's status is created, but its productId is null. The test expects this to rule
    // it out as an upload target.
    QVERIFY(!commit.items.at(2).isUploadTarget());  // no product: no picture, whatever the status
    QVERIFY(!commit.items.at(3).isUploadTarget());
}

void ProductImportRecordsTest::filtersAndCountsFollowTheRowClasses() {
    // Ten rows: three existing, two with a message (one of them also existing).
    ProductImportRows rows;
    // Five create rows, each named so that they count as ready to create. An unnamed create row
    // would count as needing review instead.
    for (int i = 0; i < 5; ++i) {
        rows.append(rowWith(ProductImportAction::create));
        rows.back()->name = QStringLiteral("Thé %1").arg(i);
    }
    rows.append(rowWith(ProductImportAction::skip, 1));
    rows.append(rowWith(ProductImportAction::skip, 2));
    rows.append(rowWith(ProductImportAction::skip, 3, QStringLiteral("غير صالح")));
    rows.append(rowWith(ProductImportAction::skip, {}, QStringLiteral("مكرر")));
    rows.append(rowWith(ProductImportAction::imageOnly));

    // The second argument is added to needsReview: the two rows with a message plus 4 gives 6.
    // pictures counts all ten rows.
    const ProductImportCounts counts = ProductImportCounts::of(rows, 4);
    QCOMPARE(counts.pictures, 10);
    QCOMPARE(counts.existing, 3);
    // Only the five named create rows count. The skip rows and the picture-only row never count
    // toward creation.
    QCOMPARE(counts.toCreate, 5);
    QCOMPARE(counts.needsReview, 2 + 4);

    // A filter missing from productImportFilterChoices would leave its entry at the default 0 and
    // fail the checks below, so all five filters are expected among the choices.
    QMap<ProductImportFilter, int> shown;
    for (const ProductImportFilterChoice& choice : productImportFilterChoices()) {
        for (const ProductImportRowPtr& row : rows) {
            shown[choice.filter] += passesFilter(*row, choice.filter) ? 1 : 0;
        }
    }
    QCOMPARE(shown[ProductImportFilter::all], 10);
    // Seven rows have no existing id, yet six pass: the message-only skip row is left out. The row
    // with both a message and an id counts under existing and invalid.
    QCOMPARE(shown[ProductImportFilter::newRows], 6);
    QCOMPARE(shown[ProductImportFilter::existing], 3);
    QCOMPARE(shown[ProductImportFilter::create], 5);
    QCOMPARE(shown[ProductImportFilter::invalid], 2);
    // Besides the counts, this pins the label of the fourth choice, so the order of the choices
    // matters to the page.
    QCOMPARE(productImportFilterChoices().at(3).label, QStringLiteral("جاهز للإنشاء"));
}

// A row to create whose name no one typed and no recognition suggested is refused at the
// commit: the card and the filters count it to review, not ready, until it is named or skipped.
void ProductImportRecordsTest::aRowToCreateWithoutANameIsToReview_data() {
    // Whitespace alone and a lone byte order mark both count as no name. The check therefore
    // treats more than the empty string as missing. Only create rows are judged on their name.
    QTest::addColumn<ProductImportAction>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("toReview");
    QTest::newRow("named") << ProductImportAction::create << "Thé" << true << false;
    QTest::newRow("no name") << ProductImportAction::create << "" << false << true;
    QTest::newRow("blanks") << ProductImportAction::create << " \t " << false << true;
    QTest::newRow("a byte order mark") << ProductImportAction::create << "\uFEFF" << false << true;
    // Only a row to create needs a name.
    QTest::newRow("skipped without a name") << ProductImportAction::skip << "" << false << false;
    QTest::newRow("picture only without a name")
        << ProductImportAction::imageOnly << "" << false << false;
}

void ProductImportRecordsTest::aRowToCreateWithoutANameIsToReview() {
    QFETCH(ProductImportAction, action);
    QFETCH(QString, name);
    QFETCH(bool, ready);
    QFETCH(bool, toReview);
    const ProductImportRowPtr row = rowWith(action);
    row->name = name;
    // With 0 added, needsReview reflects nothing but this one row's own state.
    const ProductImportCounts counts = ProductImportCounts::of({row}, 0);
    QCOMPARE(counts.toCreate, ready ? 1 : 0);
    QCOMPARE(counts.needsReview, toReview ? 1 : 0);
    QCOMPARE(passesFilter(*row, ProductImportFilter::create), ready);
    QCOMPARE(passesFilter(*row, ProductImportFilter::invalid), toReview);
    // Still new: the server has no product of its barcode.
    QVERIFY(passesFilter(*row, ProductImportFilter::newRows));
}

void ProductImportRecordsTest::defaultsFillRowsToCreateOnly_data() {
    // The five texts are the default sale price, cost, opening stock, minimum stock and category,
    // in that order.
    QTest::addColumn<QStringList>("texts");  // sale, cost, opening, minimum, category
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<QString>("category");
    // A comma reads as the decimal point ("12,5" becomes 12.5), and surrounding blanks are trimmed
    // from both numbers and category.
    QTest::newRow("comma decimal and a trimmed category")
        << QStringList{"12,5", "10", "0", "2", "  Boissons "} << true
        << QList<double>{12.5, 10, 0, 2} << "Boissons";
    // An empty category text leaves the row's own category ("Ancienne") in place instead of
    // clearing it.
    QTest::newRow("no category keeps the row's own")
        << QStringList{"1", " 3.25 ", "0", "0", ""} << true << QList<double>{1, 3.25, 0, 0}
        << "Ancienne";
    // Each would be refused at commit for every row.
    QTest::newRow("a negative sale price")
        << QStringList{"-1", "3.25", "0", "0", ""} << false << QList<double>{} << "";
    QTest::newRow("a negative cost")
        << QStringList{"1", "-0,5", "0", "0", ""} << false << QList<double>{} << "";
    QTest::newRow("a negative opening stock")
        << QStringList{"1", "1", "-2", "0", ""} << false << QList<double>{} << "";
    QTest::newRow("a negative minimum stock")
        << QStringList{"1", "1", "0", "-1e-3", ""} << false << QList<double>{} << "";
    QTest::newRow("a price that is no number")
        << QStringList{"abc", "10", "0", "2", "Boissons"} << false << QList<double>{} << "";
    QTest::newRow("a number too large to be finite")
        << QStringList{"1e999", "10", "0", "2", ""} << false << QList<double>{} << "";
    QTest::newRow("infinity spelt out")
        << QStringList{"5", "inf", "0", "2", ""} << false << QList<double>{} << "";
    QTest::newRow("not a number spelt out")
        << QStringList{"5", "1", "nan", "2", ""} << false << QList<double>{} << "";
}

void ProductImportRecordsTest::defaultsFillRowsToCreateOnly() {
    QFETCH(QStringList, texts);
    QFETCH(bool, applied);
    QFETCH(QList<double>, numbers);
    QFETCH(QString, category);
    // One row per action. Only the create row should take the defaults. The skip row's price of 99
    // and the picture-only row's empty category must stay as they are.
    auto toCreate = rowWith(ProductImportAction::create);
    toCreate->categoryName = QStringLiteral("Ancienne");
    toCreate->name = QStringLiteral("Thé");
    auto skipped = rowWith(ProductImportAction::skip);
    skipped->salePrice = 99;
    auto pictureOnly = rowWith(ProductImportAction::imageOnly);
    const ProductImportDefaultTexts defaults{texts[0], texts[1], texts[2], texts[3], texts[4]};

    // The return value says whether the defaults were applied. On rejection, the create row still
    // has sale price 0 and category "Ancienne", so no field was filled before the failure was
    // found.
    QCOMPARE(applyImportDefaults({toCreate, skipped, pictureOnly}, defaults), applied);
    if (!applied) {
        QCOMPARE(toCreate->salePrice, 0.0);
        QCOMPARE(toCreate->categoryName, std::optional<QString>("Ancienne"));
        return;
    }
    QCOMPARE((QList<double>{toCreate->salePrice, toCreate->costPrice, toCreate->openingStock,
                            toCreate->minimumStock}),
             numbers);
    QCOMPARE(toCreate->categoryName, std::optional<QString>(category));
    // The defaults never overwrite the row's name.
    QCOMPARE(toCreate->name, QStringLiteral("Thé"));
    QCOMPARE(skipped->salePrice, 99.0);
    QCOMPARE(pictureOnly->salePrice, 0.0);
    QVERIFY(!pictureOnly->categoryName);
}

// The dialog's texts come from the row's values. Whole numbers keep a ".0" (0 becomes "0.0", 1
// becomes "1.0") and 12.5 stays "12.5". An absent category or PLU becomes an empty text.
void ProductImportRecordsTest::rowDialogStartsFromTheRow() {
    ProductImportRowModel row;
    row.barcode = QStringLiteral("613");
    row.sku = QStringLiteral("613");
    row.salePrice = 12.5;
    const ProductImportRowEdit edit = ProductImportRowEdit::of(row);
    QCOMPARE(edit.salePrice, QStringLiteral("12.5"));
    QCOMPARE(edit.costPrice, QStringLiteral("0.0"));
    QCOMPARE(edit.openingStock, QStringLiteral("0.0"));
    QCOMPARE(edit.basis, QStringLiteral("1.0"));
    QCOMPARE(edit.category, QString());
    QCOMPARE(edit.plu, QString());
}

// mode 0 is piece and 1 is weight. An empty error means the save must succeed.
void ProductImportRecordsTest::rowDialogSaves_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sale");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("plu");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank name") << "   "
                                << "10" << 0 << ""
                                << "1.0" << kCheckFields;
    QTest::newRow("price 12a") << "Thé"
                               << "12a" << 0 << ""
                               << "1.0" << kCheckFields;
    QTest::newRow("price 1e999") << "Thé"
                                 << "1e999" << 0 << ""
                                 << "1.0" << kCheckFields;
    // A weighed product with a blank PLU is refused with its own message, separate from the
    // general field check.
    QTest::newRow("weighed without PLU") << "Thé"
                                         << "10" << 1 << "  "
                                         << "1.0" << QStringLiteral("المنتج الموزون يحتاج PLU.");
    QTest::newRow("weighed with PLU") << "Thé"
                                      << "10" << 1 << " 00042 "
                                      << "1.0" << QString();
    QTest::newRow("weighed, basis 0,25") << "Thé"
                                         << "10" << 1 << "00042"
                                         << "0,25" << QString();
    // An unreadable or infinite basis does not refuse the save. The basis falls back to 1 instead.
    QTest::newRow("weighed, basis no number counts 1") << "Thé"
                                                       << "10" << 1 << "00042"
                                                       << "abc" << QString();
    QTest::newRow("weighed, basis infinite counts 1") << "Thé"
                                                      << "10" << 1 << "00042"
                                                      << "inf" << QString();
    // In piece mode, the PLU and basis texts are ignored even when they hold valid values.
    QTest::newRow("back to piece") << " Thé vert "
                                   << "-3" << 0 << "00042"
                                   << "0.25" << QString();
}

void ProductImportRecordsTest::rowDialogSaves() {
    QFETCH(QString, name);
    QFETCH(QString, sale);
    QFETCH(int, mode);
    QFETCH(QString, plu);
    QFETCH(QString, basis);
    QFETCH(QString, error);
    // The row holds values the save must replace (PLU "OLD", basis 0.5, category) and values it
    // must keep (skip action, issue message, name source).
    ProductImportRowModel row;
    row.barcode = QStringLiteral("613");
    row.sku = QStringLiteral("613");
    row.scalePlu = QStringLiteral("OLD");
    row.priceBasisQuantity = 0.5;
    row.categoryName = QStringLiteral("Boissons");
    row.issueMessage = QStringLiteral("مكرر");
    row.action = ProductImportAction::skip;
    row.nameSource = QStringLiteral("OCR ذكي fr");
    ProductImportRowEdit edit = ProductImportRowEdit::of(row);
    edit.name = name;
    // A blank SKU and a blank category are set on every row, to test the SKU fallback and the
    // clearing of the category.
    edit.sku = QStringLiteral("  ");
    edit.salePrice = sale;
    edit.category = QStringLiteral(" ");
    edit.measureMode = mode == 1 ? ProductMeasureMode::weight : ProductMeasureMode::piece;
    edit.plu = plu;
    edit.basis = basis;
    edit.trackExpiry = true;

    // toJson leaves out the local fields, so on failure the unchanged check covers the fifteen
    // written keys. The issue message and name source are compared separately on success.
    const ProductImportRowModel before = row;
    const std::optional<QString> result = saveImportRowEdit(row, edit);
    if (!error.isEmpty()) {
        QCOMPARE(result, std::optional<QString>(error));
        QCOMPARE(row.toJson(), before.toJson());  // the row is unchanged
        return;
    }
    QVERIFY(!result);
    QCOMPARE(row.name, name.trimmed());
    // The blank SKU takes the barcode "613" after trimming.
    QCOMPARE(row.sku, QStringLiteral("613"));  // an empty SKU takes the barcode
    // A category of only blanks clears the category instead of storing an empty string.
    QVERIFY(!row.categoryName);
    QCOMPARE(row.trackExpiry, true);
    if (mode == 1) {
        // The PLU is stored trimmed, so " 00042 " becomes "00042" and keeps its leading zeros as
        // text.
        QCOMPARE(row.scalePlu, std::optional<QString>(plu.trimmed()));
        // The expected basis uses the same parser. "0,25" gives 0.25, while "abc" and "inf" give
        // no value and so 1.0.
        QCOMPARE(row.priceBasisQuantity, parseNumber(basis).value_or(1.0));
        QCOMPARE(row.measureMode, ProductMeasureMode::weight);
    } else {
        QVERIFY(!row.scalePlu);  // whatever the hidden field holds
        QCOMPARE(row.priceBasisQuantity, 1.0);
    }
    // Saving never touches the action, the barcode, the message or where the name came from.
    QCOMPARE(row.action, ProductImportAction::skip);
    QCOMPARE(row.barcode, QStringLiteral("613"));
    QCOMPARE(row.issueMessage, before.issueMessage);
    QCOMPARE(row.nameSource, before.nameSource);
}

// importFileName keeps what follows the last separator. importFileStem drops the last extension
// and any blanks before it ("123 .png" becomes "123"), keeps inner dots ("box.big"), and keeps a
// name that starts with its only dot whole (".png").
void ProductImportRecordsTest::fileNamesAndStems_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "/p/6135873000773.jpg"
                           << "6135873000773.jpg"
                           << "6135873000773";
    QTest::newRow("two dots") << "/p/box.big.jpeg"
                              << "box.big.jpeg"
                              << "box.big";
    QTest::newRow("dot file") << "/p/.png"
                              << ".png"
                              << ".png";
    QTest::newRow("blank before the dot") << "/p/123 .png"
                                          << "123 .png"
                                          << "123";
    QTest::newRow("no dot") << "/p/name"
                            << "name"
                            << "name";
#ifdef Q_OS_WIN
    // On Windows a backslash separates folders, so only "b.jpg" remains.
    QTest::newRow("backslash separates") << "C:\\p\\a\\b.jpg"
                                         << "b.jpg"
                                         << "b";
#else
    // Elsewhere a backslash is an ordinary character, so it stays in both the name and the stem.
    QTest::newRow("backslash is part of the name") << "/p/a\\b.jpg"
                                                   << "a\\b.jpg"
                                                   << "a\\b";
#endif
}

void ProductImportRecordsTest::fileNamesAndStems() {
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(QString, stem);
    QCOMPARE(importFileName(path), fileName);
    // The stem is taken from the file name, not from the full path.
    QCOMPARE(importFileStem(importFileName(path)), stem);
}

ORVANE_TEST_GUILESS_MAIN(ProductImportRecordsTest)
#include "test_product_import_records.moc"
}  // namespace test_product_import_records
