// The bulk import page against a scripted store server: the buttons and the empty state, the
// cards and filters over scanned rows, the tile's texts and colours, the action choice, the row
// dialog's checks, and renders of the page, the tile states and the dialog.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "screens/shell/home_screen.h"
#include "screens/product_import/import_row_dialog.h"
#include "screens/product_import/product_bulk_import_page.h"
#include "screens/catalogue/products_page.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "platform_ui/open_file_seam.h"
#include "widgets/option_dropdown.h"
#include "platform_ui/save_file_seam.h"
#include "widgets/switch_tile.h"
#include "widgets/virtual_tile_list.h"

namespace test_product_bulk_import_page {

namespace {

// Analysis answers: "OLD…" an existing product (no name for "OLDX…"), "BAD…" invalid.
ScriptedResponse analyze(const RecordedRequest& request) {
    // Builds one item per barcode, in the order the request lists them. The summary counts are
    // always sent as zero, and only total matches the items, so the page's cards must be counted
    // from the items. For example, "BADOLD3" comes back invalid, with a message, and as existing
    // product 77 with a name.
    Json items = Json::array();
    // The body outlives the loop: a member of a temporary would not.
    const Json body = bodyOf(request);
    // The request body must carry a "barcodes" array; at() throws if it is absent.
    for (const Json& barcode : body.at("barcodes")) {
        const QString code = QString::fromStdString(barcode.get<std::string>());
        // Only codes starting with "BAD" are invalid, and that includes the "BADOLD" ones.
        Json item = {{"barcode", barcode}, {"isValid", !code.startsWith("BAD")}};
        if (code.startsWith("BAD")) {
            item["validationMessage"] = "الباركود غير صالح.";
        }
        // "BADOLD3" does not start with "OLD", so it needs its own test to be both invalid and
        // existing.
        if (code.startsWith("OLD") || code.startsWith("BADOLD")) {
            item["existingProductId"] = 77;
            // "OLDX2" still starts with "OLD" and so gets id 77, but no name; its tile then falls
            // back to the id.
            if (!code.startsWith("OLDX")) {
                item["existingProductName"] = "حليب كامل الدسم";
            }
        }
        items.push_back(item);
    }
    return ScriptedResponse::json(200, toJsonBytes(Json{{"total", items.size()},
                                                        {"valid", 0},
                                                        {"invalid", 0},
                                                        {"existing", 0},
                                                        {"items", items}}));
}

// Writes a real, decodable picture: a 120 by 90 fill in the given colour with a white inset 20
// pixels from each edge. A failed save makes QVERIFY record the failure and return from this
// helper only.
void writePicture(const QString& path, const QColor& colour) {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(20, 20, 80, 50, Qt::white);
    // Painting is ended before the save, so the white rectangle is in the file that is written.
    painter.end();
    QVERIFY(image.save(path));
}

// Members are destroyed in reverse order, so the page goes before the folder and the fixture it
// relies on.
struct PageRig {
    ControllerFixture f;
    QTemporaryDir folder;
    std::unique_ptr<ProductBulkImportPage> page;

    PageRig() {
        // The login answer must be scripted before logIn, and the analysis route before any scan.
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
        f.server.on("POST", "/api/product-import/analyze", analyze);
        f.logIn();
        // The page is built only after log in, with the logged-in controller.
        page = std::make_unique<ProductBulkImportPage>(f.controller);
        // Tall enough for ten tiles below the header, the cards and the defaults.
        page->resize(1180, 1900);
        page->show();
        // A window that is not exposed only warns here; the tests go on and fail later if it
        // matters.
        if (!QTest::qWaitForWindowExposed(page.get())) {
            qWarning("the page was not shown");
        }
    }
    // Pictures named by the barcodes, scanned through the folder button.
    void scan(const QStringList& barcodes, bool realPictures = false) {
        // The counter advances only for real pictures. The hues run 0, 37, 74 and so on, wrapping
        // at 360, so neighbouring tiles differ.
        int i = 0;
        for (const QString& barcode : barcodes) {
            const QString path = folder.filePath(barcode + QStringLiteral(".png"));
            if (realPictures) {
                writePicture(path, QColor::fromHsv((i++ * 37) % 360, 140, 200));
            } else {
                // An empty file still names a barcode, which is all the scan reads from it here.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        const QString chosen = folder.path();
        // The chooser hands back the folder path captured by value. cleanup() clears it after each
        // test.
        OpenFileSeam::setFolderChooser([chosen](const QString&) { return chosen; });
        page->scanButton()->click();
        // Waits until the scan is no longer busy and has rows. QTRY fails after its default
        // timeout of five seconds if the analysis never answers.
        QTRY_VERIFY(!page->state().busy() && !page->state().rows().isEmpty());
    }
    // Values in the order the page lists its cards. The tests read them as total, existing, ready
    // to create, and to review.
    QStringList cardValues() const {
        QStringList values;
        for (AppStatCard* card : page->statCards()) {
            values.append(card->value());
        }
        return values;
    }
};

}  // namespace

class ProductBulkImportPageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. A chooser left set, such as the one that captures a local by
    // reference in failuresReadArabicFirst, would otherwise outlive its test.
    void cleanup() {
        OpenFileSeam::setFolderChooser({});
        SaveFileSeam::setChooser({});
    }

