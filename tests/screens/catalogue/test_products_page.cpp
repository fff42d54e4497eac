// The products page against a scripted store server: the tile texts, the role rule, the search
// pause, the empty state, a long list, and the add and edit flows through the dialogs.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include "app/catalogue_feature.h"
#include "changes/change_operation.h"
#include "screens/catalogue/product_form_dialog.h"
#include "screens/catalogue/product_form_fields.h"
#include "screens/catalogue/products_page.h"
#include "services/product_image_processor.h"
#include "support/answering_dialog.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/test_pictures.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "platform_ui/open_file_seam.h"
#include "widgets/product_image_view.h"
#include "widgets/search_field.h"
#include "widgets/virtual_tile_list.h"

namespace test_products_page {

namespace {

const QByteArray kProfiles = "GET /api/scale-barcode-profiles";

// Builds product 7 from the shared fixture, splicing `extra` in as raw JSON fields so each table
// row can add or override only what it tests. Price defaults to 250 and stock to 12, the values
// most expected labels rely on.
Product productWith(const QByteArray& extra, double price = 250, double stock = 12) {
    return productFromJson(fixtures::product(7, "جبن", price, stock, extra));
}

// A logged-in controller (cashier unless a role is given) and the page, shown.
struct PageRig {
    // Declared before `page`, so members are destroyed in reverse order and the page goes first;
    // the page is built from `f.controller` and must not outlive it.
    ControllerFixture f;
    std::unique_ptr<ProductsPage> page;

    // Role defaults to 3 and the product list to an empty array. Every answer is scripted before
    // `logIn()`, so any request made while logging in or building the page finds a reply.
    explicit PageRig(int role = 3, const QByteArray& products = "[]") {
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        f.server.onJson("GET", "/api/products", products);
        f.server.onJson("GET", "/api/scale-barcode-profiles", "[]");
        f.logIn();
        page = std::make_unique<ProductsPage>(f.controller);
        // A fixed size keeps the number of tiles in view, and the saved renders, the same on every
        // run.
        page->resize(1100, 760);
        page->show();
        // A failed exposure only warns, so the test still runs and its own checks report what went
        // wrong.
        if (!QTest::qWaitForWindowExposed(page.get())) {
            qWarning("the page was not shown");
        }
    }
};

// Four products, one per case the tests check. Product 1 keeps the fixture defaults, which the
// label test expects to include a barcode. Product 2 has a spaces-only barcode, zero stock and
// tracks expiry. Product 3 is weighed in كغ. Product 4 is inactive with a null barcode.
QByteArray catalogue() {
    return fixtures::array(
        {fixtures::product(1, "حليب كامل الدسم", 120, 48),
         fixtures::product(2, "خبز", 20, 0, R"("barcode":"   ","trackExpiry":true)"),
         fixtures::product(3, "جبن أحمر", 2400, 4.25,
                           R"("measureMode":1,"unitName":"كغ","priceBasisQuantity":1)"),
         fixtures::product(4, "عصير", 180, 10,
                           R"("isActive":false,"trackExpiry":true,"barcode":null)")});
}

// A shop of 250 products on the server: the list is searched as the server does (a name, code
// or barcode that contains the text, at most 200), a create adds one, an update changes one.
struct LargeCatalogue {
    // The server's state: `search` reads it and `save` changes it, and tests compare its size to
    // count how many products a save created.
    QList<Json> products;

    // Only ids 1 to 3 carry the name حليب, so searching that text gives 3 products. The code is
    // `P-` plus the id padded to three digits, so 7 gives P-007. The barcode is 6130 plus the id
    // padded to eight digits, so 250 gives 6130000000250, the value the edit case is looked up by.
    LargeCatalogue() {
        for (int id = 1; id <= 250; ++id) {
            const QString name =
                (id <= 3 ? QStringLiteral("حليب %1") : QStringLiteral("منتج %1")).arg(id);
            const QString sku = QStringLiteral("P-%1").arg(id, 3, 10, QLatin1Char('0'));
            const QString barcode = QStringLiteral("6130%1").arg(id, 8, 10, QLatin1Char('0'));
            products.append(Json{{"id", id},
                                 {"sku", sku.toStdString()},
                                 {"barcode", barcode.toStdString()},
                                 {"name", name.toStdString()},
                                 {"unitName", "قطعة"},
                                 {"salePrice", 100},
                                 {"costPrice", 80},
                                 {"stockQuantity", 10},
                                 {"minimumStock", 1},
                                 {"trackStock", true},
                                 {"isActive", true}});
        }
    }
    // Takes the fully decoded `search` query value. An empty text matches every product; otherwise
    // a product matches when its name, code or barcode contains the text as a case-sensitive
    // substring. At most 200 are kept, so an unfiltered list stops before ids 201 to 250.
    ScriptedResponse search(const RecordedRequest& request) const {
        const QString text = QUrlQuery(QString::fromUtf8(request.query()))
                                 .queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
        Json found = Json::array();
        for (const Json& product : products) {
            // The `is_string` check skips fields that are null or missing as strings, so a null
            // barcode never reaches `get<std::string>`.
            const auto has = [&](const char* key) {
                return product.at(key).is_string() &&
                       QString::fromStdString(product.at(key).get<std::string>()).contains(text);
            };
            // The cap is tested before the match, so the first 200 matches in id order are kept
            // and any later match is dropped.
            if (found.size() < 200 &&
                (text.isEmpty() || has("name") || has("sku") || has("barcode"))) {
                found.push_back(product);
            }
        }
        return ScriptedResponse::json(200, toJsonBytes(found));
    }
    // The body's values in the product with that id, added when there is none.
    Json save(qint64 id, const RecordedRequest& request) {
        const Json body = bodyOf(request);
        for (Json& product : products) {
            if (product.at("id") == id) {
                for (const char* key : {"sku", "barcode", "name", "salePrice"}) {
                    product[key] = body.at(key);
                }
                return product;
            }
        }
        // Starting from a copy of product 1 gives the new entry every field a list answer needs.
        // Only the id and the four posted keys are overwritten.
        Json made = products.front();
        made["id"] = id;
        for (const char* key : {"sku", "barcode", "name", "salePrice"}) {
            made[key] = body.at(key);
        }
        products.append(made);
        return made;
    }
};

// Every dialog result shares the prices 150 and 90. Name, code and barcode vary, and an empty
// barcode is the case where the lost save is looked up by its code.
ProductDialogResult productResult(const QString& name, const QString& sku,
                                  const std::optional<QString>& barcode) {
    ProductDialogResult result;
    result.draft.name = name;
    result.draft.sku = sku;
    result.draft.barcode = barcode;
    result.draft.salePrice = 150;
    result.draft.costPrice = 90;
    return result;
}

// A picture as the dialog hands it over, ready to upload.
ProductImagePayload readyPicture() {
    // The length is passed explicitly, so the array holds exactly these six bytes.
    return ProductImagePayload{.bytes = QByteArray("\xFF\xD8\xFF\xE0JP", 6),
                               .fileName = QStringLiteral("photo.jpg")};
}

}  // namespace

class ProductsPageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and clears any file chooser installed by a test, such as
    // `editPictureSteps`, so no later test picks a file without asking.
    void cleanup() { OpenFileSeam::setChooser({}); }

