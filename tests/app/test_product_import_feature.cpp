// The bulk import feature's operations against a fake store server: the four wrapped steps
// (bodies, time-outs, busy flag, the last error kept or replaced), the direct picture upload and
// the product reload after an import.
#include <QtTest>

#include "api/api_transfers.h"
#include "app/catalogue_feature.h"
#include "app/product_import_feature.h"
#include "models/product_import.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_product_import_feature {

using namespace std::chrono_literals;

namespace {

// Analysis answer with two items, the first naming an existing product. The wrapped analysis step
// must hand both items back, so the test checks a count of two.
const QByteArray kAnalysis =
    R"({"total":2,"valid":2,"invalid":0,"existing":1,"items":[)"
    R"({"barcode":"613","isValid":true,"existingProductId":4,"existingProductName":"حليب"},)"
    R"({"barcode":"614","isValid":true}]})";
// Commit answer reporting one created row. The test reads that created count of one back from the
// returned response.
const QByteArray kCommit =
    R"({"total":1,"created":1,"existing":0,"skipped":0,"failed":0,"items":[)"
    R"({"sourceIndex":1,"barcode":"613","status":"created","productId":40}]})";
// Parse answer with one item and one issue, so the parsed response must keep both lists, each of
// size one.
const QByteArray kParse = R"({"items":[{"sourceIndex":2,"barcode":"613","name":"Lait"}],)"
                          R"("issues":[{"rowNumber":3,"code":"bad","message":"m"}]})";
// Refusal body whose code is kept as the controller's error code. The stored text is the
// application's own sentence for that code, not this message.
const QByteArray kCategoryRefusal =
    R"({"code":"unknown_import_category","message":"Unknown category"})";

// Builds a minimal row whose SKU repeats the barcode and which carries a picture path. The tests
// compare what was sent against row(...).toJson(), so one helper gives both the input and the
// expected wire form.
ProductImportRowModel row(const QString& barcode) {
    ProductImportRowModel row;
    row.sourceIndex = 1;
    row.barcode = barcode;
    row.sku = barcode;
    row.name = QStringLiteral("Lait");
    row.imagePath = QStringLiteral("/photos/613.jpg");
    return row;
}

// Every test starts logged in with answers ready for the four wrapped import steps. Registering
// the same method and path again replaces one of these answers, as the refusal test does.
struct Rig : ControllerFixture {
    explicit Rig(const ApiTimeouts& timeouts = ApiTimeouts{}) : ControllerFixture(timeouts) {
        server.onJson("POST", "/api/product-import/analyze", kAnalysis);
        server.onJson("POST", "/api/product-import/commit", kCommit);
        server.onJson("POST", "/api/product-import/parse-xlsx", kParse);
        server.on("POST", "/api/product-import/template.xlsx",
                  ScriptedResponse::withStatus(200, "PK-workbook", {}));
        // Without the login every import operation is refused, as the last test shows.
        logIn();
    }
    // A stored error the wrapped import steps must keep.
    void storeAnError() {
        // A 500 answer to the product search leaves its message stored in the controller as the
        // earlier error.
        server.onJson("GET", "/api/products", R"({"code":"x","message":"earlier"})", 500);
        (void)outcomeOf(controller.catalogue().searchProducts(QStringLiteral("x")));
        // A failed QVERIFY here records the failure and returns from this helper only, not from
        // the calling test.
        QVERIFY(controller.errorMessage());
        // Clears the recorded notifications and the server's request log. After it, the
        // wrapped-steps test counts exactly eight notifications and the upload test finds only its
        // own PUT in the log.
        forget();
    }
};

}  // namespace

// QtTest runs these private slots as test functions, in the order they are declared.
class ProductImportFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void wrappedStepsSendTheirBodiesAndKeepTheLastError();
    void aRefusedStepStoresItsTextOverTheLastOne();
    void analysisAndCommitHaveLongerAnswerLimits();
    void pictureUploadAndReloadGoDirect();
    void aFailedReloadLeavesTheListAsItWas();
    void everyOperationNeedsALogin();
};

