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
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_catalogue_feature_editing {

namespace {

const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
const QString kDuplicate = QStringLiteral("رمز المنتج أو الباركود أو PLU مستعمل سابقًا.");
const QString kUnsupportedImage = QStringLiteral("اختر صورة بصيغة JPEG أو PNG أو WebP.");
const QString kImageNotFound = QStringLiteral("لا توجد صورة محفوظة لهذا المنتج.");
const QString kImageSize = QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت.");
const QString kBadBarcode = QStringLiteral("تعذر إنشاء الباركود الداخلي.");
const QString kExhausted = QStringLiteral("تعذر توليد باركود فريد. أعد المحاولة.");

const QString kSearch = QStringLiteral("شاي أخضر");
const QByteArray kList =
    "GET /api/products?search=%D8%B4%D8%A7%D9%8A+%D8%A3%D8%AE%D8%B6%D8%B1&limit=200";
const QByteArray kPlainList = "GET /api/products?search=&limit=200";

constexpr int kNewId = 77;
constexpr int kEditedId = 5;

// A piece product without any optional value.
ProductDraft pieceDraft() {
    ProductDraft draft;
    draft.sku = QStringLiteral("SKU-1");
    draft.name = QStringLiteral("شاي");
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

ProductImagePayload picture(qsizetype size = 6) {
    QByteArray bytes("\xFF\xD8\xFF\xE0JP", 6);
    bytes = bytes.leftJustified(size, 'x');
    return ProductImagePayload{.bytes = bytes, .fileName = QStringLiteral("shai.jpg")};
}

Product editedProduct(bool hasImage) {
    return productFromJson(fixtures::product(
        kEditedId, "شاي", 100, 10, hasImage ? R"("hasImage":true)" : R"("hasImage":false)"));
}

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
    QCOMPARE(keysOf(actual), keysOf(wanted));
    QVERIFY2(actual == wanted, actual.dump().c_str());
}

// The store routes of a save: the new or edited product, its picture and the list.
void seedEditing(ControllerFixture& f) {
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
    const TaskOutcome searched = outcomeOf(f.controller.catalogue().searchProducts(kSearch));
    QVERIFY(searched.succeeded);
    QCOMPARE(f.server.log(), QStringList{QString::fromUtf8(kList)});
    f.forget();
}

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

QList<qint64> productIds(const QList<Product>& products) {
    QList<qint64> ids;
    for (const Product& product : products) {
        ids.push_back(product.id);
    }
    return ids;
}

}  // namespace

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
    void aCreateWhoseAnswerWasLostStillGetsItsPicture_data();
    void aCreateWhoseAnswerWasLostStillGetsItsPicture();
    void updateFailures_data();
    void updateFailures();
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

    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().createProduct(draft));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(), lines({"POST /api/products", kPlainList.constData()}));
    const RecordedRequest sent = f.server.requestsTo("POST", "/api/products").at(0);
    QVERIFY(sent.header("content-type").startsWith("application/json"));
    compareBody(sent, body);
    checkWrapped(f, std::nullopt, std::nullopt);
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
}

void CatalogueFeatureEditingTest::createWithPictureUploadsThenReloadsTheSearch() {
    ControllerFixture f;
    logInWithSearch(f);

    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(),
             lines({"POST /api/products", "PUT /api/products/77/image", kList.constData()}));
    const RecordedRequest upload = f.server.requestsTo("PUT", "/api/products/77/image").at(0);
    QVERIFY(upload.header("content-type").startsWith("multipart/form-data; boundary="));
    QVERIFY(upload.body.contains(R"(filename="shai.jpg")"));
    QVERIFY(upload.body.contains("image/jpeg"));
    QVERIFY(upload.body.contains(picture().bytes));
    QCOMPARE(f.controller.catalogue().productSearch(), kSearch);
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
    checkWrapped(f, std::nullopt, std::nullopt);
}