    void anEmptyPageOffersOnlyTheScanAndTheWorkbook();
    void cardsAndFiltersCountEveryRow();
    void theTileShowsTheRowsClassAndFindings();
    void sourceLines_data();
    void sourceLines();
    void theDialogChecksBeforeWriting();
    void failuresReadArabicFirst();
    void theProductsPageOpensThePageOverTheHomeScreen();
    void renders();
};

// Before any scan, only the scan and the workbook import are enabled, and no folder or progress is
// shown.
void ProductBulkImportPageTest::anEmptyPageOffersOnlyTheScanAndTheWorkbook() {
    PageRig rig;
    ProductBulkImportPage& page = *rig.page;
    QVERIFY(page.showsEmptyState());
    QCOMPARE(page.emptyState()->title(), QStringLiteral("ابدأ باختيار مجلد الصور"));
    QVERIFY(page.scanButton()->isEnabled());
    QVERIFY(page.importButton()->isEnabled());
    for (QPushButton* button : {page.suggestButton(), page.exportButton(), page.commitButton(),
                                page.applyDefaultsButton()}) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }
    QVERIFY(page.folderLabel()->isHidden());
    QVERIFY(!page.progressBar()->isVisible());
    // A cancelled folder dialog changes nothing and sends nothing.
    OpenFileSeam::setFolderChooser([](const QString&) { return std::optional<QString>(); });
    // Clearing the log drops the login request, so the empty-log check sees only what scanFolder
    // sends.
    rig.f.server.clearLog();
    // awaitTask waits for the scan task itself, so the check below runs after the cancelled scan
    // has finished.
    awaitTask(page.scanFolder());
    QVERIFY(rig.f.server.log().isEmpty());
    QVERIFY(page.showsEmptyState());
}

void ProductBulkImportPageTest::cardsAndFiltersCountEveryRow() {
    PageRig rig;
    // 10 rows: 3 existing, 2 with a message (one of them existing too).
    rig.scan({"OLD1", "OLD2", "BADOLD3", "BAD4", "N5", "N6", "N7", "N8", "N9", "N10"});
    ProductBulkImportPage& page = *rig.page;
    QVERIFY(!page.showsEmptyState());
    QCOMPARE(page.folderLabel()->text(),
             QStringLiteral("المجلد: ") + QChar(0x2066) + rig.folder.path() + QChar(0x2069));
    // Scanned pictures have no names yet: none is ready to create, the 6 to create are to
    // review as the 2 with a message are, and the commit would refuse them.
    QCOMPARE(rig.cardValues(), (QStringList{"10", "3", "0", "8"}));
    QCOMPARE(page.state().checkCommit().refusal,
             std::optional(QStringLiteral(
                 "يوجد 6 صف إنشاء بدون اسم منتج. أكملها أو غيّر الإجراء إلى تخطي.")));
    for (const ProductImportRowPtr& row : page.state().rows()) {
        // Every row gets a name, the skipped ones too, so the counts below change only through the
        // new rows.
        row->name = QStringLiteral("Produit ") + row->barcode;
    }
    // The rows were edited directly, so the edit is announced before the cards are read again.
    page.state().rowEdited();
    // Existing and invalid rows were set to skip by the analysis: 6 left to create.
    QCOMPARE(rig.cardValues(), (QStringList{"10", "3", "6", "2"}));
    QVERIFY(page.suggestButton()->isEnabled() && page.commitButton()->isEnabled());

    const QList<std::pair<QString, int>> filters = {
        {"new", 6}, {"existing", 3}, {"create", 6}, {"invalid", 2}, {"all", 10}};
    for (const auto& [key, count] : filters) {
        page.filterChips()->chip(key)->click();
        QCOMPARE(page.filterChips()->selected(), key);
        QCOMPARE(page.list()->count(), count);
    }

    // Choosing skip in a tile lowers "ready to create" at once.
    ImportRowTile* tile = page.tileFor(QStringLiteral("N5"));
    QVERIFY(tile);
    OptionDropdown* choice = tile->actionChoice();
    choice->setCurrentIndex(choice->findText(QStringLiteral("تخطي")));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The
    // test emits it to stand for the user's pick.
    emit choice->activated(choice->currentIndex());
    QCOMPARE(tile->row()->action, ProductImportAction::skip);
    // The third card, ready to create, goes from 6 to 5.
    QCOMPARE(rig.cardValues().at(2), QStringLiteral("5"));

    // The defaults: "12,5" read with a comma; a text that is no number, or an infinite one,
    // changes nothing and says so.
    QList<AppTextField*> fields = page.defaultFields();
    // "12,5" must be read as 12.5 for the sale-price check below.
    fields.at(0)->setText(QStringLiteral("12,5"));
    fields.at(3)->setText(QStringLiteral("2"));
    // The spaces around the category are trimmed before it is applied.
    fields.at(4)->setText(QStringLiteral("  Boissons "));
    page.applyDefaultsButton()->click();
    QCOMPARE(page.notices().last(), QStringLiteral("تم تطبيق القيم الافتراضية على صفوف الإنشاء."));
    QCOMPARE(page.tileFor(QStringLiteral("N6"))->row()->salePrice, 12.5);
    QCOMPARE(page.tileFor(QStringLiteral("N6"))->row()->categoryName,
             std::optional<QString>(QStringLiteral("Boissons")));
    // N5 keeps 0.0 because the defaults reach only rows whose action is create.
    QCOMPARE(page.tileFor(QStringLiteral("N5"))->row()->salePrice, 0.0);  // skipped now
    // The price label shows two decimals followed by the currency.
    QVERIFY(page.tileFor(QStringLiteral("N6"))->priceLabel()->text().startsWith("12.50 دج"));
    // "1e999" overflows a double to infinity and is refused like text that is not a number, with
    // its own notice.
    fields.at(1)->setText(QStringLiteral("1e999"));
    page.applyDefaultsButton()->click();
    QCOMPARE(page.notices().last(), QStringLiteral("تحقق من القيم الرقمية الافتراضية."));

    // The switch's request is emitted directly. Both the page state and the switch itself must
    // follow it.
    page.categoriesSwitch()->toggleRequested(true);
    QVERIFY(page.state().createMissingCategories());
    QVERIFY(page.categoriesSwitch()->isOn());
}

void ProductBulkImportPageTest::theTileShowsTheRowsClassAndFindings() {
    PageRig rig;
    // One row of each kind: existing with a name, existing without one, invalid and existing, and
    // new.
    rig.scan({"OLD1", "OLDX2", "BADOLD3", "N4"}, /*realPictures=*/true);
    ProductBulkImportPage& page = *rig.page;
    ImportRowTile* existing = page.tileFor(QStringLiteral("OLD1"));
    ImportRowTile* unnamed = page.tileFor(QStringLiteral("OLDX2"));
    ImportRowTile* both = page.tileFor(QStringLiteral("BADOLD3"));
    ImportRowTile* fresh = page.tileFor(QStringLiteral("N4"));
    QVERIFY(existing && unnamed && both && fresh);

    QCOMPARE(fresh->nameLabel()->text(), QStringLiteral("بدون اسم بعد"));
    QCOMPARE(fresh->barcodeLabel()->text(), QStringLiteral("N4"));
    QCOMPARE(fresh->priceLabel()->text(), QStringLiteral("0.00 دج\nمخزون 0.000"));
    QCOMPARE(existing->existingLabel()->text(), QStringLiteral("موجود: حليب كامل الدسم"));
    QCOMPARE(unnamed->existingLabel()->text(), QStringLiteral("موجود: 77"));
    QVERIFY(!both->existingLabel()->isHidden() && !both->problemLabel()->isHidden());
    // A row that is both invalid and existing takes the problem frame colour, not the existing
    // one.
    QCOMPARE(both->frameColor(), QColor::fromRgba(0xFFD32F2F));
    QCOMPARE(existing->frameColor(), QColor::fromRgba(0xFFFB8C00));
    // A new row without a name is to review, as the card counts it, until it has one.
    QVERIFY(fresh->existingLabel()->isHidden() && !fresh->problemLabel()->isHidden());
    QCOMPARE(fresh->problemLabel()->text(),
             QStringLiteral("أدخل اسم المنتج قبل الإنشاء أو غيّر الإجراء إلى تخطي."));
    QCOMPARE(fresh->frameColor(), QColor::fromRgba(0xFFD32F2F));
    fresh->row()->name = QStringLiteral("Lait");
    page.state().rowEdited();
    // The tile is looked up again after rowEdited instead of trusting the earlier pointer.
    fresh = page.tileFor(QStringLiteral("N4"));
    QVERIFY(fresh->problemLabel()->isHidden());
    QCOMPARE(fresh->frameColor(), QColor::fromRgba(0xFF388E3C));
    // The analysis leaves existing rows on skip and new rows on create.
    QCOMPARE(existing->actionChoice()->shownText(), QStringLiteral("تخطي"));
    QCOMPARE(fresh->actionChoice()->shownText(), QStringLiteral("إنشاء"));
    // Pictures are read off the UI thread and then shown.
    QTRY_COMPARE(fresh->thumbnail()->shown(), ImportRowThumbnail::Shown::picture);

    // A file that cannot be shown gives the broken icon; no picture the no-picture icon.
    ImportRowThumbnail probe;
    probe.setPath(rig.folder.filePath("N4.png") + QStringLiteral("-missing"));
    QTRY_COMPARE(probe.shown(), ImportRowThumbnail::Shown::broken);
    // A missing path is handled at once, so a plain QCOMPARE is enough here.
    probe.setPath(std::nullopt);
    QCOMPARE(probe.shown(), ImportRowThumbnail::Shown::noPicture);
}

// Confidence 0.5 is weak and 0.55 is not, so the threshold lies between them. A row without a
// confidence shows no quality part at all.
void ProductBulkImportPageTest::sourceLines_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("confidence");  // below 0: none
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("weak");
    // The confidence is shown as a percentage: 0.5 becomes 50%.
    QTest::newRow("0.5") << "OCR ذكي fr" << 0.5 << "المصدر: OCR ذكي fr • جودة 50%" << true;
    QTest::newRow("0.55") << "OCR ذكي" << 0.55 << "المصدر: OCR ذكي • جودة 55%" << false;
    QTest::newRow("none") << "OCR ذكي ar" << -1.0 << "المصدر: OCR ذكي ar" << false;
}