// Runs all four wrapped steps in turn after an error was stored, then checks the notifications
// they produced together.
void ProductImportFeatureTest::wrappedStepsSendTheirBodiesAndKeepTheLastError() {
    Rig rig;
    rig.storeAnError();
    // Kept to compare against the message carried by each later notification.
    const std::optional<QString> earlier = rig.controller.errorMessage();

    // The second barcode keeps its leading blank: the body checked below sends " 614" exactly as
    // given, with no trimming.
    const ProductImportAnalyzeResponse analysis =
        awaitTask(rig.controller.productImport().analyzeProductImport(
            {QStringLiteral("613"), QStringLiteral(" 614")}));
    QCOMPARE(analysis.items.size(), 2);
    QCOMPARE(bodyOf(rig.server.requestsTo("POST", "/api/product-import/analyze").front()),
             Json::parse(R"({"barcodes":["613"," 614"]})"));

    const ProductImportCommitResponse commit = awaitTask(
        rig.controller.productImport().commitProductImportBatch(true, {row("613"), row("614")}));
    QCOMPARE(commit.created, 1);
    const Json sent = bodyOf(rig.server.requestsTo("POST", "/api/product-import/commit").front());
    // Two keys means the body holds only the category flag and the items.
    QCOMPARE(sent.size(), std::size_t(2));  // no request identifier
    // The first key of the body is the category flag, carrying the true passed as the first
    // argument.
    QCOMPARE(sent.begin().key(), std::string("createMissingCategories"));
    QCOMPARE(sent.at("createMissingCategories"), Json(true));
    QCOMPARE(sent.at("items").size(), std::size_t(2));
    QCOMPARE(sent.at("items").at(1), row("614").toJson());  // the fifteen wire keys only

    // The template step returns the answer's bytes unchanged, here the scripted "PK-workbook".
    const QByteArray workbook =
        awaitTask(rig.controller.productImport().buildProductImportTemplate({row("613")}));
    QCOMPARE(workbook, QByteArray("PK-workbook"));
    const RecordedRequest templateRequest =
        rig.server.requestsTo("POST", "/api/product-import/template.xlsx").front();
    // The template body wraps the rows under "items" with no other key.
    QCOMPARE(bodyOf(templateRequest), (Json{{"items", Json::array({row("613").toJson()})}}));
    // The request asks for the spreadsheet media type of an .xlsx workbook.
    QCOMPARE(templateRequest.header("accept"),
             QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));

    // The workbook goes up as a multipart upload, under the field name "workbook" and the file
    // name given here.
    const ProductImportParseResponse parsed =
        awaitTask(rig.controller.productImport().parseProductImportWorkbook(
            QByteArray("PK\x03\x04 bytes"), QStringLiteral("منتجات 2026.xlsx")));
    QCOMPARE(parsed.items.size(), 1);
    QCOMPARE(parsed.issues.size(), 1);
    const RecordedRequest upload =
        rig.server.requestsTo("POST", "/api/product-import/parse-xlsx").front();
    // Each of the seven characters before the digits (the six Arabic letters and the blank)
    // becomes one underscore. The digits and ".xlsx" pass through unchanged.
    QVERIFY(upload.body.contains("name=\"workbook\"; filename=\"_______2026.xlsx\""));

    // Each step raised and lowered the one busy flag, and none cleared the stored error.
    QCOMPARE(rig.notifications(), 8);
    // Four steps give eight notifications. The flag is raised at even positions and lowered at odd
    // ones, and every notification still carries the earlier message.
    for (int i = 0; i < rig.notifications(); ++i) {
        QCOMPARE(rig.seen.at(i).busy, i % 2 == 0);
        QCOMPARE(rig.seen.at(i).message, earlier);
    }
    // None of the four steps reloads the product list, which stays empty because no search loaded
    // anything.
    QCOMPARE(rig.controller.catalogue().products().size(), 0);  // nothing is reloaded
}

