// The bulk import's steps on their shared state against a fake store server: the folder scan,
// the analysis in batches, the workbook round trip, the commit with its paired picture uploads,
// the name suggestion through a stand-in recognition program, and a page that goes away while
// a commit runs.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/product_import_run.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_product_import_run {

namespace {

// The issue text given to a picture whose barcode an earlier picture in the folder already has.
// The tests expect it to survive the analysis even when the server finds that barcode valid.
const QString kDuplicate = QStringLiteral("يوجد أكثر من ملف صورة يحمل نفس الباركود داخل المجلد.");

// The page as the steps see it: notices and dialogs recorded, the confirmation answered.
struct FakeView : ProductImportView {
    // Each text passed to showNotice, in order.
    QStringList notices;
    // Each confirmation as title and text joined by '|', so one string comparison checks both.
    QStringList confirmations;
    // Each summary shown at the end of a commit. It stays empty when a commit stops before its
    // summary or the view was detached.
    QList<ProductImportSummary> summaries;
    // The answer confirmCommit gives; false lets a test decline before anything is sent.
    bool confirm = true;
    std::function<void()> onSummary;

    void showNotice(const QString& text) override { notices.append(text); }
    // Records the dialog and answers at once with confirm, so a commit never waits on a person.
    QCoro::Task<bool> confirmCommit(QString title, QString text) override {
        confirmations.append(title + u'|' + text);
        co_return confirm;
    }
    // Records the summary; the test that detaches the view expects none to arrive.
    QCoro::Task<void> showSummary(ProductImportSummary summary) override {
        summaries.append(summary);
        if (onSummary) {
            onSummary();
        }
        co_return;
    }
};

// Writes a real 16×12 PNG. Tests that upload need a picture the run can decode and send as a JPEG,
// while tests that only scan or analyse use empty files.
void writePicture(const QString& path) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 60));
    QVERIFY(image.save(path, "PNG"));
}

// Opening for writing creates an empty file; QFile closes it when it goes out of scope.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Analysis answers: one valid item per barcode; "BAD…" invalid with a message, "BADQUIET…"
// invalid without one, "OLD…" an existing product.
ScriptedResponse analyze(const RecordedRequest& request) {
    // Builds the answer from the barcodes actually sent, so a batch of any size gets a matching
    // item count.
    Json items = Json::array();
    // The body outlives the loop: a member of a temporary would not.
    const Json body = bodyOf(request);
    for (const Json& barcode : body.at("barcodes")) {
        // Upper-casing makes the prefixes match lower-case names too, so "badquiet" is treated as
        // BADQUIET.
        const QString code = QString::fromStdString(barcode.get<std::string>()).toUpper();
        // Any BAD prefix, BADQUIET included, is invalid.
        Json item = {{"barcode", barcode}, {"isValid", !code.startsWith("BAD")}};
        // BADQUIET items are invalid without a message, to show that such an item leaves a
        // duplicate's message in place.
        if (code.startsWith("BAD") && !code.startsWith("BADQUIET")) {
            item["validationMessage"] = "الباركود غير صالح.";
        }
        // OLD items name product 7 as an existing product.
        if (code.startsWith("OLD")) {
            item["existingProductId"] = 7;
            item["existingProductName"] = "حليب قديم";
        }
        items.push_back(item);
    }
    // Only total and items carry data; the other counts are zero.
    const Json answer = {
        {"total", items.size()}, {"valid", 0}, {"invalid", 0}, {"existing", 0}, {"items", items}};
    return ScriptedResponse::json(200, toJsonBytes(answer));
}

// Analysis answers from a catalogue: the barcodes it has are existing products.
ScriptedResponse analyzeAgainst(const QHash<QString, qint64>& catalogue,
                                const RecordedRequest& request) {
    // Like analyze, but a barcode found in the catalogue (compared exactly as sent) is an existing
    // product with that id. The catalogue is read on each call, so a test can change it between
    // requests.
    Json items = Json::array();
    const Json body = bodyOf(request);
    for (const Json& barcode : body.at("barcodes")) {
        Json item = {{"barcode", barcode}, {"isValid", true}};
        const auto found = catalogue.constFind(QString::fromStdString(barcode.get<std::string>()));
        if (found != catalogue.constEnd()) {
            item["existingProductId"] = *found;
            item["existingProductName"] = "منتج";
        }
        items.push_back(item);
    }
    const Json answer = {
        {"total", items.size()}, {"valid", 0}, {"invalid", 0}, {"existing", 0}, {"items", items}};
    return ScriptedResponse::json(200, toJsonBytes(answer));
}

// Commit answers: every row created as product 1000 + its source index.
ScriptedResponse commit(const RecordedRequest& request) {
    // Each row is answered with product 1000 plus its source index, so the row with source index
    // 31 becomes product 1031.
    Json items = Json::array();
    // The body outlives the loop: a member of a temporary would not.
    const Json body = bodyOf(request);
    for (const Json& row : body.at("items")) {
        const qint64 index = row.at("sourceIndex").get<qint64>();
        // sourceIndex and barcode are echoed back, so the run can pair each answer item with its
        // row.
        items.push_back({{"sourceIndex", index},
                         {"barcode", row.at("barcode")},
                         {"status", row.at("action") == 3 ? "existing_image_target" : "created"},
                         {"productId", 1000 + index}});
    }
    // created counts every item, picture targets included, so a batch of 250 rows reports 250
    // created.
    const Json answer = {{"total", items.size()}, {"created", items.size()},
                         {"existing", 0},         {"skipped", 0},
                         {"failed", 0},           {"items", items}};
    return ScriptedResponse::json(200, toJsonBytes(answer));
}

// Commit answers from a catalogue: a barcode it has is an existing product (a picture target
// when the row asks for its picture), any other is created as product 500 + its source index.
ScriptedResponse commitAgainst(QHash<QString, qint64>& catalogue, const RecordedRequest& request) {
    // Products created here are written into the catalogue, so a later analysis or commit against
    // it finds them existing. With 101 rows, the first batch of 100 makes products 501 to 600 and
    // the last row makes 601.
    Json items = Json::array();
    int created = 0;
    const Json body = bodyOf(request);
    for (const Json& row : body.at("items")) {
        const qint64 index = row.at("sourceIndex").get<qint64>();
        const QString barcode = QString::fromStdString(row.at("barcode").get<std::string>());
        const auto found = catalogue.constFind(barcode);
        if (found != catalogue.constEnd()) {
            items.push_back(
                {{"sourceIndex", index},
                 {"barcode", row.at("barcode")},
                 {"status", row.at("action") == 3 ? "existing_image_target" : "existing"},
                 {"productId", *found}});
            // An existing product is not created again and stays out of the created count.
            continue;
        }
        catalogue.insert(barcode, 500 + index);
        ++created;
        items.push_back({{"sourceIndex", index},
                         {"barcode", row.at("barcode")},
                         {"status", "created"},
                         {"productId", 500 + index}});
    }
    const Json answer = {{"total", items.size()}, {"created", created}, {"existing", 0},
                         {"skipped", 0},          {"failed", 0},        {"items", items}};
    return ScriptedResponse::json(200, toJsonBytes(answer));
}

struct Rig : ControllerFixture {
    // Shared ownership lets the detaching test drop its reference and watch, through a weak
    // pointer, how long the running commit keeps the state alive.
    std::shared_ptr<ProductImportRun> state = ProductImportRun::create(controller);
    FakeView view;
    // A fresh folder per test, removed along with the rig.
    QTemporaryDir folder;
    QList<QPair<int, int>> progress;  // every (done, total) the page could draw

