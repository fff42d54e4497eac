/*
 * Exercises the catalogue feature's scale barcode operations on an AppController that talks to the
 * scripted server in ControllerFixture: resolving a scanned barcode, testing one profile, and
 * loading, saving and deleting profiles. Each test logs in, scripts answers with onJson or on,
 * runs one catalogue call through awaitTask or outcomeOf, then checks the server log and request
 * body, the stored profile list, the controller's error message and code, and the number of
 * notifications. Several tests first store an error with storeARefusal and then call forget(), so
 * the later log and notification counts cover only the call under test. This shows that resolve,
 * test and load keep that earlier error while a successful save clears it. Save and delete reload
 * the list after the server accepts them, and a failed step leaves the stored list untouched.
 */
#include <QTest>
#include <functional>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "models/cart_line.h"
#include "models/scale_barcode.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_catalogue_feature_scale {

namespace {

// Failure text expected from every catalogue call made after logout; checked as both the outcome
// text and the controller's stored message.
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
// Text expected when the server answers 500, whether for a plain load or for the reload that
// follows a recorded save or delete.
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");

// Keeps call sites short; extra holds raw JSON fields added to the fixture profile, such as
// isSystemTemplate or isActive.
QByteArray profileJson(int id, const QByteArray& name, const QByteArray& extra = {}) {
    return fixtures::scaleProfile(id, name, extra);
}

// Reduces a profile list to its ids in order, so one QCOMPARE checks both which profiles are
// stored and their order.
QList<qint64> ids(const QList<ScaleBarcodeProfile>& profiles) {
    QList<qint64> out;
    for (const ScaleBarcodeProfile& profile : profiles) {
        out.push_back(profile.id);
    }
    return out;
}

// Draft used by every save in these tests; its fields must match kProfileBody one for one, e.g.
// code128 goes out as symbology 3, price as valueKind 2 and checksum none as 0. The id only picks
// PUT or POST and never appears in the body.
ScaleBarcodeProfileDraft priceLabels(std::optional<qint64> id) {
    return ScaleBarcodeProfileDraft{
        .id = id,
        .name = QStringLiteral("ملصقات السعر"),
        .symbology = ScaleBarcodeSymbology::code128,
        .prefixPattern = QStringLiteral("2?"),
        .totalLength = 13,
        .pluStartPosition = 3,
        .pluLength = 5,
        .valueKind = ScaleBarcodeValueKind::price,
        .valueStartPosition = 8,
        .valueLength = 5,
        .valueDecimalPlaces = 2,
        .checksumMode = ScaleBarcodeChecksumMode::none,
        .priceRoundingTolerance = 0.005,
        .priority = 20,
        .isActive = false,
    };
}

// Compared as an exact string, so key order, the 0.005 formatting and the absence of an id all
// matter.
const QString kProfileBody =
    QStringLiteral(R"({"name":"ملصقات السعر","symbology":3,"prefixPattern":"2?","totalLength":13,)"
                   R"("pluStartPosition":3,"pluLength":5,"valueKind":2,"valueStartPosition":8,)"
                   R"("valueLength":5,"valueDecimalPlaces":2,"checksumMode":0,)"
                   R"("priceRoundingTolerance":0.005,"priority":20,"isActive":false})");

// The store knows profiles 1 and 2; a refused product scan stores an error to watch.
void seedProfiles(ControllerFixture& f) {
    // Later onJson calls on the same route replace this answer, which is how tests switch the list
    // reply to a failure or to a reloaded list.
    f.server.onJson("GET", "/api/scale-barcode-profiles",
                    fixtures::array({profileJson(1, "EAN-13 وزن", R"("isSystemTemplate":true)"),
                                     profileJson(2, "سعر")}));
}

// The controller refuses this cart addition and stores an error; callers copy errorMessage() right
// after to compare with later.
void storeARefusal(AppController& c) {
    c.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
}

}  // namespace

// Each slot ending in _data supplies rows that the slot of the same name reads with QFETCH.
class CatalogueFeatureScaleTest : public QObject {
    Q_OBJECT

private slots:
    void resolveSendsTheBarcodeAsTyped();
    void unreadableResolutionIsStored();
    void testingAProfile();
    void loadReplacesTheListAndKeepsTheError();
    void saveWithIdPutsWithoutIdPosts_data();
    void saveWithIdPutsWithoutIdPosts();
    void deleteAnswered204Reloads();
    void failedSaveOrDeleteLeavesTheList_data();
    void failedSaveOrDeleteLeavesTheList();
    void recordedSaveOrDeleteSurvivesAFailedReload_data();
    void recordedSaveOrDeleteSurvivesAFailedReload();
    void everyOperationNeedsALogin();
};

