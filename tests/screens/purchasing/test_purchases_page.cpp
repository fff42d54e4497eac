// The purchases page over a fake store server: its first load, rows, header actions, the
// checks before the purchase dialog, and recording through the dialog.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/catalogue_feature.h"
#include "app/purchasing_feature.h"
#include "screens/purchasing/purchase_dialog.h"
#include "screens/purchasing/purchase_done_dialog.h"
#include "screens/purchasing/purchases_page.h"
#include "screens/purchasing/purchasing_rig.h"
#include "support/answering_dialog.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "widgets/list_tile.h"
#include "widgets/option_dropdown.h"
#include "widgets/virtual_tile_list.h"

namespace test_purchases_page {

using purchasing::Rig;

namespace {

// Each Page owns a fresh Rig and a purchases page parented to the Rig's window. Creating the page
// starts its first load by itself.
struct Page {
    Rig rig;
    QPointer<PurchasesPage> page;

    // With load true, the constructor waits until the controller is idle and both server purchases
    // are in, then clears the log so each test sees only its own requests. With load false, the
    // first load is left for the test to watch.
    explicit Page(bool load = true) {
        page = new PurchasesPage(rig.controller, rig.window.get());
        page->resize(rig.window->size());
        page->show();
        if (load) {
            // QTRY_VERIFY keeps the event loop running until the condition holds or its timeout
            // passes, so the page's asynchronous loads can finish.
            QTRY_VERIFY(!rig.controller.busy() &&
                        rig.controller.purchasing().purchases().size() == 2);
            rig.forget();
        }
    }

    // value() gives null for an index that is not built yet, so callers can poll until a row
    // appears.
    ListTile* row(int index) const {
        return qobject_cast<ListTile*>(page->list()->tiles().value(index));
    }