    Rig() {
        server.on("POST", "/api/product-import/analyze", analyze);
        server.on("POST", "/api/product-import/commit", commit);
        // Product reloads after a commit get an empty list.
        server.onJson("GET", "/api/products", "[]");
        logIn();
        state->setView(&view);
        ProductImportRun* watched = state.get();
        // watched is captured as a raw pointer, so the lambda itself holds no ownership of the
        // state.
        QObject::connect(watched, &ProductImportRun::changed, [this, watched] {
            const QPair<int, int> now{watched->progressDone(), watched->progressTotal()};
            // Records only while busy, and only a pair that differs from the last one, so repeated
            // change signals with the same progress add a single entry.
            if (watched->busy() && (progress.isEmpty() || progress.last() != now)) {
                progress.append(now);
            }
        });
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // A folder of `count` pictures named 0001.png, 0002.png, ... scanned and analysed.
    void scanPictures(int count, bool realPictures = false) {
        for (int i = 1; i <= count; ++i) {
            // Names are padded to four digits so their code unit order matches their numbers: row
            // 31 comes from 0031.png. Without padding, "10.png" would sort before "2.png".
            const QString name = path(QStringLiteral("%1.png").arg(i, 4, 10, QLatin1Char('0')));
            // Real pictures are needed only when a commit uploads them.
            realPictures ? writePicture(name) : touch(name);
        }
        // The scan also runs the analysis, so the rows come back already marked.
        awaitTask(state->scanFolder(folder.path()));
    }
    // Pictures of these barcodes scanned, analysed against `catalogue` (now and later) and
    // named.
    void scanNamedPictures(std::initializer_list<const char*> barcodes,
                           QHash<QString, qint64>& catalogue) {
        for (const char* barcode : barcodes) {
            writePicture(path(QString::fromLatin1(barcode) + QStringLiteral(".png")));
        }
        // The handler captures the catalogue by reference, so every later analysis, including
        // those after a commit, sees the products a fake commit added.
        server.on("POST", "/api/product-import/analyze",
                  [&catalogue](const RecordedRequest& r) { return analyzeAgainst(catalogue, r); });
        awaitTask(state->scanFolder(folder.path()));
        // Named rows pass the commit's check for create rows without a name.
        nameEveryRow();
    }
    void nameEveryRow() {
        for (const ProductImportRowPtr& row : state->rows()) {
            row->name = QStringLiteral("Produit ") + row->barcode;
        }
    }
    // Routes the picture upload for every product id from `from` to `to`, both included.
    void routeUploads(int from, int to) {
        for (int id = from; id <= to; ++id) {
            server.onJson("PUT", QByteArray("/api/products/") + QByteArray::number(id) + "/image",
                          fixtures::product(id, "x"));
        }
    }
    // Returns the length of the `key` array in each request to `path`, in the order the requests
    // were sent.
    QList<int> batchSizes(const QByteArray& path, const char* key) const {
        QList<int> sizes;
        for (const RecordedRequest& request : server.requestsTo("POST", path)) {
            sizes.append(int(bodyOf(request).at(key).size()));
        }
        return sizes;
    }
};

}  // namespace

// QtTest calls each slot ending in _data before the slot of the same name, and runs that slot once
// per row it adds.
class ProductImportRunTest : public QObject {
    Q_OBJECT

private slots:
    void folderScanBuildsRowsInCodeUnitOrder();
    void linksThatLeaveTheFolderAreNotFollowed();
    void aNewScanReplacesEverythingAndAFailedOneNothing();
    void analysisRunsInBatchesOfAThousand();
    void analysisMarksRows();
    void anAnswerOfAnotherCountFailsTheAnalysis();
    void defaultsAndCategoryChoice();
    void commitSendsBatchesOfAHundredAndUploadsPictures();
    void picturesUploadTwoAtATime();
    void aFirstBatchRefusedEndsTheCommitWithoutTrace();
    void aBatchStoppedAfterAnotherLeavesItsPicturesToTheNextRun_data();
    void aBatchStoppedAfterAnotherLeavesItsPicturesToTheNextRun();
    void aLostCommitAnswerIsReadFromAnotherAnalysis_data();
    void aLostCommitAnswerIsReadFromAnotherAnalysis();
    void aLostBatchThatNoAnalysisReadsStaysInDoubt_data();
    void aLostBatchThatNoAnalysisReadsStaysInDoubt();
    void refusedRowsSayWhyAndMissingPicturesAreOfferedAgain();
    void commitChecksBeforeAnythingIsSent();
    void leavingThePageDoesNotStopTheCommit();
    void workbookRoundTripKeepsPicturesByBarcode();
    void suggestionsFillEmptyNamesOnly();
    void aFailedRecognitionChangesNoRow();
};

void ProductImportRunTest::folderScanBuildsRowsInCodeUnitOrder() {
    Rig rig;
    QTemporaryDir outside;
    // Of these, the .gif, .bmp and .jfif files give no row. The .JPG, .JPEG, .Webp and .png names
    // are taken whatever their letter case.
    for (const char* name : {"A.JPG", "a.png", "123 .png", "123.jpg", "box.big.jpeg", ".png",
                             "photo.JPEG", "photo.Webp", "photo.gif", "photo.bmp", "photo.jfif"}) {
        touch(rig.path(name));
    }
    QVERIFY(QDir(rig.folder.path()).mkdir("sub"));
    // A picture in a subfolder gives no row of its own; only the top-level link to it does.
    touch(rig.path("sub/inner.jpg"));
    QVERIFY(QFile::link(QStringLiteral("sub/inner.jpg"), rig.path("link.jpg")));
    // A link to a missing file and a directory named like a picture give no row.
    QVERIFY(QFile::link(outside.filePath("gone.jpg"), rig.path("dangling.jpg")));
    QVERIFY(QDir(rig.folder.path()).mkdir("folder.jpg"));

    awaitTask(rig.state->scanFolder(rig.folder.path()));

    QStringList seen;
    // Only the last extension is cut from a name, so box.big.jpeg gives box.big. ".png" keeps its
    // whole name as its barcode, and the blank in "123 .png" is dropped, giving 123.
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        seen.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(row->sourceIndex)
                        .arg(row->barcode, *row->imageFile,
                             row->action == ProductImportAction::skip ? "skip" : "create"));
        // The SKU starts out as the barcode.
        QCOMPARE(row->sku, row->barcode);
        // Exactly the skipped rows carry an issue message.
        QCOMPARE(row->issueMessage.has_value(), row->action == ProductImportAction::skip);
        // The picture path is the file name joined to the chosen folder.
        QCOMPARE(row->imagePath, std::optional<QString>(rig.path(*row->imageFile)));
    }
    // Code unit order: "." and " " before digits, capitals before small letters; a blank
    // before the dot sorts "123 .png" before "123.jpg", which then repeats its barcode.
    QCOMPARE(seen, (QStringList{"1 .png .png create", "2 123 123 .png create", "3 123 123.jpg skip",
                                "4 A A.JPG create", "5 a a.png skip",
                                "6 box.big box.big.jpeg create", "7 link link.jpg create",
                                "8 photo photo.JPEG create", "9 photo photo.Webp skip"}));
    // Row three, 123.jpg, carries the duplicate text. a.png after A.JPG and photo.Webp after
    // photo.JPEG are skipped the same way, so the repeat check ignores letter case.
    QCOMPARE(*rig.state->rows().at(2)->issueMessage, kDuplicate);
    // The folder path is kept as given.
    QCOMPARE(rig.state->folderPath(), std::optional<QString>(rig.folder.path()));
    // The analysis ran on the barcodes as they stand.
    QCOMPARE(bodyOf(rig.server.requestsTo("POST", "/api/product-import/analyze").front())
                 .at("barcodes")
                 .size(),
             std::size_t(9));
    // After the scan and its analysis the run is idle, with an empty progress label.
    QVERIFY(!rig.state->busy());
    QCOMPARE(rig.state->progressLabel(), QString());
    QVERIFY2(rig.view.notices.isEmpty(), qPrintable(rig.view.notices.join(u"|")));
}