void CatalogueFeatureScaleTest::resolveSendsTheBarcodeAsTyped() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    storeARefusal(c);
    const std::optional<QString> refusal = c.errorMessage();
    f.forget();
    // The reply's numbers agree: 0.6 of the 1800 unit price is 1080, the embedded total.
    f.server.onJson(
        "POST", "/api/scale-barcodes/resolve",
        R"({"matched":true,"isScaleBarcode":true,"message":null,"product":)" +
            fixtures::product(7, "جبن", 1800, 5, R"("measureMode":1)") +
            R"(,"quantity":0.6,"embeddedTotal":1080,"profileId":3.9,"profileName":"EAN-13 وزن",)"
            R"("plu":"00007","barcode":"2100007006002","valueKind":1})");

    const ScaleBarcodeResolution resolution =
        awaitTask(c.catalogue().resolveScaleBarcode(QStringLiteral(" 2100007006002 ")));
    // Exactly one request goes out: resolving sends nothing else and does no reload.
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("POST /api/scale-barcodes/resolve")});
    // The spaces around the barcode reach the server untouched, so trimming is left to the server.
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body),
             QStringLiteral(R"({"barcode":" 2100007006002 "})"));
    QVERIFY(resolution.matched);
    QVERIFY(resolution.isScaleBarcode);
    QVERIFY(!resolution.message);
    QVERIFY(resolution.product);
    QCOMPARE(resolution.product->id, 7);
    QVERIFY(resolution.product->isWeighed());
    QCOMPARE(resolution.quantity, 0.6);
    QCOMPARE(resolution.embeddedTotal, 1080.0);
    // The reply's profileId of 3.9 comes back as 3, so a fractional id is cut down rather than
    // refused.
    QCOMPARE(resolution.profileId, 3);
    QCOMPARE(resolution.profileName, QStringLiteral("EAN-13 وزن"));
    QCOMPARE(resolution.plu, QStringLiteral("00007"));
    QCOMPARE(resolution.barcode, QStringLiteral("2100007006002"));

    // Wrapped, keeping the last error; nothing stored.
    QCOMPARE(f.notifications(), 2);
    // The first notification marks the start of the work and still carries the earlier refusal, so
    // starting a resolve does not clear the error.
    QVERIFY(f.seen.front().busy && f.seen.front().message == refusal);
    QCOMPARE(c.errorMessage(), refusal);
    QVERIFY(c.sale().cart().isEmpty());

    // The sale page's use: the label becomes a line of its own.
    c.sale().addMeasuredToCart(*resolution.product, *resolution.quantity, resolution.barcode,
                               resolution.profileId, resolution.embeddedTotal);
    // The resolution feeds the cart directly, and the new line takes the label's embedded total of
    // 1080.
    QCOMPARE(c.sale().cart().size(), 1);
    QCOMPARE(c.sale().cart().front()->total(), 1080.0);
}

// A reply that cannot be read as a resolution, here with valueKind given as a string, counts as an
// other failure and stores the generic unexpected text.
void CatalogueFeatureScaleTest::unreadableResolutionIsStored() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    f.server.onJson("POST", "/api/scale-barcodes/resolve",
                    R"({"matched":false,"isScaleBarcode":false,"barcode":"123","valueKind":"w"})");
    QVERIFY(outcomeOf(c.catalogue().resolveScaleBarcode(QStringLiteral("123"))).otherFailure);
    QCOMPARE(c.errorMessage(), AppController::unexpectedErrorText);

    // A refusal keeps its code; a later success leaves the stored error in place.
    f.server.onJson("POST", "/api/scale-barcodes/resolve", R"({"code":"invalid_scale_barcode"})",
                    400);
    // A 400 carrying a known code is turned into its own localised text, and the code is kept
    // beside it.
    const TaskOutcome refused = outcomeOf(c.catalogue().resolveScaleBarcode(QStringLiteral("123")));
    const QString text = QStringLiteral("باركود الميزان غير صالح أو لا يطابق ملفًا مفعّلًا.");
    QCOMPARE(refused.failureText(), text);
    QCOMPARE(c.errorCode(), QStringLiteral("invalid_scale_barcode"));
    // A product given as a non-object string is tolerated: the call succeeds with no product,
    // unlike the unreadable valueKind above.
    f.server.onJson("POST", "/api/scale-barcodes/resolve",
                    R"({"matched":false,"isScaleBarcode":false,"barcode":"123","product":"x"})");
    const ScaleBarcodeResolution none =
        awaitTask(c.catalogue().resolveScaleBarcode(QStringLiteral("123")));
    QVERIFY(!none.product);
    // A successful resolve does not clear errors, so the 400's text and code from the previous
    // call are still stored.
    QCOMPARE(c.errorMessage(), text);
    QCOMPARE(c.errorCode(), QStringLiteral("invalid_scale_barcode"));
}

