// The whole client against the stand-in store server run as its own program: a manager keeps
// the catalogue through the products page and its dialogs, then a cashier finds no catalogue
// actions there.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/product_import_feature.h"
#include "changes/change_operation.h"
#include "models/product_import.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "platform_ui/open_file_seam.h"
#include "screens/catalogue/product_form_dialog.h"
#include "screens/catalogue/product_form_fields.h"
#include "screens/catalogue/products_page.h"
#include "services/product_image_processor.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/test_pictures.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/elided_label.h"
#include "widgets/option_dropdown.h"
#include "widgets/product_image_view.h"
#include "widgets/search_field.h"

namespace test_catalogue_road {

namespace {

using Field = ProductForm::Field;

const QString cheeseSku = QStringLiteral("FRM-77");

// The client as it starts at a back-office PC: its own settings, nobody logged in.
struct BackOffice : ClientUnderTest {
    BackOffice()
        : ClientUnderTest(QStringLiteral("7a1c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f61"),
                          QStringLiteral("Office PC")) {
        app->resize(1400, 1000);
    }

    ProductsPage* page() const { return app->findChild<ProductsPage*>(); }

    std::optional<Product> product(const QString& sku) const {
        for (const Product& p : controller().catalogue().products()) {
            if (p.sku == sku) {
                return p;
            }
        }
        return std::nullopt;
    }
};

}  // namespace

class CatalogueRoadTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { OpenFileSeam::setChooser({}); }

    void aManagerKeepsTheCatalogueAndACashierOnlyLooks();
    void aLostSaveInALargeCatalogueIsFoundByItsBarcode();
    void anEditInDoubtKeepsItsPicture_data();
    void anEditInDoubtKeepsItsPicture();
    void aLostSaveWhoseLookUpFailsIsFinishedByItsRetry();

private:
    void openProductsPage(BackOffice& office);
    void searchFor(BackOffice& office, const QString& text);
};

void CatalogueRoadTest::openProductsPage(BackOffice& office) {
    STEP(office.openDestination(QStringLiteral("المنتجات")));
    QVERIFY(office.page());
    QTRY_VERIFY(office.page()->isVisible());
    QVERIFY(office.settled());
    // The demo shop's products are there.
    QTRY_VERIFY(!office.page()->showsEmptyState());
}

void CatalogueRoadTest::searchFor(BackOffice& office, const QString& text) {
    QVERIFY(office.settled());
    typeInto(office.page()->searchField()->lineEdit(), text);
    QTRY_VERIFY(!office.page()->isSearchPending());
    QVERIFY(office.settled());
    QTRY_COMPARE(office.controller().catalogue().productSearch(), text);
}