// A link is taken only when its target, followed through every link, stays inside the chosen
// folder.
void ProductImportRunTest::linksThatLeaveTheFolderAreNotFollowed() {
    Rig rig;
    // base/photos is chosen through base/chosen, a link to it; base/photos-other shares its
    // name's beginning, so a test of the text alone would take it for inside.
    QTemporaryDir base;
    QDir root(base.path());
    // mkpath makes photos before photos/sub, so the order of this list is free.
    for (const char* name : {"photos", "photos/sub", "photos-other", "outside"}) {
        QVERIFY(root.mkpath(name));
    }
    const auto at = [&](const QString& name) { return base.filePath(name); };
    for (const char* name :
         {"photos/A.jpg", "photos/sub/inner.jpg", "photos-other/near.jpg", "outside/target.jpg"}) {
        touch(at(name));
    }
    // The folder is chosen through this link, so a link to the folder itself must be accepted.
    QVERIFY(QFile::link(at("photos"), at("chosen")));
    const QList<QPair<QString, QString>> links = {
        // inside: taken
        {"alias.png", "A.jpg"},
        {"deep.png", "sub/inner.jpg"},
        {"absolute.png", at("photos/A.jpg")},
        // leaving the folder, in every way a link can: none taken
        {"outside.jpg", at("outside/target.jpg")},
        {"escape.jpg", "../outside/target.jpg"},
        {"through.jpg", "sub/../../outside/target.jpg"},
        {"neighbour.jpg", at("photos-other/near.jpg")},
        {"system.png", "/etc/hostname"},
        {"hop.png", "chain.jpeg"},
        {"chain.jpeg", at("outside/target.jpg")},
    };
    // Relative link targets resolve from the link's own folder, photos, so "../outside" leaves it.
    for (const auto& [name, target] : links) {
        QVERIFY2(QFile::link(target, at("photos/" + name)), qPrintable(name));
    }

    // Scans through the link base/chosen, not through base/photos.
    awaitTask(rig.state->scanFolder(at("chosen")));

    QStringList taken;
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        taken.append(*row->imageFile);
        // Paths stay under the chosen path as given; they are not rewritten to the resolved
        // folder.
        QCOMPARE(*row->imagePath, at("chosen/" + *row->imageFile));
    }
    // The rows are the real file A.jpg and the three links that resolve inside the folder.
    // sub/inner.jpg is reached only through deep.png.
    QCOMPARE(taken, (QStringList{"A.jpg", "absolute.png", "alias.png", "deep.png"}));
    QVERIFY(rig.view.notices.isEmpty());
}

void ProductImportRunTest::aNewScanReplacesEverythingAndAFailedOneNothing() {
    Rig rig;
    touch(rig.path("6135873000773.jpg"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    QCOMPARE(rig.state->rows().size(), 1);
    // Edits the row so the failed scan below can show the rows were kept.
    rig.state->rows().front()->name = QStringLiteral("Edited");

    rig.server.clearLog();
    // A missing folder fails the scan with a notice and leaves the current rows alone.
    awaitTask(rig.state->scanFolder(rig.folder.filePath("missing")));
    // The notice names the kind and the folder after the Arabic sentence.
    QCOMPARE(
        rig.view.notices,
        QStringList{QStringLiteral("تعذرت قراءة مجلد الصور.\n\u2066FileSystemException: path = '") +
                    rig.folder.filePath("missing") + QStringLiteral("'\u2069")});
    QCOMPARE(rig.state->rows().front()->name, QStringLiteral("Edited"));  // kept

    QTemporaryDir other;
    touch(other.filePath("b.png"));
    touch(other.filePath("c.png"));
    // A readable folder replaces every row: the edited name is gone, and the counts describe the
    // two new rows.
    awaitTask(rig.state->scanFolder(other.path()));
    QCOMPARE(rig.state->rows().size(), 2);
    QCOMPARE(rig.state->rows().front()->name, QString());
    QCOMPARE(rig.state->issueCount(), 0);
    // After the scan, the progress total is the row count, two.
    QCOMPARE(rig.state->progressTotal(), 2);

    // A folder without a supported picture: an empty list, no analysis, no notice.
    QTemporaryDir empty;
    touch(empty.filePath("notes.txt"));
    rig.server.clearLog();
    rig.view.notices.clear();
    awaitTask(rig.state->scanFolder(empty.path()));
    QVERIFY(rig.state->rows().isEmpty());
    QVERIFY(rig.server.log().isEmpty());
    QVERIFY(rig.view.notices.isEmpty());
}

void ProductImportRunTest::analysisRunsInBatchesOfAThousand() {
    Rig rig;
    // 2500 rows go as batches of 1000, 1000 and 500 barcodes.
    rig.scanPictures(2500);
    QCOMPARE(rig.batchSizes("/api/product-import/analyze", "barcodes"),
             (QList<int>{1000, 1000, 500}));
    // Entries before (0, 2500) are cut off; from there, progress moves one batch at a time up to
    // the total.
    QCOMPARE(rig.progress.mid(rig.progress.indexOf({0, 2500})),
             (QList<QPair<int, int>>{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}}));
    // The batches follow list order.
    const auto requests = rig.server.requestsTo("POST", "/api/product-import/analyze");
    // The second batch starts with the 1001st row, from 1001.png.
    QCOMPARE(bodyOf(requests.at(1)).at("barcodes").at(0), Json("1001"));
}

void ProductImportRunTest::analysisMarksRows() {
    Rig rig;
    // In code unit order the rows come from BAD1, BADQUIET, NEW1, OLD1 and OLD2 (.png), then
    // badquiet and new1 (.jpg). The last two repeat barcodes of earlier rows, so they start
    // skipped.
    for (const char* name : {"BAD1.png", "BADQUIET.png", "NEW1.png", "OLD1.png", "OLD2.png",
                             "new1.jpg", "badquiet.jpg"}) {
        touch(rig.path(name));
    }
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    QHash<QString, ProductImportRowPtr> rows;
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        rows.insert(*row->imageFile, row);
    }
    // An invalid barcode is skipped with the server's message.
    QCOMPARE(rows["BAD1.png"]->action, ProductImportAction::skip);
    QCOMPARE(rows["BAD1.png"]->issueMessage, std::optional<QString>("الباركود غير صالح."));
    // An existing product is skipped and shows its name.
    QCOMPARE(rows["OLD1.png"]->action, ProductImportAction::skip);
    QCOMPARE(rows["OLD1.png"]->existingProductName, std::optional<QString>("حليب قديم"));
    QCOMPARE(rows["NEW1.png"]->action, ProductImportAction::create);
    // A duplicate picture the server finds valid keeps its message and stays skipped...
    QCOMPARE(rows["new1.jpg"]->issueMessage, std::optional<QString>(kDuplicate));
    QCOMPARE(rows["new1.jpg"]->action, ProductImportAction::skip);
    // ...and an invalid item without a message of its own does not wipe it.
    QCOMPARE(rows["badquiet.jpg"]->issueMessage, std::optional<QString>(kDuplicate));
    QVERIFY(!rows["BADQUIET.png"]->issueMessage);
    QCOMPARE(rows["BADQUIET.png"]->action, ProductImportAction::skip);

    // A picture-only row of an existing product goes back to skip; a new row set to skip by
    // the user stays skipped; nothing is set to create by the analysis.
    rig.state->setRowAction(rows["OLD2.png"], ProductImportAction::imageOnly);
    rig.state->setRowAction(rows["NEW1.png"], ProductImportAction::skip);
    awaitTask(rig.state->analyzeRows());
    // The existing product is set back to skip, even after the user chose a picture-only update.
    QCOMPARE(rows["OLD2.png"]->action, ProductImportAction::skip);
    QCOMPARE(rows["NEW1.png"]->action, ProductImportAction::skip);
    // Seven pictures, two existing products (OLD1 and OLD2), none to create once NEW1 is skipped,
    // and three to review. The rows carrying a message are BAD1.png and the two repeats.
    const ProductImportCounts counts = rig.state->counts();
    QCOMPARE(counts.pictures, 7);
    QCOMPARE(counts.existing, 2);
    QCOMPARE(counts.toCreate, 0);
    QCOMPARE(counts.needsReview, 3);
}