    void priceLabels_data();
    void priceLabels();
    void detailsLines_data();
    void detailsLines();
    void cashierSearchesAndPrintsOnly_data();
    void cashierSearchesAndPrintsOnly();
    void othersAddAndEdit();
    void busyDisablesTheActionsButNotTheTap();
    void threeQuickKeysSendOneSearch();
    void emptyAnswerShowsTheEmptyState();
    void longListHasTilesOnlyInView();
    void failedProfileLoadOpensNoDialog();
    void aPressWhileTheProfilesLoadOpensNothing_data();
    void aPressWhileTheProfilesLoadOpensNothing();
    void addSendsTheProductThenItsPictureThenReloads();
    void editPictureSteps_data();
    void editPictureSteps();
    void aLostSaveIsLookedUpByWhatIdentifiesIt_data();
    void aLostSaveIsLookedUpByWhatIdentifiesIt();
    void aLostSaveTheServerDidNotMakeIsSentOnceMore();
    void aLostEditTellsItsPictureStepBesideTheRecord();
    void aLostSaveWhoseLookUpCannotConnectStaysInDoubt_data();
    void aLostSaveWhoseLookUpCannotConnectStaysInDoubt();
    void renders();
};

// A product sold by the piece shows the price with two decimals and the currency. A weighed one
// adds `/ basis unit`, with the basis printed without trailing zeros: 1.25 stays 1.25, 2 prints as
// 2, and 0.0004 prints as 0.
void ProductsPageTest::priceLabels_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<QString>("label");
    QTest::newRow("piece") << productWith({}, 120) << QStringLiteral("120.00 دج");
    const QByteArray weighed = R"("measureMode":1,"unitName":"كغ","priceBasisQuantity":)";
    QTest::newRow("weighed, basis 1") << productWith(weighed + "1") << "250.00 دج / 1 كغ";
    QTest::newRow("weighed, basis 1.25") << productWith(weighed + "1.25") << "250.00 دج / 1.25 كغ";
    QTest::newRow("weighed, basis 2") << productWith(weighed + "2") << "250.00 دج / 2 كغ";
    QTest::newRow("weighed, basis 0.5") << productWith(weighed + "0.5") << "250.00 دج / 0.5 كغ";
    QTest::newRow("weighed, basis 0.1")
        << productWith(weighed + "0.1", 12.5) << "12.50 دج / 0.1 كغ";
    QTest::newRow("weighed, basis 0.0004 rounds to 0")
        << productWith(weighed + "0.0004") << "250.00 دج / 0 كغ";
}

// A static helper, so the labels are checked without a server or a page.
void ProductsPageTest::priceLabels() {
    QFETCH(Product, product);
    QFETCH(QString, label);
    QCOMPARE(ProductsPage::productPriceLabel(product), label);
}

// The line joins its parts with `  •  `: the code, then the stock with one decimal and the unit,
// then the expiry and inactive marks in that order when they apply. A stock of 12 reads 12.0, and
// products without a unit field show قطعة.
void ProductsPageTest::detailsLines_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<QString>("line");
    QTest::newRow("stock of 0") << productWith({}, 1, 0) << "SKU7  •  المخزون 0.0 قطعة";
    QTest::newRow("whole stock") << productWith({}, 1, 12) << "SKU7  •  المخزون 12.0 قطعة";
    QTest::newRow("weighed stock")
        << productWith(R"("unitName":"كغ")", 1, 35.5) << "SKU7  •  المخزون 35.5 كغ";
    QTest::newRow("tracks expiry") << productWith(R"("trackExpiry":true)", 1, 3)
                                   << "SKU7  •  المخزون 3.0 قطعة  •  يتتبع الصلاحية";
    QTest::newRow("inactive, tracks expiry")
        << productWith(R"("trackExpiry":true,"isActive":false)", 1, 3)
        << "SKU7  •  المخزون 3.0 قطعة  •  يتتبع الصلاحية  •  غير مفعل";
}

void ProductsPageTest::detailsLines() {
    QFETCH(Product, product);
    QFETCH(QString, line);
    QCOMPARE(ProductRowTile::detailsLine(product), line);
}