// A refusal replaces the stored error with its own text and code; a malformed answer stores the
// generic text.
void ProductImportFeatureTest::aRefusedStepStoresItsTextOverTheLastOne() {
    Rig rig;
    rig.storeAnError();
    // This replaces the Rig's commit answer, so the next commit is refused with 422.
    rig.server.onJson("POST", "/api/product-import/commit", kCategoryRefusal, 422);
    const TaskOutcome outcome =
        outcomeOf(rig.controller.productImport().commitProductImportBatch(false, {row("613")}));
    const QString text =
        QStringLiteral("يوجد قسم في Excel غير موجود. صححه أو فعّل إنشاء الأقسام المفقودة.");
    // The failure text is chosen by the refusal's code, not taken from the server's "Unknown
    // category" message.
    QCOMPARE(outcome.failureText(), text);
    QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(text));
    QCOMPARE(rig.controller.errorCode(), std::optional<QString>("unknown_import_category"));
    // The busy flag is lowered after a failure too.
    QVERIFY(!rig.controller.busy());

    // An answer of the wrong shape is a format failure: the unexpected text is stored.
    rig.server.onJson("POST", "/api/product-import/analyze", R"({"items":[]})");
    const TaskOutcome shape =
        outcomeOf(rig.controller.productImport().analyzeProductImport({"613"}));
    // Such a failure is reported through otherFailure, apart from an API refusal.
    QVERIFY(shape.otherFailure);
    QCOMPARE(rig.controller.errorMessage(),
             std::optional<QString>(AppController::unexpectedErrorText));
}

// Answers just past the ordinary limit, then past the analysis limit, to show which limit each
// step uses.
void ProductImportFeatureTest::analysisAndCommitHaveLongerAnswerLimits() {
    // A hundredth of every limit: 150 ms for an ordinary answer, 1.2 s for an analysis and 3 s
    // for a commit batch.
    Rig rig(ApiTimeouts{.connect = 5000ms, .opening = 8000ms, .scale = 0.01});
    // 500 ms is past the ordinary 150 ms but within the analysis' 1.2 s, so the analysis succeeds
    // only because its own limit applies.
    rig.server.on("POST", "/api/product-import/analyze",
                  ScriptedResponse::json(200, kAnalysis).withHeadDelay(500));
    // 1500 ms is past even the analysis' 1.2 s yet within the commit's 3 s.
    rig.server.on("POST", "/api/product-import/commit",
                  ScriptedResponse::json(200, kCommit).withHeadDelay(1500));
    QVERIFY(
        outcomeOf(rig.controller.productImport().analyzeProductImport({"613", "614"})).succeeded);
    QVERIFY(outcomeOf(rig.controller.productImport().commitProductImportBatch(false, {row("613")}))
                .succeeded);

    // 2500 ms exceeds the analysis limit of 1.2 s, so this attempt times out.
    rig.server.on("POST", "/api/product-import/analyze",
                  ScriptedResponse::json(200, kAnalysis).withHeadDelay(2500));
    const TaskOutcome late =
        outcomeOf(rig.controller.productImport().analyzeProductImport({"613", "614"}));
    // The path sits between the Unicode isolate marks U+2066 and U+2069, keeping its left-to-right
    // order inside the Arabic sentence.
    QCOMPARE(late.failureText(),
             QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/product-import/analyze\u2069."));
}

// The picture upload and the reload after an import bypass the busy flag and the stored error that
// the wrapped steps use.
void ProductImportFeatureTest::pictureUploadAndReloadGoDirect() {
    Rig rig;
    rig.storeAnError();
    // The upload is answered with the updated product.
    rig.server.onJson("PUT", "/api/products/40/image", fixtures::product(40, "Lait"));
    awaitTask(rig.controller.productImport().uploadImportedProductImage(
        ProductImagePayload{QByteArray("jpeg-bytes"), QStringLiteral("613.jpg")}, 40));
    QCOMPARE(rig.notifications(), 0);  // no busy flag, nothing stored, no notification
    QCOMPARE(rig.server.log(), QStringList{"PUT /api/products/40/image"});

    // Too large before anything is sent, with the upload's own text.
    const TaskOutcome large = outcomeOf(rig.controller.productImport().uploadImportedProductImage(
        ProductImagePayload{QByteArray(ApiTransfers::maxProductImageBytes + 1, 'x'), "a.jpg"}, 40));
    // One byte over ApiTransfers::maxProductImageBytes is refused locally, so the log still holds
    // only the earlier PUT.
    QCOMPARE(large.apiFailure->code(), std::optional<QString>("invalid_product_image_size"));
    QCOMPARE(rig.server.log().size(), 1);

    // The reload repeats the remembered search and notifies once.
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "Lait")}));
    // The search is remembered with its blanks; the reload below sends it trimmed to "lait" with a
    // limit of 200.
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral(" lait ")));
    rig.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "Lait"), fixtures::product(40, "Lait 2")}));
    // Clears the search's notification and log entry, so the counts below cover only the reload.
    rig.forget();
    awaitTask(rig.controller.productImport().refreshProductsAfterImport());
    QCOMPARE(rig.server.log(), QStringList{"GET /api/products?search=lait&limit=200"});
    // The list now holds both products of the second answer.
    QCOMPARE(rig.controller.catalogue().products().size(), 2);
    QCOMPARE(rig.notifications(), 1);
    // The single notification has the flag down, so the reload never raised it.
    QCOMPARE(rig.seen.front().busy, false);
}