void ProductImportRunTest::anAnswerOfAnotherCountFailsTheAnalysis() {
    Rig rig;
    // One item for three barcodes; it names OLD1 as existing.
    rig.server.onJson("POST", "/api/product-import/analyze",
                      R"({"total":1,"valid":1,"invalid":0,"existing":1,"items":[)"
                      R"({"barcode":"OLD1","isValid":true,"existingProductId":7}]})");
    touch(rig.path("OLD1.png"));
    touch(rig.path("OLD2.png"));
    touch(rig.path("OLD3.png"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    // The notice gives both numbers: one result for three barcodes sent.
    QCOMPARE(rig.view.notices, QStringList{"أعاد الخادم 1 نتيجة فحص لـ 3 باركود مرسل."});
    // The answer is rejected whole: no row is marked, not even OLD1, which it names.
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        QVERIFY(!row->existingProductId);
        QCOMPARE(row->action, ProductImportAction::create);
    }
    QVERIFY(!rig.state->busy());
}

void ProductImportRunTest::defaultsAndCategoryChoice() {
    Rig rig;
    touch(rig.path("NEW1.png"));
    touch(rig.path("OLD1.png"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    // The test checks the sale price ("12,5") as the first field and the category as the last.
    rig.state->defaults() = {"12,5", "10", "0", "2", "  Boissons "};
    rig.state->applyDefaults();
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("تم تطبيق القيم الافتراضية على صفوف الإنشاء."));
    // "12,5" is read with a decimal comma, giving 12.5.
    QCOMPARE(rig.state->rows().at(0)->salePrice, 12.5);
    // The category has its surrounding blanks trimmed.
    QCOMPARE(rig.state->rows().at(0)->categoryName, std::optional<QString>("Boissons"));
    // Defaults reach create rows only.
    QCOMPARE(rig.state->rows().at(1)->salePrice, 0.0);  // skipped: an existing product
    // 1e999 lies beyond the range of a double, so applying the defaults ends with the notice about
    // the numeric values.
    rig.state->defaults().costPrice = QStringLiteral("1e999");
    rig.state->applyDefaults();
    QCOMPARE(rig.view.notices.last(), QStringLiteral("تحقق من القيم الرقمية الافتراضية."));

    rig.state->setCreateMissingCategories(true);
    QVERIFY(rig.state->createMissingCategories());
}

void ProductImportRunTest::commitSendsBatchesOfAHundredAndUploadsPictures() {
    Rig rig;
    rig.scanPictures(252, /*realPictures=*/true);
    rig.nameEveryRow();
    // Rows 10 and 20 have source indexes 11 and 21, which the check below expects never to be
    // sent.
    rig.state->setRowAction(rig.state->rows().at(10), ProductImportAction::skip);
    rig.state->setRowAction(rig.state->rows().at(20), ProductImportAction::skip);
    // Row 30 (source index 31) updates only its picture, so the fake commit answers it as picture
    // target 1031.
    rig.state->setRowAction(rig.state->rows().at(30), ProductImportAction::imageOnly);
    rig.state->setCreateMissingCategories(true);
    rig.routeUploads(1001, 1252);
    // Row 40 keeps its place, but its file is gone by the time the upload reads it.
    QFile::remove(rig.state->rows().at(40)->imagePath.value());  // gone since the scan
    // Clears the log and progress so the checks see only the commit.
    rig.server.clearLog();
    rig.progress.clear();

    awaitTask(rig.state->commitImport());

    // 252 rows, less two skipped and one picture-only, leave 249 to create, plus one picture
    // update.
    QCOMPARE(rig.view.confirmations,
             QStringList{QStringLiteral("تأكيد الاستيراد الجماعي|سيتم إنشاء 249 منتج وتحديث "
                                        "صورة 1 منتج موجود.\n\nلا يتم حذف أي منتج، ولا يتغير "
                                        "مخزون المنتجات الموجودة. المخزون الافتتاحي للمنتجات "
                                        "الجديدة يمر عبر سجل المخزون الرسمي.")});
    // 250 rows sent: two full batches of 100 and one of 50.
    QCOMPARE(rig.batchSizes("/api/product-import/commit", "items"), (QList<int>{100, 100, 50}));
    const auto batches = rig.server.requestsTo("POST", "/api/product-import/commit");
    // The category flag set before the commit goes with the batch.
    QCOMPARE(bodyOf(batches.front()).at("createMissingCategories"), Json(true));
    QSet<qint64> sent;
    for (const RecordedRequest& batch : batches) {
        const Json body = bodyOf(batch);
        for (const Json& row : body.at("items")) {
            sent.insert(row.at("sourceIndex").get<qint64>());
        }
    }
    QVERIFY(!sent.contains(11) && !sent.contains(21));  // skipped rows are never sent
    QCOMPARE(sent.size(), 250);

    QCOMPARE(rig.view.summaries.size(), 1);
    const ProductImportSummary summary = rig.view.summaries.front();
    // The fake commit counts the picture target as created too, giving 250.
    QCOMPARE(summary.created, 250);
    QCOMPARE(summary.failed, 0);
    // 250 targets, less the one whose file was removed, give 249 uploads and one to retry.
    QCOMPARE(summary.uploaded, 249);
    QCOMPARE(summary.needRetry, 1);  // the picture removed after the scan
    // Each target's picture went to its own product, normalised to a JPEG.
    const auto uploads = rig.server.requestsTo("PUT", "/api/products/1031/image");
    QCOMPARE(uploads.size(), 1);
    // The PNG goes up as image/jpeg, under the row's name with .jpg.
    QVERIFY(uploads.front().body.contains("Content-Type: image/jpeg"));
    QVERIFY(uploads.front().body.contains("filename=\"0031.jpg\""));
    // Then the product list, then the analysis again, in that order.
    const QStringList log = rig.server.log();
    const qsizetype reload = log.indexOf("GET /api/products?search=&limit=200");
    // The reload follows the last upload, and a fresh analysis is the very last request.
    QVERIFY(reload > log.lastIndexOf(QRegularExpression("PUT .*")));
    QCOMPARE(log.last(), QStringLiteral("POST /api/product-import/analyze"));
    // Progress reaches (250, 250), the number of rows sent.
    QVERIFY(rig.progress.contains({250, 250}));
    QVERIFY(!rig.state->busy());
}

void ProductImportRunTest::picturesUploadTwoAtATime() {
    Rig rig;
    rig.scanPictures(5, /*realPictures=*/true);
    rig.nameEveryRow();
    rig.routeUploads(1001, 1005);
    // The first upload gets no answer until the gate opens.
    auto gate = rig.server.hold("PUT", "/api/products/1001/image");
    rig.progress.clear();

    // The commit runs in the background, so the test can watch the requests while it is under way.
    RunningTask<> running(rig.state->commitImport());
    // Both of the first pair are sent, in either order (each picture is normalised first).
    QVERIFY(QTest::qWaitFor(
        [&] {
            return rig.server.requestsTo("PUT", "/api/products/1001/image").size() == 1 &&
                   rig.server.requestsTo("PUT", "/api/products/1002/image").size() == 1;
        },
        20000));
    // The third waits until both of the first pair have finished.
    QVERIFY(!QTest::qWaitFor(
        [&] { return !rig.server.requestsTo("PUT", "/api/products/1003/image").isEmpty(); }, 200));
    // Answering the held upload lets the rest go on.
    gate->open();
    QVERIFY(QTest::qWaitFor([&] { return running.done; }, 20000));
    QVERIFY(!running.failure);
    // With five pictures, progress passes 2 and then 4 as the pairs finish.
    QVERIFY(rig.progress.contains({2, 5}));
    QVERIFY(rig.progress.contains({4, 5}));
    QCOMPARE(rig.view.summaries.front().uploaded, 5);
}

// The first batch refused: nothing was made, and the commit ends with the refusal alone.
void ProductImportRunTest::aFirstBatchRefusedEndsTheCommitWithoutTrace() {
    Rig rig;
    rig.scanPictures(250);
    rig.nameEveryRow();
    // Every commit batch is refused, so only the first is ever sent.
    rig.server.onJson("POST", "/api/product-import/commit",
                      R"({"code":"invalid_product_import_batch_size","message":"too big"})", 422);
    rig.server.clearLog();
    awaitTask(rig.state->commitImport());
    // The notice is the application's text for this code, not the server's "too big".
    QCOMPARE(rig.view.notices, QStringList{"دفعة الاستيراد كبيرة جدًا. سيقسمها التطبيق تلقائيًا."});
    QVERIFY(rig.view.summaries.isEmpty());
    // No upload, reload or analysis.
    QCOMPARE(rig.server.log(), QStringList{"POST /api/product-import/commit"});
    // No row changes its action.
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        QCOMPARE(row->action, ProductImportAction::create);
    }
    // The refusal is also stored as the controller's error.
    QCOMPARE(rig.controller.errorMessage(),
             std::optional<QString>("دفعة الاستيراد كبيرة جدًا. سيقسمها التطبيق تلقائيًا."));
    QVERIFY(!rig.state->busy());
}

// A batch refused, or never sent, after another made its products: the commit stops there and
// the products made wait for their pictures, counted under the pictures to retry. The next run,
// as the user starts it, finds them made and uploads their pictures while it creates the row
// not made.
void ProductImportRunTest::aBatchStoppedAfterAnotherLeavesItsPicturesToTheNextRun_data() {
    QTest::addColumn<bool>("neverSent");  // else refused
    QTest::addColumn<QString>("why");     // the first line of the notice
    QTest::newRow("refused") << false
                             << QStringLiteral(
                                    "يوجد قسم في Excel غير موجود. صححه أو فعّل إنشاء الأقسام "
                                    "المفقودة.");
    // Without a refusal there is no first line of its own to check.
    QTest::newRow("never sent") << true << QString();
}

void ProductImportRunTest::aBatchStoppedAfterAnotherLeavesItsPicturesToTheNextRun() {
    QFETCH(bool, neverSent);
    QFETCH(QString, why);
    Rig rig;
    QHash<QString, qint64> catalogue;
    // commitBatchSize + 1 pictures (P001 to P101) make one full batch and one row left over for a
    // second batch.
    for (int i = 1; i <= ProductImportRun::commitBatchSize + 1; ++i) {
        writePicture(rig.path(QStringLiteral("P%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    }
    rig.server.on("POST", "/api/product-import/analyze",
                  [&catalogue](const RecordedRequest& r) { return analyzeAgainst(catalogue, r); });
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    rig.nameEveryRow();
    // Kept so the server can listen on the same port later and the run's requests reach it again.
    const quint16 port = rig.server.port();
    int batches = 0;
    // The first batch is answered normally and makes products 501 to 600. The second is refused,
    // or finds no server.
    rig.server.on("POST", "/api/product-import/commit", [&](const RecordedRequest& request) {
        if (++batches == 2 && !neverSent) {
            return ScriptedResponse::json(
                400, R"({"code":"unknown_import_category","message":"unknown category"})");
        }
        if (batches == 1 && neverSent) {
            // Gone once this answer is out: the next batch finds no server to send to.
            rig.server.stopListening();
        }
        return commitAgainst(catalogue, request);
    });
    // Uploads for all 101 products (501 to 601) are routed, yet the first run sends none.
    rig.routeUploads(501, 601);

    awaitTask(rig.state->commitImport());
    QCOMPARE(batches, neverSent ? 1 : 2);
    // The first batch's pictures are not uploaded after the stop; they wait for the next run.
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/501/image").size(), 0);
    QCOMPARE(rig.view.summaries.size(), 1);
    const ProductImportSummary summary = rig.view.summaries.front();
    QCOMPARE(summary.created, 100);
    QCOMPARE(summary.failed, 0);
    QCOMPARE(summary.uploaded, 0);
    // The 100 products made count as pictures to retry.
    QCOMPARE(summary.needRetry, 100);
    QVERIFY(!rig.view.notices.isEmpty());
    const QString told = rig.view.notices.front();
    QVERIFY2(told.endsWith(QStringLiteral(
                 "توقف الاستيراد عند هذه الدفعة؛ أُنشئت منتجات الدفعات التي قبلها دون صورها، "
                 "وتُرفع صورها عند إعادة تنفيذ الاستيراد.")),
             qPrintable(told));
    // Only the refused case has a first line naming the cause, followed by a line break.
    if (!why.isEmpty()) {
        QVERIFY2(told.startsWith(why + u'\n'), qPrintable(told));
    }
    QVERIFY(!rig.state->busy());

    // The server is there again; the user commits the same rows once more.
    if (neverSent) {
        QVERIFY(rig.server.listen(port));
    }
    // The second commit answers from the catalogue. The first 100 rows come back as existing
    // products 501 to 600, and P101 is created as 601.
    rig.server.on("POST", "/api/product-import/commit",
                  [&](const RecordedRequest& r) { return commitAgainst(catalogue, r); });
    rig.view.summaries.clear();
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.summaries.size(), 1);
    // One product created, and all 101 pictures uploaded, one per product.
    QCOMPARE(rig.view.summaries.front().created, 1);
    QCOMPARE(rig.view.summaries.front().uploaded, 101);
    QCOMPARE(rig.view.summaries.front().needRetry, 0);
    for (int id = 501; id <= 601; ++id) {
        const QByteArray path = "/api/products/" + QByteArray::number(id) + "/image";
        QCOMPARE(rig.server.requestsTo("PUT", path).size(), 1);
    }
    // No product was made twice: the catalogue holds 101.
    QCOMPARE(catalogue.size(), 101);
}

// Whatever became of the answer, the batch is read from a new analysis; what the user is told
// names how it went: only an answer that never came is "cut".
void ProductImportRunTest::aLostCommitAnswerIsReadFromAnotherAnalysis_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("rowMessage");
    // Shared endings of the notice and of the message on the row not made.
    const QString check = QStringLiteral("؛ أعيد فحص الباركود لمعرفة ما أُنشئ منها.");
    const QString again = QStringLiteral("، ولم يُنشأ هذا المنتج. أعد تنفيذ الاستيراد.");
    // Each row names a fault, the notice expected for it and the message expected on the row not
    // made.
    QTest::newRow("no answer") << QStringLiteral("drop")
                               << QStringLiteral("انقطع رد الخادم على دفعة من الاستيراد") + check
                               << QStringLiteral("انقطع الاتصال قبل وصول رد الخادم") + again;
    QTest::newRow("unreadable answer")
        << QStringLiteral("garbage")
        << QStringLiteral("تعذرت قراءة رد الخادم على دفعة من الاستيراد") + check
        << QStringLiteral("وصل رد الخادم لكن تعذرت قراءته") + again;
    QTest::newRow("server failure")
        << QStringLiteral("server-error")
        << QStringLiteral("أجاب الخادم بخطأ على دفعة من الاستيراد (تعطل الخادم.)") + check
        << QStringLiteral("أجاب الخادم بخطأ (تعطل الخادم.)") + again;
}

void ProductImportRunTest::aLostCommitAnswerIsReadFromAnotherAnalysis() {
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    QFETCH(QString, rowMessage);
    Rig rig;
    QHash<QString, qint64> catalogue;
    // A1, A2 and A3 start as new rows, with an empty catalogue.
    rig.scanNamedPictures({"A1", "A2", "A3"}, catalogue);
    // The server makes A1 and A2, not A3, and its answer is lost, unreadable or a failure.
    rig.server.on("POST", "/api/product-import/commit", [&](const RecordedRequest&) {
        // The handler makes A1 and A2 before failing, so the analysis that follows finds them.
        catalogue = {{QStringLiteral("A1"), 501}, {QStringLiteral("A2"), 502}};
        if (fault == u"garbage") {
            // A 200 answer that is HTML, not JSON.
            return ScriptedResponse::text(200, "<html><body>Gateway</body></html>");
        }
        if (fault == u"server-error") {
            // The server's message appears in parentheses in both the notice and the row message.
            return ScriptedResponse::json(500, R"({"code":"internal_error","message":"تعطل الخادم."})");
        }
        // Closes the connection before any response head, so no answer arrives.
        return ScriptedResponse::closeBeforeHead();
    });
    rig.routeUploads(501, 502);
    rig.server.clearLog();

    awaitTask(rig.state->commitImport());
    // The batch is not sent again; what it made is learned from the analysis.
    QCOMPARE(rig.server.requestsTo("POST", "/api/product-import/commit").size(), 1);
    QCOMPARE(rig.view.summaries.size(), 1);
    const ProductImportSummary summary = rig.view.summaries.front();
    // Two made and one failed (A3), and both products made get their pictures.
    QCOMPARE(summary.created, 2);
    QCOMPARE(summary.failed, 1);
    QCOMPARE(summary.uploaded, 2);
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/501/image").size(), 1);
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/502/image").size(), 1);
    QCOMPARE(rig.view.notices, QStringList{notice});
    // The notice goes to the view only; nothing is stored as the controller's error.
    QVERIFY(!rig.controller.errorMessage());
    // The analysis after the summary marks the made products; the row not made says why.
    const ProductImportRows rows = rig.state->rows();
    // With their pictures up, A1 and A2 are existing products and skipped. A3 stays to create,
    // with the message for its fault.
    QCOMPARE(rows.at(0)->action, ProductImportAction::skip);
    QCOMPARE(rows.at(1)->action, ProductImportAction::skip);
    QCOMPARE(rows.at(2)->action, ProductImportAction::create);
    QCOMPARE(rows.at(2)->issueMessage, std::optional(rowMessage));
    QVERIFY(!rig.state->busy());
}

// The answer to the commit is lost and the analysis that would tell what it made fails too:
// the summary counts the batch's pictures as waiting, the rows say that their products may
// exist, and a later run, with or without an analysis first, uploads the picture of the
// product made and creates the one not made.
void ProductImportRunTest::aLostBatchThatNoAnalysisReadsStaysInDoubt_data() {
    QTest::addColumn<bool>("analyseFirst");
    QTest::newRow("commit again") << false;
    QTest::newRow("analyse, then commit") << true;
}

void ProductImportRunTest::aLostBatchThatNoAnalysisReadsStaysInDoubt() {
    QFETCH(bool, analyseFirst);
    Rig rig;
    QHash<QString, qint64> catalogue;
    rig.scanNamedPictures({"D1", "D2"}, catalogue);
    // Every analysis fails until this is cleared, including the one that would read the lost
    // batch.
    bool analysisFails = true;
    rig.server.on("POST", "/api/product-import/analyze", [&](const RecordedRequest& request) {
        // 503 with code database_unavailable; the notices carry the application's text for that
        // code.
        return analysisFails ? ScriptedResponse::json(503, R"({"code":"database_unavailable"})")
                             : analyzeAgainst(catalogue, request);
    });
    // The server makes D1 and loses the answer; D2 is not made.
    rig.server.on("POST", "/api/product-import/commit", [&](const RecordedRequest&) {
        // D1 is made as 501. D2 is not made now and is later created by commitAgainst as 500 + 2 =
        // 502.
        catalogue = {{QStringLiteral("D1"), 501}};
        return ScriptedResponse::closeBeforeHead();
    });
    rig.routeUploads(501, 502);

    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.summaries.size(), 1);
    const ProductImportSummary summary = rig.view.summaries.front();
    QCOMPARE(summary.created, 0);
    QCOMPARE(summary.failed, 0);
    QCOMPARE(summary.uploaded, 0);
    // Neither row can be counted as made or failed, so both pictures count as waiting.
    QCOMPARE(summary.needRetry, 2);
    const QString unavailable = QStringLiteral("قاعدة البيانات المحلية غير متاحة.");
    QCOMPARE(rig.view.notices.front(),
             QStringLiteral("انقطع رد الخادم على دفعة من الاستيراد، وتعذر فحص الباركود بعدها (") +
                 unavailable +
                 QStringLiteral(")؛ قد يكون الخادم أنشأ منتجات منها دون صورها. أعد تنفيذ "
                                "الاستيراد: يُنشأ ما لم يُنشأ منها وتُرفع صور ما أُنشئ."));
    // The analysis after the summary fails as well and says so; nothing else is told.
    QCOMPARE(rig.view.notices.size(), 2);
    // The second notice is the bare text of the analysis that failed after the summary.
    QCOMPARE(rig.view.notices.back(), unavailable);
    const QString inDoubt = QStringLiteral(
        "انقطع الاتصال قبل وصول رد الخادم، ولا يُعرف هل أُنشئ هذا المنتج. أعد تنفيذ الاستيراد: "
        "يُنشأ إن لم يكن، وتُرفع صورته إن كان.");
    // Both rows stay to create with the in-doubt message, since neither can be ruled out.
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        QCOMPARE(row->action, ProductImportAction::create);
        QCOMPARE(row->issueMessage, std::optional(inDoubt));
    }

    // The server is back.
    analysisFails = false;
    rig.server.on("POST", "/api/product-import/commit",
                  [&](const RecordedRequest& r) { return commitAgainst(catalogue, r); });
    if (analyseFirst) {
        awaitTask(rig.state->analyzeRows());
        // The analysis now finds D1 and offers a picture-only update instead of skipping it,
        // because its picture never went up.
        QCOMPARE(rig.state->rows().at(0)->action, ProductImportAction::imageOnly);
        QCOMPARE(rig.state->rows().at(1)->action, ProductImportAction::create);
        // D2 gets the message for a product that was not made.
        QCOMPARE(
            rig.state->rows().at(1)->issueMessage,
            std::optional(QStringLiteral(
                "انقطع الاتصال قبل وصول رد الخادم، ولم يُنشأ هذا المنتج. أعد تنفيذ الاستيراد.")));
    }
    rig.view.summaries.clear();
    rig.server.clearLog();
    // With or without that analysis, the commit creates D2 and uploads both pictures: D1's to 501
    // and D2's to 502.
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/501/image").size(), 1);
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/502/image").size(), 1);
    QCOMPARE(rig.view.summaries.size(), 1);
    QCOMPARE(rig.view.summaries.front().created, 1);
    QCOMPARE(rig.view.summaries.front().uploaded, 2);
    QCOMPARE(rig.view.summaries.front().needRetry, 0);
    // Both pictures are there: the analysis after it skips both as existing, without a word.
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        QCOMPARE(row->action, ProductImportAction::skip);
        QVERIFY2(!row->issueMessage, qPrintable(row->issueMessage.value_or(QString())));
    }
}

