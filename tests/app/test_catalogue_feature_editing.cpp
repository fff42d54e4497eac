/*
 * Exercises the catalogue feature's product saves against a scripted server: creating and updating
 * products, sending or removing their pictures, reloading the remembered search, generating
 * barcodes, and refusing all of these when logged out. Each test builds a ControllerFixture,
 * scripts routes with seedEditing or per-test overrides, and runs one controller task through
 * outcomeOf or awaitTask. It then checks the server's request log in order, the JSON bodies sent,
 * and the pair of busy notifications that checkWrapped expects around each wrapped call. Picture
 * and reload failures that follow a recorded save come back beside the saved record and never in
 * the banner, and several tests pin that split.
 */
#include <QTest>
#include <functional>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "core/api_exception.h"
#include "core/json.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "models/product_draft.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_catalogue_feature_editing {

namespace {

// User-facing messages the controller is expected to store or throw, compared exactly, so any
// change to the app's wording must be mirrored here.
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
const QString kDuplicate = QStringLiteral("رمز المنتج أو الباركود أو PLU مستعمل سابقًا.");
const QString kUnsupportedImage = QStringLiteral("اختر صورة بصيغة JPEG أو PNG أو WebP.");
const QString kImageNotFound = QStringLiteral("لا توجد صورة محفوظة لهذا المنتج.");
const QString kImageSize = QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت.");
const QString kBadBarcode = QStringLiteral("تعذر إنشاء الباركود الداخلي.");
const QString kExhausted = QStringLiteral("تعذر توليد باركود فريد. أعد المحاولة.");

// kSearch is the search logInWithSearch remembers. kList is the request line the log records for
// it, with the search text percent-encoded and a limit of 200. kPlainList is the same request with
// an empty search, which a save issues when no search was made (creationBodies).
const QString kSearch = QStringLiteral("شاي أخضر");
const QByteArray kList =
    "GET /api/products?search=%D8%B4%D8%A7%D9%8A+%D8%A3%D8%AE%D8%B6%D8%B1&limit=200";
const QByteArray kPlainList = "GET /api/products?search=&limit=200";

// kNewId matches the id the seeded POST answers with, so uploads after a create go to
// /api/products/77/image. kEditedId matches the seeded routes under /api/products/5.
constexpr int kNewId = 77;
constexpr int kEditedId = 5;

// A piece product without any optional value.
ProductDraft pieceDraft() {
    ProductDraft draft;
    draft.sku = QStringLiteral("SKU-1");
    draft.name = QStringLiteral("شاي");
    // The three and four decimal places must reach the body unrounded: creationBodies expects
    // 12.345 and 7.1234.
    draft.salePrice = 12.345;
    draft.costPrice = 7.1234;
    draft.openingStock = 3.5;
    draft.minimumStock = 1;
    return draft;
}

// A weighed product with every optional value given.
ProductDraft weighedDraft() {
    ProductDraft draft;
    draft.sku = QStringLiteral("W-9");
    draft.barcode = QStringLiteral("6130000000017");
    draft.name = QStringLiteral("جبن");
    draft.salePrice = 45.678;
    draft.costPrice = 30.005;
    draft.openingStock = 0;
    draft.minimumStock = 0.25;
    draft.trackExpiry = true;
    draft.isActive = false;
    // Every field here differs from the defaults in the piece body (measureMode 1 against 0,
    // roundingIncrement 0.005 against 0.001, allowManualMeasure false against true), so a field
    // that is dropped or defaulted fails compareBody.
    draft.measureMode = ProductMeasureMode::weight;
    draft.scalePlu = QStringLiteral("00042");
    draft.priceBasisQuantity = 1000;
    draft.roundingIncrement = 0.005;
    draft.tareWeight = 0.0125;
    draft.minimumSaleQuantity = 0.05;
    draft.maximumSaleQuantity = 25.5;
    draft.allowManualMeasure = false;
    draft.scaleBarcodeProfileId = 3;
    return draft;
}

// The six leading bytes are padded with 'x' up to size. leftJustified does not truncate, so any
// size below 6 still keeps all six bytes, and size 4 * 1024 * 1024 + 1 gives a picture one byte
// over the limit.
ProductImagePayload picture(qsizetype size = 6) {
    QByteArray bytes("\xFF\xD8\xFF\xE0JP", 6);
    bytes = bytes.leftJustified(size, 'x');
    return ProductImagePayload{.bytes = bytes, .fileName = QStringLiteral("shai.jpg")};
}

Product editedProduct(bool hasImage) {
    return productFromJson(fixtures::product(
        kEditedId, "شاي", 100, 10, hasImage ? R"("hasImage":true)" : R"("hasImage":false)"));
}

// The product as the server lists it once it holds the draft: the draft's name, code, barcode
// and price.
QByteArray listedAs(int id, const ProductDraft& draft, bool hasImage) {
    // Starts from a fixture with a placeholder name and overwrites only the fields the draft
    // fixes; a draft without a barcode lists JSON null, as pieceDraft does. hasImage lets the
    // look-up see a picture of its own.
    Json product = Json::parse(fixtures::product(id, "x").toStdString());
    product["sku"] = toStd(draft.sku);
    product["barcode"] = draft.barcode ? Json(toStd(*draft.barcode)) : Json();
    product["name"] = toStd(draft.name);
    product["salePrice"] = draft.salePrice;
    product["hasImage"] = hasImage;
    return toJsonBytes(product);
}

// Prefixes placed before the picture step's own message; expectations join them as kUploadFailed +
// kUnsupportedImage or kRemovalFailed + kImageNotFound.
const QString kUploadFailed = QStringLiteral("تعذر رفع صورة المنتج: ");
const QString kRemovalFailed = QStringLiteral("تعذر حذف صورة المنتج: ");

// Collects the keys in the order the Json object iterates them, so compareBody can compare key
// lists directly.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) {
        keys.push_back(QString::fromStdString(item.key()));
    }
    return keys;
}

