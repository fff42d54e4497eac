// The whole client against the stand-in store server run as its own program: a manager opens
// the bulk import from the products page, scans a folder of photos named by barcode, has names
// read from the photos by orvane-ocr, sends the rows through the review workbook and back,
// commits, and finds the new products with their pictures on the products page.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "screens/shell/home_screen.h"
#include "screens/product_import/import_row_dialog.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/product_import/product_bulk_import_page.h"
#include "screens/catalogue/products_page.h"
#include "services/product_import_ocr.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "platform_ui/open_file_seam.h"
#include "platform_ui/save_file_seam.h"
#include "widgets/search_field.h"

namespace test_bulk_import_road {

namespace {

// The demo shop's first product, whose barcode a photo of the folder carries.
const QString existingBarcode = QStringLiteral("6130000100012");
const QString oilBarcode = QStringLiteral("6135873000773");
const QString riceBarcode = QStringLiteral("6135873000780");

// A product label as a phone would see it: the name in large print across the upper half, a
// weight and a line of small print under it.
void writeLabel(const QString& path, const QString& name, const QString& small) {
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(64);
    big.setBold(true);
    painter.setFont(big);
    painter.drawText(QRect(40, 120, 820, 120), Qt::AlignCenter, name);
    QFont note(QStringLiteral("DejaVu Sans"));
    note.setPixelSize(26);
    painter.setFont(note);
    painter.drawText(QRect(40, 380, 820, 60), Qt::AlignCenter, small);
    painter.end();
    QVERIFY(image.save(path));
}

struct BackOffice : ClientUnderTest {
    BackOffice()
        : ClientUnderTest(QStringLiteral("5b2d7a1e-8f3b-4c2d-9e7a-1b2c3d4e5f62"),
                          QStringLiteral("Office PC")) {
        app->resize(1400, 1000);
    }
};

ProductImportRowPtr rowWithBarcode(ProductBulkImportPage* page, const QString& barcode,
                                   ProductImportAction action) {
    for (const ProductImportRowPtr& row : page->state().rows()) {
        if (row->barcode == barcode && row->action == action) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

class BulkImportRoadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("ORVANE_OCR_PROGRAM", QByteArrayLiteral(ORVANE_OCR_PROGRAM)); }
    void cleanup() {
        OpenFileSeam::setChooser({});
        OpenFileSeam::setFolderChooser({});
        SaveFileSeam::setChooser({});
    }

    void aManagerImportsAFolderOfPhotos();
    void aLostBatchNoCheckCouldReadIsFinishedByTheNextRun();
};

void BulkImportRoadTest::aManagerImportsAFolderOfPhotos() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    // The folder: two new products, one already in the shop, one picture repeated.
    QTemporaryDir folder;
    writeLabel(folder.filePath(oilBarcode + ".png"), QStringLiteral("Huile de tournesol"),
               QStringLiteral("1 L"));
    writeLabel(folder.filePath(riceBarcode + ".jpg"), QStringLiteral("Riz basmati"),
               QStringLiteral("Poids net 1 kg"));
    writeLabel(folder.filePath(riceBarcode + ".png"), QStringLiteral("Riz basmati"),
               QStringLiteral("copie"));
    writeLabel(folder.filePath(existingBarcode + ".jpg"), QStringLiteral("Lait entier"),
               QStringLiteral("1 L"));
    QTemporaryDir workbooks;
    const QString workbook = workbooks.filePath(QStringLiteral("review.xlsx"));

    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));

    // Products page, then its bulk import button.
    STEP(office.openDestination(QStringLiteral("المنتجات")));
    ProductsPage* products = office.app->findChild<ProductsPage*>();
    QVERIFY(products);
    QVERIFY(clickWhenReady(products->importButton()));
    QPointer<ProductBulkImportPage> page =
        qobject_cast<ProductBulkImportPage*>(office.home()->pushedPage());
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());

    // The scan: four rows, the repeated picture and the shop's product set to skip.
    const QString chosen = folder.path();
    OpenFileSeam::setFolderChooser([chosen](const QString&) { return chosen; });
    QVERIFY(clickWhenReady(page->scanButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy() && page->state().rows().size() == 4, 15000);
    QCOMPARE(page->statCards().at(0)->value(), QStringLiteral("4"));
    QCOMPARE(page->statCards().at(1)->value(), QStringLiteral("1"));
    // The two new rows have no name yet: to review with the repeated picture, none ready.
    QCOMPARE(page->statCards().at(2)->value(), QStringLiteral("0"));
    QCOMPARE(page->statCards().at(3)->value(), QStringLiteral("3"));
    QVERIFY(rowWithBarcode(page, existingBarcode, ProductImportAction::skip));
    QVERIFY(rowWithBarcode(page, riceBarcode, ProductImportAction::skip)->issueMessage);

    // Names read from the photos.
    QVERIFY(clickWhenReady(page->suggestButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy(), 120000);
    const ProductImportRowPtr oil = rowWithBarcode(page, oilBarcode, ProductImportAction::create);
    const ProductImportRowPtr rice = rowWithBarcode(page, riceBarcode, ProductImportAction::create);
    QVERIFY(oil && rice);
    QVERIFY2(oil->name.contains(QStringLiteral("tournesol"), Qt::CaseInsensitive) ||
                 rice->name.contains(QStringLiteral("basmati"), Qt::CaseInsensitive),
             qPrintable(page->notices().join(u'\n')));
    QVERIFY(page->notices().last().startsWith(QStringLiteral("OCR قرأ ")));
    QVERIFY(office.app->grab().save(renderPath(QStringLiteral("bulk_import_road_named"))));

    // Whatever the recognition missed is named by hand in the row dialog.
    for (const ProductImportRowPtr& row : {oil, rice}) {
        if (!row->name.trimmed().isEmpty()) {
            continue;
        }
        ImportRowTile* tile = page->tileFor(row->barcode);
        QVERIFY(tile);
        QVERIFY(clickWhenReady(tile->editButton()));
        QPointer<ImportRowDialog> dialog = waitForModal<ImportRowDialog>(5000);
        QVERIFY(dialog);
        typeInto(editorOf(dialog, "importRowName"), QStringLiteral("Produit ") + row->barcode);
        QVERIFY(clickWhenReady(dialog->saveButton()));
        QTRY_VERIFY(!dialog);
    }
    QCOMPARE(page->statCards().at(2)->value(), QStringLiteral("2"));
    QCOMPARE(page->statCards().at(3)->value(), QStringLiteral("1"));
    const QString oilName = oil->name;

    // Out to the review workbook and back: the pictures follow their barcodes.
    SaveFileSeam::setChooser(
        [workbook](QWidget*, const QString&, const SaveFileType&) { return workbook; });
    QVERIFY(clickWhenReady(page->exportButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy() && QFile::exists(workbook), 15000);
    OpenFileSeam::setChooser([workbook](const OpenFileRequest&) { return workbook; });
    QVERIFY(clickWhenReady(page->importButton()));
    QTRY_VERIFY_WITH_TIMEOUT(
        !page->state().busy() &&
            page->notices().last() == QStringLiteral("تم تحميل ملف Excel بنجاح."),
        15000);
    QCOMPARE(page->state().rows().size(), 4);
    const ProductImportRowPtr oilBack =
        rowWithBarcode(page, oilBarcode, ProductImportAction::create);
    QVERIFY(oilBack);
    QCOMPARE(oilBack->name, oilName);
    QCOMPARE(oilBack->imagePath, std::optional<QString>(folder.filePath(oilBarcode + ".png")));

    // The commit, confirmed; its summary; the rows then belong to existing products.
    QVERIFY(clickWhenReady(page->commitButton()));
    QPointer<AppDialog> summary = confirmAndAwait<AppDialog>(
        QStringLiteral("commitConfirmation"), QStringLiteral("بدء الاستيراد"),
        QStringLiteral("importSummary"), 30000);
    QVERIFY(summary);
    const QString lines = summary->findChild<QLabel*>(QStringLiteral("summaryLines"))->text();
    QVERIFY2(lines.contains(QStringLiteral("تم إنشاء المنتجات: 2")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("الصور المرفوعة: 2")), qPrintable(lines));
    QVERIFY(clickWhenReady(buttonLabelled(summary, QStringLiteral("تم"))));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy(), 15000);
    // Both rows of the repeated picture name the new rice product now.
    QCOMPARE(page->statCards().at(1)->value(), QStringLiteral("4"));
    QCOMPARE(page->statCards().at(2)->value(), QStringLiteral("0"));

    // Back on the products page: the new products, each with its picture.
    QVERIFY(clickWhenReady(page->backButton()));
    QTRY_VERIFY(!page);
    QVERIFY(office.settled());
    typeInto(products->searchField()->lineEdit(), QStringLiteral("61358730007"));
    QTRY_COMPARE_WITH_TIMEOUT(office.controller().catalogue().productSearch(),
                              QStringLiteral("61358730007"), 8000);
    QVERIFY(office.settled());
    int withPictures = 0;
    for (const Product& product : office.controller().catalogue().products()) {
        if (product.barcode == oilBarcode || product.barcode == riceBarcode) {
            withPictures += product.hasImage ? 1 : 0;
        }
    }
    QCOMPARE(withPictures, 2);
    QVERIFY(office.app->grab().save(renderPath(QStringLiteral("bulk_import_road_products"))));
}

// The commit's answer is lost and every analysis after it fails: the summary counts the
// picture as waiting and the row says its product may exist. The next run, as the user would
// start it (the row still to create), uploads the picture of the product the lost batch made.
void BulkImportRoadTest::aLostBatchNoCheckCouldReadIsFinishedByTheNextRun() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QTemporaryDir folder;
    writeLabel(folder.filePath(oilBarcode + ".png"), QStringLiteral("Huile de tournesol"),
               QStringLiteral("1 L"));

    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    STEP(office.openDestination(QStringLiteral("المنتجات")));
    ProductsPage* products = office.app->findChild<ProductsPage*>();
    QVERIFY(products);
    QVERIFY(clickWhenReady(products->importButton()));
    QPointer<ProductBulkImportPage> page =
        qobject_cast<ProductBulkImportPage*>(office.home()->pushedPage());
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    const QString chosen = folder.path();
    OpenFileSeam::setFolderChooser([chosen](const QString&) { return chosen; });
    QVERIFY(clickWhenReady(page->scanButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy() && page->state().rows().size() == 1, 15000);
    ImportRowTile* tile = page->tileFor(oilBarcode);
    QVERIFY(tile);
    QVERIFY(clickWhenReady(tile->editButton()));
    QPointer<ImportRowDialog> naming = waitForModal<ImportRowDialog>(5000);
    QVERIFY(naming);
    typeText(editorOf(naming, "importRowName"), QStringLiteral("زيت دوار الشمس"));
    QVERIFY(clickWhenReady(naming->saveButton()));
    QTRY_VERIFY(!naming);

    QVERIFY(
        server.setFault(QStringLiteral("POST /api/product-import/commit"), QStringLiteral("drop")));
    for (int check = 0; check < 2; ++check) {
        QVERIFY(server.setFault(QStringLiteral("POST /api/product-import/analyze"),
                                QStringLiteral("server-error:503")));
    }
    // Confirms the commit when its question holds `confirmation`; the summary's lines.
    const auto commit = [&](const QString& confirmation) -> QString {
        if (!clickWhenReady(page->commitButton())) {
            return QStringLiteral("no commit button");
        }
        QPointer<QDialog> asking =
            waitForModalNamed<QDialog>(QStringLiteral("commitConfirmation"), 5000);
        QStringList asked;
        for (const QLabel* label : asking ? asking->findChildren<QLabel*>() : QList<QLabel*>()) {
            asked << label->text();
        }
        if (!asked.join(u'\n').contains(confirmation) ||
            !clickWhenReady(buttonLabelled(asking, QStringLiteral("بدء الاستيراد")))) {
            return QStringLiteral("not confirmed: ") + asked.join(u'\n');
        }
        QPointer<AppDialog> summary =
            waitForModalNamed<AppDialog>(QStringLiteral("importSummary"), 30000);
        if (!summary) {
            return QStringLiteral("no summary: ") + page->notices().join(u'\n');
        }
        const QString lines = summary->findChild<QLabel*>(QStringLiteral("summaryLines"))->text();
        clickWhenReady(buttonLabelled(summary, QStringLiteral("تم")));
        return QTest::qWaitFor([&] { return !summary && !page->state().busy(); }, 15000)
                   ? lines
                   : QStringLiteral("still busy");
    };

    const qsizetype noticesBefore = page->notices().size();
    const QString first = commit(QStringLiteral("سيتم إنشاء 1 منتج"));
    QVERIFY2(first.contains(QStringLiteral("تم إنشاء المنتجات: 0")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("صور تحتاج إعادة محاولة: 1")), qPrintable(first));
    const QString told = page->notices().mid(noticesBefore).join(u'\n');
    QVERIFY2(told.contains(QStringLiteral("وتعذر فحص الباركود بعدها")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("قد يكون الخادم أنشأ منتجات منها دون صورها")),
             qPrintable(told));
    const ProductImportRowPtr oil = page->state().rows().front();
    QCOMPARE(oil->action, ProductImportAction::create);
    QVERIFY(oil->issueMessage && oil->issueMessage->contains(QStringLiteral("لا يُعرف هل أُنشئ")));

    // Run again as the row stands: the server has the product; its picture goes to it.
    const QString second = commit(QStringLiteral("سيتم إنشاء 1 منتج"));
    QVERIFY2(second.contains(QStringLiteral("الصور المرفوعة: 1")), qPrintable(second));
    QVERIFY2(second.contains(QStringLiteral("صور تحتاج إعادة محاولة: 0")), qPrintable(second));
    QCOMPARE(page->state().rows().front()->action, ProductImportAction::skip);
    QVERIFY(clickWhenReady(page->backButton()));
    QTRY_VERIFY(!page);
    QVERIFY(office.settled());
    awaitTask(office.controller().catalogue().searchProducts(oilBarcode));
    QCOMPARE(office.controller().catalogue().products().size(), 1);
    QVERIFY(office.controller().catalogue().products().front().hasImage);
}

ORVANE_TEST_MAIN(BulkImportRoadTest)
#include "test_bulk_import_road.moc"
}  // namespace test_bulk_import_road