void ProductImportRunTest::refusedRowsSayWhyAndMissingPicturesAreOfferedAgain() {
    Rig rig;
    QHash<QString, qint64> catalogue;
    // B1 and B2 start as new rows.
    rig.scanNamedPictures({"B1", "B2"}, catalogue);
    // B1 is made but its picture is refused; B2 is refused with the server's reason.
    rig.server.on("POST", "/api/product-import/commit", [&](const RecordedRequest&) {
        // Only B1 is made, as 601.
        catalogue = {{QStringLiteral("B1"), 601}};
        return ScriptedResponse::json(
            200, R"({"total":2,"created":1,"existing":0,"skipped":0,"failed":1,"items":[)"
                 R"({"sourceIndex":1,"barcode":"B1","status":"created","productId":601},)"
                 R"({"sourceIndex":2,"barcode":"B2","status":"failed","productId":null,)"
                 R"("message":"رمز المنتج مستعمل."}]})");
    });
    // The upload of B1's picture is refused with 415, leaving one picture to retry.
    rig.server.onJson("PUT", "/api/products/601/image", R"({"code":"unsupported_product_image"})",
                      415);
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.summaries.front().needRetry, 1);
    // B2 shows the server's reason and stays to create.
    QCOMPARE(rig.state->rows().at(1)->issueMessage,
             std::optional(QStringLiteral("رمز المنتج مستعمل.")));
    QCOMPARE(rig.state->rows().at(1)->action, ProductImportAction::create);

    // Scanned again, the product made without its picture is offered for it, not skipped.
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    // The run remembers B1's missing picture. The scan's analysis offers it as a picture-only
    // update with a message, rather than skipping an existing product.
    QCOMPARE(rig.state->rows().at(0)->action, ProductImportAction::imageOnly);
    QVERIFY(rig.state->rows().at(0)->issueMessage);
    // B2 is skipped, so the second commit sends B1 alone.
    rig.state->setRowAction(rig.state->rows().at(1), ProductImportAction::skip);
    rig.server.onJson("POST", "/api/product-import/commit",
                      R"({"total":1,"created":0,"existing":1,"skipped":0,"failed":0,"items":[)"
                      R"({"sourceIndex":1,"barcode":"B1","status":"existing_image_target",)"
                      R"("productId":601}]})");
    // Replaces the 415 route, so the picture now goes up.
    rig.routeUploads(601, 601);
    rig.server.clearLog();
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/601/image").size(), 1);
    // Its picture is there now: the next analysis skips it as existing.
    awaitTask(rig.state->analyzeRows());
    QCOMPARE(rig.state->rows().at(0)->action, ProductImportAction::skip);
}

