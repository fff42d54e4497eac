// The whole client against the stand-in store server run as its own program: a cashier's day
// at the till through the real widgets, and a sale whose answer the network loses.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "models/cart_line.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/till/manual_weight_dialog.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/shell/pairing_dialog.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/till/sale_done_dialog.h"
#include "screens/till/suspend_cart_dialog.h"
#include "screens/till/suspended_carts_dialog.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/fake_print_program.h"
#include "support/memory_settings_store.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "changes/change_operation.h"
#include "widgets/product_card.h"

namespace test_till_road {

namespace {

// The demo shop's goods used on the road. Milk: by the piece, 120 DA, 48 in stock. Red cheese:
// by weight, scale labels only, 2400 DA/kg; the label is 1.234 kg of it. Tomatoes: by weight,
// 160 DA/kg, weighed by hand.
constexpr qint64 milkId = 1;
const QString milkBarcode = QStringLiteral("6130000100012");
constexpr qint64 cheeseId = 12;
const QString cheeseLabel = QStringLiteral("2100031012343");
constexpr qint64 tomatoesId = 11;

// The client as it starts at a till.
struct Till : ClientUnderTest {
    Till()
        : ClientUnderTest(QStringLiteral("5d0c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f60"),
                          QStringLiteral("Till PC")) {}

    PosPage* page() const { return home() ? home()->posPage() : nullptr; }
};

}  // namespace

class TillRoadTest : public QObject {
    Q_OBJECT

private slots:
    void aCashiersDay();
    void aLostSaleAnswerIsSoldOnce();
    void aNewTillPairsWithTheCodeTheStandInPrints();

private:
    // Logs in through the screen, the till chosen, and opens the cash with 5000 DA.
    void logInAndOpenCash(Till& till, const QString& serverAddress);
    // Scans a code into the scan field and waits for the cart to reach `lines` lines.
    void scan(Till& till, const QString& code, int lines);
    // Pays through the payment dialog: mixed with a cash part, or all in cash when `cashPart`
    // is empty.
    void pay(const QString& cashPart, const QString& received);
};

void TillRoadTest::logInAndOpenCash(Till& till, const QString& serverAddress) {
    STEP(till.logIn(serverAddress, QStringLiteral("cashier"), QStringLiteral("cashier1234")));
    QVERIFY(till.page());
    QVERIFY(till.controller().session() && till.controller().till().currentRegister());
    QCOMPARE(till.controller().session()->role, UserRole::cashier);
    QCOMPARE(till.controller().till().currentRegister()->id, 1);
    QVERIFY(!till.controller().till().cashSession());

    // The closed-cash card offers to open it.
    auto* open = till.find<QPushButton>(QStringLiteral("openCashButton"));
    QVERIFY(open && open->isVisible());
    STEP(till.openCash(QStringLiteral("5000")));
    QTRY_VERIFY(!open->isVisible());
}

void TillRoadTest::scan(Till& till, const QString& code, int lines) {
    // A scan while a background reload runs is ignored, as the page says.
    QVERIFY(till.settled());
    QLineEdit* field = till.page()->scanField()->lineEdit();
    typeInto(field, code);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY2(QTest::qWaitFor([&] { return till.controller().sale().cart().size() == lines; }, 5000),
             qPrintable(till.controller().errorMessage().value_or(QString())));
    QVERIFY(QTest::qWaitFor([&] { return field->text().isEmpty(); }, 3000));
    // The typing also scheduled a search of the code, which a submitted code leaves to run:
    // wait for it to start, then for it and the scan's reload to end.
    QVERIFY(QTest::qWaitFor([&] { return !till.page()->isSearchPending(); }, 5000));
    QVERIFY(till.settled());
}

void TillRoadTest::pay(const QString& cashPart, const QString& received) {
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    if (!cashPart.isEmpty()) {
        QVERIFY(clickWhenReady(child<QPushButton>(paying, "checkoutMethodMixed")));
        auto* part = child<AppTextField>(paying, "checkoutCashPart");
        QVERIFY(part && part->isVisible());
        typeInto(part->lineEdit(), cashPart);
    }
    typeInto(editorOf(paying, "checkoutReceived"), received);
    QVERIFY(clickWhenReady(child<QPushButton>(paying, "checkoutConfirm")));
}

void TillRoadTest::aCashiersDay() {
#if !defined(Q_OS_LINUX)
    QSKIP("the print program is replaceable on Linux only");
#endif
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    FakePrintProgram printer;
    QVERIFY(printer.isValid());

    Till till;
    STEP(logInAndOpenCash(till, server.baseUrl()));
    AppController& controller = till.controller();

    // A code the shop does not know stays in the field selected, and the scanner's next code,
    // the milk's, replaces it.
    QVERIFY(till.settled());
    QLineEdit* field = till.page()->scanField()->lineEdit();
    QTest::keyClicks(field, QStringLiteral("9999999999994"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return field->hasSelectedText() && !controller.busy(); }, 5000));
    QCOMPARE(field->selectedText(), QStringLiteral("9999999999994"));
    QVERIFY(controller.sale().cart().isEmpty());
    QTest::keyClicks(field, milkBarcode);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY2(QTest::qWaitFor([&] { return controller.sale().cart().size() == 1; }, 5000),
             qPrintable(field->text()));
    QVERIFY(QTest::qWaitFor([&] { return field->text().isEmpty(); }, 3000));
    QVERIFY(till.settled());