// A profile test posts only the barcode to the profile's own test path, and an unmatched answer is
// an ordinary result, not an error.
void CatalogueFeatureScaleTest::testingAProfile() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    storeARefusal(c);
    const std::optional<QString> refusal = c.errorMessage();
    f.forget();
    f.server.onJson("POST", "/api/scale-barcode-profiles/5/test",
                    R"({"matched":false,"isScaleBarcode":true,"message":"لا يوجد منتج بهذا PLU",)"
                    R"("plu":"00042","quantity":1.25,"barcode":"2100042012505"})");

    const ScaleBarcodeResolution tested =
        awaitTask(c.catalogue().testScaleBarcodeProfile(5, QStringLiteral("2100042012505")));
    QCOMPARE(f.server.log(),
             QStringList{QStringLiteral("POST /api/scale-barcode-profiles/5/test")});
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body),
             QStringLiteral(R"({"barcode":"2100042012505"})"));
    QVERIFY(!tested.matched);
    QCOMPARE(tested.message, QStringLiteral("لا يوجد منتج بهذا PLU"));
    QCOMPARE(tested.plu, QStringLiteral("00042"));
    QCOMPARE(tested.quantity, 1.25);
    // Fields missing from the reply stay empty instead of taking default values.
    QVERIFY(!tested.product && !tested.profileId && !tested.embeddedTotal);
    QCOMPARE(c.errorMessage(), refusal);
    // Testing a profile neither loads nor fills the stored profile list.
    QVERIFY(c.catalogue().scaleBarcodeProfiles().isEmpty());
    QCOMPARE(f.notifications(), 2);
}

// A successful load replaces the stored list and leaves the earlier error alone; failed loads keep
// the previous list.
void CatalogueFeatureScaleTest::loadReplacesTheListAndKeepsTheError() {
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    storeARefusal(c);
    const std::optional<QString> refusal = c.errorMessage();
    f.forget();

    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/scale-barcode-profiles")});
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2}));
    const ScaleBarcodeProfile& builtIn = c.catalogue().scaleBarcodeProfiles().front();
    QCOMPARE(builtIn.name, QStringLiteral("EAN-13 وزن"));
    QVERIFY(builtIn.isSystemTemplate);
    QCOMPARE(builtIn.symbology, ScaleBarcodeSymbology::ean13);
    QCOMPARE(builtIn.checksumMode, ScaleBarcodeChecksumMode::ean13);
    // Symbology, checksum mode and tolerance come from fixtures::scaleProfile, since seedProfiles
    // passes only isSystemTemplate for profile 1.
    QCOMPARE(builtIn.priceRoundingTolerance, 0.05);
    QCOMPARE(c.errorMessage(), refusal);
    QCOMPARE(f.notifications(), 2);

    // A failed load leaves the list as it was.
    f.server.onJson("GET", "/api/scale-barcode-profiles", "{}", 500);
    QCOMPARE(outcomeOf(c.catalogue().loadScaleBarcodeProfiles()).failureText(), kHttp500);
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2}));
    // One entry holding only an id makes the whole reply unreadable, so the load fails as a whole
    // and no partial list is stored.
    f.server.onJson("GET", "/api/scale-barcode-profiles", R"([{"id":3}])");
    QVERIFY(outcomeOf(c.catalogue().loadScaleBarcodeProfiles()).otherFailure);
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2}));
}

void CatalogueFeatureScaleTest::saveWithIdPutsWithoutIdPosts_data() {
    QTest::addColumn<qint64>("id");  // 0: a new profile
    QTest::addColumn<QString>("request");
    QTest::newRow("update") << qint64(5) << QStringLiteral("PUT /api/scale-barcode-profiles/5");
    QTest::newRow("creation") << qint64(0) << QStringLiteral("POST /api/scale-barcode-profiles");
}

