// The stand-in's bulk import routes through the client's own ApiClient: barcodes checked
// against the catalogue, the review workbook written and read back, and the commit.
#include <QTest>

#include "api/api_client.h"
#include "api/api_product_import.h"
#include "api/api_transfers.h"
#include "demo_data.h"
#include "store_server.h"
#include "support/await.h"
#include "support/test_main.h"
#include "support/test_pictures.h"
#include "tools/demo_shop.h"

namespace test_store_product_import {

namespace {

// Builds a minimal row whose sku copies the barcode and whose name defaults to empty. Each test
// then overrides only the fields its case needs, so the row's action stays whatever
// ProductImportRowModel defaults to unless a test sets it.
ProductImportRowModel importRow(qint64 index, const QString& barcode, const QString& name = {}) {
    ProductImportRowModel row;
    row.sourceIndex = index;
    row.barcode = barcode;
    row.sku = barcode;
    row.name = name;
    return row;
}

// Reads the barcode of the first demo product directly from the server's data and dereferences the
// optional, so it relies on that product having a barcode.
QString existingBarcode(const StoreServer& server) {
    return *server.data().products.first().barcode;
}

}  // namespace

// Each slot starts its own Shop and logs in afresh, so products or categories created in one case
// are never seen by another.
class StoreProductImportTest : public QObject {
    Q_OBJECT

private slots:
    void analysisAnswersEveryBarcodeInOrder();
    void templateReadsBackIntoTheSameRows();
    void unreadableWorkbooksAreRefused();
    void commitCreatesProductsAndNamesPictureTargets();
    void unknownCategoriesRefuseTheBatchUnlessCreated();
    void cashiersMayNotImport();
};

// Analysis must return exactly one item per barcode sent, in the order sent, and must judge each
// barcode on its own.
void StoreProductImportTest::analysisAnswersEveryBarcodeInOrder() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const QString known = existingBarcode(*shop.server);
    // The four inputs are an unknown but well-formed barcode, the known barcode passed through
    // toLower, an empty string, and a barcode with an embedded space. The last two must come back
    // invalid, each with a message.
    const QStringList sent = {QStringLiteral("6135873000773"), known.toLower(), QString(),
                              QStringLiteral("12 34")};
    const ProductImportAnalyzeResponse answer =
        awaitTask(ApiProductImport::analyzeProductImport(*api, sent));
    QCOMPARE(answer.items.size(), 4);
    QVERIFY(answer.items.at(0).isValid);
    // An unknown barcode is valid but has no existing product id. The known one is matched to the
    // first demo product's id and name.
    QVERIFY(!answer.items.at(0).existingProductId);
    QVERIFY(answer.items.at(1).isValid);
    QCOMPARE(answer.items.at(1).existingProductId,
             std::optional<qint64>(shop.server->data().products.first().id));
    QCOMPARE(answer.items.at(1).existingProductName,
             std::optional<QString>(shop.server->data().products.first().name));
    // The bad barcodes are refused one by one inside a successful answer, rather than failing the
    // whole request.
    for (int i : {2, 3}) {
        QVERIFY(!answer.items.at(i).isValid);
        QVERIFY(answer.items.at(i).validationMessage.has_value());
    }

    // 1001 barcodes must refuse the whole request with invalid_product_import_size, not be trimmed
    // to a shorter list.
    QStringList tooMany;
    for (int i = 0; i < 1001; ++i) {
        tooMany.append(QString::number(100000 + i));
    }
    QCOMPARE(refusalOf(ApiProductImport::analyzeProductImport(*api, tooMany)).code(),
             std::optional<QString>(QStringLiteral("invalid_product_import_size")));
}