    // The milk by its barcode, a scale label, then tomatoes weighed by hand from the grid after
    // searching for their article code.
    QCOMPARE(controller.sale().cart().at(0)->product.id, milkId);
    QCOMPARE(controller.sale().cart().at(0)->quantity, 1.0);
    STEP(scan(till, cheeseLabel, 2));
    {
        const CartLinePtr line = controller.sale().cart().at(1);
        QCOMPARE(line->product.id, cheeseId);
        QCOMPARE(line->quantity, 1.234);
        QCOMPARE(line->sourceScaleBarcode, std::optional<QString>(cheeseLabel));
        QCOMPARE(line->scaleBarcodeProfileId, std::optional<qint64>(1));
    }
    typeInto(field, QStringLiteral("VEG-TOM"));
    QVERIFY(QTest::qWaitFor(
        [&] { return controller.catalogue().products().size() == 1 && !controller.busy(); }, 5000));
    auto* grid = till.find<ProductsGrid>(QStringLiteral("productsGrid"));
    QVERIFY(grid);
    QTRY_VERIFY(grid->cardFor(tomatoesId) != nullptr);
    auto* add = child<QPushButton>(grid->cardFor(tomatoesId), "productCardAction");
    QVERIFY(add);
    QVERIFY(clickWhenReady(add));
    QPointer<ManualWeightDialog> weighing = waitForModal<ManualWeightDialog>();
    QVERIFY(weighing);
    typeInto(editorOf(weighing, "manualWeightField"), QStringLiteral("0.5"));
    QVERIFY(clickWhenReady(child<QPushButton>(weighing, "manualWeightConfirm")));
    QTRY_COMPARE(controller.sale().cart().size(), 3);
    QCOMPARE(controller.sale().cart().at(2)->product.id, tomatoesId);
    QCOMPARE(controller.sale().cart().at(2)->quantity, 0.5);
    QCOMPARE(controller.sale().subtotal(), 120 + 2961.6 + 80);