// Compares a sent JSON body with the expected one: same keys in the same order, equal values
// (an integer and the same real are equal).
void compareBody(const RecordedRequest& request, const QByteArray& expected) {
    const Json actual = bodyOf(request);
    const Json wanted = Json::parse(expected.toStdString());
    // Comparing the key lists first makes a missing or extra field fail with a readable list; the
    // equality below then prints the whole sent body on failure.
    QCOMPARE(keysOf(actual), keysOf(wanted));
    QVERIFY2(actual == wanted, actual.dump().c_str());
}

// The store routes of a save: the new or edited product, its picture and the list.
void seedEditing(ControllerFixture& f) {
    // Later on() calls for the same method and path replace these answers, which the failure tests
    // rely on. POST answers 201 with product 77, image routes answer with hasImage true, DELETE
    // answers 204 with no body, and the list answers product 5 and then 77, which is why a
    // successful reload leaves ids {5, 77}.
    f.server.onJson("POST", "/api/products", fixtures::product(kNewId, "شاي"), 201);
    f.server.onJson("PUT", "/api/products/5", fixtures::product(kEditedId, "شاي"));
    f.server.onJson("PUT", "/api/products/77/image",
                    fixtures::product(kNewId, "شاي", 100, 10, R"("hasImage":true)"));
    f.server.onJson("PUT", "/api/products/5/image",
                    fixtures::product(kEditedId, "شاي", 100, 10, R"("hasImage":true)"));
    f.server.on("DELETE", "/api/products/5/image", ScriptedResponse::empty(204));
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(kEditedId, "شاي أخضر", 120, 8),
                                     fixtures::product(kNewId, "شاي")}));
}

// Logged in with the search "شاي أخضر" remembered; the log starts from nothing.
void logInWithSearch(ControllerFixture& f) {
    seedEditing(f);
    f.logIn();
    // The search runs through the catalogue so the controller remembers it; every later save in
    // these tests reloads with the same search, which is why their logs end in kList.
    const TaskOutcome searched = outcomeOf(f.controller.catalogue().searchProducts(kSearch));
    QVERIFY(searched.succeeded);
    QCOMPARE(f.server.log(), QStringList{QString::fromUtf8(kList)});
    // Clears the request log and the seen notifications, so a test's expected log starts at the
    // save and checkWrapped counts only the save's two notifications.
    f.forget();
}

// Turns UTF-8 literals into a QStringList to compare with the server log.
QStringList lines(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) {
        out.push_back(QString::fromUtf8(item));
    }
    return out;
}

// One wrapped call: busy up with the error cleared, then busy down with its result stored.
void checkWrapped(const ControllerFixture& f, const std::optional<QString>& text,
                  const std::optional<QString>& code) {
    // On success text and code are both nullopt. On failure they are the message and server code
    // that the controller keeps in errorMessage and errorCode after the call.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy);
    QCOMPARE(f.seen.at(0).message, std::optional<QString>());
    QVERIFY(!f.seen.at(1).busy);
    QCOMPARE(f.seen.at(1).message, text);
    QCOMPARE(f.seen.at(1).code, code);
    QCOMPARE(f.controller.errorMessage(), text);
    QCOMPARE(f.controller.errorCode(), code);
    QVERIFY(!f.controller.busy());
}

// Keeps the list order, so comparisons also check that products follow the reload's order.
QList<qint64> productIds(const QList<Product>& products) {
    QList<qint64> ids;
    for (const Product& product : products) {
        ids.push_back(product.id);
    }
    return ids;
}

}  // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows that the slot
// of the same name fetches with QFETCH.
class CatalogueFeatureEditingTest : public QObject {
    Q_OBJECT

private slots:
    void creationBodies_data();
    void creationBodies();
    void createWithPictureUploadsThenReloadsTheSearch();
    void updateBody();
    void updatePictureSteps_data();
    void updatePictureSteps();
    void pictureRemovalAcceptsAnyEmptySuccess_data();
    void pictureRemovalAcceptsAnyEmptySuccess();
    void updatePictureGoesToTheEditedProduct();
    void createFailures_data();
    void createFailures();
    void updateFailures_data();
    void updateFailures();
    void aSavedProductTellsItsPictureStepApart_data();
    void aSavedProductTellsItsPictureStepApart();
    void aLostSaveFoundByItsLookUpGetsItsPictureStep_data();
    void aLostSaveFoundByItsLookUpGetsItsPictureStep();
    void recordedSaveSurvivesAFailedReload_data();
    void recordedSaveSurvivesAFailedReload();
    void saveClearsTheLastError();
    void cartLinesGetTheReloadedRecords();
    void generatedBarcode_data();
    void generatedBarcode();
    void generatedBarcodeKeepsTheLastError();
    void loggedOutSendsNothing_data();
    void loggedOutSendsNothing();
};

// Both bodies also carry fields the draft never sets, with the values the create sends: unitId 1,
// categoryId null, trackStock true and allowNegativeStock false. weighedDraft sets isActive to
// false, but the create body has no isActive key at all.
void CatalogueFeatureEditingTest::creationBodies_data() {
    QTest::addColumn<ProductDraft>("draft");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("piece, nothing optional")
        << pieceDraft()
        << QByteArray(R"({"sku":"SKU-1","barcode":null,"name":"شاي","unitId":1,"categoryId":null,)"
                      R"("salePrice":12.345,"costPrice":7.1234,"openingStock":3.5,)"
                      R"("minimumStock":1,"trackStock":true,"trackExpiry":false,)"
                      R"("allowNegativeStock":false,"measureMode":0,"scalePlu":null,)"
                      R"("priceBasisQuantity":1,"roundingIncrement":0.001,"tareWeight":0,)"
                      R"("minimumSaleQuantity":0.001,"maximumSaleQuantity":null,)"
                      R"("allowManualMeasure":true,"scaleBarcodeProfileId":null})");
    QTest::newRow("weighed, everything given")
        << weighedDraft()
        << QByteArray(R"({"sku":"W-9","barcode":"6130000000017","name":"جبن","unitId":1,)"
                      R"("categoryId":null,"salePrice":45.678,"costPrice":30.005,)"
                      R"("openingStock":0,"minimumStock":0.25,"trackStock":true,)"
                      R"("trackExpiry":true,"allowNegativeStock":false,"measureMode":1,)"
                      R"("scalePlu":"00042","priceBasisQuantity":1000,"roundingIncrement":0.005,)"
                      R"("tareWeight":0.0125,"minimumSaleQuantity":0.05,)"
                      R"("maximumSaleQuantity":25.5,"allowManualMeasure":false,)"
                      R"("scaleBarcodeProfileId":3})");
}