void ProductImportRunTest::commitChecksBeforeAnythingIsSent() {
    Rig rig;
    touch(rig.path("NEW1.png"));
    touch(rig.path("NEW2.png"));
    touch(rig.path("OLD1.png"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    rig.state->rows().at(0)->name = QStringLiteral("Lait");
    // A name made only of blanks counts as no name.
    rig.state->rows().at(1)->name = QStringLiteral("   ");
    // The card says what the commit finds: one row ready, the unnamed one to review.
    QCOMPARE(rig.state->counts().toCreate, 1);
    QCOMPARE(rig.state->counts().needsReview, 1);
    rig.server.clearLog();
    // The commit stops at the unnamed row with a notice giving the count, before any confirmation
    // is asked.
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("يوجد 1 صف إنشاء بدون اسم منتج. أكملها أو غيّر الإجراء إلى تخطي."));

    rig.state->setRowAction(rig.state->rows().at(0), ProductImportAction::skip);
    rig.state->setRowAction(rig.state->rows().at(1), ProductImportAction::skip);
    // With every row skipped there is nothing to send.
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("لا توجد صفوف محددة للإنشاء أو تحديث الصورة."));

    // A picture-only update of OLD1 reaches the confirmation, which the view now declines.
    rig.state->setRowAction(rig.state->rows().at(2), ProductImportAction::imageOnly);
    rig.view.confirm = false;
    awaitTask(rig.state->commitImport());
    // Only this third attempt reached the confirmation, and none of the three sent a request.
    QCOMPARE(rig.view.confirmations.size(), 1);
    QVERIFY(rig.server.log().isEmpty());
    QVERIFY(!rig.state->busy());
}