void CatalogueFeatureEditingTest::updateBody() {
    ControllerFixture f;
    logInWithSearch(f);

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

    const std::optional<ProductImagePayload> image =
        withImage ? std::optional(picture()) : std::nullopt;
    const TaskOutcome outcome = outcomeOf(f.controller.catalogue().updateProduct(
        editedProduct(hasImage), pieceDraft(), image, removeImage));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(), log);
    checkWrapped(f, std::nullopt, std::nullopt);
}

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
    f.server.onJson("PUT", "/api/products/5", fixtures::product(6, "شاي"));

    const TaskOutcome outcome = outcomeOf(
        f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft(), picture()));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failureText()));
    QCOMPARE(f.server.log(),
             lines({"PUT /api/products/5", "PUT /api/products/5/image", kList.constData()}));
}

void CatalogueFeatureEditingTest::createFailures_data() {
    QTest::addColumn<ScriptedResponse>("created");
    QTest::addColumn<ScriptedResponse>("uploaded");
    QTest::addColumn<ScriptedResponse>("list");
    QTest::addColumn<qsizetype>("pictureSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QList<qint64>>("products");

    const ScriptedResponse created = ScriptedResponse::json(201, fixtures::product(kNewId, "شاي"));
    const ScriptedResponse uploaded = ScriptedResponse::json(
        200, fixtures::product(kNewId, "شاي", 100, 10, R"("hasImage":true)"));
    const ScriptedResponse list =
        ScriptedResponse::json(200, fixtures::array({fixtures::product(kNewId, "شاي")}));
    const ScriptedResponse broken = ScriptedResponse::text(500, {});
    const ScriptedResponse unsupported =
        ScriptedResponse::json(415, R"({"code":"unsupported_product_image"})");
    const ScriptedResponse duplicate =
        ScriptedResponse::json(409, R"({"code":"duplicate_product_identifier"})");
    const QString post = QStringLiteral("POST /api/products");
    const QString upload = QStringLiteral("PUT /api/products/77/image");
    const QString reload = QString::fromUtf8(kList);
    const QList<qint64> fresh{kNewId};
    const QList<qint64> before{kEditedId, kNewId};

    QTest::newRow("upload refused after the creation")
        << created << unsupported << list << qsizetype(6) << kUnsupportedImage
        << std::optional(QStringLiteral("unsupported_product_image"))
        << QStringList{post, upload, reload} << fresh;
    QTest::newRow("picture too large")
        << created << uploaded << list << qsizetype(4 * 1024 * 1024 + 1) << kImageSize
        << std::optional(QStringLiteral("invalid_product_image_size")) << QStringList{post, reload}
        << fresh;
    QTest::newRow("creation refused")
        << duplicate << uploaded << list << qsizetype(6) << kDuplicate
        << std::optional(QStringLiteral("duplicate_product_identifier"))
        << QStringList{post, reload} << fresh;
    // The answer cannot be read, so the product may exist: it is looked for by its code (none
    // here has it) before the list comes back.
    QTest::newRow("creation answer incomplete")
        << ScriptedResponse::json(201, R"({"id":77,"name":"شاي"})") << uploaded << list
        << qsizetype(6) << kUnexpected << std::optional<QString>()
        << QStringList{post, QStringLiteral("GET /api/products?search=SKU-1&limit=200"), reload}
        << fresh;
    QTest::newRow("upload refused, then the reload fails")
        << created << unsupported << broken << qsizetype(6) << kHttp500 << std::optional<QString>()
        << QStringList{post, upload, reload} << before;
}

void CatalogueFeatureEditingTest::createFailures() {
    QFETCH(ScriptedResponse, created);
    QFETCH(ScriptedResponse, uploaded);
    QFETCH(ScriptedResponse, list);
    QFETCH(qsizetype, pictureSize);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, code);
    QFETCH(QStringList, log);
    QFETCH(QList<qint64>, products);
    ControllerFixture f;
    logInWithSearch(f);
    f.server.on("POST", "/api/products", created);
    f.server.on("PUT", "/api/products/77/image", uploaded);
    f.server.on("GET", "/api/products", list);

    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().createProduct(pieceDraft(), picture(pictureSize)));
    QVERIFY(!outcome.succeeded);
    if (text == kUnexpected) {
        QVERIFY(outcome.otherFailure);
    } else {
        QCOMPARE(outcome.failureText(), text);
    }
    QCOMPARE(f.server.log(), log);
    checkWrapped(f, text, code);
    QCOMPARE(productIds(f.controller.catalogue().products()), products);
}

