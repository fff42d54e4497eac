// The whole client against the stand-in store server run as its own program: a manager adds a
// supplier, receives an invoice of two lines from it (one into a batch with an expiry date),
// and pays part of what is owed by bank, through the real pages and dialogs.
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/purchasing_feature.h"
#include "screens/shell/login_screen.h"
#include "screens/purchasing/purchase_dialog.h"
#include "screens/purchasing/purchase_done_dialog.h"
#include "screens/purchasing/purchases_page.h"
#include "screens/purchasing/supplier_dialog.h"
#include "screens/purchasing/supplier_payment_dialog.h"
#include "screens/purchasing/supplier_statement_dialog.h"
#include "screens/purchasing/suppliers_page.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/date_dialog.h"
#include "widgets/list_tile.h"
#include "widgets/option_dropdown.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"
#include "widgets/virtual_tile_list.h"

namespace test_purchasing_road {

namespace {

// Demo goods: milk by the piece, pasta tracking expiry (article code PAS-001).
constexpr qint64 milkId = 1;
// Product ids in the demo catalogue. The picker search by article code must land on pastaId, and
// pasta's stock is read before and after the invoice to see the 30 units it brings.
constexpr qint64 pastaId = 8;
// Typed into the supplier dialog, then used as the only key for finding the created supplier in
// the controller's list. supplierNamed returns the first match, so a second supplier with this
// name would hide one of them.
const QString kSupplierName = QStringLiteral("Ferme Atlas");

// Scans the controller's cached supplier list and returns the first supplier whose name matches
// exactly, or nullopt when there is none yet. Callers poll it inside qWaitFor while the list
// reloads from the server.
std::optional<Supplier> supplierNamed(const AppController& controller, const QString& name) {
    for (const Supplier& s : controller.purchasing().suppliers()) {
        if (s.name == name) {
            return s;
        }
    }
    return std::nullopt;
}

}  // namespace

// Runs the whole road as one slot. The private helpers are called in a fixed order under STEP, and
// each one leaves the client settled on the page the next helper expects to find.
class PurchasingRoadTest : public QObject {
    Q_OBJECT

private slots:
    void aManagerBuysFromANewSupplierAndPaysPartByBank();

private:
    void logIn(ClientUnderTest& client, const QString& serverAddress);
    void open(ClientUnderTest& client, const QString& destination);
    void addSupplier(ClientUnderTest& client);
    void recordPurchase(ClientUnderTest& client, QString* purchaseNumber);
    void payByBank(ClientUnderTest& client, const Supplier& supplier);
};

// Logs in with the manager account and requires the session role to be manager before any page is
// driven. settled() must then hold, so no request from the login is still pending.
void PurchasingRoadTest::logIn(ClientUnderTest& client, const QString& serverAddress) {
    STEP(client.logIn(serverAddress, QStringLiteral("manager"), QStringLiteral("manager1234")));
    QCOMPARE(client.controller().session()->role, UserRole::manager);
    QVERIFY(client.settled());
}

// Opens a destination by its label, then polls until the home screen's shown index points at that
// same label. Only then can the following helper expect its page to be visible.
void PurchasingRoadTest::open(ClientUnderTest& client, const QString& destination) {
    STEP(client.openDestination(destination));
    QTRY_COMPARE(client.home()->destinationLabels().at(client.home()->shownIndex()), destination);
    QVERIFY(client.settled());
}

void PurchasingRoadTest::addSupplier(ClientUnderTest& client) {
    // The page is found by object name and must already be visible, which holds only if open() for
    // the suppliers destination ran first.
    auto* page = client.find<SuppliersPage>(QStringLiteral("suppliersPage"));
    QVERIFY(page && page->isVisible());
    QVERIFY(clickWhenReady(page->newSupplierButton()));
    // The QPointer becomes null when the dialog is destroyed. QTRY_VERIFY(!dialog) below uses this
    // to see that saving closed the dialog.
    QPointer<SupplierDialog> dialog = waitForModal<SupplierDialog>();
    QVERIFY(dialog);
    // A dialog for a new supplier shows no active switch, and the created supplier is then checked
    // to start active.
    QVERIFY(dialog->activeSwitch() == nullptr);
    typeInto(dialog->nameField()->lineEdit(), kSupplierName);
    typeInto(dialog->phoneField()->lineEdit(), QStringLiteral("0555 44 33 22"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(!dialog);
    // The dialog closing does not mean the list has been reloaded, so the controller is polled for
    // up to 5 seconds until the new name appears in it.
    QVERIFY(QTest::qWaitFor(
        [&] { return supplierNamed(client.controller(), kSupplierName).has_value(); }, 5000));
    QVERIFY(client.settled());
    // Dereferenced only after the poll above found the supplier, so the optional holds a value
    // here.
    const Supplier created = *supplierNamed(client.controller(), kSupplierName);
    QVERIFY(created.isActive);
    // A new supplier owes nothing. The purchase later raises the balance to 3312, and the payment
    // brings it down to 2312.
    QCOMPARE(created.balance, 0.0);
    // Its row is on the page.
    QTRY_VERIFY(page->list()->tileFor(created.id) != nullptr);
}

void PurchasingRoadTest::recordPurchase(ClientUnderTest& client, QString* purchaseNumber) {
    // Needs the purchases destination to be open already. The caller opens it before this helper
    // runs.
    auto* page = client.find<PurchasesPage>(QStringLiteral("purchasesPage"));
    QVERIFY(page && page->isVisible());
    QVERIFY(clickWhenReady(page->createButton()));
    QPointer<PurchaseDialog> dialog = waitForModal<PurchaseDialog>();
    QVERIFY(dialog);

    // The new supplier is the last one offered.
    QComboBox* supplier = dialog->supplierField();
    // Key_End on a focused combo box selects its last item. The check on the next line confirms
    // that this item is the supplier just created.
    supplier->setFocus();
    QTest::keyClick(supplier, Qt::Key_End);
    QCOMPARE(dialog->supplier().name, kSupplierName);
    typeInto(dialog->invoiceField()->lineEdit(), QStringLiteral("FA-1001"));

    // Milk, the first product of the list, by the piece.
    QCOMPARE(dialog->entryProduct().id, milkId);
    // 12 pieces at a unit cost of 101 make a line of 1212.
    typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("12"));
    typeInto(dialog->unitCostField()->lineEdit(), QStringLiteral("101"));
    QVERIFY(clickWhenReady(dialog->addLineButton()));
    // The line list is polled rather than read at once after the click.
    QTRY_COMPARE(dialog->lines().size(), 1);

    // Pasta, found in the catalogue by its article code, into a batch.
    QVERIFY(clickWhenReady(dialog->productField()));
    // The product field opens the picker dialog. There the catalogue is searched by the article
    // code, and the single match is chosen.
    STEP(pickTheOneFound(waitForModal<ProductPickerDialog>(), QStringLiteral("PAS-001")));
    QCOMPARE(dialog->entryProduct().id, pastaId);
    // Pasta tracks expiry, so the expiry row is expected to be visible once pasta is the entry
    // product. The batch field and the date are then filled in.
    QVERIFY(dialog->expiryRow()->isVisible());
    typeInto(dialog->batchField()->lineEdit(), QStringLiteral("PAS-2999"));
    QVERIFY(clickWhenReady(dialog->expiryButton()));
    QPointer<DateDialog> calendar = waitForModal<DateDialog>();
    QVERIFY(calendar);
    // 120 days after the run date keeps the expiry in the future on any day the test runs.
    const QDate expiry = QDate::currentDate().addDays(120);
    // The date is set directly on the calendar widget rather than by clicking a day cell, then
    // confirmed. The dialog must report exactly that date as an optional.
    calendar->calendar()->setSelectedDate(expiry);
    QVERIFY(clickWhenReady(calendar->confirmButton()));
    QTRY_VERIFY(!calendar);
    QCOMPARE(dialog->expiryDate(), std::optional<QDate>(expiry));
    // 30 units at a unit cost of 70 make a line of 2100.
    typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("30"));
    typeInto(dialog->unitCostField()->lineEdit(), QStringLiteral("70"));
    QVERIFY(clickWhenReady(dialog->addLineButton()));
    QTRY_COMPARE(dialog->lines().size(), 2);
    // 12 × 101 + 30 × 70 = 1212 + 2100 = 3312. This is the total that the done dialog, the
    // supplier's balance and its statement are all checked against later.
    QCOMPARE(dialog->total(), 12 * 101 + 30 * 70.0);

    // Nothing may be pending before saving, so the save is the only request in flight.
    QVERIFY(client.settled());
    QVERIFY(clickWhenReady(dialog->saveButton()));
    // Saving waits up to 10 seconds for the done dialog. If it never appears, the controller's
    // error message becomes the failure text.
    QPointer<PurchaseDoneDialog> done = waitForModal<PurchaseDoneDialog>(10000);
    QVERIFY2(done, qPrintable(client.controller().errorMessage().value_or(QString())));
    *purchaseNumber = done->numberLabel()->text();
    QVERIFY(!purchaseNumber->isEmpty());
    // 3312 shown with two decimals and the currency suffix.
    QCOMPARE(done->totalLabel()->text(), QStringLiteral("3312.00 دج"));
    QVERIFY(clickWhenReady(done->okButton()));
    QTRY_VERIFY(!done);
    // errorMessage is an optional: empty means no request failed during the whole recording.
    QVERIFY(!client.controller().errorMessage());
}

void PurchasingRoadTest::payByBank(ClientUnderTest& client, const Supplier& supplier) {
    auto* page = client.find<SuppliersPage>(QStringLiteral("suppliersPage"));
    // The tile may be rebuilt when the page refreshes, so the test waits for it before looking up
    // the account button inside it by object name.
    QTRY_VERIFY(page->list()->tileFor(supplier.id) != nullptr);
    QVERIFY(clickWhenReady(page->list()
                               ->tileFor(supplier.id)
                               ->findChild<QToolButton*>(QStringLiteral("supplierAccount"))));
    QPointer<SupplierStatementDialog> statement = waitForModal<SupplierStatementDialog>();
    QVERIFY(statement);
    // The statement loads asynchronously. The wait ends when a statement is present and loading
    // has finished, up to 5 seconds.
    QVERIFY(
        QTest::qWaitFor([&] { return statement->statement() && !statement->isLoading(); }, 5000));
    // Before the payment, the balance equals the invoice total, and the ledger holds only the
    // purchase entry.
    QCOMPARE(statement->statement()->balance, 3312.0);
    QCOMPARE(statement->statement()->entries.size(), 1);
    QCOMPARE(statement->balanceCard()->value(), QStringLiteral("3312.00 دج"));

    QVERIFY(clickWhenReady(statement->payButton()));
    QPointer<SupplierPaymentDialog> payment = waitForModal<SupplierPaymentDialog>();
    QVERIFY(payment);
    // No cash session is open on this PC: the payment goes by bank.
    QCOMPARE(payment->method(), SupplierPaymentMethod::bank);
    // Cash must not be offered at all, not just left unselected.
    QVERIFY(!payment->isOffered(SupplierPaymentMethod::cash));
    // Paying 1000 of the 3312 owed leaves 2312.
    typeInto(payment->amountField()->lineEdit(), QStringLiteral("1000"));
    typeInto(payment->referenceField()->lineEdit(), QStringLiteral("VIR-77"));
    QVERIFY(clickWhenReady(payment->confirmButton()));
    QTRY_VERIFY(!payment);

    // The ledger and the balance follow the payment.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // statement is a QPointer and is checked first in case the dialog has gone. The wait
            // ends once saving is over and the reloaded ledger holds the purchase and the payment.
            return statement && !statement->isSaving() && statement->statement() &&
                   statement->statement()->entries.size() == 2;
        },
        8000));
    // A reference into the open dialog's statement, used only while the dialog still lives, before
    // the close below.
    const SupplierStatement& after = *statement->statement();
    QCOMPARE(after.balance, 2312.0);
    QCOMPARE(after.totalPayments, 1000.0);
    // The last entry is the payment: a credit of 1000 that takes the running balance from 3312 to
    // 2312.
    QVERIFY(!after.entries.last().isPurchase());
    QCOMPARE(after.entries.last().creditAmount, 1000.0);
    QCOMPARE(after.entries.last().balanceAfter, 2312.0);
    QCOMPARE(statement->balanceCard()->value(), QStringLiteral("2312.00 دج"));
    // With the purchase at index 0, the payment is the ledger's tile at index 1, and its title is
    // checked.
    QTRY_VERIFY(statement->ledger()->tileFor(1) != nullptr);
    QCOMPARE(qobject_cast<ListTile*>(statement->ledger()->tileFor(1))->title(),
             QStringLiteral("دفعة مورد"));
    // The pay button stays enabled while 2312 is still owed.
    QVERIFY(statement->payButton()->isEnabled());
    QVERIFY(clickWhenReady(statement->closeButton()));
    QTRY_VERIFY(!statement);

    // Back on the page, the row shows what is still owed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The supplier list is reloaded separately from the statement, so the controller's
            // copy is polled until it shows 2312.
            const auto now = supplierNamed(client.controller(), kSupplierName);
            return now && now->balance == 2312.0;
        },
        5000));
    // Then the row's balance label, found by object name inside the supplier's tile, must show the
    // same amount.
    QTRY_COMPARE(page->list()
                     ->tileFor(supplier.id)
                     ->findChild<QLabel*>(QStringLiteral("supplierBalance"))
                     ->text(),
                 QStringLiteral("2312.00 دج"));
}