void ProductImportRunTest::leavingThePageDoesNotStopTheCommit() {
    Rig rig;
    rig.scanPictures(150, /*realPictures=*/true);
    rig.nameEveryRow();
    rig.routeUploads(1001, 1150);
    // Holds the first commit batch, so the page can go away while it is in flight.
    auto gate = rig.server.hold("POST", "/api/product-import/commit");
    rig.server.clearLog();

    RunningTask<> running(rig.state->commitImport());
    // Waits until the first batch has been sent.
    QVERIFY(rig.server.waitForRequests(1));
    // The page goes: it takes itself back and lets go of the state.
    const std::weak_ptr<ProductImportRun> alive = rig.state;
    // The view is detached before the last outside reference to the state is dropped.
    rig.state->setView(nullptr);
    rig.state.reset();
    // The running commit still holds the state.
    QVERIFY(!alive.expired());
    gate->open();
    QVERIFY(QTest::qWaitFor([&] { return running.done; }, 30000));
    QVERIFY(!running.failure);
    // The 150 rows still go in two batches of 100 and 50, and the last product's picture goes up.
    QCOMPARE(rig.server.requestsTo("POST", "/api/product-import/commit").size(), 2);
    QCOMPARE(rig.server.requestsTo("PUT", "/api/products/1150/image").size(), 1);
    // The list is reloaded once, no summary is shown and no analysis follows.
    QCOMPARE(rig.server.log().count("GET /api/products?search=&limit=200"), 1);
    QVERIFY(rig.view.summaries.isEmpty());
    QVERIFY(!rig.server.log().contains("POST /api/product-import/analyze"));
    // Once the commit ends the state is released; QTRY_VERIFY polls until then.
    QTRY_VERIFY(alive.expired());
}

void ProductImportRunTest::workbookRoundTripKeepsPicturesByBarcode() {
    Rig rig;
    // In code unit order the rows come from 613.jpg, then ABC.png.
    writePicture(rig.path("ABC.png"));
    writePicture(rig.path("613.jpg"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    rig.server.on("POST", "/api/product-import/template.xlsx",
                  ScriptedResponse::withStatus(200, "PK-template", {}));
    QString writtenPath;
    QByteArray writtenBytes;
    // The writer receives the path and bytes instead of the disk, so the test can read what would
    // be saved.
    rig.state->setFileWriter([&](const QString& path, const QByteArray& bytes) {
        writtenPath = path;
        writtenBytes = bytes;
    });
    rig.state->setFilter(ProductImportFilter::invalid);  // the export sends every row
    awaitTask(rig.state->exportWorkbook(rig.path("export.xlsx")));
    QCOMPARE(writtenBytes, QByteArray("PK-template"));
    QCOMPARE(writtenPath, rig.path("export.xlsx"));
    // Both rows are sent, though the filter shows only invalid ones.
    QCOMPARE(bodyOf(rig.server.requestsTo("POST", "/api/product-import/template.xlsx").front())
                 .at("items")
                 .size(),
             std::size_t(2));
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("تم حفظ ملف Excel. عدّل البيانات ثم أعد استيراده."));

    QFile workbook(rig.path("back.xlsx"));
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.write("PK-edited");
    workbook.close();
    // "abc" matches ABC.png in another letter case, 613 names its own picture file, and 999 has no
    // picture in the folder.
    rig.server.onJson(
        "POST", "/api/product-import/parse-xlsx",
        R"({"items":[{"sourceIndex":2,"barcode":"abc","name":"Thé vert"},)"
        R"({"sourceIndex":3,"barcode":"613","name":"Lait","imageFile":"kept.jpg"},)"
        R"({"sourceIndex":4,"barcode":"999","name":"Sans photo"}],)"
        R"("issues":[{"rowNumber":5,"code":"a","message":"m"},{"rowNumber":6,"code":"b","message":"m"}]})");
    rig.server.clearLog();
    awaitTask(rig.state->importWorkbook(rig.path("back.xlsx")));
    const ProductImportRows rows = rig.state->rows();
    QCOMPARE(rows.size(), 3);
    // A row matched by barcode takes the folder picture's path and file name.
    QCOMPARE(rows.at(0)->imagePath, std::optional<QString>(rig.path("ABC.png")));
    QCOMPARE(rows.at(0)->imageFile, std::optional<QString>("ABC.png"));
    // A file name given in the workbook is kept.
    QCOMPARE(rows.at(1)->imageFile, std::optional<QString>("kept.jpg"));
    // A barcode with no picture in the folder gets no path.
    QVERIFY(!rows.at(2)->imagePath);
    // The workbook's two issues give an issue count of two.
    QCOMPARE(rig.state->issueCount(), 2);
    QCOMPARE(rig.state->counts().needsReview, 2);
    // The folder of the earlier scan stays the picture folder.
    QCOMPARE(rig.state->folderPath(), std::optional<QString>(rig.folder.path()));
    // The import parses the workbook and then analyses the new rows, with no other request.
    QCOMPARE(rig.server.log(), (QStringList{"POST /api/product-import/parse-xlsx",
                                            "POST /api/product-import/analyze"}));
    QCOMPARE(rig.view.notices.last(), QStringLiteral("تم تحميل الملف مع 2 ملاحظة تحتاج مراجعة."));

    // The row without a picture on this PC needs another try; the others upload.
    rig.routeUploads(1002, 1004);
    // The workbook's source indexes 2 to 4 give products 1002 to 1004 in the fake commit.
    awaitTask(rig.state->commitImport());
    QCOMPARE(rig.view.summaries.size(), 1);
    // Products 1002 and 1003 get pictures. The row for 999 (product 1004) has none to upload and
    // counts as one to retry.
    QCOMPARE(rig.view.summaries.front().uploaded, 2);
    QCOMPARE(rig.view.summaries.front().needRetry, 1);
    QVERIFY(rig.server.requestsTo("PUT", "/api/products/1004/image").isEmpty());

    // A workbook the server refuses leaves the rows as they were.
    rig.server.onJson("POST", "/api/product-import/parse-xlsx",
                      R"({"code":"invalid_product_import_workbook","message":"x"})", 400);
    awaitTask(rig.state->importWorkbook(rig.path("back.xlsx")));
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("ملف Excel المحدد غير صالح أو ليس قالب استيراد المنتجات."));
    // The rows after the refused import are the same as before it.
    QCOMPARE(rig.state->rows(), rows);
}