// A cashier, and a role the client does not know (which the server refuses every change), may
// search and print labels only.
void ProductsPageTest::cashierSearchesAndPrintsOnly_data() {
    QTest::addColumn<int>("role");
    QTest::newRow("cashier") << 3;
    QTest::newRow("unknown role 7") << 7;
    QTest::newRow("role 0") << 0;
}

// Role 3 is given as cashier. Roles 7 and 0 are checked to get the same restricted page.
void ProductsPageTest::cashierSearchesAndPrintsOnly() {
    QFETCH(int, role);
    PageRig rig(role, catalogue());
    // Loads all four products; `forget()` then clears the server log, so the checks below see only
    // requests caused by the clicks.
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    rig.f.forget();
    ProductsPage& page = *rig.page;
    QVERIFY(!page.mayEditCatalogue());
    QVERIFY(!page.newProductButton()->isVisibleTo(&page));
    QVERIFY(!page.importButton()->isVisibleTo(&page));
    // All four products get tiles, the inactive one included.
    QCOMPARE(page.tiles().size(), 4);
    for (ProductRowTile* tile : page.tiles()) {
        QVERIFY(!tile->showsEditMark());
    }
    // Labels for a product with a barcode, none for spaces only or no barcode at all.
    QVERIFY(page.tileFor(1)->labelButton() != nullptr);
    // A barcode of only spaces counts as none, as does the null barcode of product 4 on the next
    // line.
    QVERIFY(page.tileFor(2)->labelButton() == nullptr);
    QVERIFY(page.tileFor(4)->labelButton() == nullptr);
    QSignalSpy labels(&page, &ProductsPage::labelPrintRequested);
    QTest::mouseClick(page.tileFor(1)->labelButton(), Qt::LeftButton);
    QCOMPARE(labels.size(), 1);
    // The signal carries the tapped product itself, checked here by its id.
    QCOMPARE(labels.at(0).at(0).value<Product>().id, 1);

    // A tap does nothing: no profile load, no dialog.
    QTest::mouseClick(page.tileFor(3), Qt::LeftButton);
    // Lets any queued reaction to the tap run before the test asserts that nothing happened.
    QCoreApplication::processEvents();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(rig.f.server.log().isEmpty());

    // The inactive product's name is grey.
    QVERIFY(page.tileFor(4)->nameLabel()->palette().color(QPalette::WindowText) !=
            page.tileFor(1)->nameLabel()->palette().color(QPalette::WindowText));
}

void ProductsPageTest::othersAddAndEdit() {
    // Each rig lives only for its iteration, so one role's page and server are torn down before
    // the next role starts. The role is put in the failure message.
    for (int role : {1, 2, 4}) {
        PageRig rig(role, catalogue());
        awaitTask(rig.f.controller.catalogue().searchProducts({}));
        ProductsPage& page = *rig.page;
        QVERIFY(page.mayEditCatalogue());
        QVERIFY2(page.newProductButton()->isVisibleTo(&page), qPrintable(QString::number(role)));
        QVERIFY(page.importButton()->isVisibleTo(&page));
        QVERIFY(page.tileFor(1)->showsEditMark());
        QSignalSpy imports(&page, &ProductsPage::bulkImportRequested);
        QTest::mouseClick(page.importButton(), Qt::LeftButton);
        QCOMPARE(imports.size(), 1);

        // A tap loads the profiles, then opens the edit dialog with the product.
        QTest::mouseClick(page.tileFor(3), Qt::LeftButton);
        // The dialog opens only after the profile load, so the wait also covers that request.
        QPointer<EditProductDialog> dialog = waitForModal<EditProductDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form().name, QStringLiteral("جبن أحمر"));
        QVERIFY(rig.f.server.log().contains(QString::fromUtf8(kProfiles)));
        // Rejecting and then waiting for the guarded pointer to clear makes sure the dialog is
        // gone before the next role's rig is built.
        dialog->reject();
        QTRY_VERIFY(!dialog);
    }
}

void ProductsPageTest::busyDisablesTheActionsButNotTheTap() {
    PageRig rig(2, catalogue());
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    ProductsPage& page = *rig.page;
    // A search held by the server keeps the controller busy.
    const auto gate = rig.f.server.hold("GET", "/api/products");
    // Kept as a running task so the busy state can be checked while the search is still
    // unanswered.
    RunningTask<> searching(rig.f.controller.catalogue().searchProducts(QStringLiteral("x")));
    QTRY_VERIFY(rig.f.controller.busy());
    // While busy, the add, import and label buttons are disabled, but a tile tap still starts a
    // profile load, as checked next.
    QVERIFY(!page.newProductButton()->isEnabled());
    QVERIFY(!page.importButton()->isEnabled());
    QVERIFY(!page.tileFor(1)->labelButton()->isEnabled());
    QTest::mouseClick(page.tileFor(1), Qt::LeftButton);
    QTRY_VERIFY(!rig.f.server.requestsTo("GET", "/api/scale-barcode-profiles").isEmpty());
    // The dialog is waited for only after the held search is released, and the search must then
    // finish before the buttons are enabled again.
    gate->open();
    QPointer<EditProductDialog> dialog = waitForModal<EditProductDialog>();
    QVERIFY(dialog);
    dialog->reject();
    QTRY_VERIFY(searching.done);
    QTRY_VERIFY(page.newProductButton()->isEnabled());
    QVERIFY(page.tileFor(1)->labelButton()->isEnabled());
}