void CatalogueFeatureEditingTest::creationBodies() {
    QFETCH(ProductDraft, draft);
    QFETCH(QByteArray, body);
    ControllerFixture f;
    seedEditing(f);
    f.logIn();

    // Only f.logIn ran, with no search, so the reload after the POST goes out with an empty search
    // (kPlainList).
    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().createProduct(draft));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(), lines({"POST /api/products", kPlainList.constData()}));
    // requestsTo returns the recorded requests in order; at(0) is the single POST this save made.
    const RecordedRequest sent = f.server.requestsTo("POST", "/api/products").at(0);
    QVERIFY(sent.header("content-type").startsWith("application/json"));
    compareBody(sent, body);
    checkWrapped(f, std::nullopt, std::nullopt);
    // The products come from the reload and not from the POST answer: ids 5 then 77, in the order
    // of the seeded list route.
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
}

void CatalogueFeatureEditingTest::createWithPictureUploadsThenReloadsTheSearch() {
    ControllerFixture f;
    logInWithSearch(f);

    // The upload must go out after the POST, to the id the POST answered with (77), and the reload
    // must come last so the list already shows the picture.
    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(),
             lines({"POST /api/products", "PUT /api/products/77/image", kList.constData()}));
    const RecordedRequest upload = f.server.requestsTo("PUT", "/api/products/77/image").at(0);
    // The picture goes as multipart form data carrying the file name, a JPEG content type and the
    // raw picture bytes unchanged.
    QVERIFY(upload.header("content-type").startsWith("multipart/form-data; boundary="));
    QVERIFY(upload.body.contains(R"(filename="shai.jpg")"));
    QVERIFY(upload.body.contains("image/jpeg"));
    QVERIFY(upload.body.contains(picture().bytes));
    // The remembered search outlives the save, so the reload reuses it.
    QCOMPARE(f.controller.catalogue().productSearch(), kSearch);
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
    checkWrapped(f, std::nullopt, std::nullopt);
}

void CatalogueFeatureEditingTest::updateBody() {
    ControllerFixture f;
    logInWithSearch(f);

    // Unlike the create body, the update body has no unitId, categoryId, openingStock, trackStock
    // or allowNegativeStock, but it does carry isActive.
    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().updateProduct(editedProduct(true), weighedDraft()));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(), lines({"PUT /api/products/5", kList.constData()}));
    compareBody(f.server.requestsTo("PUT", "/api/products/5").at(0),
                R"({"sku":"W-9","barcode":"6130000000017","name":"جبن","salePrice":45.678,)"
                R"("costPrice":30.005,"minimumStock":0.25,"trackExpiry":true,"isActive":false,)"
                R"("measureMode":1,"scalePlu":"00042","priceBasisQuantity":1000,)"
                R"("roundingIncrement":0.005,"tareWeight":0.0125,"minimumSaleQuantity":0.05,)"
                R"("maximumSaleQuantity":25.5,"allowManualMeasure":false,)"
                R"("scaleBarcodeProfileId":3})");
    checkWrapped(f, std::nullopt, std::nullopt);
}

// The rows trace the picture rules of an update. A removal goes out only when the edited product
// had a picture. A new picture wins over a removal, so only the upload is sent. A first picture
// uploads whether or not one existed. Every row ends with the reload.
void CatalogueFeatureEditingTest::updatePictureSteps_data() {
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("removeImage");
    QTest::addColumn<QStringList>("log");
    const QString put = QStringLiteral("PUT /api/products/5");
    const QString upload = QStringLiteral("PUT /api/products/5/image");
    const QString remove = QStringLiteral("DELETE /api/products/5/image");
    const QString list = QString::fromUtf8(kList);
    QTest::newRow("no picture change") << true << false << false << QStringList{put, list};
    QTest::newRow("removal of an unknown picture")
        << false << false << true << QStringList{put, list};
    QTest::newRow("removal") << true << false << true << QStringList{put, remove, list};
    QTest::newRow("picture wins over removal")
        << true << true << true << QStringList{put, upload, list};
    QTest::newRow("first picture") << false << true << false << QStringList{put, upload, list};
}

void CatalogueFeatureEditingTest::updatePictureSteps() {
    QFETCH(bool, hasImage);
    QFETCH(bool, withImage);
    QFETCH(bool, removeImage);
    QFETCH(QStringList, log);
    ControllerFixture f;
    logInWithSearch(f);

    // withImage false passes no picture at all, leaving removeImage alone to decide the picture
    // step.
    const std::optional<ProductImagePayload> image =
        withImage ? std::optional(picture()) : std::nullopt;
    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().updateProduct(
        editedProduct(hasImage), pieceDraft(), image, removeImage));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(), log);
    checkWrapped(f, std::nullopt, std::nullopt);
}

// Every 2xx answer counts as a successful removal, whatever its body: 204, 200 without a body, 200
// with text that is not JSON, and 202 with JSON.
void CatalogueFeatureEditingTest::pictureRemovalAcceptsAnyEmptySuccess_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::newRow("204") << ScriptedResponse::empty(204);
    QTest::newRow("200 without a body") << ScriptedResponse::text(200, {});
    QTest::newRow("200 with text that is no JSON") << ScriptedResponse::text(200, "removed");
    QTest::newRow("202 with JSON") << ScriptedResponse::json(202, R"({"ok":true})");
}

void CatalogueFeatureEditingTest::pictureRemovalAcceptsAnyEmptySuccess() {
    QFETCH(ScriptedResponse, answer);
    ControllerFixture f;
    logInWithSearch(f);
    // Replaces the seeded 204 answer with the row's answer.
    f.server.on("DELETE", "/api/products/5/image", answer);

    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().updateProduct(
        editedProduct(true), pieceDraft(), std::nullopt, true));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(),
             lines({"PUT /api/products/5", "DELETE /api/products/5/image", kList.constData()}));
}