namespace {

// A stand-in for the recognition program: the test answers each batch's input with lines.
ProductOcrRunner scriptedRecognition(std::function<QString(const Json& input)> answer,
                                     QList<Json>* inputs) {
    // The command reads the run's input file, records it, writes the test's answer to the output
    // file, and names a shell that exits with 0, so the process itself does nothing.
    ProductOcrRunner runner;
    // The answer is written while the command is built, before the process starts, so the output
    // is there when the run reads it.
    runner.command = [answer, inputs](const QString&, const QString& input, const QString& output) {
        QFile in(input);
        (void)in.open(QIODevice::ReadOnly);
        // The input is a JSON array with one entry per row sent to recognition.
        const Json items = Json::parse(in.readAll().toStdString());
        inputs->append(items);
        QFile out(output);
        // Without an answer function no output file is written.
        if (answer && out.open(QIODevice::WriteOnly)) {
            out.write(answer(items).toUtf8());
        }
        return ProductOcrRunner::Command{QStringLiteral("sh"),
                                         {QStringLiteral("-c"), QStringLiteral("exit 0")}};
    };
    return runner;
}

}  // namespace

void ProductImportRunTest::suggestionsFillEmptyNamesOnly() {
    Rig rig;
    // Rows in code unit order: BROKEN, NAMED, READ, WEAK.
    for (const char* name : {"READ.png", "WEAK.png", "BROKEN.png", "NAMED.png"}) {
        touch(rig.path(name));
    }
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    QHash<QString, ProductImportRowPtr> rows;
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        rows.insert(row->barcode, row);
    }
    // A row that already has a name is left out of recognition.
    rows["NAMED"]->name = QStringLiteral("Typed by hand");
    QList<Json> inputs;
    rig.state->setOcrRunner(scriptedRecognition(
        [](const Json&) {
            // Answers come as one JSON object per line. The lower-case "read" matches the READ
            // row, WEAK's text is rejected as a name, and BROKEN reports an error.
            return QStringLiteral(
                R"({"barcode":"read","text":"Huile de tournesol","error":null,"language":" fr ",)"
                R"("imageWidth":0,"imageHeight":0,"lines":[]})"
                "\n"
                R"({"barcode":"WEAK","text":"12,5 DA","error":null,"language":"en","lines":[]})"
                "\n"
                R"({"barcode":"BROKEN","text":"","error":" Fichier illisible ","language":null})");
        },
        &inputs));
    awaitTask(rig.state->suggestNamesSmart());

    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs.front().size(), std::size_t(3));  // the row named by hand is not sent
    QCOMPARE(rows["READ"]->name, QStringLiteral("Huile de tournesol"));
    // The name source carries the language trimmed, while ocrLanguage keeps " fr " as answered.
    QCOMPARE(rows["READ"]->nameSource, std::optional<QString>("OCR ذكي fr"));
    QCOMPARE(rows["READ"]->ocrLanguage, std::optional<QString>(" fr "));
    QCOMPARE(rows["READ"]->ocrConfidence, std::optional<double>(12.0 / 22.0));
    QCOMPARE(rows["WEAK"]->name, QString());
    // The rejected text is kept on the row even though the name stays empty.
    QCOMPARE(rows["WEAK"]->ocrText, std::optional<QString>("12,5 DA"));
    // The error is stored as answered, blanks included.
    QCOMPARE(rows["BROKEN"]->ocrError, std::optional<QString>(" Fichier illisible "));
    QCOMPARE(rows["NAMED"]->name, QStringLiteral("Typed by hand"));
    QCOMPARE(rows["READ"]->action, ProductImportAction::create);
    // The notice counts, in order: 2 read (READ and WEAK), 1 named, 1 rejected, 2 to review and 1
    // error, then lists the languages in answer order.
    QCOMPARE(rig.view.notices.last(),
             QStringLiteral("OCR قرأ 2 صورة • أسماء مقترحة: 1 • نصوص رُفضت لضعف الجودة: 1 • "
                            "يحتاج مراجعة: 2 • أخطاء: 1 • اللغات المختارة: fr, en"));
    // The cards say what the notice and the commit say: the two rows no recognition named are
    // to review, not ready to create.
    QCOMPARE(rig.state->counts().toCreate, 2);
    QCOMPARE(rig.state->counts().needsReview, 2);
    // checkCommit gives the commit's refusal without sending anything.
    QCOMPARE(rig.state->checkCommit().refusal,
             std::optional(QStringLiteral(
                 "يوجد 2 صف إنشاء بدون اسم منتج. أكملها أو غيّر الإجراء إلى تخطي.")));

    // Nothing read at all: the first error follows in a notice of its own.
    rows["READ"]->name.clear();
    rig.view.notices.clear();
    rig.state->setOcrRunner(scriptedRecognition(
        [](const Json&) {
            return QStringLiteral(
                R"({"barcode":"READ","text":"","error":" premier ","language":null})"
                "\n"
                R"({"barcode":"WEAK","text":"","error":"second","language":null})");
        },
        &inputs));
    awaitTask(rig.state->suggestNamesSmart());
    // With two errors and no text, the counting notice is followed by one giving the first error,
    // trimmed.
    QCOMPARE(rig.view.notices,
             (QStringList{"OCR قرأ 0 صورة • أسماء مقترحة: 0 • نصوص رُفضت لضعف الجودة: 0 • "
                          "يحتاج مراجعة: 3 • أخطاء: 2",
                          "OCR لم يتمكن من قراءة أي صورة. أول خطأ: premier"}));

    // Every row named: nothing to recognise.
    rig.nameEveryRow();
    // With every row named, the run reports that there is nothing to suggest.
    awaitTask(rig.state->suggestNamesSmart());
    QCOMPARE(rig.view.notices.last(), QStringLiteral("لا توجد صفوف بدون اسم تحتاج اقتراحًا."));
}

// One malformed line fails the whole recognition: even A, whose line was readable, keeps an empty
// name and no text.
void ProductImportRunTest::aFailedRecognitionChangesNoRow() {
    Rig rig;
    touch(rig.path("A.png"));
    touch(rig.path("B.png"));
    awaitTask(rig.state->scanFolder(rig.folder.path()));
    QList<Json> inputs;
    rig.state->setOcrRunner(scriptedRecognition(
        [](const Json&) {
            // The second line is not valid JSON.
            return QStringLiteral(R"({"barcode":"A","text":"Lait entier","lines":[]})"
                                  "\n{broken");
        },
        &inputs));
    awaitTask(rig.state->suggestNamesSmart());
    // Only the notice's fixed beginning and ending are checked; the error text between them is
    // not.
    QVERIFY(rig.view.notices.last().startsWith(QStringLiteral("تعذر تشغيل OCR الذكي: ")));
    QVERIFY(rig.view.notices.last().endsWith(
        QStringLiteral("\nلم يتم تعديل أي منتج ويمكنك الاستمرار عبر Excel.")));
    for (const ProductImportRowPtr& row : rig.state->rows()) {
        QCOMPARE(row->name, QString());
        QVERIFY(!row->ocrText);
    }
    QVERIFY(!rig.state->busy());
}

ORVANE_TEST_GUILESS_MAIN(ProductImportRunTest)
#include "test_product_import_run.moc"
}  // namespace test_product_import_run