void CatalogueFeatureScaleTest::saveWithIdPutsWithoutIdPosts() {
    QFETCH(qint64, id);
    QFETCH(QString, request);
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    storeARefusal(c);
    f.forget();
    // The scripted route follows the row's id the same way the expected request does, PUT with the
    // id in the path or POST without it.
    f.server.onJson(id ? "PUT" : "POST",
                    id ? "/api/scale-barcode-profiles/5" : "/api/scale-barcode-profiles",
                    profileJson(5, "ملصقات السعر"));
    f.server.onJson("GET", "/api/scale-barcode-profiles",
                    fixtures::array({profileJson(1, "EAN-13 وزن"), profileJson(2, "سعر"),
                                     profileJson(5, "ملصقات السعر", R"("isActive":false)")}));

    // A row id of 0 becomes nullopt, so the creation row sends a draft with no id.
    awaitTask(
        c.catalogue().saveScaleBarcodeProfile(priceLabels(id ? std::optional(id) : std::nullopt)));
    QCOMPARE(f.server.log(),
             (QStringList{request, QStringLiteral("GET /api/scale-barcode-profiles")}));
    // The same body either way; the id travels in the path only.
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body), kProfileBody);
    // The stored list is the reloaded one, so profile 5 and its inactive flag come from the GET
    // that follows the save, not from the save reply.
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2, 5}));
    QVERIFY(!c.catalogue().scaleBarcodeProfiles().back().isActive);
    QVERIFY(!c.errorMessage());  // a clearing operation
    QCOMPARE(f.notifications(), 2);
}

// Deleting sends no body, accepts a bodiless 204, then reloads; the reload's single profile
// replaces the list.
void CatalogueFeatureScaleTest::deleteAnswered204Reloads() {
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    f.forget();
    f.server.on("DELETE", "/api/scale-barcode-profiles/2", ScriptedResponse::empty(204));
    f.server.onJson("GET", "/api/scale-barcode-profiles", fixtures::array({profileJson(1, "EAN")}));

    awaitTask(c.catalogue().deleteScaleBarcodeProfile(2));
    QCOMPARE(f.server.log(), (QStringList{QStringLiteral("DELETE /api/scale-barcode-profiles/2"),
                                          QStringLiteral("GET /api/scale-barcode-profiles")}));
    QVERIFY(f.server.requests().front().body.isEmpty());
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), QList<qint64>{1});
    QCOMPARE(f.notifications(), 2);
}

// Every row fails at the save or delete step itself, so no reload is expected and the status 200
// for the reload is never used.
void CatalogueFeatureScaleTest::failedSaveOrDeleteLeavesTheList_data() {
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("reloadStatus");  // of the list that follows a successful step
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reloaded");  // whether the list was asked for

    QTest::newRow("duplicate name")
        << false << 409 << QByteArray(R"({"code":"duplicate_scale_profile"})") << 200
        << QStringLiteral("اسم ملف باركود الميزان مستعمل سابقًا.")
        << QStringLiteral("duplicate_scale_profile") << false;
    // A 200 whose profile lacks required fields is still a failure: the generic unexpected text,
    // no code, and no reload.
    QTest::newRow("incomplete profile answer")
        << false << 200 << QByteArray(R"({"id":5,"name":"x"})") << 200
        << AppController::unexpectedErrorText << QString() << false;
    QTest::newRow("built-in template")
        << true << 409 << QByteArray(R"({"code":"system_scale_profile_cannot_be_deleted"})") << 200
        << QStringLiteral("يمكن تعديل القالب المدمج أو تعطيله، ولا يمكن حذفه.")
        << QStringLiteral("system_scale_profile_cannot_be_deleted") << false;
    QTest::newRow("profile in use")
        << true << 409 << QByteArray(R"({"code":"scale_profile_in_use"})") << 200
        << QStringLiteral("ملف الميزان مرتبط ببيانات تشغيلية؛ عطّله بدل حذفه.")
        << QStringLiteral("scale_profile_in_use") << false;
}

// Delete rows target built-in profile 1 and save rows update profile 2, both present in the seeded
// list.
void CatalogueFeatureScaleTest::failedSaveOrDeleteLeavesTheList() {
    QFETCH(bool, deleting);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, reloadStatus);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(bool, reloaded);
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    f.forget();
    if (deleting) {
        f.server.on(
            "DELETE", "/api/scale-barcode-profiles/1",
            status == 204 ? ScriptedResponse::empty(204) : ScriptedResponse::json(status, answer));
    } else {
        f.server.onJson("PUT", "/api/scale-barcode-profiles/2", answer, status);
    }
    // A reload, if one were made, would swap the list for profile 9; the ids check and the GET
    // count below would both catch it.
    f.server.onJson("GET", "/api/scale-barcode-profiles",
                    reloadStatus == 200 ? fixtures::array({profileJson(9, "x")}) : "{}",
                    reloadStatus);

    const TaskOutcome outcome =
        outcomeOf(deleting ? c.catalogue().deleteScaleBarcodeProfile(1)
                           : c.catalogue().saveScaleBarcodeProfile(priceLabels(2)));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(c.errorMessage(), message);
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2}));
    QCOMPARE(f.server.requestsTo("GET", "/api/scale-barcode-profiles").size(), reloaded ? 1 : 0);
    QCOMPARE(f.notifications(), 2);
    // The controller is no longer busy after the failure, matching the closing notification.
    QVERIFY(!c.busy());
}