    // Checkout, mixed: 1000 DA cash out of 1500 handed over, the rest by card; then print.
    QVERIFY(till.settled());
    QVERIFY(clickWhenReady(till.find<QPushButton>(QStringLiteral("checkoutButton"))));
    STEP(pay(QStringLiteral("1000"), QStringLiteral("1500")));
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
    QVERIFY2(done, qPrintable(controller.errorMessage().value_or(QString())));
    const QString saleNumber = done->saleNumberLabel()->text();
    QVERIFY(clickWhenReady(child<QPushButton>(done, "saleDonePrint")));
    QTRY_VERIFY_WITH_TIMEOUT(printer.printedText().has_value(), 8000);
    QTRY_VERIFY(!done);
    QCOMPARE(server.salesCount(), std::optional<int>(1));
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(!controller.sale().pendingSaleRequestId());
    const QString receipt = *printer.printedText();
    for (const QString& expected :
         {QStringLiteral("حليب كامل الدسم 1 لتر"), QStringLiteral("جبن أحمر"),
          QStringLiteral("طماطم"), QStringLiteral("3161.60"), QStringLiteral("2161.60")}) {
        QVERIFY2(receipt.contains(expected), qPrintable(expected));
    }
    QVERIFY(!saleNumber.isEmpty());
    QVERIFY2(receipt.contains(saleNumber), qPrintable(saleNumber));
    QTRY_VERIFY(printer.leftoverFiles().isEmpty());
    // The server took the milk sold out of its stock of 48, and the list reloaded after the
    // sale shows it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Product& product : controller.catalogue().products()) {
                if (product.id == milkId) {
                    return product.stockQuantity == 47;
                }
            }
            return false;
        }(),
        8000);

    // Park a cart under a name, then bring it back.
    STEP(scan(till, milkBarcode, 1));
    QVERIFY(clickWhenReady(till.find<QPushButton>(QStringLiteral("suspendCartButton"))));
    QPointer<SuspendCartDialog> naming = waitForModal<SuspendCartDialog>();
    QVERIFY(naming);
    typeInto(editorOf(naming, "suspendCartName"), QStringLiteral("Table 3"));
    QVERIFY(clickWhenReady(child<QPushButton>(naming, "suspendCartConfirm")));
    QTRY_VERIFY(controller.sale().cart().isEmpty());
    QVERIFY(till.settled());
    QCOMPARE(controller.parkedCarts().suspendedCarts().size(), 1);
    QCOMPARE(controller.parkedCarts().suspendedCarts().front().title, QStringLiteral("Table 3"));

    QVERIFY(clickWhenReady(till.find<QPushButton>(QStringLiteral("openSuspendedButton"))));
    QPointer<SuspendedCartsDialog> parked = waitForModal<SuspendedCartsDialog>();
    QVERIFY(parked);
    QTRY_VERIFY(child<QToolButton>(parked, "suspendedCartRestore") != nullptr);
    QVERIFY(clickWhenReady(child<QToolButton>(parked, "suspendedCartRestore")));
    QTRY_COMPARE(controller.sale().cart().size(), 1);
    QCOMPARE(controller.sale().cart().at(0)->product.id, milkId);
    QTRY_VERIFY(!parked);
    QVERIFY(till.settled());
    QVERIFY(controller.parkedCarts().suspendedCarts().isEmpty());

    // Close the cash from the account menu, then log out.
    QVERIFY(clickWhenReady(till.find<QWidget>(QStringLiteral("accountButton"))));
    QVERIFY(clickMenuEntry(QStringLiteral("close_cash")));
    QPointer<CloseCashDialog> closing = waitForModal<CloseCashDialog>();
    QVERIFY(closing);
    typeInto(editorOf(closing, "closeCashCounted"), QStringLiteral("6000"));
    QVERIFY(clickWhenReady(child<QPushButton>(closing, "closeCashConfirm")));
    QTRY_VERIFY(!controller.till().cashSession());
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(till.settled());

    QVERIFY(clickWhenReady(till.find<QWidget>(QStringLiteral("accountButton"))));
    QVERIFY(clickMenuEntry(QStringLiteral("logout")));
    QTRY_COMPARE(till.app->route(), OrvanePosApp::Route::Login);
    QVERIFY(!controller.session());
    for (const SettingValue& value : till.store.values) {
        QVERIFY(value != SettingValue(QStringLiteral("cashier1234")));
    }
    QCOMPARE(server.salesCount(), std::optional<int>(1));
}