void CatalogueFeatureEditingTest::updatePictureGoesToTheEditedProduct() {
    // The update's answer is read and dropped: the picture is the edited product's.
    ControllerFixture f;
    logInWithSearch(f);
    // The update answers with product 6. The expected upload still goes to /api/products/5/image,
    // which shows the picture's target comes from the edited product.
    f.server.onJson("PUT", "/api/products/5", fixtures::product(6, "شاي"));

    const TaskOutcome outcome = outcomeOf(
        f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft(), picture()));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(),
             lines({"PUT /api/products/5", "PUT /api/products/5/image", kList.constData()}));
}

// created answers the POST and list answers every reload. fresh is what a successful reload of
// list gives. before is what logInWithSearch loaded, and it stays when the reload fails.
void CatalogueFeatureEditingTest::createFailures_data() {
    QTest::addColumn<ScriptedResponse>("created");
    QTest::addColumn<ScriptedResponse>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QList<qint64>>("products");

    const ScriptedResponse list =
        ScriptedResponse::json(200, fixtures::array({fixtures::product(kNewId, "شاي")}));
    const ScriptedResponse duplicate =
        ScriptedResponse::json(409, R"({"code":"duplicate_product_identifier"})");
    const QList<qint64> fresh{kNewId};
    const QList<qint64> before{kEditedId, kNewId};

    QTest::newRow("creation refused")
        << duplicate << list << kDuplicate
        << std::optional(QStringLiteral("duplicate_product_identifier")) << fresh;
    // The answer cannot be read, so the product may exist: the change looks it up (not this
    // send), and the list comes back.
    QTest::newRow("creation answer incomplete")
        << ScriptedResponse::json(201, R"({"id":77,"name":"شاي"})") << list << kUnexpected
        << std::optional<QString>() << fresh;
    // The failure told is the save's own: the refusal, not the reload after it.
    QTest::newRow("creation refused, then the reload fails")
        << duplicate << ScriptedResponse::text(500, {}) << kDuplicate
        << std::optional(QStringLiteral("duplicate_product_identifier")) << before;
}

void CatalogueFeatureEditingTest::createFailures() {
    QFETCH(ScriptedResponse, created);
    QFETCH(ScriptedResponse, list);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, code);
    QFETCH(QList<qint64>, products);
    ControllerFixture f;
    logInWithSearch(f);
    f.server.on("POST", "/api/products", created);
    f.server.on("GET", "/api/products", list);

    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    QVERIFY(!outcome.succeeded);
    // The unexpected case is checked through the otherFailure flag instead of the failure text.
    if (text == kUnexpected) {
        QVERIFY(outcome.otherFailure);
    } else {
        QCOMPARE(outcome.failureText(), text);
    }
    // No picture goes to a product the save did not make, nor yet to one it may have.
    QCOMPARE(f.server.log(), lines({"POST /api/products", kList.constData()}));
    // The banner keeps the save's own message and code, for example duplicate_product_identifier
    // after a 409.
    checkWrapped(f, text, code);
    QCOMPARE(productIds(f.controller.catalogue().products()), products);
}

void CatalogueFeatureEditingTest::updateFailures_data() {
    QTest::addColumn<ScriptedResponse>("updated");
    QTest::addColumn<ScriptedResponse>("removed");
    QTest::addColumn<ScriptedResponse>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QStringList>("log");

    // removeImage is true in every row, yet no log holds a DELETE: a removal is sent only after
    // the update succeeds.
    const ScriptedResponse removed = ScriptedResponse::empty(204);
    const ScriptedResponse list = ScriptedResponse::json(200, "[]");
    const ScriptedResponse broken = ScriptedResponse::text(500, {});
    const ScriptedResponse duplicate =
        ScriptedResponse::json(409, R"({"code":"duplicate_product_identifier"})");
    const QString put = QStringLiteral("PUT /api/products/5");
    const QString reload = QString::fromUtf8(kList);

    QTest::newRow("update refused") << duplicate << removed << list << kDuplicate
                                    << std::optional(QStringLiteral("duplicate_product_identifier"))
                                    << QStringList{put, reload};
    // A 200 answer with only id and sku is not a complete product, so the update fails as
    // unexpected with no code.
    QTest::newRow("update answer is no complete product")
        << ScriptedResponse::json(200, R"({"id":5,"sku":"SKU5"})") << removed << list << kUnexpected
        << std::optional<QString>() << QStringList{put, reload};
    // The failure told is the save's own: the refusal, not the reload after it.
    QTest::newRow("update refused, then the reload fails")
        << duplicate << removed << broken << kDuplicate
        << std::optional(QStringLiteral("duplicate_product_identifier"))
        << QStringList{put, reload};
}

void CatalogueFeatureEditingTest::updateFailures() {
    QFETCH(ScriptedResponse, updated);
    QFETCH(ScriptedResponse, removed);
    QFETCH(ScriptedResponse, list);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, code);
    QFETCH(QStringList, log);
    ControllerFixture f;
    logInWithSearch(f);
    f.server.on("PUT", "/api/products/5", updated);
    f.server.on("DELETE", "/api/products/5/image", removed);
    // list answers the reload; only the third row answers 500.
    f.server.on("GET", "/api/products", list);

    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().updateProduct(
        editedProduct(true), pieceDraft(), std::nullopt, true));
    QVERIFY(!outcome.succeeded);
    if (text == kUnexpected) {
        QVERIFY(outcome.otherFailure);
    } else {
        QCOMPARE(outcome.failureText(), text);
    }
    QCOMPARE(f.server.log(), log);
    // Worked numbers for the check below: the failed-reload row keeps the two products
    // logInWithSearch loaded, and the other rows reload "[]", leaving none.
    checkWrapped(f, text, code);
    // The list is what the server holds now, unless its reload failed.
    QCOMPARE(f.controller.catalogue().products().size(), list.status == 500 ? 2 : 0);
}

