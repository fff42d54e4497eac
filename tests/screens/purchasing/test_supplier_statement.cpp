// The supplier statement and the payment dialog over a fake store server: loading, the error
// view and retry, figures and ledger, payment enablement, and the payment's road and failures.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include "app/purchasing_feature.h"
#include "app/till_feature.h"
#include "core/guarded.h"
#include "screens/purchasing/purchasing_rig.h"
#include "screens/purchasing/supplier_payment_dialog.h"
#include "screens/purchasing/supplier_statement_dialog.h"
#include "support/answering_dialog.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "widgets/list_tile.h"
#include "widgets/option_dropdown.h"
#include "widgets/virtual_tile_list.h"

namespace test_supplier_statement {

using purchasing::Rig;

namespace {

const QByteArray kStatementPath = "/api/suppliers/2/statement";

Supplier dairy(double balance = 1500) {
    return Supplier::fromJson(
        Json::parse(purchasing::supplier(2, "ملبنة الصومام", balance).toStdString()));
}

// A payment by bank transfer, as the payment dialog gives it.
SupplierPaymentDraft bankPayment(double amount) {
    SupplierPaymentDraft payment;
    payment.method = SupplierPaymentMethod::bank;
    payment.amount = amount;
    payment.supplierId = 2;
    return payment;
}

struct Statement {
    Rig rig;
    QPointer<SupplierStatementDialog> dialog;

    // The cashOpen flag goes to the Rig. With wait false the constructor returns while the first
    // load is still running, so a test can catch the dialog in its Loading view.
    explicit Statement(bool cashOpen = true, bool wait = true) : rig(cashOpen) {
        dialog = new SupplierStatementDialog(rig.controller, dairy(), rig.window.get());
        dialog->open();
        if (wait) {
            // Waiting for a statement and for loading to end together means every test starts from
            // a dialog that has finished its first load.
            QTRY_VERIFY(dialog->statement().has_value() && !dialog->isLoading());
        }
    }
    // The dialog is held through a QPointer. A test that deletes the dialog itself leaves a null
    // here, and deleting null does nothing.
    ~Statement() { delete dialog; }

    // Returns null while the row is not built yet: value() gives a null pointer past the end, and
    // qobject_cast gives null for any other widget type. This lets QTRY loops poll it.
    ListTile* entry(int row) const {
        return qobject_cast<ListTile*>(dialog->ledger()->tiles().value(row));
    }