void StoreProductImportTest::templateReadsBackIntoTheSameRows() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    // The weighed row fills every optional field, so the round trip covers each column the
    // workbook carries. These include weight mode, scale PLU, a fractional price basis of 0.1,
    // expiry tracking and an image file name.
    ProductImportRowModel weighed =
        importRow(1, QStringLiteral("2000000000015"), QStringLiteral("جبن أحمر"));
    weighed.sku = QStringLiteral("CHEESE-1");
    weighed.salePrice = 1250.5;
    weighed.costPrice = 900;
    weighed.openingStock = 3.25;
    weighed.minimumStock = 1;
    weighed.categoryName = QStringLiteral("ألبان");
    weighed.measureMode = ProductMeasureMode::weight;
    weighed.scalePlu = QStringLiteral("00042");
    weighed.priceBasisQuantity = 0.1;
    weighed.trackExpiry = true;
    weighed.imageFile = QStringLiteral("2000000000015.jpg");
    // The skip and imageOnly rows check that the action column survives the round trip as well as
    // the data columns.
    ProductImportRowModel skipped = importRow(2, QStringLiteral("ABC-7"));
    skipped.action = ProductImportAction::skip;
    ProductImportRowModel pictureOnly = importRow(3, QStringLiteral("xyz"), QStringLiteral("Eau"));
    pictureOnly.action = ProductImportAction::imageOnly;

    const QByteArray workbook = awaitTask(
        ApiProductImport::buildProductImportTemplate(*api, {weighed, skipped, pictureOnly}));
    // An xlsx file is a zip archive, and zip data begins with "PK". This checks that the bytes are
    // an archive and not an error body.
    QVERIFY(workbook.startsWith("PK"));
    const ProductImportParseResponse read = awaitTask(ApiProductImport::parseProductImportWorkbook(
        *api, workbook, QStringLiteral("import.xlsx")));
    // The parse must report no issues and give back exactly the three rows, in the order they were
    // written.
    QCOMPARE(read.issues.size(), 0);
    QCOMPARE(read.items.size(), 3);
    // Everything the workbook carries comes back as it was sent.
    for (int i = 0; i < 3; ++i) {
        // Comparing dumped JSON strings checks every serialized field at once and prints readable
        // text on a mismatch. sourceIndex is removed from both sides, so the result does not
        // depend on how the parser numbers rows.
        Json sent = QList<ProductImportRowModel>{weighed, skipped, pictureOnly}.at(i).toJson();
        Json back = read.items.at(i).toJson();
        sent.erase("sourceIndex");
        back.erase("sourceIndex");
        QCOMPARE(QString::fromStdString(back.dump()), QString::fromStdString(sent.dump()));
    }
}

void StoreProductImportTest::unreadableWorkbooksAreRefused() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    // Two bad inputs: plain text, and bytes that begin with a zip signature followed by junk. A
    // file that only looks like an archive must still get the same invalid_product_import_workbook
    // refusal.
    for (const QByteArray& bytes : {QByteArray("not a workbook"), QByteArray("PK\x03\x04junk")}) {
        QCOMPARE(refusalOf(ApiProductImport::parseProductImportWorkbook(*api, bytes,
                                                                        QStringLiteral("a.xlsx")))
                     .code(),
                 std::optional<QString>(QStringLiteral("invalid_product_import_workbook")));
    }
}