// "ab" and "c" are typed in two bursts. The search stays pending with nothing sent, then exactly
// one request goes out with the whole text and the 200 limit.
void ProductsPageTest::threeQuickKeysSendOneSearch() {
    PageRig rig(3, catalogue());
    ProductsPage& page = *rig.page;
    QLineEdit* editor = page.searchField()->lineEdit();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("ab"));
    QTest::keyClicks(editor, QStringLiteral("c"));
    QVERIFY(page.isSearchPending());
    QVERIFY(rig.f.server.log().isEmpty());
    QTRY_VERIFY(!page.isSearchPending());
    QTRY_VERIFY(!rig.f.controller.busy());
    QCOMPARE(rig.f.server.log(),
             QStringList{QStringLiteral("GET /api/products?search=abc&limit=200")});
    QCOMPARE(rig.f.controller.catalogue().productSearch(), QStringLiteral("abc"));
    // A search from elsewhere changes the list, not this field.
    awaitTask(rig.f.controller.catalogue().searchProducts(QStringLiteral("milk")));
    QCOMPARE(page.searchField()->text(), QStringLiteral("abc"));
}

// An empty answer shows the empty state with its title and message. The test then shows that a
// non-empty answer hides it and that an empty answer to a search text brings it back.
void ProductsPageTest::emptyAnswerShowsTheEmptyState() {
    PageRig rig(2, "[]");
    ProductsPage& page = *rig.page;
    QVERIFY(page.showsEmptyState());
    QCOMPARE(page.emptyState()->title(), QStringLiteral("لا توجد منتجات"));
    QCOMPARE(page.emptyState()->message(),
             QStringLiteral("أضف أول منتج أو غيّر عبارة البحث الحالية."));
    QVERIFY(page.searchField()->text().isEmpty());
    // Re-scripting the same route changes what the next list request gets.
    rig.f.server.onJson("GET", "/api/products", catalogue());
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    QVERIFY(!page.showsEmptyState());
    rig.f.server.onJson("GET", "/api/products", "[]");
    awaitTask(rig.f.controller.catalogue().searchProducts(QStringLiteral("zz")));
    QVERIFY(page.showsEmptyState());
}

void ProductsPageTest::longListHasTilesOnlyInView() {
    QList<QByteArray> items;
    // Price is 10 plus the id, so product 200 costs 210 and its label reads 210.00 دج.
    for (int id = 1; id <= 200; ++id) {
        items.append(fixtures::product(id, "منتج", 10 + id, id));
    }
    PageRig rig(2, fixtures::array(items));
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    ProductsPage& page = *rig.page;
    // How many whole tiles fit in the viewport. Allowing three extra below leaves room for partly
    // visible tiles while still catching a list that builds one tile per product.
    const int inView = page.list()->scrollArea()->viewport()->height() / ProductRowTile::tileHeight;
    const qsizetype made = page.findChildren<ProductRowTile*>().size();
    QVERIFY2(made <= inView + 3, qPrintable(QString::number(made)));
    QVERIFY(page.tileFor(1) != nullptr);
    QVERIFY(page.tileFor(200) == nullptr);

    QScrollBar* bar = page.list()->scrollArea()->verticalScrollBar();
    // Scrolling to the end must bring the last product's tile in and drop the first one.
    bar->setValue(bar->maximum());
    QVERIFY(page.tileFor(200) != nullptr);
    QVERIFY(page.tileFor(1) == nullptr);
    QCOMPARE(page.tileFor(200)->priceLabel()->text(), QStringLiteral("210.00 دج"));
    // The tile count is unchanged after the scroll, so the list reuses its tiles rather than
    // adding new ones.
    QCOMPARE(page.findChildren<ProductRowTile*>().size(), made);
    // `QRect::bottom()` is the top plus the height minus one, so adding one gives the tile's lower
    // edge. It must meet the content height exactly, leaving no gap or overflow below the last
    // product.
    QCOMPARE(page.tileFor(200)->geometry().bottom() + 1,
             page.list()->scrollArea()->widget()->height());
}

void ProductsPageTest::failedProfileLoadOpensNoDialog() {
    PageRig rig(2, catalogue());
    // The profile load fails with HTTP 500. The add task still ends without a failure; the error
    // is reported only through the controller's message, and no dialog opens.
    rig.f.server.onJson("GET", "/api/scale-barcode-profiles", "{}", 500);
    RunningTask<> adding(rig.page->addProduct());
    QTRY_VERIFY(adding.done);
    QVERIFY(!adding.failure);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(rig.f.controller.errorMessage(),
             std::optional(QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).")));
    // The failed load is the only request; no product save is tried.
    QCOMPARE(rig.f.server.log(), QStringList{QString::fromUtf8(kProfiles)});

    // The failure frees the next press.
    rig.f.server.onJson("GET", "/api/scale-barcode-profiles", "[]");
    // After the failure, the button becomes usable again and a press opens the add dialog.
    QVERIFY(clickWhenReady(rig.page->newProductButton()));
    QPointer<AddProductDialog> dialog = waitForModal<AddProductDialog>();
    QVERIFY(dialog);
    dialog->reject();
    QTRY_VERIFY(!dialog);
}

// The dialogs wait for the scale profiles: a second press or tap while they load opens no
// second dialog, and asks nothing more of the server.
void ProductsPageTest::aPressWhileTheProfilesLoadOpensNothing_data() {
    QTest::addColumn<bool>("firstOnNew");
    QTest::newRow("a tile tapped twice") << false;
    QTest::newRow("the new product button, then a tile") << true;
}

void ProductsPageTest::aPressWhileTheProfilesLoadOpensNothing() {
    QFETCH(bool, firstOnNew);
    PageRig rig(2, catalogue());
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    ProductsPage& page = *rig.page;
    const auto profileLoads = [&] {
        return rig.f.server.requestsTo("GET", "/api/scale-barcode-profiles").size();
    };
    const qsizetype before = profileLoads();

    // Holding the profile load keeps the first press waiting, so the second press lands while it
    // is still loading.
    auto gate = rig.f.server.hold("GET", "/api/scale-barcode-profiles");
    // The cast gives both branches of the conditional one pointer type, the button or the tile.
    QTest::mouseClick(firstOnNew ? static_cast<QWidget*>(page.newProductButton())
                                 : page.tileFor(3),
                      Qt::LeftButton);
    QTRY_COMPARE(profileLoads(), before + 1);
    // While profiles load, the new-product button is disabled.
    QVERIFY(!page.newProductButton()->isEnabled());
    QTest::mouseClick(page.tileFor(1), Qt::LeftButton);
    // For 200 ms after the second tap, no second profile load is sent.
    QVERIFY(nothingHappensWithin(200, [&] { return profileLoads() == before + 1; }));
    gate->open();
    QPointer<ProductFormDialog> dialog = waitForModal<ProductFormDialog>();
    QVERIFY(dialog);
    // The dialog that opens belongs to the first press: an add dialog for the button, an edit
    // dialog for the tile.
    QCOMPARE(qobject_cast<AddProductDialog*>(dialog.data()) != nullptr, firstOnNew);
    // No second dialog appears once the first is showing, so the ignored tap was not queued
    // either.
    QVERIFY(nothingHappensWithin(100, [] { return shownDialogs<ProductFormDialog>() == 1; }));
    dialog->reject();
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(page.newProductButton()->isEnabled());

    // Once the first dialog has closed, a tap works again and opens the tapped product, not the
    // one from the earlier tap.
    QTest::mouseClick(page.tileFor(1), Qt::LeftButton);
    dialog = waitForModal<ProductFormDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->form().name, QStringLiteral("حليب كامل الدسم"));
    dialog->reject();
    QTRY_VERIFY(!dialog);
}