    // Pays through the payment dialog: the method by its code, then the amount. The dialog
    // stays until the server has answered.
    QPointer<SupplierPaymentDialog> pay(int methodCode, const QString& amount) {
        // A click that never becomes possible returns null, so the caller's QVERIFY on the result
        // fails instead of waiting on a dialog that never opened.
        if (!clickWhenReady(dialog->payButton())) {
            return nullptr;
        }
        QPointer<SupplierPaymentDialog> payment = waitForModal<SupplierPaymentDialog>();
        if (payment) {
            // Codes go through supplierPaymentMethodFromCode. The bank method is sent as code 2,
            // as the payment body in buttonsWaitWhileAPaymentIsRecorded shows.
            payment->chooseMethod(supplierPaymentMethodFromCode(methodCode));
            payment->amountField()->setText(amount);
            // Whether confirm could be clicked is not checked here. The caller reads the dialog's
            // message and state instead.
            clickWhenReady(payment->confirmButton());
        }
        return payment;
    }
};

}  // namespace

// Every slot builds its own Rig, fake server and dialogs, so no case depends on what an earlier
// one left behind.
class SupplierStatementTest : public QObject {
    Q_OBJECT

private slots:
    void loadsUnderTheBusyFlagAndShowsFiguresAndLedger();
    void aFailedFirstLoadOffersARetry();
    void aFailedLaterLoadKeepsTheStatement();
    void payingNeedsABalance_data();
    void payingNeedsABalance();
    void buttonsWaitWhileAPaymentIsRecorded();
    void aFailedPaymentShowsTheStoredText();
    void aRefusalBeforeSendingShowsItsOwnText();
    void aLostPaymentIsToldByTheReloadedStatement_data();
    void aLostPaymentIsToldByTheReloadedStatement();
    void aStatementGoneWhileItsReloadWaitsIsLeftAlone();
    void paymentDialogMethods();
    void paymentDialogAmounts_data();
    void paymentDialogAmounts();
    void paymentDialogLimitsItsTexts();
    void renders();
};

void SupplierStatementTest::loadsUnderTheBusyFlagAndShowsFiguresAndLedger() {
    // With wait false the dialog is checked before its first answer arrives, while it still shows
    // the Loading view.
    Statement s(true, false);
    QCOMPARE(s.dialog->view(), SupplierStatementDialog::View::Loading);
    QCOMPARE(s.dialog->title(), QStringLiteral("كشف حساب ملبنة الصومام"));
    QTRY_VERIFY(s.dialog->statement().has_value());
    QTRY_VERIFY(!s.rig.controller.busy());
    QCOMPARE(s.rig.requests(), QStringList{"GET /api/suppliers/2/statement"});
    // The first request the server saw carries the controller's busy state at that moment, so true
    // means the load ran under the busy flag.
    QVERIFY(s.rig.seen.front().busy);
    QCOMPARE(s.dialog->view(), SupplierStatementDialog::View::Statement);
    // Unscripted, the rig serves purchases 2000 and payments 500. That gives a balance of 2000 −
    // 500 = 1500, and because it is still owed the balance card takes the red accent.
    QCOMPARE(s.dialog->purchasesCard()->value(), QStringLiteral("2000.00 دج"));
    QCOMPARE(s.dialog->paymentsCard()->value(), QStringLiteral("500.00 دج"));
    QCOMPARE(s.dialog->balanceCard()->value(), QStringLiteral("1500.00 دج"));
    QCOMPARE(s.dialog->balanceCard()->accent(), AppTheme::red);
    // The virtual list builds its tiles after the statement is set, so the test waits for the
    // second row before reading either one.
    QTRY_VERIFY(s.entry(1) != nullptr);
    QCOMPARE(s.entry(0)->title(), QStringLiteral("فاتورة شراء"));
    QCOMPARE(s.entry(1)->title(), QStringLiteral("دفعة مورد"));
    QCOMPARE(purchasing::shown(s.entry(0)->subtitle()),
             QStringLiteral("P20260220-0002 • ياسين مراد • 2026-03-01 09:30"));
    // Purchases show with a plus sign and payments with a minus sign. The payment row also shows
    // the running balance left after it, 1500.
    QVERIFY(s.entry(0)
                ->findChild<QLabel*>(QStringLiteral("ledgerAmount"))
                ->text()
                .contains(QStringLiteral("+2000.00")));
    QVERIFY(s.entry(1)
                ->findChild<QLabel*>(QStringLiteral("ledgerAmount"))
                ->text()
                .contains(QStringLiteral("-500.00")));
    QCOMPARE(s.entry(1)->findChild<QLabel*>(QStringLiteral("ledgerBalance"))->text(),
             QStringLiteral("الرصيد 1500.00"));
    QVERIFY(s.dialog->payButton()->isEnabled());

    // Another entry type is a payment, with its credit even when it is 0; no entries at all
    // leave the figures over the empty line.
    s.rig.server.onJson("GET", kStatementPath,
                        purchasing::statement(purchasing::supplier(2, "ملبنة", 0), 0, 0,
                                              {purchasing::entry(1, 7, "SP-7", 9, 0, 0)}));
    // loadStatement reloads the open dialog in place from the newly scripted answer, with no
    // second dialog.
    awaitTask(s.dialog->loadStatement());
    QTRY_VERIFY(s.entry(0) != nullptr);
    QCOMPARE(s.entry(0)->title(), QStringLiteral("دفعة مورد"));
    QVERIFY(s.entry(0)
                ->findChild<QLabel*>(QStringLiteral("ledgerAmount"))
                ->text()
                .contains(QStringLiteral("-0.00")));
    // A balance of 0 turns the card teal, where the owed 1500 above was red.
    QCOMPARE(s.dialog->balanceCard()->accent(), AppTheme::teal);
    s.rig.server.onJson("GET", kStatementPath,
                        purchasing::statement(purchasing::supplier(2, "ملبنة", 0), 0, 0, {}));
    awaitTask(s.dialog->loadStatement());
    // An empty entry list still shows the figures, with the no-entries label under them.
    QVERIFY(s.dialog->noEntriesLabel()->isVisible());
}

void SupplierStatementTest::aFailedFirstLoadOffersARetry() {
    Rig rig;
    // The 500 is scripted before the dialog opens so that the very first load fails. The Statement
    // fixture is not used because it waits for a statement.
    rig.server.onJson("GET", kStatementPath, "{}", 500);
    QPointer<SupplierStatementDialog> dialog =
        new SupplierStatementDialog(rig.controller, dairy(), rig.window.get());
    dialog->open();
    QTRY_COMPARE(dialog->view(), SupplierStatementDialog::View::Failure);
    // The failure text carries the HTTP status of the answer.
    QCOMPARE(dialog->failureLabel()->text(), QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."));
    // Without a statement there is no balance, so paying stays disabled.
    QVERIFY(!dialog->payButton()->isEnabled());
    // The server is scripted again before Retry, so the second load succeeds with a balance of
    // 1500 and no entries.
    rig.server.onJson("GET", kStatementPath,
                      purchasing::statement(purchasing::supplier(2, "ملبنة", 1500), 1500, 0, {}));
    QVERIFY(clickWhenReady(dialog->retryButton()));
    QTRY_COMPARE(dialog->view(), SupplierStatementDialog::View::Statement);
    // A successful reload clears the stored error.
    QVERIFY(!dialog->errorText());
    QTRY_VERIFY(dialog->payButton()->isEnabled());
    delete dialog;
}

void SupplierStatementTest::aFailedLaterLoadKeepsTheStatement() {
    Statement s;
    // The first load has succeeded. Only the refresh that follows meets the 500.
    s.rig.server.onJson("GET", kStatementPath, "{}", 500);
    QVERIFY(clickWhenReady(s.dialog->refreshButton()));
    QTRY_VERIFY(s.dialog->errorText().has_value());
    QTRY_VERIFY(!s.dialog->isLoading());
    // The failed reload keeps the Statement view and the figures already shown; only errorText is
    // set.
    QCOMPARE(s.dialog->view(), SupplierStatementDialog::View::Statement);
    QCOMPARE(s.dialog->balanceCard()->value(), QStringLiteral("1500.00 دج"));
    // The reason shows in the banner behind the dialog.
    QVERIFY(s.rig.controller.errorMessage());
}

// The rows test the boundary of a positive balance. Payments are 100 − balance, so purchases minus
// payments equals the balance: 0.01 gives payments 99.99, and −50 gives 150.
void SupplierStatementTest::payingNeedsABalance_data() {
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("owed a cent") << 0.01 << true;
    QTest::newRow("settled") << 0.0 << false;
    QTest::newRow("in credit") << -50.0 << false;
}

void SupplierStatementTest::payingNeedsABalance() {
    QFETCH(double, balance);
    QFETCH(bool, enabled);
    Rig rig;
    rig.server.onJson(
        "GET", kStatementPath,
        purchasing::statement(purchasing::supplier(2, "ملبنة", balance), 100, 100 - balance, {}));
    // The dialog starts on dairy(balance), so its supplier matches the statement that is about to
    // load.
    SupplierStatementDialog dialog(rig.controller, dairy(balance), rig.window.get());
    dialog.open();
    QTRY_VERIFY(dialog.statement().has_value() && !dialog.isLoading());
    QCOMPARE(dialog.payButton()->isEnabled(), enabled);
    // Nothing to pay opens nothing, even when asked directly.
    AnsweringStandIn<SupplierPaymentDialog> cancelling({});
    awaitTask(dialog.addPayment());
    QCOMPARE(cancelling.log->closed, enabled);
    QVERIFY(rig.server.requestsTo("POST", "/api/suppliers/2/payments").isEmpty());
}

void SupplierStatementTest::buttonsWaitWhileAPaymentIsRecorded() {
    Statement s;
    // Holding the POST keeps the save in flight, so the dialog can be checked while it is saving.
    const auto gate = s.rig.server.hold("POST", "/api/suppliers/2/payments");
    // This is the answer for the reload that follows the payment: purchases 2000, payments 2000,
    // balance 0.
    s.rig.server.onJson("GET", kStatementPath,
                        purchasing::statement(purchasing::supplier(2, "ملبنة", 0), 2000, 2000, {}));
    AnsweringStandIn<SupplierPaymentDialog> paying({bankPayment(1500)});
    // RunningTask starts the coroutine and lets the test poll done instead of blocking on it.
    RunningTask<void> adding(s.dialog->addPayment());
    QTRY_VERIFY(s.dialog->isSaving());
    QTRY_COMPARE(s.rig.server.requestsTo("POST", "/api/suppliers/2/payments").size(), 1);
    // While the POST waits, every way out or into another request is closed, including dismissing
    // the dialog with an outside click.
    QVERIFY(!s.dialog->closeButton()->isEnabled());
    QVERIFY(!s.dialog->refreshButton()->isEnabled());
    QVERIFY(!s.dialog->payButton()->isEnabled());
    QCOMPARE(s.dialog->payButton()->text(), QStringLiteral("جارٍ الحفظ..."));
    QVERIFY(!s.dialog->dismissOnOutsideClick());
    // Opening the gate lets the POST answer. The statement then reloads from the balance-0 script.
    gate->open();
    // Recorded, reloaded: the figures follow, and nothing is left to pay.
    QTRY_VERIFY(adding.done);
    QVERIFY(paying.log->closed);
    QVERIFY(!s.dialog->isSaving());
    QCOMPARE(s.dialog->balanceCard()->value(), QStringLiteral("0.00 دج"));
    // The reloaded balance is 0, so paying is disabled again and the button's label is restored.
    QVERIFY(!s.dialog->payButton()->isEnabled());
    QCOMPARE(s.dialog->payButton()->text(), QStringLiteral("تسجيل دفعة"));
    QVERIFY(s.dialog->closeButton()->isEnabled());
    const Json body = bodyOf(s.rig.server.requestsTo("POST", "/api/suppliers/2/payments").front());
    QCOMPARE(body.at("paymentMethod"), Json(2));
    QCOMPARE(body.at("amount").get<double>(), 1500.0);
}

void SupplierStatementTest::aFailedPaymentShowsTheStoredText() {
    Statement s;
    // The 409 carries an error code together with a server message.
    s.rig.server.onJson("POST", "/api/suppliers/2/payments",
                        R"({"code":"supplier_payment_exceeds_balance","message":"x"})", 409);
    QPointer<SupplierPaymentDialog> payment = s.pay(2, QStringLiteral("100"));
    QVERIFY(payment);
    // The refusal shows in the payment dialog, with the amount as typed.
    QTRY_COMPARE(payment->submitMessage(),
                 QStringLiteral("لا يمكن أن تتجاوز الدفعة رصيد المورد المستحق."));
    // Sending has ended and the amount keeps what was typed, so it can be corrected and sent
    // again.
    QVERIFY(!payment->isSending());
    QCOMPARE(payment->amountField()->text(), QStringLiteral("100"));
    // Cancelling the payment dialog ends the statement's saving state and enables paying again.
    payment->reject();
    QTRY_VERIFY(!s.dialog->isSaving());
    QVERIFY(s.dialog->payButton()->isEnabled());
}

void SupplierStatementTest::aRefusalBeforeSendingShowsItsOwnText() {
    Statement s;
    // An older failure is still stored when the cash closes under the open payment dialog.
    s.rig.server.onJson("GET", "/api/purchases", "{}", 500);
    (void)outcomeOf(s.rig.controller.purchasing().loadPurchases());
    QVERIFY(s.rig.controller.errorMessage());
    // Clearing the recorded requests means the isEmpty check below counts only what the payment
    // sends.
    s.rig.forget();
    QVERIFY(clickWhenReady(s.dialog->payButton()));
    QPointer<SupplierPaymentDialog> payment = waitForModal<SupplierPaymentDialog>();
    QVERIFY(payment);
    // The rig opened with cash open, so the payment dialog defaults to cash.
    QCOMPARE(payment->method(), SupplierPaymentMethod::cash);
    s.rig.server.onJson("POST", "/api/cash-sessions/11/close", fixtures::cashSession(11));
    // The cash session is closed through the till while the payment dialog stays open on the cash
    // method.
    awaitTask(s.rig.controller.till().closeCash(0));
    s.rig.forget();
    payment->amountField()->setText(QStringLiteral("100"));
    QVERIFY(clickWhenReady(payment->confirmButton()));
    // The controller stored nothing for it: the statement's own failure, with the reason.
    QTRY_COMPARE(payment->submitMessage(),
                 QStringLiteral("تعذر تسجيل دفعة المورد. افتح الصندوق قبل تسجيل دفع نقدي للمورد."));
    // The refusal is decided before any request is sent, which is why nothing new reaches the
    // server.
    QVERIFY(s.rig.requests().isEmpty());
    QVERIFY(!s.dialog->isSaving());
}

// The answer to a payment is dropped. While the statement reloads the flag stays; where the
// ledger then shows the payment it is told recorded, else the payment dialog is the user's
// again, with its request id, and the statement's button is no longer "saving".
void SupplierStatementTest::aLostPaymentIsToldByTheReloadedStatement_data() {
    QTest::addColumn<bool>("ledgerShowsIt");
    QTest::newRow("the ledger shows it") << true;
    QTest::newRow("the ledger does not show it") << false;
}

void SupplierStatementTest::aLostPaymentIsToldByTheReloadedStatement() {
    QFETCH(bool, ledgerShowsIt);
    Statement s;
    // The connection is closed before any response head, so the client cannot tell whether the
    // payment was recorded.
    s.rig.server.on("POST", "/api/suppliers/2/payments", ScriptedResponse::closeBeforeHead());
    // The ledger is a purchase of 2000 and a payment of 500, leaving 1500. With ledgerShowsIt a
    // payment of 100 is added, leaving 1400 and making payments 600 instead of 500.
    QList<QByteArray> entries = {purchasing::entry(1, 1, "P20260220-0002", 2000, 0, 2000),
                                 purchasing::entry(2, 2, "SP20260225-0001", 0, 500, 1500)};
    if (ledgerShowsIt) {
        entries << purchasing::entry(4, 2, "SP-4", 0, 100, 1400);
    }
    // Counting the statement loads so far lets the test wait for exactly the reload that the lost
    // payment triggers.
    const qsizetype loadsBefore = s.rig.server.requestsTo("GET", kStatementPath).size();
    // Holding the reload keeps the statement in its saving state, so that state can be checked
    // before the reload answers.
    const auto reloading = s.rig.server.hold("GET", kStatementPath);
    s.rig.server.onJson("GET", kStatementPath,
                        purchasing::statement(purchasing::supplier(2, "ملبنة الصومام", 1500), 2000,
                                              ledgerShowsIt ? 600 : 500, entries));
    QVERIFY(clickWhenReady(s.dialog->payButton()));
    QPointer<SupplierPaymentDialog> payment = waitForModal<SupplierPaymentDialog>();
    QVERIFY(payment);
    // Typing is not saving.
    QVERIFY(!s.dialog->isSaving());
    QCOMPARE(s.dialog->payButton()->text(), QStringLiteral("تسجيل دفعة"));
    payment->chooseMethod(SupplierPaymentMethod::bank);
    payment->amountField()->setText(QStringLiteral("100"));
    QVERIFY(clickWhenReady(payment->confirmButton()));
    // One more GET than before means the reload has started after the dropped POST.
    QTRY_COMPARE(s.rig.server.requestsTo("GET", kStatementPath).size(), loadsBefore + 1);
    // The saving flag stays set until the held reload has been read.
    QVERIFY(s.dialog->isSaving());
    reloading->open();

    const QString change = QStringLiteral("دفعة 100.00 دج إلى ملبنة الصومام");
    if (ledgerShowsIt) {
        // When the reloaded ledger shows the payment, the payment dialog closes and the QPointer
        // goes null.
        QTRY_VERIFY(!payment);
        QTRY_VERIFY(AppNotice::current(s.dialog) != nullptr);
        QCOMPARE(
            AppNotice::current(s.dialog)->text(),
            QStringLiteral("سجّل الخادم ") + change + QStringLiteral(" وتُظهره القائمة المحدّثة."));
        QTRY_VERIFY(!s.dialog->isSaving());
        QCOMPARE(s.dialog->paymentsCard()->value(), QStringLiteral("600.00 دج"));
        // The payment is not sent again; only the first POST exists.
        QCOMPARE(s.rig.server.requestsTo("POST", "/api/suppliers/2/payments").size(), 1);
        return;
    }
    // When the ledger does not show the payment, the dialog stays open, sending has stopped, and
    // it carries a message for the user.
    QTRY_VERIFY(!payment->isSending() && !payment->submitMessage().isEmpty());
    QCOMPARE(payment->submitMessage(),
             QStringLiteral("لم يصل رد الخادم، وقد يكون سجّل ") + change +
                 QStringLiteral(". أُعيد تحميل القائمة ولا تُظهر هذا التغيير؛ إعادة الحفظ من "
                                "هذه النافذة لا تسجّله مرتين."));
    QVERIFY(!s.dialog->isSaving());
    QCOMPARE(s.dialog->payButton()->text(), QStringLiteral("تسجيل دفعة"));
    QCOMPARE(payment->amountField()->text(), QStringLiteral("100"));
    // Saved again from the dialog: the same request id, recorded once.
    s.rig.server.onJson("POST", "/api/suppliers/2/payments", purchasing::kPayment, 201);
    QVERIFY(clickWhenReady(payment->confirmButton()));
    QTRY_VERIFY(!payment);
    QTRY_VERIFY(!s.dialog->isSaving());
    QCOMPARE(AppNotice::current(s.dialog)->text(), QStringLiteral("تم تسجيل ") + change);
    const QList<RecordedRequest> sent =
        s.rig.server.requestsTo("POST", "/api/suppliers/2/payments");
    QCOMPARE(sent.size(), 2);
    // Both POST bodies carry the same clientRequestId, which is what lets the retry count as one
    // payment rather than two.
    QCOMPARE(bodyOf(sent.at(1)).at("clientRequestId"), bodyOf(sent.at(0)).at("clientRequestId"));
}

// The statement is closed and deleted while its reload after a lost payment is with the server:
// the reload's answer reaches nothing of it, and nothing more is shown.
void SupplierStatementTest::aStatementGoneWhileItsReloadWaitsIsLeftAlone() {
    Statement s;
    s.rig.server.on("POST", "/api/suppliers/2/payments", ScriptedResponse::closeBeforeHead());
    const qsizetype loadsBefore = s.rig.server.requestsTo("GET", kStatementPath).size();
    const auto reloading = s.rig.server.hold("GET", kStatementPath);
    AnsweringStandIn<SupplierPaymentDialog> paying({SupplierPaymentDraft{
        .method = SupplierPaymentMethod::bank, .amount = 100, .supplierId = 2}});
    RunningTask<void> adding(s.dialog->addPayment());
    // The reload that follows the dropped POST has reached the server and is now held there.
    QTRY_COMPARE(s.rig.server.requestsTo("GET", kStatementPath).size(), loadsBefore + 1);
    QCOMPARE(paying.log->offered, 1);
    QVERIFY(s.dialog->isSaving());
    // The dialog is rejected and deleted while its reload waits. The fixture's QPointer becomes
    // null, so ~Statement deletes nothing more.
    s.dialog->reject();
    delete s.dialog;
    // The reload is released only after the dialog is gone.
    reloading->open();
    QTRY_VERIFY(adding.done);
    QTRY_VERIFY(!s.rig.controller.busy());
    QTRY_VERIFY(paying.log->closed);
    // The statement's coroutine ended where its dialog went, quietly.
    if (adding.failure) {
        QVERIFY_THROWS_EXCEPTION(ObjectGone, std::rethrow_exception(adding.failure));
    }
    // No notice appears on the window for the lost payment.
    QVERIFY(AppNotice::current(s.rig.window.get()) == nullptr);
    QCOMPARE(s.rig.server.requestsTo("POST", "/api/suppliers/2/payments").size(), 1);
}

void SupplierStatementTest::paymentDialogMethods() {
    Rig rig;
    // The dialog is built once with cash open and once with cash closed.
    for (const bool cash : {true, false}) {
        SupplierPaymentDialog dialog(dairy(), cash, rig.window.get());
        // The default method follows the cash state: cash when the cash is open, bank otherwise.
        QCOMPARE(dialog.method(), cash ? SupplierPaymentMethod::cash : SupplierPaymentMethod::bank);
        QCOMPARE(dialog.methodField()->shownText(),
                 cash ? QStringLiteral("نقدي") : QStringLiteral("تحويل/بنك"));
        const auto* model = qobject_cast<QStandardItemModel*>(dialog.methodField()->model());
        // Item 0 is the cash method. With the cash closed it is disabled and its text names the
        // need for an open cash.
        QCOMPARE(model->item(0)->isEnabled(), cash);
        QCOMPARE(model->item(0)->text(),
                 cash ? QStringLiteral("نقدي") : QStringLiteral("نقدي — يتطلب صندوقًا مفتوحًا"));
        QCOMPARE(model->item(2)->text(), QStringLiteral("أخرى"));
        dialog.chooseMethod(SupplierPaymentMethod::cash);
        // chooseMethod(cash) takes effect only when the cash item is enabled.
        QCOMPARE(dialog.method() == SupplierPaymentMethod::cash, cash);
        // The balance label shows dairy's default of 1500.
        QCOMPARE(dialog.balanceLabel()->text(), QStringLiteral("الرصيد المستحق: 1500.00 دج"));
    }
}

void SupplierStatementTest::paymentDialogAmounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("amount");
    // positive is the text shown for any amount that is not a finite number above zero.
    const QString positive = SupplierPaymentDraft::amountRequiredText;
    QTest::newRow("the balance") << "1500"
                                 << "" << 1500.0;
    // An amount up to a thousandth above the balance is accepted: 1500.001 passes, while 1500.0011
    // is refused with the above-balance text.
    QTest::newRow("a thousandth above") << "1500.001"
                                        << "" << 1500.001;
    QTest::newRow("above") << "1500.0011" << SupplierPaymentDraft::amountAboveBalanceText << 0.0;
    // The surrounding spaces are trimmed and the comma is read as a decimal separator, so " 1,5 "
    // gives 1.5.
    QTest::newRow("comma") << " 1,5 "
                           << "" << 1.5;
    QTest::newRow("zero") << "0" << positive << 0.0;
    QTest::newRow("negative") << "-5" << positive << 0.0;
    QTest::newRow("text") << "خمسة" << positive << 0.0;
    // 1e999 overflows to infinity and is refused like zero, a negative number or plain text.
    QTest::newRow("infinite") << "1e999" << positive << 0.0;
}

void SupplierStatementTest::paymentDialogAmounts() {
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(double, amount);
    Rig rig;
    // Built with the cash closed, the dialog defaults to the bank method, which the draft check
    // below expects.
    SupplierPaymentDialog dialog(dairy(), false, rig.window.get());
    RunningTask<std::optional<SupplierPaymentDraft>> asking(dialog.ask());
    dialog.amountField()->setText(typed);
    // A reference of spaces alone becomes an absent reference, and the note is trimmed.
    dialog.referenceField()->setText(QStringLiteral("   "));
    dialog.noteField()->setText(QStringLiteral(" دفعة جزئية "));
    dialog.submit();
    QCOMPARE(dialog.amountField()->errorText(), error);
    if (!error.isEmpty()) {
        // On an error, ask() stays pending and the dialog stays open. Rejecting it ends the task.
        QVERIFY(!asking.done && dialog.isVisible());
        dialog.reject();
        QTRY_VERIFY(asking.done);
        return;
    }
    QTRY_VERIFY(asking.done);
    // The task's value wraps an optional draft, hence the double dereference.
    const SupplierPaymentDraft draft = **asking.value;
    QCOMPARE(draft.amount, amount);
    QCOMPARE(draft.method, SupplierPaymentMethod::bank);
    QCOMPARE(draft.reference, std::optional<QString>());
    QCOMPARE(draft.note, std::optional<QString>(QStringLiteral("دفعة جزئية")));
}

void SupplierStatementTest::paymentDialogLimitsItsTexts() {
    Rig rig;
    SupplierPaymentDialog dialog(dairy(), true, rig.window.get());
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The amount field takes focus when the dialog opens.
    QTRY_VERIFY(dialog.amountField()->lineEdit()->hasFocus());
    // The reference is cut to 120 characters, with a counter showing the limit, and the note is
    // cut to 500.
    dialog.referenceField()->setText(QString(130, u'7'));
    QCOMPARE(dialog.referenceField()->text().size(), 120);
    QCOMPARE(dialog.referenceField()->counterText(), QStringLiteral("120/120"));
    dialog.noteField()->setText(QString(510, u'a'));
    QCOMPARE(dialog.noteField()->text().size(), 500);
    QCOMPARE(dialog.noteField()->hint(), QString());
    QCOMPARE(dialog.referenceField()->hint(), QStringLiteral("رقم التحويل أو وصل الدفع"));
}

// Each step saves an image: the statement, one ledger row, the payment dialog with an error, and
// the failure view.
void SupplierStatementTest::renders() {
    Statement s;
    QTRY_VERIFY(s.entry(1) != nullptr);
    renderOver(s.rig.window.get(), s.dialog, QStringLiteral("supplier_statement"));
    // One ledger row, large enough to read the signs.
    QVERIFY(s.entry(0)
                ->grab()
                .scaled(s.entry(0)->size() * 2)
                .save(renderPath(QStringLiteral("supplier_ledger_row"))));
    // The payment dialog is built with the cash closed.
    auto* payment = new SupplierPaymentDialog(dairy(), false, s.rig.window.get());
    payment->open();
    QVERIFY(QTest::qWaitForWindowExposed(payment));
    payment->amountField()->setText(QStringLiteral("2000"));
    // 2000 is above the 1500 balance, so the rendered payment dialog shows the amount error.
    payment->submit();
    renderOver(s.rig.window.get(), payment, QStringLiteral("supplier_payment_dialog"));
    delete payment;

    // A second rig, whose server fails the statement request, provides the failure view.
    Rig failing;
    failing.server.onJson("GET", kStatementPath, "{}", 500);
    auto* failed = new SupplierStatementDialog(failing.controller, dairy(), failing.window.get());
    failed->open();
    QTRY_COMPARE(failed->view(), SupplierStatementDialog::View::Failure);
    renderOver(failing.window.get(), failed, QStringLiteral("supplier_statement_failure"));
    delete failed;
}

ORVANE_TEST_MAIN(SupplierStatementTest)
#include "test_supplier_statement.moc"
}  // namespace test_supplier_statement