    // Starts a purchase from the header, its dialog answering one line of the first product
    // from the first supplier.
    void recordOneLine() {
        // The draft buys 40 of the first catalogue product at 121.25 from the first purchase
        // supplier. The POST body checked later carries exactly these values.
        PurchaseDraft draft;
        draft.supplier = rig.controller.purchasing().purchaseSuppliers().front();
        draft.lines = {
            PurchaseLineDraft{rig.controller.catalogue().products().front(), 40, 121.25}};
        recording = std::make_unique<AnsweringStandIn<PurchaseDialog>>(QList<PurchaseDraft>{draft});
        QVERIFY(clickWhenReady(page->createButton()));
    }
    std::unique_ptr<AnsweringStandIn<PurchaseDialog>> recording;
};

}  // namespace

class PurchasesPageTest : public QObject {
    Q_OBJECT

private slots:
    void firstLoadTakesEverySupplierThenThePurchases();
    void theFirstLoadLeavesTheSuppliersPageSearch();
    void rowsShowTheServersPurchases();
    void headerActionsWaitForTheController();
    void refreshReloadsThePurchasesOnly();
    void nothingToBuyFromOrNothingToBuy();
    void aRecordedPurchaseShowsItsNumber();
    void aPurchaseRecordedWhoseReloadFailsStillShowsItsNumber();
    void aFailedPurchaseShowsNoResult();
    void renders();
};

void PurchasesPageTest::firstLoadTakesEverySupplierThenThePurchases() {
    Page p(false);
    // The first load asks for every supplier, with an empty search, before asking for up to 200
    // purchases.
    QTRY_COMPARE(p.rig.requests(),
                 (QStringList{"GET /api/suppliers?search=", "GET /api/purchases?limit=200"}));
    QTRY_VERIFY(!p.rig.controller.busy());
    // The frame's one first load: nothing more comes on its own.
    QCoreApplication::processEvents();
    QCOMPARE(p.rig.requests().size(), 2);

    // A failed supplier load skips the purchases.
    Page failing(false);
    // The failing route is registered right after the page is built. The expected log shows that
    // the page's first supplier request already gets the 500.
    failing.rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    QTRY_VERIFY(!failing.rig.controller.busy() && !failing.rig.requests().isEmpty());
    // With the supplier load failed, the purchases are never asked for, and the controller is left
    // holding an error.
    QCOMPARE(failing.rig.requests(), QStringList{"GET /api/suppliers?search="});
    QVERIFY(failing.rig.controller.errorMessage());
}

// Pages are made when first opened: a search on the suppliers page may come first. The
// purchases page's first load takes every supplier for itself and leaves that search, its list
// and its refresh as they were.
void PurchasesPageTest::theFirstLoadLeavesTheSuppliersPageSearch() {
    Rig rig;
    const QByteArray found = fixtures::array({purchasing::supplier(2, "ملبنة الصومام", 1500)});
    const QByteArray every =
        fixtures::array({purchasing::supplier(1, "مطاحن الهضاب", 1700),
                         purchasing::supplier(2, "ملبنة الصومام", 1500),
                         purchasing::supplier(4, "شركة التوابل القديمة", 0, false)});
    // The empty search gets all three suppliers and any other search gets the single match, so the
    // checks below can tell which search each load used.
    rig.server.on("GET", "/api/suppliers", [&](const RecordedRequest& request) {
        return ScriptedResponse::json(200, request.query() == "search=" ? every : found);
    });
    // A suppliers-page search made before the purchases page exists.
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("ملبنة")));
    rig.forget();

    QPointer<PurchasesPage> page = new PurchasesPage(rig.controller, rig.window.get());
    page->show();
    QTRY_VERIFY(!rig.controller.busy() && rig.controller.purchasing().purchases().size() == 2);
    QCOMPARE(rig.requests(),
             (QStringList{"GET /api/suppliers?search=", "GET /api/purchases?limit=200"}));
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("ملبنة"));
    // The searched list keeps its one match, while the purchase supplier list holds all three, the
    // inactive one included.
    QCOMPARE(rig.controller.purchasing().suppliers().size(), 1);
    QCOMPARE(rig.controller.purchasing().purchaseSuppliers().size(), 3);
    // The suppliers page's refresh still asks for its own search.
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::suppliers));
    // The query is not the empty search, so the refresh kept the suppliers page's own search.
    QCOMPARE(rig.requests(),
             QStringList{"GET /api/suppliers?search=%D9%85%D9%84%D8%A8%D9%86%D8%A9"});
    QCOMPARE(rig.controller.purchasing().suppliers().size(), 1);
    // The purchase dialog offers every active supplier.
    QVERIFY(clickWhenReady(page->createButton()));
    QPointer<PurchaseDialog> dialog = waitForModal<PurchaseDialog>();
    QVERIFY(dialog);
    // Two of the three suppliers: the inactive one is left out.
    QCOMPARE(dialog->supplierField()->count(), 2);
    dialog->reject();
    QTRY_VERIFY(!dialog);
    delete page;
}

void PurchasesPageTest::rowsShowTheServersPurchases() {
    Page p;
    QVERIFY(p.page->list()->isVisible());
    QTRY_VERIFY(p.row(1) != nullptr);
    // The lead shows the purchase number, and the title shows the supplier's name.
    QCOMPARE(p.row(0)->lead(), QStringLiteral("P20260301-0003"));
    QCOMPARE(p.row(0)->title(), QStringLiteral("مطاحن الهضاب"));
    // 08:30 UTC is 09:30 here.
    QCOMPARE(purchasing::shown(p.row(0)->subtitle()),
             QStringLiteral("2026-03-01 09:30 • 2 منتج • فاتورة MH-2291"));
    // The second row has no invoice, so its subtitle ends after the item count.
    QCOMPARE(purchasing::shown(p.row(1)->subtitle()), QStringLiteral("2026-03-01 09:30 • 1 منتج"));
    // The row total is shown with two decimals and the currency.
    QCOMPARE(p.row(0)->findChild<QLabel*>(QStringLiteral("purchaseRowTotal"))->text(),
             QStringLiteral("4200.00 دج"));

    // Registering the route again with an empty array and reloading switches the page to its empty
    // state.
    p.rig.server.onJson("GET", "/api/purchases", "[]");
    awaitTask(p.rig.controller.purchasing().loadPurchases());
    QVERIFY(p.page->emptyState()->isVisible());
    QCOMPARE(p.page->emptyState()->title(), QStringLiteral("لا توجد مشتريات مسجلة"));
}