void CatalogueRoadTest::aManagerKeepsTheCatalogueAndACashierOnlyLooks() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // A phone photo lying on its side: 4000 x 3000 with EXIF orientation 6.
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("fromage frais.jpg"));
    {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(test_pictures::jpegWithOrientation(test_pictures::photo(QSize(4000, 3000)), 6));
    }
    OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });

    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    STEP(openProductsPage(office));
    ProductsPage* page = office.page();
    // The demo shop's catalogue with its pictures, as the README's run command shows it.
    QTRY_VERIFY(page->tileFor(1) != nullptr &&
                page->tileFor(1)->imageView()->state() == ProductImageView::State::Picture);
    QVERIFY(office.app->grab().save(renderPath(QStringLiteral("catalogue_home"))));

    // A new weighed product with its picture.
    QVERIFY(clickWhenReady(page->newProductButton()));
    QPointer<AddProductDialog> adding = waitForModal<AddProductDialog>(8000);
    QVERIFY(adding);
    editorOf(adding, "productName")->insert(QStringLiteral("جبن طري"));
    typeInto(editorOf(adding, "productSku"), cheeseSku);
    QComboBox* mode = adding->weightEditor()->modeDropdown();
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    QVERIFY(adding->weightEditor()->weightSection()->isVisible());
    typeInto(editorOf(adding, "productPlu"), QStringLiteral("00077"));
    typeInto(editorOf(adding, "productSalePrice"), QStringLiteral("950"));
    typeInto(editorOf(adding, "productCostPrice"), QStringLiteral("700,5"));
    typeInto(editorOf(adding, "productOpeningStock"), QStringLiteral("12.5"));
    QVERIFY(clickWhenReady(adding->imageEditor()->chooseButton()));
    QVERIFY(QTest::qWaitFor([&] { return adding->chosenImage().has_value(); }, 15000));
    QCOMPARE(adding->chosenImage()->fileName, QStringLiteral("fromage_frais.jpg"));
    QVERIFY(clickWhenReady(adding->saveButton()));
    QTRY_VERIFY(!adding);
    QVERIFY(office.settled());
    QVERIFY2(!office.controller().errorMessage(),
             qPrintable(office.controller().errorMessage().value_or(QString())));
    std::optional<Product> cheese = office.product(cheeseSku);
    QVERIFY(cheese);
    QVERIFY(cheese->isWeighed());
    QVERIFY(cheese->hasImage);
    QCOMPARE(cheese->stockQuantity, 12.5);

    // Its tile shows the picture the stand-in serves back, upright: the photo's red, which grew
    // from left to right as it was taken, grows from top to bottom once turned.
    STEP(searchFor(office, cheeseSku));
    ProductRowTile* tile = nullptr;
    QTRY_VERIFY((tile = page->tileFor(cheese->id)) != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(tile->imageView()->state(), ProductImageView::State::Picture, 8000);
    const QImage drawn = tile->imageView()->image();
    const auto red = [&drawn](int x, int y) { return drawn.pixelColor(x, y).red(); };
    const int side = drawn.width();
    QVERIFY2(
        red(side / 2, side - 4) - red(side / 2, 3) > 100,
        qPrintable(QStringLiteral("%1 %2").arg(red(side / 2, 3)).arg(red(side / 2, side - 4))));
    QVERIFY(std::abs(red(3, side / 2) - red(side - 4, side / 2)) < 30);
    QCOMPARE(tile->priceLabel()->text(), QStringLiteral("950.00 دج / 1 كغ"));
    QCOMPARE(tile->nameLabel()->text(), QStringLiteral("جبن طري"));

    // A new price.
    QTest::mouseClick(tile, Qt::LeftButton);
    QPointer<EditProductDialog> editing = waitForModal<EditProductDialog>(8000);
    QVERIFY(editing);
    QCOMPARE(editing->field(Field::salePrice)->text(), QStringLiteral("950.00"));
    // Stock on hand: how it is sold stays as it is.
    QVERIFY(!editing->weightEditor()->modeDropdown()->isEnabled());
    typeInto(editorOf(editing, "productSalePrice"), QStringLiteral("990"));
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY(!editing);
    QVERIFY(office.settled());
    QTRY_COMPARE(page->tileFor(cheese->id)->priceLabel()->text(),
                 QStringLiteral("990.00 دج / 1 كغ"));

    // Its picture removed.
    QTest::mouseClick(page->tileFor(cheese->id), Qt::LeftButton);
    editing = waitForModal<EditProductDialog>(8000);
    QVERIFY(editing);
    QVERIFY(clickWhenReady(editing->imageEditor()->removeButton()));
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY(!editing);
    QVERIFY(office.settled());
    QTRY_VERIFY(!office.product(cheeseSku)->hasImage);
    QTRY_COMPARE(page->tileFor(cheese->id)->imageView()->state(),
                 ProductImageView::State::Fallback);
    QVERIFY(!office.controller().errorMessage());
    STEP(office.logOut());

    // A cashier sees the catalogue, with no way to change it.
    STEP(office.logIn(server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("cashier1234")));
    STEP(openProductsPage(office));
    page = office.page();
    QVERIFY(!page->newProductButton()->isVisible());
    QVERIFY(!page->importButton()->isVisible());
    STEP(searchFor(office, cheeseSku));
    QTRY_VERIFY(page->tileFor(cheese->id) != nullptr);
    tile = page->tileFor(cheese->id);
    QVERIFY(!tile->showsEditMark());
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(office.settled());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// In a shop of more than 200 products, a new product whose answer is lost after the server made
// it is looked up by its barcode: told recorded though neither the search shown nor the first
// 200 products hold it, the page keeps its search, and the server has it once.
void CatalogueRoadTest::aLostSaveInALargeCatalogueIsFoundByItsBarcode() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    // Two hundred more products, as a bulk import makes them.
    QList<ProductImportRowModel> rows;
    for (int i = 1; i <= 200; ++i) {
        ProductImportRowModel row;
        row.sourceIndex = i;
        row.barcode = QStringLiteral("6137%1").arg(i, 9, 10, QLatin1Char('0'));
        row.sku = QStringLiteral("BULK-%1").arg(i, 3, 10, QLatin1Char('0'));
        row.name = QStringLiteral("صنف رقم %1").arg(i);
        row.salePrice = 50;
        rows.append(row);
    }
    for (int start = 0; start < rows.size(); start += 100) {
        const ProductImportCommitResponse made =
            awaitTask(office.controller().productImport().commitProductImportBatch(
                false, rows.mid(start, 100)));
        QCOMPARE(made.created, 100);
    }
    STEP(openProductsPage(office));
    STEP(searchFor(office, QStringLiteral("OIL")));

    const QString name = QStringLiteral("صابون سائل 1 لتر");
    const QString barcode = QStringLiteral("6135873000797");
    QVERIFY(server.setFault(QStringLiteral("POST /api/products"), QStringLiteral("drop")));
    QVERIFY(clickWhenReady(office.page()->newProductButton()));
    QPointer<AddProductDialog> dialog = waitForModal<AddProductDialog>(8000);
    QVERIFY(dialog);
    editorOf(dialog, "productName")->setText(name);
    typeInto(editorOf(dialog, "productSku"), QStringLiteral("SOAP-1"));
    typeInto(editorOf(dialog, "productBarcode"), barcode);
    typeInto(editorOf(dialog, "productSalePrice"), QStringLiteral("260"));
    typeInto(editorOf(dialog, "productCostPrice"), QStringLiteral("200"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QTRY_VERIFY(AppNotice::current(office.app.get()) != nullptr);
    QCOMPARE(AppNotice::current(office.app.get())->text(),
             QStringLiteral("سجّل الخادم إنشاء المنتج «") + name +
                 QStringLiteral("» وتُظهره القائمة المحدّثة."));
    QVERIFY(office.settled());
    QVERIFY(!office.controller().errorMessage());
    QCOMPARE(office.controller().catalogue().productSearch(), QStringLiteral("OIL"));
    QCOMPARE(office.page()->searchField()->text(), QStringLiteral("OIL"));
    STEP(searchFor(office, barcode));
    QCOMPARE(office.controller().catalogue().products().size(), 1);
    QCOMPARE(office.controller().catalogue().products().front().name, name);
}

// A product edited with a new picture, or with its picture removed, whose answer is lost, comes
// unread or comes as a server failure after the server saved the edit: the look-up shows the
// edit, the picture step the lost answer left unsent goes after it, and the edit is told
// recorded. The server holds the edit with the picture as it was asked.
void CatalogueRoadTest::anEditInDoubtKeepsItsPicture_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("removePicture");  // else a new one is chosen
    for (const char* fault : {"drop", "garbage", "server-error", "server-error:502"}) {
        for (const bool remove : {false, true}) {
            QTest::addRow("%s, %s", fault, remove ? "picture removed" : "a new picture")
                << QString::fromLatin1(fault) << remove;
        }
    }
}

void CatalogueRoadTest::anEditInDoubtKeepsItsPicture() {
    QFETCH(QString, fault);
    QFETCH(bool, removePicture);
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("honey.jpg"));
    QVERIFY(test_pictures::writePhoto(photo, "jpeg"));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    // The product to edit, with a picture where the row removes it.
    const QString sku = QStringLiteral("HONEY-1");
    const QString name = QStringLiteral("عسل طبيعي");
    ProductDraft draft;
    draft.sku = sku;
    draft.name = name;
    draft.salePrice = 800;
    draft.costPrice = 600;
    std::optional<ProductImagePayload> stored;
    if (removePicture) {
        stored = awaitTask(ProductImageProcessor::fromFile(photo));
    }
    awaitTask(office.controller().catalogue().createProduct(draft, stored));
    STEP(openProductsPage(office));
    STEP(searchFor(office, sku));
    const std::optional<Product> before = office.product(sku);
    QVERIFY(before);
    QCOMPARE(before->hasImage, removePicture);

    QTRY_VERIFY(office.page()->tileFor(before->id) != nullptr);
    QTest::mouseClick(office.page()->tileFor(before->id), Qt::LeftButton);
    QPointer<EditProductDialog> editing = waitForModal<EditProductDialog>(8000);
    QVERIFY(editing);
    typeInto(editorOf(editing, "productSalePrice"), QStringLiteral("850"));
    if (removePicture) {
        QVERIFY(clickWhenReady(editing->imageEditor()->removeButton()));
    } else {
        OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });
        QVERIFY(clickWhenReady(editing->imageEditor()->chooseButton()));
        QVERIFY(QTest::qWaitFor([&] { return editing->chosenImage().has_value(); }, 15000));
    }
    QVERIFY(server.setFault(QStringLiteral("PUT /api/products/") + QString::number(before->id),
                            fault));
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!editing, 20000);
    QTRY_VERIFY(AppNotice::current(office.app.get()) != nullptr);
    QCOMPARE(AppNotice::current(office.app.get())->text(),
             ChangeTexts::recordedAfterLostAnswer(QStringLiteral("تعديل المنتج «") + name +
                                                  QStringLiteral("»")));
    QVERIFY(office.settled());
    QVERIFY2(!office.controller().errorMessage(),
             qPrintable(office.controller().errorMessage().value_or(QString())));
    // The list shows it as the server holds it, read again.
    QCOMPARE(office.product(sku)->hasImage, !removePicture);
    awaitTask(office.controller().catalogue().searchProducts(sku));
    const std::optional<Product> after = office.product(sku);
    QVERIFY(after);
    QCOMPARE(after->salePrice, 850.0);
    QCOMPARE(after->hasImage, !removePicture);
}