void ProductsPageTest::addSendsTheProductThenItsPictureThenReloads() {
    PageRig rig(2, catalogue());
    // The page search is set to "x", so the reload after the add must repeat that search.
    awaitTask(rig.f.controller.catalogue().searchProducts(QStringLiteral("x")));
    rig.f.forget();
    // The create answer gives id 77, so the picture upload must go to that id's image path.
    rig.f.server.onJson("POST", "/api/products", fixtures::product(77, "شاي"), 201);
    rig.f.server.onJson("PUT", "/api/products/77/image",
                        fixtures::product(77, "شاي", 100, 0, R"("hasImage":true)"));
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("شاي أخضر.png"));
    QVERIFY(test_pictures::writePhoto(photo, "png", QSize(1600, 1200)));
    // The dialog's record: the new product and its picture as the dialog makes it ready.
    ProductDialogResult tea;
    tea.draft.name = QStringLiteral("شاي");
    tea.draft.sku = QStringLiteral("TEA-1");
    tea.draft.salePrice = 320;
    tea.draft.costPrice = 260.5;
    // The picture goes through the same processor the dialog uses, so the upload carries what a
    // real add would send.
    tea.image = awaitTask(ProductImageProcessor::fromFile(photo));
    // Stands in for the add dialog and answers it with the tea result, counting how often it was
    // offered and whether it was closed.
    AnsweringStandIn<AddProductDialog> adding({tea});

    awaitTask(rig.page->addProduct());
    QCOMPARE(adding.log->offered, 1);
    QVERIFY(adding.log->closed);
    QTRY_VERIFY(!rig.f.controller.busy());

    // The order is fixed: profiles, create, picture upload, then a reload with the remembered
    // search.
    QCOMPARE(rig.f.server.log(),
             (QStringList{QString::fromUtf8(kProfiles), QStringLiteral("POST /api/products"),
                          QStringLiteral("PUT /api/products/77/image"),
                          QStringLiteral("GET /api/products?search=x&limit=200")}));
    const Json body = bodyOf(rig.f.server.requestsTo("POST", "/api/products").at(0));
    QCOMPARE(body["name"].get<std::string>(), std::string("شاي"));
    QCOMPARE(body["costPrice"].get<double>(), 260.5);
    // The draft sets no opening stock, and the create body is expected to send 0.
    QCOMPARE(body["openingStock"].get<double>(), 0.0);
    const RecordedRequest upload = rig.f.server.requestsTo("PUT", "/api/products/77/image").at(0);
    // The upload's file name is expected with the non-ASCII stem turned into underscores and a
    // .jpg ending, even though the chosen file was a PNG.
    QVERIFY(upload.body.contains(R"(filename="________.jpg")"));
    // The multipart body carries the picture's leading bytes.
    QVERIFY(upload.body.contains("\xFF\xD8\xFF"));
}

// `stored` means the product already has a picture. The rows show that a removal sends a DELETE
// only when something is stored and no new picture replaces it. A new picture is uploaded instead
// of deleting first, and a picture chosen and then removed sends nothing. The update itself is
// sent in every row.
void ProductsPageTest::editPictureSteps_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("actions");  // "remove", "choose"
    QTest::addColumn<QStringList>("log");
    const QString put = QStringLiteral("PUT /api/products/3");
    const QString upload = QStringLiteral("PUT /api/products/3/image");
    const QString remove = QStringLiteral("DELETE /api/products/3/image");
    const QString reload = QStringLiteral("GET /api/products?search=&limit=200");
    QTest::newRow("no change still sends the update")
        << true << QStringList{} << QStringList{put, reload};
    QTest::newRow("stored picture removed")
        << true << QStringList{"remove"} << QStringList{put, remove, reload};
    QTest::newRow("removed, then another chosen")
        << true << QStringList{"remove", "choose"} << QStringList{put, upload, reload};
    QTest::newRow("chosen, then removed, nothing stored")
        << false << QStringList{"choose", "remove"} << QStringList{put, reload};
}