void ProductBulkImportPageTest::sourceLines() {
    QFETCH(QString, source);
    QFETCH(double, confidence);
    QFETCH(QString, line);
    QFETCH(bool, weak);
    // A default-constructed row, with only the name source and possibly the confidence set.
    ProductImportRowModel row;
    row.nameSource = source;
    if (confidence >= 0) {
        row.ocrConfidence = confidence;
    }
    // Both are static, so no tile or page is needed.
    QCOMPARE(ImportRowTile::sourceLine(row), line);
    QCOMPARE(ImportRowTile::sourceLineIsWeak(row), weak);
}

void ProductBulkImportPageTest::theDialogChecksBeforeWriting() {
    auto row = std::make_shared<ProductImportRowModel>();
    row->barcode = QStringLiteral("6135873000773");
    // The SKU starts equal to the barcode, which the blank SKU at the end must keep.
    row->sku = row->barcode;
    row->ocrText = QStringLiteral("Huile de tournesol\n1 L");
    row->ocrLanguage = QStringLiteral("fr");
    // An OCR error is set so that the dialog builds its error box.
    row->ocrError = QStringLiteral("Arabic engine failed");
    QWidget window;
    window.resize(1000, 800);
    window.show();
    ImportRowDialog dialog(row, &window);
    // The barcode is wrapped in U+2066 and U+2069, left-to-right isolate marks, inside the Arabic
    // title.
    QCOMPARE(dialog.title(), QStringLiteral("مراجعة \u20666135873000773\u2069"));
    for (const char* label : {"سعر البيع", "سعر الشراء", "مخزون افتتاحي", "حد أدنى"}) {
        QCOMPARE(dialog.field(QString::fromUtf8(label))->text(), QStringLiteral("0.0"));
    }
    // The price basis defaults to 1.0, while the other numeric fields show 0.0.
    QCOMPARE(dialog.field(QStringLiteral("أساس السعر بالكغ"))->text(), QStringLiteral("1.0"));
    QVERIFY(dialog.scaleFields()->isHidden());
    QVERIFY(dialog.ocrSection() && dialog.ocrErrorBox());

    const QString incomplete = QStringLiteral("أكمل الاسم وتحقق من القيم الرقمية.");
    // A name of spaces only counts as no name.
    dialog.field(QStringLiteral("اسم المنتج"))->setText(QStringLiteral("   "));
    QVERIFY(!dialog.save());
    QCOMPARE(dialog.errorLabel()->text(), incomplete);
    dialog.field(QStringLiteral("اسم المنتج"))->setText(QStringLiteral("Huile"));
    dialog.field(QStringLiteral("سعر البيع"))->setText(QStringLiteral("12a"));
    QVERIFY(!dialog.save());
    // "inf" is refused like "12a", with the same message.
    dialog.field(QStringLiteral("سعر البيع"))->setText(QStringLiteral("inf"));
    QVERIFY(!dialog.save());
    QCOMPARE(dialog.errorLabel()->text(), incomplete);
    // Failed saves write nothing back to the row.
    QCOMPARE(row->name, QString());  // nothing written yet

    dialog.field(QStringLiteral("سعر البيع"))->setText(QStringLiteral("420,5"));
    // Choosing the weighing mode shows the scale fields and makes a PLU required.
    dialog.measureChoice()->chip(QStringLiteral("1"))->click();
    QVERIFY(!dialog.scaleFields()->isHidden());
    QVERIFY(!dialog.save());
    QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("المنتج الموزون يحتاج PLU."));
    dialog.field(QStringLiteral("PLU الميزان"))->setText(QStringLiteral("00042"));
    // A blank SKU leaves the row's SKU at the barcode instead of clearing it.
    dialog.field(QStringLiteral("SKU"))->setText(QStringLiteral(" "));
    QVERIFY(dialog.save());
    QCOMPARE(row->name, QStringLiteral("Huile"));
    QCOMPARE(row->salePrice, 420.5);
    QCOMPARE(row->sku, row->barcode);
    QCOMPARE(row->measureMode, ProductMeasureMode::weight);
    QCOMPARE(row->scalePlu, std::optional<QString>(QStringLiteral("00042")));
    QCOMPARE(row->priceBasisQuantity, 1.0);
    // A save from the dialog clears the name source.
    QVERIFY(!row->nameSource);
}