void PurchasingRoadTest::aManagerBuysFromANewSupplierAndPaysPartByBank() {
    // The server program path comes from a build definition. It runs as its own process, and the
    // test fails with its error text if it cannot start.
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // No cash session is ever opened on this client, which is why payByBank expects bank to be the
    // only method on offer.
    ClientUnderTest client(QStringLiteral("5d0c6a1e-8f3b-4c2d-9e7a-1b2c3d4e5f60"),
                           QStringLiteral("Till PC"));
    STEP(logIn(client, server.baseUrl()));
    AppController& controller = client.controller();

    STEP(open(client, QStringLiteral("الموردون")));
    STEP(addSupplier(client));
    // Captured right after creation. Only its id is used later, so its balance of 0 going stale
    // does not matter.
    const Supplier created = *supplierNamed(controller, kSupplierName);

    // The demo shop's pasta stock before the invoice brings 30 more.
    const auto stockOfPasta = [&] {
        for (const Product& product : controller.catalogue().products()) {
            if (product.id == pastaId) {
                return product.stockQuantity;
            }
        }
        return -1.0;
    };
    const double pastaStockBefore = stockOfPasta();
    QVERIFY(pastaStockBefore >= 0);

    STEP(open(client, QStringLiteral("المشتريات")));
    QString number;
    STEP(recordPurchase(client, &number));
    // The list shows the new purchase first, from the new supplier.
    QVERIFY(client.settled());
    // front() must be the new purchase, so the list is expected to be newest first.
    QCOMPARE(controller.purchasing().purchases().front().purchaseNumber, number);
    QCOMPARE(controller.purchasing().purchases().front().supplierName, kSupplierName);
    // Two lines on the invoice: milk and pasta.
    QCOMPARE(controller.purchasing().purchases().front().itemCount, 2);
    auto* purchases = client.find<PurchasesPage>(QStringLiteral("purchasesPage"));
    QTRY_VERIFY(purchases->list()->tileFor(0) != nullptr);
    // The first tile's lead text is the purchase number returned by recordPurchase.
    QCOMPARE(qobject_cast<ListTile*>(purchases->list()->tileFor(0))->lead(), number);
    // The stock the invoice brought is in the product list it reloaded.
    QCOMPARE(stockOfPasta(), pastaStockBefore + 30.0);

    // The suppliers page's refresh brings the balance the purchase raised.
    STEP(open(client, QStringLiteral("الموردون")));
    // Up to 10 seconds for the supplier list to reload with the 3312 that the invoice added.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto now = supplierNamed(controller, kSupplierName);
            return now && now->balance == 3312.0;
        },
        10000));
    // The supplier captured earlier is passed on, and payByBank uses only its id to find its tile.
    STEP(payByBank(client, created));
}

ORVANE_TEST_MAIN(PurchasingRoadTest)
#include "test_purchasing_road.moc"
}  // namespace test_purchasing_road