// Once the product is saved, its picture step's failure comes back beside the record, as a
// reload's does: the save is told recorded, so that a second save does not make it twice.
void CatalogueFeatureEditingTest::aSavedProductTellsItsPictureStepApart_data() {
    // Each row saves first, then runs a picture step that fails in its own way. pictureProblem is
    // expected to hold the prefixed message and reloadFailure the reload's message, if the reload
    // failed.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("removeImage");  // else a new picture
    QTest::addColumn<qsizetype>("pictureSize");
    QTest::addColumn<ScriptedResponse>("pictureAnswer");
    QTest::addColumn<ScriptedResponse>("list");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<std::optional<QString>>("reloadFailure");
    QTest::addColumn<QStringList>("log");
    const ScriptedResponse unsupported =
        ScriptedResponse::json(415, R"({"code":"unsupported_product_image"})");
    const ScriptedResponse list = ScriptedResponse::json(200, "[]");
    const QString reload = QString::fromUtf8(kList);
    const QString post = QStringLiteral("POST /api/products");
    const QString put = QStringLiteral("PUT /api/products/5");
    QTest::newRow("new, upload refused")
        << false << false << qsizetype(6) << unsupported << list << kUploadFailed + kUnsupportedImage
        << std::optional<QString>()
        << QStringList{post, QStringLiteral("PUT /api/products/77/image"), reload};
    // One byte over 4 MiB is refused before any upload is sent: the log goes straight from the
    // POST to the reload, and the 415 answer is never used.
    QTest::newRow("new, picture too large to send")
        << false << false << qsizetype(4 * 1024 * 1024 + 1) << unsupported << list
        << kUploadFailed + kImageSize << std::optional<QString>() << QStringList{post, reload};
    // When the reload after the refused upload fails as well, it is tried again and fails a second
    // time. The picture problem stays the upload's, and the reload failure is reported separately
    // as the HTTP 500 message.
    QTest::newRow("new, upload refused, then the reload fails")
        << false << false << qsizetype(6) << unsupported << ScriptedResponse::text(500, {})
        << kUploadFailed + kUnsupportedImage << std::optional(kHttp500)
        << QStringList{post, QStringLiteral("PUT /api/products/77/image"), reload, reload};
    QTest::newRow("edit, upload refused")
        << true << false << qsizetype(6) << unsupported << list << kUploadFailed + kUnsupportedImage
        << std::optional<QString>()
        << QStringList{put, QStringLiteral("PUT /api/products/5/image"), reload};
    // A 404 with product_image_not_found on the removal maps to the removal prefix plus the
    // missing-picture message.
    QTest::newRow("edit, removal refused")
        << true << true << qsizetype(6)
        << ScriptedResponse::json(404, R"({"code":"product_image_not_found"})") << list
        << kRemovalFailed + kImageNotFound << std::optional<QString>()
        << QStringList{put, QStringLiteral("DELETE /api/products/5/image"), reload};
}

void CatalogueFeatureEditingTest::aSavedProductTellsItsPictureStepApart() {
    QFETCH(bool, editing);
    QFETCH(bool, removeImage);
    QFETCH(qsizetype, pictureSize);
    QFETCH(ScriptedResponse, pictureAnswer);
    QFETCH(ScriptedResponse, list);
    QFETCH(QString, problem);
    QFETCH(std::optional<QString>, reloadFailure);
    QFETCH(QStringList, log);
    ControllerFixture f;
    logInWithSearch(f);
    // The same answer is scripted for both upload routes and the DELETE, so one column drives
    // whichever picture step the row triggers.
    for (const QByteArray& path : {QByteArray("/api/products/77/image"),
                                   QByteArray("/api/products/5/image")}) {
        f.server.on("PUT", path, pictureAnswer);
    }
    f.server.on("DELETE", "/api/products/5/image", pictureAnswer);
    f.server.on("GET", "/api/products", list);

    const std::optional<ProductImagePayload> image =
        removeImage ? std::nullopt : std::optional(picture(pictureSize));
    // The save is awaited as a recorded result and not as a failure, so its picture problem and
    // reload failure can only be read from the record.
    const Recorded<ProductSaved> recorded =
        editing ? awaitTask(f.controller.catalogue().updateProduct(editedProduct(true), pieceDraft(),
                                                                   image, removeImage))
                : awaitTask(f.controller.catalogue().createProduct(pieceDraft(), image));
    QCOMPARE(recorded.answer.pictureProblem, std::optional(problem));
    QCOMPARE(reloadFailureOf(recorded), reloadFailure);
    QCOMPARE(f.server.log(), log);
    // Nothing in the banner reads as a failure of the save.
    checkWrapped(f, std::nullopt, std::nullopt);
}