// A workbook that cannot be saved names the file after the Arabic sentence; a picture the
// recognition could not read says so in Arabic before the engine's own words.
void ProductBulkImportPageTest::failuresReadArabicFirst() {
    PageRig rig;
    rig.scan({"N4"});
    ProductBulkImportPage& page = *rig.page;
    // The template answers with bytes, but the folder "missing" does not exist, so writing the
    // file fails.
    rig.f.server.on("POST", "/api/product-import/template.xlsx",
                    ScriptedResponse::withStatus(200, "PK-template", {}));
    const QString unwritable = rig.folder.filePath(QStringLiteral("missing/import.xlsx"));
    SaveFileSeam::setChooser(
        [&](QWidget*, const QString&, const SaveFileType&) { return std::optional(unwritable); });
    page.exportButton()->click();
    // The notice starts with FileSaveError::text, then a newline and the system's message in
    // isolate marks, ending with the path.
    QTRY_VERIFY(!page.notices().isEmpty() && page.notices().last().startsWith(FileSaveError::text));
    QVERIFY2(page.notices().last().startsWith(FileSaveError::text +
                                              QStringLiteral("\n\u2066FileSystemException: ")),
             qPrintable(page.notices().last()));
    QVERIFY(page.notices().last().endsWith(QStringLiteral(", path = '") + unwritable +
                                           QStringLiteral("'\u2069")));

    // The single scanned row, N4.
    const ProductImportRowPtr row = page.state().rows().front();
    row->ocrError = QStringLiteral("Unsupported image format");
    page.state().rowEdited();
    ImportRowTile* tile = page.tileFor(QStringLiteral("N4"));
    // The engine's message is wrapped in U+2068 and U+2069, first-strong isolate marks, after the
    // Arabic sentence.
    QTRY_COMPARE(tile->recognitionLabel()->text(),
                 QStringLiteral("تعذرت قراءة النص: \u2068Unsupported image format\u2069"));
}