// A new product with its picture whose answer is lost, and the reads of the list after it
// failing too: the dialog stays with the same values, saying it is not known whether the server
// made it. The retry finds the product the lost send made, gives it its picture and makes no
// second one. (A dropped read is sent again by the transport on a kept connection: a proxy's
// failure is what the client meets.)
void CatalogueRoadTest::aLostSaveWhoseLookUpFailsIsFinishedByItsRetry() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("soap.jpg"));
    QVERIFY(test_pictures::writePhoto(photo, "jpeg"));
    BackOffice office;
    STEP(office.logIn(server.baseUrl(), QStringLiteral("manager"), QStringLiteral("manager1234")));
    STEP(openProductsPage(office));

    const QString name = QStringLiteral("صابون الغار");
    const QString sku = QStringLiteral("SOAP-9");
    QVERIFY(clickWhenReady(office.page()->newProductButton()));
    QPointer<AddProductDialog> dialog = waitForModal<AddProductDialog>(8000);
    QVERIFY(dialog);
    editorOf(dialog, "productName")->setText(name);
    typeInto(editorOf(dialog, "productSku"), sku);
    typeInto(editorOf(dialog, "productSalePrice"), QStringLiteral("180"));
    typeInto(editorOf(dialog, "productCostPrice"), QStringLiteral("120"));
    OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });
    QVERIFY(clickWhenReady(dialog->imageEditor()->chooseButton()));
    QVERIFY(QTest::qWaitFor([&] { return dialog->chosenImage().has_value(); }, 15000));
    QVERIFY(server.setFault(QStringLiteral("POST /api/products"), QStringLiteral("drop")));
    // The list the save reads again and the look-up after it.
    for (int read = 0; read < 2; ++read) {
        QVERIFY(server.setFault(QStringLiteral("GET /api/products"),
                                QStringLiteral("server-error:503")));
    }
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QVERIFY(QTest::qWaitFor(
        [&] { return !dialog || (!dialog->isSending() && !dialog->submitMessage().isEmpty()); },
        20000));
    QVERIFY(dialog);
    const QString doubt = dialog->submitMessage();
    QVERIFY2(doubt.startsWith(ChangeTexts::answerLostOpening + QStringLiteral("إنشاء المنتج «") +
                              name + QStringLiteral("». ")) &&
                 doubt.contains(QStringLiteral("تعذر تحميل القائمة من جديد")),
             qPrintable(doubt));
    QVERIFY(!office.controller().errorMessage());

    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QTRY_VERIFY(AppNotice::current(office.app.get()) != nullptr);
    QCOMPARE(AppNotice::current(office.app.get())->text(),
             QStringLiteral("تم إنشاء المنتج «") + name +
                 QStringLiteral("». سجّل الخادم هذا التغيير في المحاولة السابقة التي لم يصل "
                                "ردها، وأُعيد تحميل القائمة وهي تُظهره."));
    QVERIFY(office.settled());
    QVERIFY2(!office.controller().errorMessage(),
             qPrintable(office.controller().errorMessage().value_or(QString())));
    awaitTask(office.controller().catalogue().searchProducts(sku));
    QCOMPARE(office.controller().catalogue().products().size(), 1);
    QVERIFY(office.controller().catalogue().products().front().hasImage);
}

ORVANE_TEST_MAIN(CatalogueRoadTest)
#include "test_catalogue_road.moc"
}  // namespace test_catalogue_road