void ProductImportFeatureTest::aFailedReloadLeavesTheListAsItWas() {
    Rig rig;
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "Lait")}));
    awaitTask(rig.controller.catalogue().searchProducts(QString()));
    // From here every product request fails with 503 and the message "down".
    rig.server.onJson("GET", "/api/products", R"({"code":"x","message":"down"})", 503);
    rig.forget();
    // The commit before it was recorded: the reload's failure does not end the import as a
    // failure; it is tried once more, kept for the banner, and the list is marked stale.
    const TaskOutcome outcome =
        outcomeOf(rig.controller.productImport().refreshProductsAfterImport());
    QVERIFY(outcome.succeeded);
    // Two GET requests in all: the first attempt and its one retry.
    QCOMPARE(rig.server.log().size(), 2);
    // The product loaded before the failure is still listed.
    QCOMPARE(rig.controller.catalogue().products().size(), 1);
    // The stored text is the server's message as sent.
    QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(QStringLiteral("down")));
    QVERIFY(rig.controller.isSectionStale(DesktopRefreshSection::products));

    // The next reload that loads clears the mark.
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "Lait")}));
    // The route answers with a list again, so this reload loads.
    awaitTask(rig.controller.productImport().refreshProductsAfterImport());
    QVERIFY(!rig.controller.isSectionStale(DesktopRefreshSection::products));
}

// After a logout each import operation fails with the login text before any request goes out.
void ProductImportFeatureTest::everyOperationNeedsALogin() {
    Rig rig;
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(1, "Lait")}));
    awaitTask(rig.controller.catalogue().searchProducts(QString()));
    // Logout is answered with 204 and no body.
    rig.server.on("POST", "/api/auth/logout", ScriptedResponse::empty(204));
    awaitTask(rig.controller.logout());
    // The log starts empty from here, so the final empty-log check covers all six operations.
    rig.forget();
    const QString login = QStringLiteral("سجل الدخول أولًا.");
    QCOMPARE(outcomeOf(rig.controller.productImport().analyzeProductImport({"1"})).failureText(),
             login);
    // Even an empty batch is refused for the missing login rather than for having no rows.
    QCOMPARE(
        outcomeOf(rig.controller.productImport().commitProductImportBatch(false, {})).failureText(),
        login);
    QCOMPARE(outcomeOf(rig.controller.productImport().buildProductImportTemplate({})).failureText(),
             login);
    QCOMPARE(outcomeOf(rig.controller.productImport().parseProductImportWorkbook("x", "a.xlsx"))
                 .failureText(),
             login);
    QCOMPARE(outcomeOf(rig.controller.productImport().uploadImportedProductImage({"x", "a.jpg"}, 1))
                 .failureText(),
             login);
    // The reload after a commit keeps its failure for the banner instead.
    awaitTask(rig.controller.productImport().refreshProductsAfterImport());
    // The reload finishes without failing and leaves the login text as the stored error.
    QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(login));
    QVERIFY(rig.server.log().isEmpty());
    // The product list is empty after the logout and the refused reload.
    QVERIFY(rig.controller.catalogue().products().isEmpty());
}

ORVANE_TEST_GUILESS_MAIN(ProductImportFeatureTest)
#include "test_product_import_feature.moc"
}  // namespace test_product_import_feature