void PurchasesPageTest::headerActionsWaitForTheController() {
    Page p;
    // hold keeps the purchases request unanswered until gate->open(), so the page can be inspected
    // while the controller is busy.
    const auto gate = p.rig.server.hold("GET", "/api/purchases");
    RunningTask<void> loading(p.rig.controller.purchasing().loadPurchases());
    QVERIFY(p.rig.controller.busy());
    // Both header buttons stay disabled for as long as the controller is busy.
    QVERIFY(!p.page->refreshButton()->isEnabled());
    QVERIFY(!p.page->createButton()->isEnabled());
    gate->open();
    QTRY_VERIFY(loading.done);
    // Once the held load finishes, both buttons are enabled again.
    QVERIFY(p.page->refreshButton()->isEnabled() && p.page->createButton()->isEnabled());
}

void PurchasesPageTest::refreshReloadsThePurchasesOnly() {
    Page p;
    QVERIFY(clickWhenReady(p.page->refreshButton()));
    // Only the purchases are asked for again; the suppliers are not.
    QTRY_COMPARE(p.rig.requests(), QStringList{"GET /api/purchases?limit=200"});
}

void PurchasesPageTest::nothingToBuyFromOrNothingToBuy() {
    Page p;
    // Only inactive suppliers and no products: the supplier check comes first.
    p.rig.server.onJson("GET", "/api/suppliers",
                        fixtures::array({purchasing::supplier(4, "قديم", 600, false)}));
    // Only the purchase supplier list is reloaded, which the create button checks before anything
    // else.
    awaitTask(p.rig.controller.purchasing().loadPurchaseSuppliers());
    p.rig.server.onJson("GET", "/api/products", "[]");
    // A search that matches nothing leaves the controller's product list empty.
    awaitTask(p.rig.controller.catalogue().searchProducts(QStringLiteral("لا شيء")));
    QVERIFY(clickWhenReady(p.page->createButton()));
    QTRY_VERIFY(AppNotice::current(p.rig.window.get()) != nullptr);
    // The refusal is shown as a notice, and no dialog is opened.
    QCOMPARE(AppNotice::current(p.rig.window.get())->text(), PurchasesPage::noActiveSupplierText);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // An active supplier, but the controller's product list is empty (a search on another
    // page found nothing), although the dialog would search the whole catalogue.
    p.rig.server.onJson("GET", "/api/suppliers",
                        fixtures::array({purchasing::supplier(2, "ملبنة", 0)}));
    awaitTask(p.rig.controller.purchasing().loadPurchaseSuppliers());
    QVERIFY(clickWhenReady(p.page->createButton()));
    QTRY_COMPARE(AppNotice::current(p.rig.window.get())->text(), PurchasesPage::noProductsText);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Neither refusal sent a purchase.
    QVERIFY(p.rig.server.requestsTo("POST", "/api/purchases").isEmpty());
}