void ProductsPageTest::editPictureSteps() {
    QFETCH(bool, stored);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, log);
    // With a stored picture, the product carries the image flag and timestamp fields; without one,
    // it carries neither.
    const QByteArray cheese = fixtures::product(
        3, "جبن أحمر", 2400, 0,
        stored ? R"("hasImage":true,"imageUpdatedAtUtc":"2026-01-01T00:00:00Z")" : "");
    PageRig rig(2, fixtures::array({cheese}));
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    rig.f.server.onJson("PUT", "/api/products/3", cheese);
    rig.f.server.onJson("PUT", "/api/products/3/image", cheese);
    rig.f.server.on("DELETE", "/api/products/3/image", ScriptedResponse::empty(204));
    // Picture fetches get a 404 at once, so they finish quickly; they are filtered out of the log
    // below.
    rig.f.server.on("GET", "/api/products/3/image", ScriptedResponse::empty(404));
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("cheese.jpg"));
    QVERIFY(test_pictures::writePhoto(photo, "jpeg", QSize(300, 200)));
    // The chooser returns the written photo without showing a file dialog. It is reset in
    // `cleanup()`.
    OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });
    rig.f.forget();

    QTest::mouseClick(rig.page->tileFor(3), Qt::LeftButton);
    QPointer<EditProductDialog> dialog = waitForModal<EditProductDialog>();
    QVERIFY(dialog);
    // The remove button is shown only when a picture is stored.
    QCOMPARE(dialog->imageEditor()->removeButton()->isVisibleTo(dialog), stored);
    for (const QString& action : actions) {
        // A removal hides the remove button, restores the choose label and puts the preview in its
        // fallback state.
        if (action == u"remove") {
            QVERIFY(clickWhenReady(dialog->imageEditor()->removeButton()));
            QVERIFY(!dialog->imageEditor()->removeButton()->isVisibleTo(dialog));
            QCOMPARE(dialog->imageEditor()->chooseButton()->text(), QStringLiteral("اختيار صورة"));
            QCOMPARE(dialog->imageEditor()->preview()->state(), ProductImageView::State::Fallback);
        } else {
            QVERIFY(clickWhenReady(dialog->imageEditor()->chooseButton()));
            // Waits until the chosen file has been processed. Choosing clears any earlier removal
            // request, which is how the remove-then-choose row avoids a DELETE.
            QTRY_VERIFY(dialog->chosenImage().has_value() && !dialog->isProcessingImage());
            QVERIFY(!dialog->isRemovalRequested());
            QCOMPARE(dialog->imageEditor()->chooseButton()->text(),
                     QStringLiteral("استبدال الصورة"));
            QVERIFY(dialog->imageEditor()->removeButton()->isVisibleTo(dialog));
        }
    }
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(!dialog);
    // The page and the dialog fetch the stored picture on their own; the save's requests follow
    // the profile load.
    const auto saved = [&rig] {
        QStringList sent = rig.f.server.log();
        sent.removeIf(
            [](const QString& line) { return line.startsWith(u"GET /api/products/3/image"); });
        return sent.mid(1);
    };
    // Retried because the update, the picture step and the reload finish after the dialog has
    // closed.
    QTRY_COMPARE(saved(), log);
    QTRY_VERIFY(!rig.f.controller.busy());
}

// In a shop of 250 products, a save whose answer is lost is looked for under its barcode (its
// code without one): the product the server made or changed beyond the first 200 is told
// recorded, and the search the page shows stays the remembered one.
void ProductsPageTest::aLostSaveIsLookedUpByWhatIdentifiesIt_data() {
    // 0 stands for a new product; otherwise it is the id being edited. The look-up uses the
    // barcode when there is one and the code otherwise.
    QTest::addColumn<qint64>("edited");  // 0: a new product
    QTest::addColumn<std::optional<QString>>("barcode");
    QTest::addColumn<QString>("lookedUpBy");
    QTest::newRow("new, by its barcode")
        << qint64(0) << std::optional(QStringLiteral("6139000000017")) << "6139000000017";
    QTest::newRow("new, by its code") << qint64(0) << std::optional<QString>() << "NEW-251";
    QTest::newRow("the 250th, edited")
        << qint64(250) << std::optional(QStringLiteral("6130000000250")) << "6130000000250";
}