void CatalogueFeatureScaleTest::recordedSaveOrDeleteSurvivesAFailedReload_data() {
    QTest::addColumn<bool>("deleting");
    QTest::newRow("save") << false;
    QTest::newRow("delete") << true;
}

void CatalogueFeatureScaleTest::recordedSaveOrDeleteSurvivesAFailedReload() {
    // The server has recorded the change: a failure report would have it made twice.
    QFETCH(bool, deleting);
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    f.forget();
    f.server.on("DELETE", "/api/scale-barcode-profiles/1", ScriptedResponse::empty(204));
    f.server.onJson("PUT", "/api/scale-barcode-profiles/2", profileJson(5, "ملصقات السعر"));
    // Every reload in this test fails with 500, including the retry.
    f.server.onJson("GET", "/api/scale-barcode-profiles", "{}", 500);

    // The call still yields a Recorded result instead of a failed outcome, because the server has
    // accepted the change.
    const Recorded<NoAnswer> recorded =
        awaitTask(deleting ? c.catalogue().deleteScaleBarcodeProfile(1)
                           : c.catalogue().saveScaleBarcodeProfile(priceLabels(2)));
    // Its failure comes back beside the record; nothing reads as a failure in the banner.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kHttp500));
    QCOMPARE(c.errorMessage(), std::optional<QString>());
    // The failed reloads leave the list as it was before the change.
    QCOMPARE(ids(c.catalogue().scaleBarcodeProfiles()), (QList<qint64>{1, 2}));
    // Tried once more at once, then the list is marked until a refresh brings it.
    QCOMPARE(f.server.requestsTo("GET", "/api/scale-barcode-profiles").size(), 2);
    // The profile list section stays marked stale until a later refresh loads it.
    QVERIFY(c.isSectionStale(DesktopRefreshSection::scaleBarcodeProfiles));
    QCOMPARE(f.notifications(), 2);
    QVERIFY(!c.busy());
}

// After logout the stored list is emptied, and every catalogue call fails locally without sending
// a request.
void CatalogueFeatureScaleTest::everyOperationNeedsALogin() {
    ControllerFixture f;
    seedProfiles(f);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().loadScaleBarcodeProfiles());
    QCOMPARE(c.catalogue().scaleBarcodeProfiles().size(), 2);
    awaitTask(c.logout());
    QVERIFY(c.catalogue().scaleBarcodeProfiles().isEmpty());
    f.forget();

    const QList<std::pair<const char*, std::function<TaskOutcome()>>> operations = {
        {"resolve",
         [&] { return outcomeOf(c.catalogue().resolveScaleBarcode(QStringLiteral("21"))); }},
        {"load", [&] { return outcomeOf(c.catalogue().loadScaleBarcodeProfiles()); }},
        {"save",
         [&] {
             return outcomeOf(c.catalogue().saveScaleBarcodeProfile(priceLabels(std::nullopt)));
         }},
        {"test",
         [&] { return outcomeOf(c.catalogue().testScaleBarcodeProfile(1, QStringLiteral("21"))); }},
        {"delete", [&] { return outcomeOf(c.catalogue().deleteScaleBarcodeProfile(1)); }},
    };
    // Errors and fixture history are reset each time round, so each check sees only the one
    // operation named in its message.
    for (const auto& [name, operation] : operations) {
        c.clearError();
        f.forget();
        const TaskOutcome outcome = operation();
        QVERIFY2(outcome.failureText() == kLoginFirst, name);
        // The failure carries neither a status code nor a server code, which shows it was raised
        // before any request; the empty log below confirms this.
        QVERIFY2(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code(), name);
        QVERIFY2(c.errorMessage() == kLoginFirst, name);
        QVERIFY2(!c.errorCode(), name);
        // Two notifications: the first marks the work as busy, and the controller is idle again by
        // the end.
        QVERIFY2(f.notifications() == 2 && f.seen.front().busy && !c.busy(), name);
        QVERIFY2(f.server.log().isEmpty(), name);
        QVERIFY2(c.catalogue().scaleBarcodeProfiles().isEmpty(), name);
    }
}

ORVANE_TEST_GUILESS_MAIN(CatalogueFeatureScaleTest)
#include "test_catalogue_feature_scale.moc"
}  // namespace test_catalogue_feature_scale