// A save whose answer was lost, once its look-up lists it as saved, sends the picture step the
// lost answer left unsent, to the edited product or to the one the create made, and reloads
// the list; what that step meets is told beside the record, never stored as a failure.
void CatalogueFeatureEditingTest::aLostSaveFoundByItsLookUpGetsItsPictureStep_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("hadImage");  // the edited product as the dialog opened on it
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("removeImage");
    QTest::addColumn<ScriptedResponse>("saveAnswer");
    QTest::addColumn<bool>("listed");              // the look-up lists the product as saved
    QTest::addColumn<bool>("listedWithPicture");   //   with a picture of its own
    QTest::addColumn<ScriptedResponse>("pictureAnswer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("pictureRequest");  // none when empty
    QTest::addColumn<std::optional<QString>>("problem");

    // Each save answer here makes the send fail: the connection closes before any response head, a
    // 201 that is HTML, a proxy's 502 in HTML, and a bare 500 in one row. stored answers an upload
    // and removed answers a DELETE.
    const ScriptedResponse lost = ScriptedResponse::closeBeforeHead();
    const ScriptedResponse garbage = ScriptedResponse::text(201, "<html>ok</html>", "text/html");
    const ScriptedResponse proxy =
        ScriptedResponse::text(502, "<html><h1>502 Bad Gateway</h1></html>", "text/html");
    const ScriptedResponse stored = ScriptedResponse::json(200, fixtures::product(77, "شاي"));
    const ScriptedResponse removed = ScriptedResponse::empty(204);
    const std::optional<QString> none;
    const QString newUpload = QStringLiteral("PUT /api/products/77/image");
    const QString editUpload = QStringLiteral("PUT /api/products/5/image");
    const QString removal = QStringLiteral("DELETE /api/products/5/image");

    QTest::newRow("new, answer lost: the picture goes to the product made")
        << false << false << true << false << lost << true << false << stored << true << newUpload
        << none;
    QTest::newRow("new, unreadable answer")
        << false << false << true << false << garbage << true << false << stored << true
        << newUpload << none;
    QTest::newRow("new, a proxy's 502")
        << false << false << true << false << proxy << true << false << stored << true << newUpload
        << none;
    // Not this save's to complete: listed with a picture of its own already.
    QTest::newRow("new, listed with a picture")
        << false << false << true << false << lost << true << true << stored << true << QString()
        << none;
    QTest::newRow("new, not listed: nothing to complete")
        << false << false << true << false << lost << false << false << stored << false
        << QString() << none;
    QTest::newRow("edit, answer lost, a new picture")
        << true << false << true << false << lost << true << false << stored << true << editUpload
        << none;
    QTest::newRow("edit, server failure, picture removed")
        << true << true << false << true << ScriptedResponse::text(500, {}) << true << false
        << removed << true << removal << none;
    // hadImage is false, so the removal has nothing to remove and no DELETE is sent, as in
    // updatePictureSteps.
    QTest::newRow("edit, a picture it never had removed")
        << true << false << false << true << lost << true << false << removed << true << QString()
        << none;
    QTest::newRow("edit, the upload then refused")
        << true << false << true << false << lost << true << false
        << ScriptedResponse::json(415, R"({"code":"unsupported_product_image"})") << true
        << editUpload << std::optional(kUploadFailed + kUnsupportedImage);
}

void CatalogueFeatureEditingTest::aLostSaveFoundByItsLookUpGetsItsPictureStep() {
    QFETCH(bool, editing);
    QFETCH(bool, hadImage);
    QFETCH(bool, withImage);
    QFETCH(bool, removeImage);
    QFETCH(ScriptedResponse, saveAnswer);
    QFETCH(bool, listed);
    QFETCH(bool, listedWithPicture);
    QFETCH(ScriptedResponse, pictureAnswer);
    QFETCH(bool, shown);
    QFETCH(QString, pictureRequest);
    QFETCH(std::optional<QString>, problem);
    ControllerFixture f;
    logInWithSearch(f);
    // The same dialog result feeds send, timesShown and afterShown, so the look-up compares the
    // listed product against this draft.
    const ProductDialogResult result{.draft = pieceDraft(),
                                     .image = withImage ? std::optional(picture()) : std::nullopt,
                                     .removeImage = removeImage};
    // Only the save route gets the row's answer; the look-up is served by the GET route scripted
    // below.
    f.server.on(editing ? "PUT" : "POST", editing ? "/api/products/5" : "/api/products",
                saveAnswer);
    // When the product is listed, it carries the draft's name, code, barcode and price, so
    // timesShown can find it; otherwise the look-up gets an empty list.
    f.server.onJson("GET", "/api/products",
                    listed ? fixtures::array({listedAs(editing ? kEditedId : kNewId, result.draft,
                                                       listedWithPicture)})
                           : QByteArray("[]"));
    const QList<QString> pictureRoutes = {QStringLiteral("PUT /api/products/77/image"),
                                          QStringLiteral("PUT /api/products/5/image"),
                                          QStringLiteral("DELETE /api/products/5/image")};
    f.server.on("PUT", "/api/products/77/image", pictureAnswer);
    f.server.on("PUT", "/api/products/5/image", pictureAnswer);
    f.server.on("DELETE", "/api/products/5/image", pictureAnswer);
    // Filters the log down to the three picture routes, ignoring the save and the reloads, so each
    // check sees only picture steps.
    const auto pictureRequests = [&] {
        QStringList sent;
        for (const QString& line : f.server.log()) {
            if (pictureRoutes.contains(line)) {
                sent.append(line);
            }
        }
        return sent;
    };

    // As the change operation runs it: the count before, the send in doubt, the look-up.
    ChangeDescription<ProductDialogResult, ProductSaved> change =
        f.controller.catalogue().productChange(
            editing ? std::optional(editedProduct(hadImage)) : std::nullopt);
    // The count is taken before the send, so a look-up that lists the product raises it. In "new,
    // not listed" the look-up returns "[]" and the count stays the same, so shown is false.
    const qsizetype before = change.timesShown(result);
    const TaskOutcome sent = outcomeOf(change.send(result));
    QVERIFY(!sent.succeeded);
    awaitTask(change.reload());
    QCOMPARE(change.timesShown(result) > before, shown);
    // The lost answer left the picture step unsent.
    QCOMPARE(pictureRequests(), QStringList());
    if (!shown) {
        return;
    }
    // Clears the log and notifications, so the reload check and checkWrapped below see only what
    // afterShown sends.
    f.forget();
    const FinishedAfterShown finished = awaitTask(change.afterShown(result));
    QCOMPARE(finished.problem, problem);
    // The reload after the picture step uses the scripted GET, which succeeds in every row.
    QVERIFY(!finished.reloadFailure);
    QCOMPARE(pictureRequests(),
             pictureRequest.isEmpty() ? QStringList() : QStringList{pictureRequest});
    if (!pictureRequest.isEmpty()) {
        // The list shows the picture as the server now holds it, and nothing is stored for the
        // banner.
        QCOMPARE(f.server.log().last(), QString::fromUtf8(kList));
        checkWrapped(f, std::nullopt, std::nullopt);
    }
}