void ProductsPageTest::aLostSaveIsLookedUpByWhatIdentifiesIt() {
    QFETCH(qint64, edited);
    QFETCH(std::optional<QString>, barcode);
    QFETCH(QString, lookedUpBy);
    PageRig rig(2);
    LargeCatalogue shop;
    // Every list request is answered from the 250-product shop, applying the 200 limit.
    rig.f.server.on("GET", "/api/products",
                    [&](const RecordedRequest& r) { return shop.search(r); });
    const QByteArray path =
        edited ? "/api/products/" + QByteArray::number(edited) : QByteArray("/api/products");
    // Recorded, and the answer lost.
    rig.f.server.on(edited ? "PUT" : "POST", path, [&](const RecordedRequest& r) {
        // A new product gets id 251, one past the shop's last.
        shop.save(edited ? edited : 251, r);
        return ScriptedResponse::closeBeforeHead();
    });
    // Typed through the field so the page's own search, not a controller call, becomes the
    // remembered one.
    typeText(rig.page->searchField()->lineEdit(), QStringLiteral("حليب"));
    QTRY_COMPARE(rig.f.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    QTRY_VERIFY(!rig.f.controller.busy());
    QCOMPARE(rig.f.controller.catalogue().products().size(), 3);
    rig.f.forget();

    const QString name = edited ? QStringLiteral("منتج 250 معدل") : QStringLiteral("زيت جديد");
    const ProductDialogResult saved =
        productResult(name, edited ? QStringLiteral("P-250") : QStringLiteral("NEW-251"), barcode);
    if (edited) {
        // Index 249 holds id 250, a product beyond the first 200 of an unfiltered list.
        const Product before = productFromJson(toJsonBytes(shop.products.at(249)));
        AnsweringStandIn<EditProductDialog> editing({saved});
        awaitTask(rig.page->editProduct(before));
        QCOMPARE(editing.log->offered, 1);
        QVERIFY(editing.log->closed);
    } else {
        AnsweringStandIn<AddProductDialog> adding({saved});
        awaitTask(rig.page->addProduct());
        QCOMPARE(adding.log->offered, 1);
        QVERIFY(adding.log->closed);
    }
    QTRY_VERIFY(!rig.f.controller.busy());
    // The page notice must say the change was recorded despite the lost answer, naming the action
    // and the product.
    QVERIFY(AppNotice::current(rig.page.get()));
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             ChangeTexts::recordedAfterLostAnswer(
                 (edited ? QStringLiteral("تعديل المنتج «") : QStringLiteral("إنشاء المنتج «")) +
                 name + QStringLiteral("»")));
    QVERIFY(!rig.f.controller.errorMessage());
    // The remembered search is the one the field shows, and the list is its answer.
    QCOMPARE(rig.f.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    QCOMPARE(rig.page->searchField()->text(), QStringLiteral("حليب"));
    QCOMPARE(rig.f.controller.catalogue().products().size(), 3);
    // Exactly two list requests: the typed search, percent-encoded, and one look-up by the
    // identifier. No other list request is made, so the list shown stays the three results of the
    // typed search.
    const QStringList lists = rig.f.server.log().filter(QStringLiteral("GET /api/products?"));
    QCOMPARE(
        lists,
        (QStringList{QStringLiteral("GET /api/products?search=%D8%AD%D9%84%D9%8A%D8%A8&limit=200"),
                     QStringLiteral("GET /api/products?search=") + lookedUpBy +
                         QStringLiteral("&limit=200")}));
    // Editing leaves 250 products and creating adds exactly one, so the lost save was not
    // repeated.
    QCOMPARE(shop.products.size(), qsizetype(edited ? 250 : 251));
}

// The answer is lost and the server made nothing: the look-up finds no product, the dialog keeps
// the draft, and saving it again sends it once more.
void ProductsPageTest::aLostSaveTheServerDidNotMakeIsSentOnceMore() {
    // The first create is cut off without saving. The look-up by barcode then finds nothing,
    // because every shop barcode starts with 6130. The dialog is offered a second time and that
    // save succeeds.
    PageRig rig(2);
    LargeCatalogue shop;
    rig.f.server.on("GET", "/api/products",
                    [&](const RecordedRequest& r) { return shop.search(r); });
    int sent = 0;
    rig.f.server.on("POST", "/api/products", [&](const RecordedRequest& r) {
        if (++sent == 1) {
            return ScriptedResponse::closeBeforeHead();
        }
        // Only the second create reaches the shop, answered 201 with the saved product.
        return ScriptedResponse::json(201, toJsonBytes(shop.save(251, r)));
    });
    rig.f.forget();
    const ProductDialogResult saved = productResult(
        QStringLiteral("زيت جديد"), QStringLiteral("NEW-251"), QStringLiteral("6139000000017"));
    AnsweringStandIn<AddProductDialog> adding({saved, saved});
    awaitTask(rig.page->addProduct());
    QCOMPARE(adding.log->offered, 2);
    // The message shown with the second offer says the list was reloaded without showing this
    // change.
    QVERIFY(adding.log->shownAfterOffers.front().contains(
        QStringLiteral("أُعيد تحميل القائمة ولا تُظهر هذا التغيير")));
    QTRY_VERIFY(!rig.f.controller.busy());
    QCOMPARE(sent, 2);
    QCOMPARE(shop.products.size(), qsizetype(251));
    // One look-up by the barcode, made after the lost first send.
    QCOMPARE(rig.f.server.log().count(
                 QStringLiteral("GET /api/products?search=6139000000017&limit=200")),
             qsizetype(1));
}

// An edit whose answer is lost, found saved by its look-up, sends the picture the lost answer
// left unsent; the upload refused then is told beside the record, and the edit stays told
// recorded.
void ProductsPageTest::aLostEditTellsItsPictureStepBesideTheRecord() {
    PageRig rig(2);
    LargeCatalogue shop;
    rig.f.server.on("GET", "/api/products",
                    [&](const RecordedRequest& r) { return shop.search(r); });
    rig.f.server.on("PUT", "/api/products/250", [&](const RecordedRequest& r) {
        shop.save(250, r);
        return ScriptedResponse::closeBeforeHead();
    });
    // The edit is recorded and its answer lost, and the picture upload is then refused with 415.
    rig.f.server.onJson("PUT", "/api/products/250/image",
                        R"({"code":"unsupported_product_image"})", 415);
    rig.f.forget();
    const Product before = productFromJson(toJsonBytes(shop.products.at(249)));
    ProductDialogResult saved = productResult(QStringLiteral("منتج 250 معدل"),
                                              QStringLiteral("P-250"), before.barcode);
    saved.image = readyPicture();
    AnsweringStandIn<EditProductDialog> editing({saved});

    awaitTask(rig.page->editProduct(before));
    QCOMPARE(editing.log->offered, 1);
    QVERIFY(editing.log->closed);
    QTRY_VERIFY(!rig.f.controller.busy());
    // The picture is sent once, after the look-up finds the edit recorded.
    QCOMPARE(rig.f.server.requestsTo("PUT", "/api/products/250/image").size(), 1);
    QVERIFY(AppNotice::current(rig.page.get()));
    // The record text and the upload failure are joined by a newline in one notice.
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             ChangeTexts::recordedAfterLostAnswer(QStringLiteral("تعديل المنتج «منتج 250 معدل»")) +
                 QStringLiteral("\nتعذر رفع صورة المنتج: اختر صورة بصيغة JPEG أو PNG أو WebP."));
    QVERIFY(!rig.f.controller.errorMessage());
}