void CatalogueFeatureEditingTest::aCreateWhoseAnswerWasLostStillGetsItsPicture_data() {
    QTest::addColumn<ScriptedResponse>("created");
    QTest::addColumn<QByteArray>("listed");  // the products the search by code finds
    QTest::addColumn<bool>("uploaded");
    // Product 77 as the create would have made it: the draft's code and name, no picture.
    QByteArray made = fixtures::product(kNewId, "شاي");
    made.replace("\"SKU77\"", "\"SKU-1\"");
    QByteArray withPicture = fixtures::product(kNewId, "شاي", 100, 10, R"("hasImage":true)");
    withPicture.replace("\"SKU77\"", "\"SKU-1\"");
    QByteArray otherName = fixtures::product(kNewId, "قهوة");
    otherName.replace("\"SKU77\"", "\"SKU-1\"");
    const ScriptedResponse lost = ScriptedResponse::closeBeforeHead();
    const ScriptedResponse garbage = ScriptedResponse::text(201, "<html>ok</html>", "text/html");

    QTest::newRow("answer lost, product listed") << lost << fixtures::array({made}) << true;
    QTest::newRow("garbage answer, product listed") << garbage << fixtures::array({made}) << true;
    QTest::newRow("answer lost, not listed") << lost << fixtures::array({}) << false;
    // Not this create's: another name, or a picture of its own already.
    QTest::newRow("another product with the code") << lost << fixtures::array({otherName}) << false;
    QTest::newRow("listed with a picture") << lost << fixtures::array({withPicture}) << false;
    QTest::newRow("server failure, product listed")
        << ScriptedResponse::text(500, {}) << fixtures::array({made}) << true;
}