void StoreProductImportTest::commitCreatesProductsAndNamesPictureTargets() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const QString known = existingBarcode(*shop.server);
    const qsizetype before = shop.server->data().products.size();

    ProductImportRowModel created =
        importRow(1, QStringLiteral("6135873000773"), QStringLiteral("Huile de tournesol"));
    created.salePrice = 420;
    created.openingStock = 12;
    // Row outcomes, in order: "unnamed" has no name and fails, "picture" is imageOnly for a
    // catalogue barcode, "again" names a known barcode under the default action, and "nothing" is
    // imageOnly for a barcode the catalogue lacks.
    ProductImportRowModel unnamed = importRow(2, QStringLiteral("6135873000780"));
    ProductImportRowModel picture = importRow(3, known);
    picture.action = ProductImportAction::imageOnly;
    ProductImportRowModel again = importRow(4, known, QStringLiteral("مكرر"));
    ProductImportRowModel nothing = importRow(5, QStringLiteral("6135873000797"));
    nothing.action = ProductImportAction::imageOnly;

    const ProductImportCommitResponse answer = awaitTask(ApiProductImport::commitProductImport(
        *api, false, {created, unnamed, picture, again, nothing}));
    // Only "created" counts as created. The two failures are the unnamed row and the imageOnly row
    // with no product. Rows with the existing and existing_image_target statuses count as neither.
    QCOMPARE(answer.created, 1);
    QCOMPARE(answer.failed, 2);
    QCOMPARE(answer.items.size(), 5);
    const QStringList statuses = {QStringLiteral("created"), QStringLiteral("failed"),
                                  QStringLiteral("existing_image_target"),
                                  QStringLiteral("existing"), QStringLiteral("failed")};
    // Items come back in the order sent, with sourceIndex 1 to 5 kept as given.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(answer.items.at(i).sourceIndex, qint64(i + 1));
        QCOMPARE(answer.items.at(i).status, statuses.at(i));
    }
    // Created rows and existing_image_target rows are upload targets. A known product matched by
    // an ordinary row is not.
    QVERIFY(answer.items.at(0).isUploadTarget());
    QVERIFY(answer.items.at(2).isUploadTarget());
    QVERIFY(!answer.items.at(3).isUploadTarget());
    // Exactly one product is added, so the duplicate known barcode did not create a second
    // product.
    QCOMPARE(shop.server->data().products.size(), before + 1);

    // The new product is in the catalogue with its opening stock and takes its picture.
    const qint64 id = *answer.items.at(0).productId;
    const Product product = productById(*api, id);
    QCOMPARE(product.name, QStringLiteral("Huile de tournesol"));
    QCOMPARE(product.stockQuantity, 12.0);
    // A generated 40×30 photo is encoded as JPEG and uploaded against the returned id. hasImage
    // proves the id from the commit answer can be used as a picture target.
    const QByteArray jpeg = test_pictures::encode(test_pictures::photo(QSize(40, 30)), "jpeg");
    const Product withPicture =
        awaitTask(ApiTransfers::uploadProductImage(*api, jpeg, QStringLiteral("p.jpg"), id));
    QVERIFY(withPicture.hasImage);

    // Committed again, the row is an existing product now.
    const ProductImportCommitResponse second =
        awaitTask(ApiProductImport::commitProductImport(*api, false, {created}));
    // Committing the same row a second time reports existing instead of creating a duplicate.
    QCOMPARE(second.items.at(0).status, QStringLiteral("existing"));

    // 101 rows must refuse the commit as a whole with invalid_product_import_batch_size. This
    // limit is far below the 1001-barcode size refused by analysis.
    QList<ProductImportRowModel> tooMany;
    for (int i = 0; i < 101; ++i) {
        tooMany.append(importRow(i + 1, QString::number(700000 + i), QStringLiteral("x")));
    }
    QCOMPARE(refusalOf(ApiProductImport::commitProductImport(*api, false, tooMany)).code(),
             std::optional<QString>(QStringLiteral("invalid_product_import_batch_size")));
}

void StoreProductImportTest::unknownCategoriesRefuseTheBatchUnlessCreated() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const qsizetype before = shop.server->data().products.size();
    ProductImportRowModel known = importRow(1, QStringLiteral("111"), QStringLiteral("لبن"));
    known.categoryName = QStringLiteral("ألبان");
    ProductImportRowModel unknown = importRow(2, QStringLiteral("222"), QStringLiteral("Cola"));
    unknown.categoryName = QStringLiteral("Boissons");

    // With the create flag false, one unknown category refuses the whole batch, and the product
    // count does not change. So even the row with a known category is not committed.
    QCOMPARE(refusalOf(ApiProductImport::commitProductImport(*api, false, {known, unknown})).code(),
             std::optional<QString>(QStringLiteral("unknown_import_category")));
    QCOMPARE(shop.server->data().products.size(), before);

    // Passing true creates the missing category, and both rows are committed.
    const ProductImportCommitResponse answer =
        awaitTask(ApiProductImport::commitProductImport(*api, true, {known, unknown}));
    QCOMPARE(answer.created, 2);
    // The category made by the first batch is known to the next one.
    ProductImportRowModel later = importRow(3, QStringLiteral("333"), QStringLiteral("Jus"));
    // The category is spelled in lower case here, unlike its earlier spelling. It is still
    // accepted with the flag false, so category lookup ignores case.
    later.categoryName = QStringLiteral("boissons");
    QCOMPARE(awaitTask(ApiProductImport::commitProductImport(*api, false, {later})).created, 1);
}

void StoreProductImportTest::cashiersMayNotImport() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    // A login with no arguments is the account these tests treat as a cashier. Both analysis and
    // commit must answer it with HTTP 403.
    auto api = shop.loggedIn();
    QCOMPARE(
        refusalOf(ApiProductImport::analyzeProductImport(*api, {QStringLiteral("1")})).statusCode(),
        std::optional<int>(403));
    QCOMPARE(refusalOf(ApiProductImport::commitProductImport(
                           *api, false, {importRow(1, QStringLiteral("1"), "a")}))
                 .statusCode(),
             std::optional<int>(403));
}

// The moc include after this macro is needed because a class with Q_OBJECT is declared in this
// source file.
ORVANE_TEST_MAIN(StoreProductImportTest)
#include "test_store_product_import.moc"
}  // namespace test_store_product_import
