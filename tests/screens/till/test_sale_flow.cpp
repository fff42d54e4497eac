/*
 * Runs sales end to end on the till page. It scans a piece barcode and a scale-label barcode,
 * weighs a product by hand, pays mixed and prints. It also checks that a scan moves nothing on the
 * page, that an unmatched code stays selected, that a failed print is reported in a notice, and
 * that a lost sale answer is followed by resending the same sale. ControllerFixture scripts the
 * server's routes, resolveAnswer answers barcode resolution by the request body, and ShownHome
 * shows the home screen. Tests drive the widgets with key and mouse events, or replace dialogs
 * with AnsweringStandIn. Gates from server.hold keep a request waiting while the test looks at the
 * page.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "screens/shell/home_screen.h"
#include "screens/till/manual_weight_dialog.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/till/sale_done_dialog.h"
#include "services/receipt_printer.h"
#include "support/answering_dialog.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_print_program.h"
#include "support/shown_home.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "screens/till/cart_panel.h"
#include "widgets/product_card.h"

namespace test_sale_flow {

namespace {

// These ids are shared by the product fixtures, resolveAnswer and saleDetailsJson. The two
// barcodes below are the only codes resolveAnswer matches.
constexpr int pieceId = 5;
constexpr int manualId = 6;
constexpr int labelId = 7;
const QByteArray pieceBarcode = "613000005";
const QByteArray labelBarcode = "2200007012340";

// A piece product at 120. It makes up the whole sale in the single-product tests, hence the
// payment of 120.
QByteArray pieceProduct() {
    return fixtures::product(pieceId, "حليب", 120, 10);
}
// A measured product that may be weighed by hand, at 200 per unit. 0.5 of it gives the 100 line in
// saleDetailsJson.
QByteArray manualProduct() {
    return fixtures::product(manualId, "تفاح", 200, 10,
                             R"("measureMode":1,"unitName":"كغ","allowManualMeasure":true)");
}
// A measured product that cannot be weighed by hand, so it reaches the cart only through its scale
// label.
QByteArray labelProduct() {
    return fixtures::product(labelId, "جبن", 300, 10,
                             R"("measureMode":1,"unitName":"كغ","allowManualMeasure":false)");
}

// Reads "barcode" from the body, defaulting to empty. The label code resolves as a scale barcode
// with quantity 1.234 and an embedded total of 370.2, which is 1.234 × 300. The piece code
// resolves plainly. Any other code returns matched false and echoes the code.
ScriptedResponse resolveAnswer(const RecordedRequest& request) {
    const QByteArray barcode = QByteArray::fromStdString(bodyOf(request).value("barcode", ""));
    if (barcode == labelBarcode) {
        return ScriptedResponse::json(
            200, R"({"matched":true,"isScaleBarcode":true,"barcode":")" + labelBarcode +
                     R"(","quantity":1.234,"profileId":1,"profileName":"ميزان","plu":"00007",)"
                     R"("embeddedTotal":370.2,"valueKind":1,"product":)" +
                     labelProduct() + "}");
    }
    if (barcode == pieceBarcode) {
        return ScriptedResponse::json(200, R"({"matched":true,"isScaleBarcode":false,"barcode":")" +
                                               pieceBarcode + R"(","product":)" + pieceProduct() +
                                               "}");
    }
    return ScriptedResponse::json(
        200, R"({"matched":false,"isScaleBarcode":false,"barcode":")" + barcode + R"("})");
}

// Sale 900 as the server returns it. The lines are 120 + 370.2 + 100 = 590.2, the payments 300 +
// 290.2 = 590.2, and the 500 received minus the 300 cash part leaves the 200 change. The print
// test composes the expected receipt from this same JSON.
QByteArray saleDetailsJson() {
    return R"({"id":900,"saleNumber":"S-000123","soldAtUtc":"2026-12-15T10:15:00.250Z",)"
           R"("cashierName":"Sara","registerName":"Till 1","status":1,"subtotal":590.2,)"
           R"("discountAmount":0,"total":590.2,"returnedAmount":0,"netTotal":590.2,"items":[)"
           R"({"saleItemId":1,"productId":5,"productName":"حليب","sku":"SKU5","quantity":1,)"
           R"("returnedQuantity":0,"unitPrice":120,"lineTotal":120,"measureMode":0,)"
           R"("unitName":"قطعة","priceBasisQuantity":1},)"
           R"({"saleItemId":2,"productId":7,"productName":"جبن","sku":"SKU7","quantity":1.234,)"
           R"("returnedQuantity":0,"unitPrice":300,"lineTotal":370.2,"measureMode":1,)"
           R"("unitName":"كغ","priceBasisQuantity":1,"sourceScaleBarcode":"2200007012340",)"
           R"("scaleBarcodeProfileId":1,"embeddedTotal":370.2},)"
           R"({"saleItemId":3,"productId":6,"productName":"تفاح","sku":"SKU6","quantity":0.5,)"
           R"("returnedQuantity":0,"unitPrice":200,"lineTotal":100,"measureMode":1,)"
           R"("unitName":"كغ","priceBasisQuantity":1}],)"
           R"("payments":[{"method":1,"amount":300},{"method":2,"amount":290.2}],)"
           R"("cashReceived":500,"changeDue":200})";
}

// Counts the moves and resizes of some widgets and of everything above them.
class GeometryWatch : public QObject {
public:
    // Walks from each widget up to, but not including, top, and filters each ancestor once even
    // when several widgets share it. A widget not under top is walked to the root.
    GeometryWatch(const QList<QWidget*>& widgets, QWidget* top) {
        for (QWidget* w : widgets) {
            for (QWidget* up = w; up != nullptr && up != top; up = up->parentWidget()) {
                if (!watched_.contains(up)) {
                    watched_.append(up);
                    up->installEventFilter(this);
                }
            }
        }
    }
    QStringList changed() const { return changed_; }

protected:
    // Records each move and resize as ClassName#objectName. Returning false lets the event carry
    // on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            changed_.append(QString::fromLatin1(watched->metaObject()->className()) + u'#' +
                            watched->objectName());
        }
        return false;
    }

private:
    QList<QWidget*> watched_;
    QStringList changed_;
};

}  // namespace

class SaleFlowTest : public QObject {
    Q_OBJECT

private slots:
    void scanWeighPayAndPrint();
    void aScanMovesNothingElseOnThePage();
    void aCodeLeftInTheFieldIsReplacedByTheNextScan_data();
    void aCodeLeftInTheFieldIsReplacedByTheNextScan();
    void aReceiptThatIsNotPrintedIsTold_data();
    void aReceiptThatIsNotPrintedIsTold();
    void aLostSaleAnswerSaysConfirmingAgainIsSafe();
    void aDialogLeftInDoubtRepeatsThePaymentItSent();
};

void SaleFlowTest::scanWeighPayAndPrint() {
#if !defined(Q_OS_LINUX)
    // On other platforms the test is skipped, because FakePrintProgram cannot take the place of
    // the print program there.
    QSKIP("the print program is replaceable on Linux only");
#endif
    FakePrintProgram printer;
    QVERIFY(printer.isValid());

    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({pieceProduct(), manualProduct(), labelProduct()}));
    fixture.server.on("POST", "/api/scale-barcodes/resolve", resolveAnswer);
    fixture.server.onJson("POST", "/api/sales", saleResultJson(900));
    fixture.server.onJson("GET", "/api/sales/900", saleDetailsJson());
    fixture.logIn(true);
    AppController& controller = fixture.controller;

    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    PosPage* page = home.posPage();
    QVERIFY(page);
    QLineEdit* scan = page->scanField()->lineEdit();

    // The piece product: one line, the field emptied.
    typeInto(scan, QString::fromLatin1(pieceBarcode));
    QTest::keyClick(scan, Qt::Key_Return);
    // Each qWaitFor polls for up to 3 seconds while processing events, since resolution and the
    // cart update happen asynchronously.
    QVERIFY(QTest::qWaitFor([&] { return controller.sale().cart().size() == 1; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return scan->text().isEmpty(); }, 3000));
    // The scan ends with a reload of the products; the page ignores taps while it runs.
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
    QCOMPARE(controller.sale().cart().at(0)->product.id, pieceId);
    QCOMPARE(controller.sale().cart().at(0)->quantity, 1.0);
    QVERIFY(!controller.sale().cart().at(0)->isScaleLabel());

    // The scale label: a measured line carrying the label.
    typeInto(scan, QString::fromLatin1(labelBarcode));
    QTest::keyClick(scan, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return controller.sale().cart().size() == 2; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return scan->text().isEmpty(); }, 3000));
    // The scan ends with a reload of the products; the page ignores taps while it runs.
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
    {
        const CartLinePtr line = controller.sale().cart().at(1);
        QCOMPARE(line->product.id, labelId);
        // The quantity comes from the label's resolution (1.234), not from a default of 1.
        QCOMPARE(line->quantity, 1.234);
        QCOMPARE(line->sourceScaleBarcode,
                 std::optional<QString>(QString::fromLatin1(labelBarcode)));
        QCOMPARE(line->scaleBarcodeProfileId, std::optional<qint64>(1));
        QCOMPARE(line->embeddedTotal, std::optional<double>(370.2));
    }

    // The weighed product by hand: the weight dialog asks for it.
    Product manual;
    for (const Product& product : controller.catalogue().products()) {
        if (product.id == manualId) {
            manual = product;
        }
    }
    QCOMPARE(manual.id, manualId);
    QVERIFY(manual.isWeighed() && manual.allowManualMeasure);
    // RunningTask lets addProductToCart run while the test answers its weight dialog.
    RunningTask adding(page->addProductToCart(manual));
    QPointer<ManualWeightDialog> weighing = waitForModal<ManualWeightDialog>();
    QVERIFY(weighing);
    auto* weightField = weighing->findChild<AppTextField*>(QStringLiteral("manualWeightField"));
    QVERIFY(weightField);
    typeInto(weightField->lineEdit(), QStringLiteral("0.5"));
    auto* weightConfirm = weighing->findChild<QPushButton*>(QStringLiteral("manualWeightConfirm"));
    QVERIFY(weightConfirm);
    QTest::mouseClick(weightConfirm, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return adding.done; }, 3000));
    QVERIFY(!adding.failure);
    QCOMPARE(controller.sale().cart().size(), 3);
    QCOMPARE(controller.sale().cart().at(2)->product.id, manualId);
    QCOMPARE(controller.sale().cart().at(2)->quantity, 0.5);
    QVERIFY(!controller.sale().cart().at(2)->isScaleLabel());
    // 120 + 370.2 + 100, matching the details the server returns.
    QCOMPARE(controller.sale().subtotal(), 590.2);

    // Checkout: mixed payment with a typed cash part.
    fixture.forget();
    RunningTask selling(page->completeSale());
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    auto* mixed = paying->findChild<QPushButton*>(QStringLiteral("checkoutMethodMixed"));
    QVERIFY(mixed);
    QTest::mouseClick(mixed, Qt::LeftButton);
    auto* cashPart = paying->findChild<AppTextField*>(QStringLiteral("checkoutCashPart"));
    auto* received = paying->findChild<AppTextField*>(QStringLiteral("checkoutReceived"));
    QVERIFY(cashPart && received);
    QVERIFY(cashPart->isVisible());
    // 300 of 590.2 is paid in cash and the remaining 290.2 by the other method. Receiving 500
    // leaves 200 change.
    typeInto(cashPart->lineEdit(), QStringLiteral("300"));
    typeInto(received->lineEdit(), QStringLiteral("500"));
    auto* payConfirm = paying->findChild<QPushButton*>(QStringLiteral("checkoutConfirm"));
    QVERIFY(payConfirm);
    QTest::mouseClick(payConfirm, Qt::LeftButton);

    // The sale is recorded; print its receipt.
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>();
    QVERIFY(done);
    // By the time the sale-done dialog is up, the payment dialog is closed or deleted.
    QVERIFY(!paying || !paying->isVisible());
    QCOMPARE(done->saleNumberLabel()->text().contains(QStringLiteral("S-000123")), true);
    auto* print = done->findChild<QPushButton*>(QStringLiteral("saleDonePrint"));
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
    // The task ends only after printing, so this wait is longer than the others.
    QVERIFY(QTest::qWaitFor([&] { return selling.done; }, 8000));
    QVERIFY(!selling.failure);

    // The request: three items, two payments.
    const QList<RecordedRequest> sales = fixture.server.requestsTo("POST", "/api/sales");
    QCOMPARE(sales.size(), 1);
    const Json body = bodyOf(sales.front());
    QCOMPARE(body["registerId"].get<qint64>(), qint64(ControllerFixture::registerId));
    QCOMPARE(body["cashSessionId"].get<qint64>(), qint64(ControllerFixture::cashSessionId));
    QCOMPARE(body["cashReceived"].get<double>(), 500.0);
    QCOMPARE(body["discountAmount"].get<double>(), 0.0);
    const Json& items = body["items"];
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0]["productId"].get<qint64>(), qint64(pieceId));
    QCOMPARE(items[0]["quantity"].get<double>(), 1.0);
    // The piece line sends null label fields rather than leaving them out.
    QVERIFY(items[0]["sourceScaleBarcode"].is_null());
    QVERIFY(items[0]["scaleBarcodeProfileId"].is_null());
    QCOMPARE(items[1]["productId"].get<qint64>(), qint64(labelId));
    QCOMPARE(items[1]["quantity"].get<double>(), 1.234);
    QCOMPARE(QString::fromStdString(items[1]["sourceScaleBarcode"].get<std::string>()),
             QString::fromLatin1(labelBarcode));
    QCOMPARE(items[1]["scaleBarcodeProfileId"].get<qint64>(), qint64(1));
    QCOMPARE(items[2]["productId"].get<qint64>(), qint64(manualId));
    QCOMPARE(items[2]["quantity"].get<double>(), 0.5);
    QVERIFY(items[2]["sourceScaleBarcode"].is_null());
    const Json& payments = body["payments"];
    QCOMPARE(payments.size(), size_t(2));
    QCOMPARE(payments[0]["method"].get<int>(), 1);
    QCOMPARE(payments[0]["amount"].get<double>(), 300.0);
    QCOMPARE(payments[1]["method"].get<int>(), 2);
    QCOMPARE(payments[1]["amount"].get<double>(), 290.2);
    // The details are fetched once, for the receipt.
    QCOMPARE(fixture.server.requestsTo("GET", "/api/sales/900").size(), 1);

    // The cart is empty, the print program got the receipt and its file is gone.
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(!controller.sale().pendingSaleRequestId());
    QVERIFY(scan->text().isEmpty());
    const SaleDetails details = SaleDetails::fromJson(Json::parse(saleDetailsJson().toStdString()));
    // The printed text must equal what ReceiptPrinter composes from the same details.
    QCOMPARE(printer.printedText(), std::optional<QString>(ReceiptPrinter::composeText(details)));
    QVERIFY(printer.leftoverFiles().isEmpty());
    // The sale-done dialog is deleted once printing ends.
    QTRY_VERIFY(!done);
}

// A scan adds its line and changes the figures; the busy line while the code is resolved, the
// first line replacing the empty cart and the cart emptied again move and resize nothing else.
void SaleFlowTest::aScanMovesNothingElseOnThePage() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({pieceProduct(), labelProduct()}));
    fixture.server.on("POST", "/api/scale-barcodes/resolve", resolveAnswer);
    fixture.logIn(true);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    PosPage* page = home.posPage();
    QVERIFY(page);
    auto* grid = page->findChild<ProductsGrid*>();
    auto* cart = page->findChild<CartPanel*>(QStringLiteral("cartPanel"));
    auto* busyBar = home.findChild<QWidget*>(QStringLiteral("busyBar"));
    QVERIFY(grid && cart && busyBar);
    QVERIFY(cart->isVisible());
    QLineEdit* scan = page->scanField()->lineEdit();
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
    settle();

    // The grid, the cart, the scan field and the checkout button, whose places in the home screen
    // must stay fixed.
    const QList<QWidget*> kept{grid, cart, page->scanField(), cart->checkoutButton()};
    const auto places = [&] {
        QList<QRect> list;
        for (QWidget* w : kept) {
            list.append(QRect(w->mapTo(&home, QPoint(0, 0)), w->size()));
        }
        return list;
    };
    const QList<QRect> before = places();
    // The watch is installed after the first snapshot, so changes made while setting up are not
    // counted.
    GeometryWatch watch(kept, &home);

    for (const QByteArray& code : {pieceBarcode, labelBarcode}) {
        // Holding the resolve answer keeps the busy state up long enough to compare places during
        // it.
        const std::shared_ptr<ResponseGate> gate =
            fixture.server.hold("POST", "/api/scale-barcodes/resolve");
        typeInto(scan, QString::fromLatin1(code));
        QTest::keyClick(scan, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return busyBar->isVisible(); }, 3000));
        settle();
        QCOMPARE(places(), before);
        gate->open();
        // The size is 1 in both rounds, because the cart is cleared at the end of each.
        QVERIFY(QTest::qWaitFor([&] { return controller.sale().cart().size() == 1; }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
        settle();
        QVERIFY(!cart->showsEmptyState());
        QCOMPARE(places(), before);
        controller.sale().clearCart();
        settle();
        QVERIFY(cart->showsEmptyState());
        QCOMPARE(places(), before);
    }
    // No move or resize event reached the watched widgets or any of their ancestors below the home
    // screen.
    QCOMPARE(watch.changed(), QStringList());
}

// A code that finds no product, or several, stays in the field selected, so that the scanner's
// next code replaces it instead of being typed after it. Typing during the scan, or a click in
// the field after it, is left as the cashier made it.
void SaleFlowTest::aCodeLeftInTheFieldIsReplacedByTheNextScan_data() {
    QTest::addColumn<QByteArray>("found");
    // The search answer for the unknown code: no products, or two, and in neither case a single
    // match.
    QTest::newRow("nothing found") << fixtures::array({});
    QTest::newRow("two found") << fixtures::array({pieceProduct(), manualProduct()});
}

void SaleFlowTest::aCodeLeftInTheFieldIsReplacedByTheNextScan() {
    QFETCH(QByteArray, found);
    const QString unknown = QStringLiteral("9999999999994");
    ControllerFixture fixture;
    const QByteArray all = fixtures::array({pieceProduct(), manualProduct(), labelProduct()});
    // A search for the unknown code gets found, and every other request gets the full list. The
    // match needs a parameter after the code, because it looks for "search=<code>&".
    fixture.server.on("GET", "/api/products",
                      [found, all, unknown](const RecordedRequest& request) {
                          const bool forUnknown =
                              request.query().contains("search=" + unknown.toLatin1() + '&');
                          return ScriptedResponse::json(200, forUnknown ? found : all);
                      });
    fixture.server.on("POST", "/api/scale-barcodes/resolve", resolveAnswer);
    fixture.logIn(true);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    PosPage* page = shown.home.posPage();
    QVERIFY(page);
    QLineEdit* scan = page->scanField()->lineEdit();
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
    const auto scanned = [&](const QString& code) {
        QTest::keyClicks(scan, code);
        QTest::keyClick(scan, Qt::Key_Return);
    };
    // Waits for the controller to be idle with text selected, then requires that the whole field
    // is the unknown code and all of it is selected.
    const auto leftSelected = [&] {
        return QTest::qWaitFor([&] { return !controller.busy() && scan->hasSelectedText(); },
                               3000) &&
               scan->text() == unknown && scan->selectedText() == unknown;
    };

    scanned(unknown);
    QVERIFY(leftSelected());
    QVERIFY(controller.sale().cart().isEmpty());
    // keyClicks types over the selection, so the piece code replaces the unknown one rather than
    // being appended to it.
    scanned(QString::fromLatin1(pieceBarcode));
    QVERIFY(QTest::qWaitFor([&] { return controller.sale().cart().size() == 1; }, 3000));
    QCOMPARE(controller.sale().cart().at(0)->product.id, pieceId);
    QVERIFY(QTest::qWaitFor([&] { return scan->text().isEmpty() && !controller.busy(); }, 3000));

    // A click in the field ends the selection: a digit typed by hand goes into the code.
    scanned(unknown);
    QVERIFY(leftSelected());
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    QVERIFY(!scan->hasSelectedText());
    QTest::keyClicks(scan, QStringLiteral("5"));
    // The click cleared the selection, so the typed 5 is appended: 13 + 1 = 14 characters.
    QCOMPARE(scan->text().size(), unknown.size() + 1);

    // What is typed while the code is looked up is not selected, so no keystroke wipes it.
    scan->clear();
    // Counts the searches so far, so the wait below can tell when this scan's search has been
    // sent.
    const qsizetype searches = fixture.server.requestsTo("GET", "/api/products").size();
    const std::shared_ptr<ResponseGate> gate = fixture.server.hold("GET", "/api/products");
    scanned(unknown);
    QTRY_VERIFY(fixture.server.requestsTo("GET", "/api/products").size() > searches);
    // Typed while the search is held, so the result comes in after the cashier's edit.
    QTest::keyClicks(scan, QStringLiteral("7"));
    gate->open();
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 3000));
    QCOMPARE(scan->text(), unknown + u'7');
    QVERIFY(!scan->hasSelectedText());
    // Still the single piece line from earlier; neither unknown scan added anything.
    QCOMPARE(controller.sale().cart().size(), 1);
}

void SaleFlowTest::aReceiptThatIsNotPrintedIsTold_data() {
    QTest::addColumn<bool>("detailsFetched");
    QTest::addColumn<QString>("reason");
    QTest::newRow("details not fetched") << false << QStringLiteral("تفاصيل البيع غير متاحة الآن.");
    QTest::newRow("printer refused")
        << true << QStringLiteral("تعذرت الطباعة. اختر الطابعة الحرارية كطابعة Windows افتراضية.");
}

// The cashier asked for a receipt and none came: a notice says so, with the reason, and that
// the sale is recorded; nothing else happens to the sale.
void SaleFlowTest::aReceiptThatIsNotPrintedIsTold() {
#if !defined(Q_OS_LINUX)
    QSKIP("the print program is replaceable on Linux only");
#endif
    QFETCH(bool, detailsFetched);
    QFETCH(QString, reason);
    FakePrintProgram printer;
    QVERIFY(printer.isValid());
    // A program that refuses every job, in place of the fake one.
    const QByteArray copying = qgetenv("ORVANE_PRINT_COMMAND");
    qputenv("ORVANE_PRINT_COMMAND", "false");

    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products", fixtures::array({pieceProduct()}));
    fixture.server.onJson("POST", "/api/sales", saleResultJson(900));
    if (detailsFetched) {
        fixture.server.onJson("GET", "/api/sales/900", saleDetailsJson());
    } else {
        fixture.server.onJson("GET", "/api/sales/900",
                              R"({"detail":"تفاصيل البيع غير متاحة الآن."})", 503);
    }
    fixture.logIn(true);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    PosPage* page = home.posPage();
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 5000));
    QCOMPARE(controller.catalogue().products().size(), 1);
    controller.sale().addToCart(controller.catalogue().products().at(0));
    QCOMPARE(controller.sale().cart().size(), 1);

    {
        // Paid in cash, then the receipt asked for.
        AnsweringStandIn<CheckoutPaymentDialog> paying(
            {CheckoutPayment{.payments = {SalePaymentDraft{SalePaymentMethod::cash, 120}},
                             .cashReceived = 120}});
        AnsweringStandIn<SaleDoneDialog> printing({true});
        awaitTask(page->completeSale());
        QCOMPARE(paying.log->offered, 1);
        QCOMPARE(printing.log->offered, 1);
    }
    qputenv("ORVANE_PRINT_COMMAND", copying);

    QTRY_VERIFY(AppNotice::current(&home));
    QCOMPARE(AppNotice::current(&home)->text(),
             QStringLiteral("تعذرت طباعة الوصل، والبيع مسجل.\n") + reason);
    QCOMPARE(fixture.server.requestsTo("POST", "/api/sales").size(), 1);
    // One details request in both rows: a failed fetch is not retried.
    QCOMPARE(fixture.server.requestsTo("GET", "/api/sales/900").size(), 1);
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(!controller.sale().pendingSaleRequestId());
    // No print reached the fake program, and it left no files.
    QVERIFY(!printer.printedText());
    QVERIFY(printer.leftoverFiles().isEmpty());
}

// The sale's answer is cut off: no list shows a sale, so the dialog's words say only that it
// may be recorded and that confirming it again from there cannot record it twice; confirming
// again sends the same sale.
void SaleFlowTest::aLostSaleAnswerSaysConfirmingAgainIsSafe() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products", fixtures::array({pieceProduct()}));
    // A shared counter: the first POST is closed before its head and the second gets a result, so
    // only a resend can record the sale.
    auto sent = std::make_shared<int>(0);
    fixture.server.on("POST", "/api/sales", [sent](const RecordedRequest&) {
        return ++*sent == 1 ? ScriptedResponse::closeBeforeHead()
                            : ScriptedResponse::json(200, saleResultJson(900));
    });
    fixture.logIn(true);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    PosPage* page = shown.home.posPage();
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 5000));
    controller.sale().addToCart(controller.catalogue().products().at(0));

    const CheckoutPayment cash{.payments = {SalePaymentDraft{SalePaymentMethod::cash, 120}},
                               .cashReceived = 200};
    // One answer for the first offer and one for the offer after the lost answer, which is why
    // offered is expected to be 2.
    AnsweringStandIn<CheckoutPaymentDialog> paying({cash, cash});
    AnsweringStandIn<SaleDoneDialog> done({});
    awaitTask(page->completeSale());
    QCOMPARE(paying.log->offered, 2);
    QCOMPARE(paying.log->shownAfterOffers,
             QStringList{QStringLiteral("لم يصل رد الخادم، وقد يكون سجّل البيع بمبلغ 120.00 دج. "
                                        "تأكيد البيع من جديد من هذه النافذة لا يسجّله مرتين.")});
    QVERIFY(done.log->closed);
    const QList<RecordedRequest> sales = fixture.server.requestsTo("POST", "/api/sales");
    QCOMPARE(sales.size(), 2);
    // Both requests carry the same clientRequestId.
    QCOMPARE(bodyOf(sales.at(1))["clientRequestId"], bodyOf(sales.at(0))["clientRequestId"]);
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(!controller.sale().pendingSaleRequestId());
}

// After a lost answer the open dialog keeps the payment it sent and takes no other: confirming
// again sends the same sale, byte for byte.
void SaleFlowTest::aDialogLeftInDoubtRepeatsThePaymentItSent() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products", fixtures::array({pieceProduct()}));
    auto sent = std::make_shared<int>(0);
    fixture.server.on("POST", "/api/sales", [sent](const RecordedRequest&) {
        return ++*sent == 1 ? ScriptedResponse::closeBeforeHead()
                            : ScriptedResponse::json(200, saleResultJson(900));
    });
    fixture.logIn(true);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    QVERIFY(QTest::qWaitFor([&] { return !controller.busy(); }, 5000));
    controller.sale().addToCart(controller.catalogue().products().at(0));

    QVERIFY(clickWhenReady(shown.home.findChild<QPushButton*>(QStringLiteral("checkoutButton"))));
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    QVERIFY(!paying->isHeld());
    typeInto(paying->receivedField()->lineEdit(), QStringLiteral("500"));
    QVERIFY(clickWhenReady(paying->confirmButton()));
    QVERIFY(QTest::qWaitFor(
        [&] { return paying && !paying->isSending() && !paying->submitMessage().isEmpty(); },
        10000));
    // After the lost answer, the dialog holds its payment: the received field and the method
    // buttons are disabled.
    QVERIFY(paying->isHeld());
    // As typed: nothing of it is lost.
    QCOMPARE(paying->receivedField()->text(), QStringLiteral("500"));
    QVERIFY(!paying->receivedField()->isEnabled());
    QVERIFY(!paying->methodButton(CheckoutPaymentDialog::cardMethod)->isEnabled());

    QVERIFY(clickWhenReady(paying->confirmButton()));
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
    QVERIFY(done);
    // Told once: by the sale-done dialog, not by a notice beside it.
    QVERIFY(AppNotice::current(shown.home.window()) == nullptr);
    const QList<RecordedRequest> sales = fixture.server.requestsTo("POST", "/api/sales");
    QCOMPARE(sales.size(), 2);
    // The resent body is byte-for-byte identical, so the payment typed the first time is what goes
    // out again.
    QCOMPARE(sales.at(1).body, sales.at(0).body);
    QCOMPARE(bodyOf(sales.at(0))["cashReceived"], Json(500));
    done->reject();
    QTRY_VERIFY(!done);
}

ORVANE_TEST_MAIN(SaleFlowTest)
#include "test_sale_flow.moc"
}  // namespace test_sale_flow