void CatalogueFeatureEditingTest::aCreateWhoseAnswerWasLostStillGetsItsPicture() {
    QFETCH(ScriptedResponse, created);
    QFETCH(QByteArray, listed);
    QFETCH(bool, uploaded);
    ControllerFixture f;
    logInWithSearch(f);
    f.server.on("POST", "/api/products", created);
    f.server.onJson("GET", "/api/products", listed);

    const TaskOutcome outcome =
        outcomeOf(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    // The lost answer is still reported: the page tells the user to check the list.
    QVERIFY(!outcome.succeeded);
    QCOMPARE(f.server.requestsTo("POST", "/api/products").size(), 1);
    QCOMPARE(f.server.requestsTo("PUT", "/api/products/77/image").size(), uploaded ? 1 : 0);
    QCOMPARE(f.server.log().last(), QString::fromUtf8(kList));
}

void CatalogueFeatureEditingTest::updateFailures_data() {
    QTest::addColumn<ScriptedResponse>("updated");
    QTest::addColumn<ScriptedResponse>("removed");
    QTest::addColumn<ScriptedResponse>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QStringList>("log");

    const ScriptedResponse updated = ScriptedResponse::json(200, fixtures::product(5, "شاي"));
    const ScriptedResponse removed = ScriptedResponse::empty(204);
    const ScriptedResponse list = ScriptedResponse::json(200, "[]");
    const ScriptedResponse broken = ScriptedResponse::text(500, {});
    const ScriptedResponse duplicate =
        ScriptedResponse::json(409, R"({"code":"duplicate_product_identifier"})");
    const QString put = QStringLiteral("PUT /api/products/5");
    const QString remove = QStringLiteral("DELETE /api/products/5/image");
    const QString reload = QString::fromUtf8(kList);

    QTest::newRow("update refused") << duplicate << removed << list << kDuplicate
                                    << std::optional(QStringLiteral("duplicate_product_identifier"))
                                    << QStringList{put, reload};
    QTest::newRow("removal refused")
        << updated << ScriptedResponse::json(404, R"({"code":"product_image_not_found"})") << list
        << kImageNotFound << std::optional(QStringLiteral("product_image_not_found"))
        << QStringList{put, remove, reload};
    QTest::newRow("update answer is no complete product")
        << ScriptedResponse::json(200, R"({"id":5,"sku":"SKU5"})") << removed << list << kUnexpected
        << std::optional<QString>() << QStringList{put, reload};
    QTest::newRow("update refused, then the reload fails")
        << duplicate << removed << broken << kHttp500 << std::optional<QString>()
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
    checkWrapped(f, text, code);
    // The list is what the server holds now, unless its reload failed.
    QCOMPARE(f.controller.catalogue().products().size(), text == kHttp500 ? 2 : 0);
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
    f.server.on("GET", "/api/products", ScriptedResponse::text(500, {}));

    const Recorded<NoAnswer> recorded =
        editing ? awaitTask(f.controller.catalogue().updateProduct(
                      editedProduct(true), pieceDraft(), std::nullopt, true))
                : awaitTask(f.controller.catalogue().createProduct(pieceDraft(), picture()));
    QCOMPARE(f.server.log(), log);
    // The reload's failure comes back beside the record, not in the banner; the list stays as
    // it was.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kHttp500));
    checkWrapped(f, std::nullopt, std::nullopt);
    QCOMPARE(productIds(f.controller.catalogue().products()), (QList<qint64>{kEditedId, kNewId}));
    QVERIFY(f.controller.isSectionStale(DesktopRefreshSection::products));
}

void CatalogueFeatureEditingTest::saveClearsTheLastError() {
    ControllerFixture f;
    logInWithSearch(f);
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
    f.controller.sale().addToCart(editedProduct(false));
    QCOMPARE(f.controller.sale().cart().size(), 1);
    QCOMPARE(f.controller.sale().cart().at(0)->product.salePrice, 100.0);
    f.forget();

    QVERIFY(outcomeOf(f.controller.catalogue().updateProduct(editedProduct(false), pieceDraft()))
                .succeeded);
    const Product& line = f.controller.sale().cart().at(0)->product;
    QCOMPARE(line.name, QStringLiteral("شاي أخضر"));
    QCOMPARE(line.salePrice, 120.0);
    QCOMPARE(line.stockQuantity, 8.0);
    QCOMPARE(f.controller.sale().cart().at(0)->quantity, 1.0);
    f.forget();

    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(kEditedId, "شاي ممتاز", 130, 7)}));
    QVERIFY(outcomeOf(f.controller.catalogue().createProduct(pieceDraft())).succeeded);
    QCOMPARE(f.controller.sale().cart().at(0)->product.salePrice, 130.0);
    checkWrapped(f, std::nullopt, std::nullopt);
}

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
        if (code == QStringLiteral("invalid_generated_barcode")) {
            QCOMPARE(failure->statusCode(), std::optional<int>());
        }
        checkWrapped(f, result, code);
    }
    QVERIFY(f.controller.catalogue().products().isEmpty());
}

void CatalogueFeatureEditingTest::generatedBarcodeKeepsTheLastError() {
    ControllerFixture f;
    seedEditing(f);
    f.logIn();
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
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy);
    QCOMPARE(f.seen.at(0).message, std::optional(kDuplicate));
    QCOMPARE(f.seen.at(1).message, std::optional(kDuplicate));
    QCOMPARE(f.controller.errorCode(),
             std::optional(QStringLiteral("duplicate_product_identifier")));
    QVERIFY(!f.controller.busy());
}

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
    QCOMPARE(failure->statusCode(), std::optional<int>());
    QCOMPARE(failure->code(), std::optional<QString>());
    QTest::qWait(50);
    QCOMPARE(f.server.logIncludingStream(), QStringList());
    checkWrapped(f, kLoginFirst, std::nullopt);
}

ORVANE_TEST_MAIN(CatalogueFeatureEditingTest)
#include "test_catalogue_feature_editing.moc"
}  // namespace test_catalogue_feature_editing