void PurchasesPageTest::aRecordedPurchaseShowsItsNumber() {
    Page p;
    // The dialog offers the active suppliers only.
    QVERIFY(clickWhenReady(p.page->createButton()));
    QPointer<PurchaseDialog> dialog = waitForModal<PurchaseDialog>();
    QVERIFY(dialog);
    // Two of the three suppliers: the inactive one is not offered.
    QCOMPARE(dialog->supplierField()->count(), 2);
    // The entry starts on the controller's first loaded product.
    QCOMPARE(dialog->entryProduct().id, p.rig.controller.catalogue().products().front().id);
    dialog->reject();
    QTRY_VERIFY(!dialog);
    // A cancelled dialog records nothing.
    QVERIFY(p.rig.server.requestsTo("POST", "/api/purchases").isEmpty());

    p.recordOneLine();
    // The longer wait leaves time for the purchase request and the work that follows it before the
    // result dialog appears.
    QPointer<PurchaseDoneDialog> done = waitForModal<PurchaseDoneDialog>(8000);
    QVERIFY(done);
    QCOMPARE(done->numberLabel()->text(), QStringLiteral("P20260301-0009"));
    // 4850 is the total in the server's answer. The line sent, 40 × 121.25, comes to the same
    // amount.
    QCOMPARE(done->totalLabel()->text(), QStringLiteral("4850.00 دج"));
    QCOMPARE(done->numberLabel()->layoutDirection(), Qt::LeftToRight);
    // Told once: by the result dialog, not by a notice beside it.
    QVERIFY(AppNotice::current(p.rig.window.get()) == nullptr);
    const Json body = bodyOf(p.rig.server.requestsTo("POST", "/api/purchases").front());
    QCOMPARE(body.at("supplierId"), Json(1));
    QCOMPARE(body.at("items").at(0).at("quantity").get<double>(), 40.0);
    QCOMPARE(body.at("items").at(0).at("unitCost").get<double>(), 121.25);
    // OK closes the result dialog, and no notice follows it.
    QVERIFY(clickWhenReady(done->okButton()));
    QTRY_VERIFY(!done);
    QVERIFY(AppNotice::current(p.rig.window.get()) == nullptr);
}

void PurchasesPageTest::aPurchaseRecordedWhoseReloadFailsStillShowsItsNumber() {
    Page p;
    // Only the purchase list route fails. The POST keeps its 201 answer, so the purchase is still
    // recorded.
    p.rig.server.onJson("GET", "/api/purchases", "{}", 500);
    p.recordOneLine();
    // Recorded: the number shows, and the banner will tell that the list is not fresh.
    QPointer<PurchaseDoneDialog> done = waitForModal<PurchaseDoneDialog>(8000);
    QVERIFY(done);
    QCOMPARE(done->numberLabel()->text(), QStringLiteral("P20260301-0009"));
    // The controller's error comes from the failed reload, not from the recording.
    QCOMPARE(p.rig.controller.errorMessage(),
             std::optional(QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).")));
    done->accept();
    QTRY_VERIFY(!done);
}

void PurchasesPageTest::aFailedPurchaseShowsNoResult() {
    Page p;
    // A 404 with an error code. The controller shows its own message for that code, not the
    // server's message field.
    p.rig.server.onJson("POST", "/api/purchases", R"({"code":"supplier_not_found","message":"x"})",
                        404);
    p.recordOneLine();
    QTRY_VERIFY(p.rig.controller.errorMessage().has_value());
    QTRY_VERIFY(!p.rig.controller.busy());
    // Waits 300 ms for a result dialog that must not appear.
    QVERIFY(waitForModal<PurchaseDoneDialog>(300) == nullptr);
    QCOMPARE(p.rig.controller.errorMessage(),
             std::optional(QStringLiteral("المورد غير موجود أو غير مفعل.")));
}

void PurchasesPageTest::renders() {
    Page p;
    QTRY_VERIFY(p.row(1) != nullptr);
    // Grabs the page with both rows, then again with the empty state after an empty reload.
    QVERIFY(p.page->grab().save(renderPath(QStringLiteral("purchases_page"))));
    p.rig.server.onJson("GET", "/api/purchases", "[]");
    awaitTask(p.rig.controller.purchasing().loadPurchases());
    QVERIFY(p.page->grab().save(renderPath(QStringLiteral("purchases_page_empty"))));
    // The result dialog is built directly from a result here, not through a recording, and is
    // deleted by hand once rendered.
    auto* done = new PurchaseDoneDialog(PurchaseResult{QStringLiteral("P20260301-0009"), 4850},
                                        p.rig.window.get());
    done->open();
    QVERIFY(QTest::qWaitForWindowExposed(done));
    renderOver(p.rig.window.get(), done, QStringLiteral("purchase_done_dialog"));
    delete done;
}

ORVANE_TEST_MAIN(PurchasesPageTest)
#include "test_purchases_page.moc"
}  // namespace test_purchases_page