// A new product whose answer is lost, after which the server cannot be reached: the look-up
// that cannot connect leaves the save in doubt, its dialog open with the same draft. The retry,
// once the server is back, finds the product the lost send made (by its look-up, or by reading
// the list again when the server refuses the retry as a duplicate), gives it its picture and
// makes no second one.
void ProductsPageTest::aLostSaveWhoseLookUpCannotConnectStaysInDoubt_data() {
    QTest::addColumn<bool>("retryLookUpFails");
    QTest::newRow("the retry's look-up finds it") << false;
    QTest::newRow("the retry refused as a duplicate, then found") << true;
}

void ProductsPageTest::aLostSaveWhoseLookUpCannotConnectStaysInDoubt() {
    QFETCH(bool, retryLookUpFails);
    PageRig rig(2);
    LargeCatalogue shop;
    // The port is kept so the server can listen again at the same address the client uses.
    const quint16 port = rig.f.server.port();
    bool back = false;
    int lookUpsSinceBack = 0;
    // Once the server is back and `retryLookUpFails` is set, the first look-up gets a 500; every
    // other look-up searches the shop.
    rig.f.server.on("GET", "/api/products", [&](const RecordedRequest& r) {
        if (back && retryLookUpFails && ++lookUpsSinceBack == 1) {
            return ScriptedResponse::json(500, "{}");
        }
        return shop.search(r);
    });
    int posts = 0;
    // Every create answer is a duplicate refusal. The first send never gets it, because the hook
    // below cuts the connection.
    rig.f.server.on("POST", "/api/products", [&](const RecordedRequest&) {
        return ScriptedResponse::json(409, R"({"code":"duplicate_product_identifier"})");
    });
    // Recorded, and then the server is gone: the answer never comes, nor can anything connect.
    QObject::connect(&rig.f.server, &ScriptedHttpServer::requestReceived, &rig.f.server,
                     [&](int index) {
                         // On the first create, the product is saved, listening stops so new
                         // connections fail, and open connections close so the pending answer is
                         // cut. The look-up that follows cannot connect.
                         const RecordedRequest& request = rig.f.server.requests().at(index);
                         if (request.method == "POST" && request.path() == "/api/products" &&
                             ++posts == 1) {
                             shop.save(251, request);
                             rig.f.server.stopListening();
                             rig.f.server.closeAllConnections();
                         }
                     });
    rig.f.server.onJson("PUT", "/api/products/251/image",
                        fixtures::product(251, "x", 150, 0, R"("hasImage":true)"));
    rig.f.forget();
    ProductDialogResult saved = productResult(
        QStringLiteral("زيت جديد"), QStringLiteral("NEW-251"), QStringLiteral("6139000000017"));
    saved.image = readyPicture();
    AnsweringStandIn<AddProductDialog> adding({saved, saved});
    // Runs before the second offer, so the retry finds the server listening again.
    adding.log->beforeNextOffer = [&](int) {
        QVERIFY(rig.f.server.listen(port));
        back = true;
    };

    awaitTask(rig.page->addProduct());
    QCOMPARE(adding.log->offered, 2);
    // Not known: neither refused nor recorded.
    const QString doubt = adding.log->shownAfterOffers.value(0);
    // The first offer's message must start with the answer-lost opening and the action, and must
    // mention that the list could not be reloaded.
    QVERIFY2(doubt.startsWith(ChangeTexts::answerLostOpening +
                              QStringLiteral("إنشاء المنتج «زيت جديد». ")) &&
                 doubt.contains(QStringLiteral("تعذر تحميل القائمة من جديد")),
             qPrintable(doubt));
    QVERIFY(adding.log->closed);
    QTRY_VERIFY(!rig.f.controller.busy());
    QVERIFY(AppNotice::current(rig.page.get()));
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             QStringLiteral("تم إنشاء المنتج «زيت جديد». سجّل الخادم هذا التغيير في المحاولة "
                            "السابقة التي لم يصل ردها، وأُعيد تحميل القائمة وهي تُظهره."));
    // If the retry's look-up finds product 251, no second create is sent. If that look-up fails,
    // the create goes out, is refused as a duplicate, and the list is read again.
    QCOMPARE(posts, retryLookUpFails ? 2 : 1);
    // Either way, exactly one product was made and it got exactly one picture upload.
    QCOMPARE(shop.products.size(), qsizetype(251));
    QCOMPARE(rig.f.server.requestsTo("PUT", "/api/products/251/image").size(), 1);
    QVERIFY(!rig.f.controller.errorMessage());
}

void ProductsPageTest::renders() {
    PageRig rig(2, catalogue());
    awaitTask(rig.f.controller.catalogue().searchProducts({}));
    // Lets pending layout and paint events run so the grab shows the loaded list.
    QCoreApplication::processEvents();
    QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("products_page"))));
    QVERIFY(rig.page->tileFor(3)->grab().save(renderPath(QStringLiteral("products_tile"))));
    // A cashier page is rendered beside the editor's page; both rigs stay alive until the test
    // ends.
    PageRig cashier(3, catalogue());
    awaitTask(cashier.f.controller.catalogue().searchProducts({}));
    QCoreApplication::processEvents();
    QVERIFY(cashier.page->grab().save(renderPath(QStringLiteral("products_page_cashier"))));
    // No search is run, so the render shows the empty state from the empty answer.
    PageRig empty(2, "[]");
    QVERIFY(empty.page->grab().save(renderPath(QStringLiteral("products_page_empty"))));
}

ORVANE_TEST_MAIN(ProductsPageTest)
#include "test_products_page.moc"
}  // namespace test_products_page