void CatalogueFeatureEditingTest::recordedSaveSurvivesAFailedReload_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("log");
    const QString reload = QString::fromUtf8(kList);
    // The failed reload is tried once more at once.
    QTest::newRow("created with its picture")
        << false
        << QStringList{QStringLiteral("POST /api/products"),
                       QStringLiteral("PUT /api/products/77/image"), reload, reload};
    QTest::newRow("updated, picture removed")
        << true
        << QStringList{QStringLiteral("PUT /api/products/5"),
                       QStringLiteral("DELETE /api/products/5/image"), reload, reload};
}

void CatalogueFeatureEditingTest::recordedSaveSurvivesAFailedReload() {
    // The server has the change: reporting a failure would have the user save it again.
    QFETCH(bool, editing);
    QFETCH(QStringList, log);
    ControllerFixture f;
    logInWithSearch(f);
    // Every GET answers 500, including the immediate retry, so the reload fails twice.
    f.server.on("GET", "/api/products", ScriptedResponse::text(500, {}));

    const Recorded<ProductSaved> recorded =
        editing ? awaitTask(f.controller.catalogue().updateProduct(
                      editedProduct(true), pieceDraft(), std::nullopt, true))
                : awaitTask(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    QCOMPARE(f.server.log(), log);
    // The reload's failure comes back beside the record, not in the banner; the list stays as
    // it was.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kHttp500));
    checkWrapped(f, std::nullopt, std::nullopt);
    // The list keeps the two products logInWithSearch loaded.
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
    // The failed reload leaves the products section marked stale.
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::products));
}

void CatalogueFeatureEditingTest::saveClearsTheLastError() {
    ControllerFixture f;
    logInWithSearch(f);
    // An empty object has no barcode, so generation fails and stores kBadBarcode. The update and
    // the create that follow must each clear it, which checkWrapped checks through their first
    // notification carrying no message.
    f.server.onJson("POST", "/api/products/generate-barcode", "{}");
    QVERIFY(!outcomeOf(f.controller.catalogue().generateProductBarcode()).succeeded);
    QCOMPARE(f.controller.errorMessage(), std::optional(kBadBarcode));
    f.forget();

    QVERIFY(outcomeOf(f.controller.catalogue().updateProduct(editedProduct(true), pieceDraft()))
                .succeeded);
    checkWrapped(f, std::nullopt, std::nullopt);
    f.forget();

    f.server.onJson("POST", "/api/products/generate-barcode", "{}");
    QVERIFY(!outcomeOf(f.controller.catalogue().generateProductBarcode()).succeeded);
    f.forget();
    QVERIFY(outcomeOf(f.controller.catalogue().createProduct(pieceDraft())).succeeded);
    checkWrapped(f, std::nullopt, std::nullopt);
}

void CatalogueFeatureEditingTest::cartLinesGetTheReloadedRecords() {
    ControllerFixture f;
    logInWithSearch(f);
    // The cart line holds product 5 at price 100, the value given by editedProduct.
    f.controller.sale().addToCart(editedProduct(false));
    QCOMPARE(f.controller.sale().cart().size(), 1);
    QCOMPARE(f.controller.sale().cart().at(0)->product.salePrice, 100.0);
    f.forget();

    // The update's reload answers product 5 with a new name, price 120 and stock 8. The cart line
    // takes that reloaded record but keeps its quantity of 1.
    QVERIFY(outcomeOf(f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft()))
                .succeeded);
    const Product& line = f.controller.sale().cart().at(0)->product;
    QCOMPARE(line.name, QStringLiteral("شاي أخضر"));
    QCOMPARE(line.salePrice, 120.0);
    QCOMPARE(line.stockQuantity, 8.0);
    QCOMPARE(f.controller.sale().cart().at(0)->quantity, 1.0);
    f.forget();

    // A create reloads as well, so the cart line's price follows the reloaded record: 130.
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(kEditedId, "شاي ممتاز", 130, 7)}));
    QVERIFY(outcomeOf(f.controller.catalogue().createProduct(pieceDraft())).succeeded);
    QCOMPARE(f.controller.sale().cart().at(0)->product.salePrice, 130.0);
    checkWrapped(f, std::nullopt, std::nullopt);
}

// Only a non-blank JSON string under "barcode" succeeds, and it is returned as sent, spaces
// included; a 201 works as well as a 200. A blank or missing value, null, an empty body, a 204, a
// wrong type or a top level that is not an object gives kBadBarcode with code
// invalid_generated_barcode. A 409 with barcode_generation_exhausted gives kExhausted.
void CatalogueFeatureEditingTest::generatedBarcode_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("result");  // the barcode, or the stored failure text
    QTest::addColumn<std::optional<QString>>("code");
    const std::optional<QString> invalid = QStringLiteral("invalid_generated_barcode");
    QTest::newRow("barcode") << ScriptedResponse::json(200, R"({"barcode":"2000000000015"})")
                             << true << QStringLiteral("2000000000015") << std::optional<QString>();
    QTest::newRow("spaces around are kept")
        << ScriptedResponse::json(201, R"({"barcode":"  2000000000022 "})") << true
        << QStringLiteral("  2000000000022 ") << std::optional<QString>();
    QTest::newRow("only spaces") << ScriptedResponse::json(200, R"({"barcode":"   "})") << false
                                 << kBadBarcode << invalid;
    QTest::newRow("empty string") << ScriptedResponse::json(200, R"({"barcode":""})") << false
                                  << kBadBarcode << invalid;
    QTest::newRow("empty object") << ScriptedResponse::json(200, "{}") << false << kBadBarcode
                                  << invalid;
    QTest::newRow("null") << ScriptedResponse::json(200, R"({"barcode":null})") << false
                          << kBadBarcode << invalid;
    QTest::newRow("empty body") << ScriptedResponse::text(200, {}) << false << kBadBarcode
                                << invalid;
    QTest::newRow("204") << ScriptedResponse::empty(204) << false << kBadBarcode << invalid;
    // Wrong types are a code the server did not make, not an unexpected failure.
    QTest::newRow("number") << ScriptedResponse::json(200, R"({"barcode":2000000000015})") << false
                            << kBadBarcode << invalid;
    QTest::newRow("array") << ScriptedResponse::json(200, R"(["2000000000015"])") << false
                           << kBadBarcode << invalid;
    QTest::newRow("object in barcode")
        << ScriptedResponse::json(200, R"({"barcode":{"value":"2000000000015"}})") << false
        << kBadBarcode << invalid;
    QTest::newRow("boolean") << ScriptedResponse::json(200, R"({"barcode":true})") << false
                             << kBadBarcode << invalid;
    QTest::newRow("bare text") << ScriptedResponse::json(200, R"("2000000000015")") << false
                               << kBadBarcode << invalid;
    QTest::newRow("exhausted") << ScriptedResponse::json(
                                      409, R"({"code":"barcode_generation_exhausted"})")
                               << false << kExhausted
                               << std::optional(QStringLiteral("barcode_generation_exhausted"));
}