void ProductBulkImportPageTest::theProductsPageOpensThePageOverTheHomeScreen() {
    ControllerFixture f;
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
    f.logIn();
    HomeScreen home(f.controller);
    home.resize(1200, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    const QList<QString> labels = home.destinationLabels();
    // The destination is found by its label, and indexOf's result is cast to int.
    home.selectDestination(int(labels.indexOf(QStringLiteral("المنتجات"))));
    auto* products = home.findChild<ProductsPage*>();
    QVERIFY(products);
    QTRY_VERIFY(products->importButton()->isVisible() && products->importButton()->isEnabled());
    products->importButton()->click();
    // The import page is pushed over the home screen and covers its whole rect.
    auto* page = qobject_cast<ProductBulkImportPage*>(home.pushedPage());
    QVERIFY(page);
    QCOMPARE(page->geometry(), home.rect());
    // Refreshing is not offered while a page is pushed.
    QVERIFY(!home.canRefresh());
    // The page beneath is hidden, so that a screen reader does not read it; it comes back.
    QVERIFY(!products->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(products)->state().invisible);
    QVERIFY(!QAccessible::queryAccessibleInterface(page)->state().invisible);
    page->backButton()->click();
    // Going back pops the page, and the products page is shown again.
    QTRY_VERIFY(!home.pushedPage());
    QTRY_VERIFY(products->isVisible());
    QVERIFY(!QAccessible::queryAccessibleInterface(products)->state().invisible);
}

void ProductBulkImportPageTest::renders() {
    PageRig rig;
    QStringList barcodes;
    for (int i = 1; i <= 20; ++i) {
        // Numbers 7 and 14 give existing rows, 9 and 18 invalid ones, and the rest a 13-digit
        // code; i = 1 gives "6135873000001". The modulo 7 test wins first, but no number up to 20
        // is a multiple of both.
        barcodes.append(i % 7 == 0   ? QStringLiteral("OLD%1").arg(i)
                        : i % 9 == 0 ? QStringLiteral("BAD%1").arg(i)
                                     : QStringLiteral("61358730%1").arg(i, 5, 10, QChar(u'0')));
    }
    rig.scan(barcodes, /*realPictures=*/true);
    const ProductImportRows& rows = rig.page->state().rows();
    // Rows 0 to 2 come from i = 1 to 3. Row 1's confidence of 0.41 makes its source line weak.
    rows.at(0)->name = QStringLiteral("Huile de tournesol Elio 1 L");
    rows.at(0)->nameSource = QStringLiteral("OCR ذكي fr");
    rows.at(0)->ocrConfidence = 0.93;
    rows.at(1)->name = QStringLiteral("حليب كامل الدسم");
    rows.at(1)->nameSource = QStringLiteral("OCR ذكي ar");
    rows.at(1)->ocrConfidence = 0.41;
    rows.at(2)->ocrError = QStringLiteral("لم يتم التعرف على أي نص");
    rig.page->state().rowEdited();
    // The grab waits for the first thumbnail, so the render shows a picture and not a placeholder.
    QTRY_VERIFY(rig.page->tileFor(rows.at(0)->barcode)->thumbnail()->shown() ==
                ImportRowThumbnail::Shown::picture);
    QVERIFY(rig.page->grab().save(renderPath("bulk_import_page")));

    // A second, separate page is rendered in its empty state while the first still lives.
    PageRig empty;
    QVERIFY(empty.page->grab().save(renderPath("bulk_import_empty")));

    rows.at(2)->ocrText = QStringLiteral("Couscous moyen\nFabriqué en Algérie\n1 kg");
    rows.at(2)->ocrLanguage = QStringLiteral("fr");
    // The dialog is parented to the page and deletes itself once reject() closes it.
    auto* dialog = new ImportRowDialog(rows.at(2), rig.page.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->measureChoice()->chip(QStringLiteral("1"))->click();
    // The dialog is drawn over the page in a single render.
    renderOver(rig.page.get(), dialog, QStringLiteral("bulk_import_row_dialog"));
    dialog->reject();
}

ORVANE_TEST_MAIN(ProductBulkImportPageTest)
#include "test_product_bulk_import_page.moc"
}  // namespace test_product_bulk_import_page