void TillRoadTest::aLostSaleAnswerIsSoldOnce() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--test-endpoints"), QStringLiteral("--drop-first-sale")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    Till till;
    STEP(logInAndOpenCash(till, server.baseUrl()));
    AppController& controller = till.controller();
    STEP(scan(till, milkBarcode, 1));
    auto* checkout = till.find<QPushButton>(QStringLiteral("checkoutButton"));

    // The server records the sale but the answer is cut off: the cart and the sale's
    // identifier stay, the dialog stays with what was typed and says the sale may be recorded.
    QVERIFY(clickWhenReady(checkout));
    STEP(pay({}, QStringLiteral("200")));
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    QTRY_VERIFY_WITH_TIMEOUT(paying->submitMessage().startsWith(ChangeTexts::answerLostOpening),
                             8000);
    QVERIFY(till.settled());
    QVERIFY(controller.sale().pendingSaleRequestId());
    QCOMPARE(controller.sale().cart().size(), 1);
    QCOMPARE(server.salesCount(), std::optional<int>(1));
    QCOMPARE(editorOf(paying, "checkoutReceived")->text(), QStringLiteral("200"));
    // The banner keeps the sale's own words of the pending sale, which the change operation
    // leaves alone: they tell how to check it once the dialog is gone.
    QVERIFY2(controller.errorMessage().value_or(QString()).contains(QStringLiteral("إتمام البيع")),
             qPrintable(controller.errorMessage().value_or(QString())));

    // Again from the same dialog: the same sale is found, nothing new is recorded.
    QVERIFY(clickWhenReady(child<QPushButton>(paying, "checkoutConfirm")));
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
    QVERIFY2(done, qPrintable(controller.errorMessage().value_or(QString())));
    QVERIFY(!paying);
    QVERIFY(clickWhenReady(child<QPushButton>(done, "saleDoneNewSale")));
    QTRY_VERIFY(!done);
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(!controller.sale().pendingSaleRequestId());
    QVERIFY(!controller.errorMessage());
    QCOMPARE(server.salesCount(), std::optional<int>(1));
}

// A till the stand-in does not know is refused at login until it is paired with the code the
// stand-in prints, typed into the pairing dialog as a cashier would.
void TillRoadTest::aNewTillPairsWithTheCodeTheStandInPrints() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                         {QStringLiteral("--require-pairing")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const std::optional<QString> code = server.readPairingCode();
    QVERIFY(code);

    Till till;
    QVERIFY(
        QTest::qWaitFor([&] { return till.app->route() == OrvanePosApp::Route::Login; }, 10000));
    auto* login = qobject_cast<LoginScreen*>(till.app->screen());
    QVERIFY(login);
    typeInto(editorOf(login, "serverField"), server.baseUrl());
    typeInto(editorOf(login, "usernameField"), QStringLiteral("cashier"));
    typeInto(editorOf(login, "passwordField"), QStringLiteral("cashier1234"));
    QVERIFY(clickWhenReady(child<QPushButton>(login, "loginButton")));
    QVERIFY(QTest::qWaitFor(
        [&] { return till.controller().errorCode() == QStringLiteral("device_not_registered"); },
        10000));
    QVERIFY(child<QWidget>(login, "pairingHint")->isVisible());

    QVERIFY(clickWhenReady(child<QPushButton>(login, "pairButton")));
    QPointer<PairingDialog> pairing = waitForModal<PairingDialog>();
    QVERIFY(pairing);
    QLineEdit* codeField = editorOf(pairing, "pairingCodeField");
    typeInto(codeField, *code);
    QCOMPARE(codeField->text(), *code);  // every digit went in
    QVERIFY(clickWhenReady(child<QPushButton>(pairing, "pairingConfirmButton")));
    // Paired, then logged in at once with the name and password already typed.
    QVERIFY2(QTest::qWaitFor([&] { return till.app->route() == OrvanePosApp::Route::Home; }, 10000),
             qPrintable(till.controller().errorMessage().value_or(QString())));
    QCOMPARE(till.controller().till().currentRegister()->id, 1);
}

ORVANE_TEST_MAIN(TillRoadTest)
#include "test_till_road.moc"
}  // namespace test_till_road