void CatalogueFeatureEditingTest::generatedBarcode() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, succeeds);
    QFETCH(QString, result);
    QFETCH(std::optional<QString>, code);
    ControllerFixture f;
    f.logIn();
    f.server.on("POST", "/api/products/generate-barcode", answer);

    // ApiException and any other exception are caught apart: success rows must see neither, and
    // failure rows must see an ApiException only.
    std::optional<ApiException> failure;
    bool otherFailure = false;
    QString barcode;
    try {
        barcode = awaitTask(f.controller.catalogue().generateProductBarcode());
    } catch (const ApiException& e) {
        failure = e;
    } catch (...) {
        otherFailure = true;
    }
    QCOMPARE(f.server.log(), lines({"POST /api/products/generate-barcode"}));
    const RecordedRequest sent =
        f.server.requestsTo("POST", "/api/products/generate-barcode").at(0);
    // The generate request carries an empty body.
    QVERIFY(sent.body.isEmpty());
    QCOMPARE(f.notifications(), 2);
    if (succeeds) {
        QVERIFY(!failure && !otherFailure);
        QCOMPARE(barcode, result);
        checkWrapped(f, std::nullopt, std::nullopt);
    } else {
        QVERIFY(failure && !otherFailure);
        QCOMPARE(failure->message(), result);
        QCOMPARE(failure->code(), code);
        // The invalid-barcode failure carries no status code, even though the server answered 200.
        if (code == QStringLiteral("invalid_generated_barcode")) {
            QCOMPARE(failure->statusCode(), std::optional<int>());
        }
        checkWrapped(f, result, code);
    }
    // Generating a barcode loads no products: only f.logIn ran, so the list stays empty.
    QVERIFY(f.controller.catalogue().products().isEmpty());
}

void CatalogueFeatureEditingTest::generatedBarcodeKeepsTheLastError() {
    ControllerFixture f;
    seedEditing(f);
    f.logIn();
    // seedEditing runs first, then the PUT route is replaced with a 409 duplicate, so the update
    // fails and stores kDuplicate with its code.
    f.server.onJson("PUT", "/api/products/5", R"({"code":"duplicate_product_identifier"})", 409);
    QVERIFY(!outcomeOf(f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft()))
                 .succeeded);
    f.forget();

    f.server.onJson("POST", "/api/products/generate-barcode", R"({"barcode":"2000000000039"})");
    QString barcode;
    try {
        barcode = awaitTask(f.controller.catalogue().generateProductBarcode());
    } catch (...) {
        QFAIL("the barcode was not generated");
    }
    QCOMPARE(barcode, QStringLiteral("2000000000039"));
    // Unlike a save, generating a barcode neither clears nor replaces the stored error: both
    // notifications still carry kDuplicate, and the error code stays duplicate_product_identifier.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy);
    QCOMPARE(f.seen.at(0).message, std::optional(kDuplicate));
    QCOMPARE(f.seen.at(1).message, std::optional(kDuplicate));
    QCOMPARE(f.controller.errorCode(),
             std::optional(QStringLiteral("duplicate_product_identifier")));
    QVERIFY(!f.controller.busy());
}

// Each number picks a case in loggedOutSendsNothing's switch; 4 falls to the default branch.
void CatalogueFeatureEditingTest::loggedOutSendsNothing_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("create") << 0;
    QTest::newRow("create with a picture") << 1;
    QTest::newRow("update") << 2;
    QTest::newRow("update with a removal") << 3;
    QTest::newRow("generate a barcode") << 4;
}

void CatalogueFeatureEditingTest::loggedOutSendsNothing() {
    QFETCH(int, operation);
    ControllerFixture f;
    seedEditing(f);
    // The routes are scripted but logIn never runs; forget empties the log so any request would
    // show.
    f.forget();

    std::optional<ApiException> failure;
    try {
        switch (operation) {
            case 0:
                awaitTask(f.controller.catalogue().createProduct(pieceDraft()));
                break;
            case 1:
                awaitTask(f.controller.catalogue().createProduct(pieceDraft(), picture()));
                break;
            case 2:
                awaitTask(
                    f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft()));
                break;
            case 3:
                awaitTask(f.controller.catalogue().updateProduct(editedProduct(true), pieceDraft(),
                                                                 picture(), true));
                break;
            default:
                (void)awaitTask(f.controller.catalogue().generateProductBarcode());
                break;
        }
    } catch (const ApiException& e) {
        failure = e;
    }
    QVERIFY(failure);
    QCOMPARE(failure->message(), kLoginFirst);
    // The login failure has no status code and no server code, unlike the failures mapped from
    // answers.
    QCOMPARE(failure->statusCode(), std::optional<int>());
    QCOMPARE(failure->code(), std::optional<QString>());
    // Checks the log, stream requests included, over a short window, so a request sent late would
    // still fail the test.
    QVERIFY(nothingHappensWithin(50, [&] { return f.server.logIncludingStream().isEmpty(); }));
    QCOMPARE(f.server.logIncludingStream(), QStringList());
    // Even though nothing is sent, the call is still wrapped: busy goes up and down, and the login
    // message is stored with no code.
    checkWrapped(f, kLoginFirst, std::nullopt);
}

ORVANE_TEST_MAIN(CatalogueFeatureEditingTest)
#include "test_catalogue_feature_editing.moc"
}  // namespace test_catalogue_feature_editing
