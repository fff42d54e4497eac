/*
 * Drives the till's payment dialog and sale-done dialog with real clicks and keystrokes, then
 * checks what they show, refuse and hand back. Each payment case builds a PaymentFixture, which
 * shows a parent window and opens a CheckoutPaymentDialog over it for one subtotal. Fields are
 * filled through typeInto so they count as edits, a method button is clicked, and the confirm
 * button is pressed. Accepted outcomes are read from offered() and flattened by paymentsText;
 * refusals are read from errorText and errorLabel. For the asynchronous helpers, a single-shot
 * timer clicks inside the dialog after it opens while awaitTask runs the coroutine to its answer.
 */
#include "screens/till/payment_dialog.h"
#include "screens/till/sale_done_dialog.h"
#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_ui.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace test_payment_dialog {

namespace {

// Shows the window, then the dialog over it.
struct PaymentFixture {
    // Owns the parent window. The dialog is its child, so when the fixture ends it destroys the
    // window and the dialog with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // A QPointer goes null once the dialog is destroyed, so it never points at a deleted dialog.
    QPointer<CheckoutPaymentDialog> dialog;

    // The subtotal is the only input. Every other figure the dialog shows is proposed from it
    // until a test edits a field.
    explicit PaymentFixture(double subtotal) {
        // The window must be shown before the dialog opens, because open() places the dialog over
        // the visible parent.
        window->resize(1000, 900);
        window->show();
        dialog = new CheckoutPaymentDialog(subtotal, window.get());
        // open() shows the dialog window-modally and returns at once, unlike exec(), so the test
        // goes on driving it.
        dialog->open();
    }
};

// Replaces a field's text the way the cashier does, so that it counts as an edit.
void typeInto(AppTextField* field, const QString& text) {
    // Delegates to the line-edit overload, then checks that the exact text landed, so a case never
    // goes on with text the field altered or dropped.
    typeInto(field->lineEdit(), text);
    QCOMPARE(field->lineEdit()->text(), text);
}

// "1:1000;2:49.99": method codes and amounts in order.
QString paymentsText(const QList<SalePaymentDraft>& payments) {
    // Amounts are formatted by QString::arg, so whole values print without decimals (1000, not
    // 1000.00). The expected strings in the tables rely on that.
    QStringList parts;
    for (const SalePaymentDraft& payment : payments) {
        parts << QStringLiteral("%1:%2").arg(wireCode(payment.method)).arg(payment.amount);
    }
    return parts.join(u';');
}

// A coroutine that finishes at once. It gives a counting print action a task to return without
// printing anything.
QCoro::Task<void> printedNothing() {
    co_return;
}

}  // namespace

// Each slot builds its own dialog and window on the stack or in a fixture, so no state carries
// from one test to the next.
class PaymentDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Table of checkout cases. "-" leaves a field as the dialog proposed it. An empty error means
    // the sale must be accepted. The last three columns are read only on accepted rows, which is
    // why refused rows carry "" and zeros.
    void submitByTheTable_data() {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<QString>("discount");  // "-": untouched
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("cashPart");  // "-": as proposed
        QTest::addColumn<QString>("received");  // "-": as proposed
        QTest::addColumn<QString>("error");     // empty: accepted
        QTest::addColumn<QString>("payments");
        QTest::addColumn<double>("cashReceived");
        QTest::addColumn<double>("discountAmount");

        const QString none;
        // Exact refusal messages. Each one is compared against both errorText() and the visible
        // label.
        const QString discountNegative = QStringLiteral("قيمة الخصم لا يمكن أن تكون سالبة.");
        const QString discountTooLarge = QStringLiteral("يجب أن يكون الخصم أقل من إجمالي السلة.");
        const QString mixedOutOfRange =
            QStringLiteral("في الدفع المختلط يجب أن يكون الجزء النقدي بين 0 والإجمالي بعد الخصم.");
        const QString receivedShort = QStringLiteral("المبلغ المستلم أقل من الجزء النقدي المطلوب.");

        // Cash with nothing typed: the received field proposes the whole payable, so 1000 is paid
        // and 1000 received.
        QTest::newRow("cash as proposed") << 1000.0 << "-" << 1 << "-"
                                          << "-" << none << "1:1000" << 1000.0 << 0.0;
        // Received 1500 against 1000 payable is accepted. The payment stays 1000, and only
        // cashReceived records the 1500.
        QTest::newRow("cash with change") << 1000.0 << "-" << 1 << "-"
                                          << "1500" << none << "1:1000" << 1500.0 << 0.0;
        QTest::newRow("cash short") << 1000.0 << "-" << 1 << "-"
                                    << "900" << receivedShort << "" << 0.0 << 0.0;
        // The subtotal 1234.567 is rounded to cents before anything else, so it is paid and
        // received as 1234.57.
        QTest::newRow("cash subtotal rounded") << 1234.567 << "-" << 1 << "-"
                                               << "-" << none << "1:1234.57" << 1234.57 << 0.0;
        QTest::newRow("card") << 1000.0 << "-" << 2 << "-"
                              << "-" << none << "2:1000" << 0.0 << 0.0;
        QTest::newRow("card with discount") << 1000.0 << "100" << 2 << "-"
                                            << "-" << none << "2:900" << 0.0 << 100.0;
        // Mixed proposes half the payable as cash, rounded up: 99.99 / 2 = 49.995 gives cash 50,
        // and the card takes the remaining 49.99.
        QTest::newRow("mixed 99.99") << 99.99 << "-" << 3 << "-"
                                     << "-" << none << "1:50;2:49.99" << 50.0 << 0.0;
        // Half of 0.01 rounds up to 0.01, which equals the payable. The proposed cash part is
        // therefore outside the allowed range and the sale is refused.
        QTest::newRow("mixed 0.01") << 0.01 << "-" << 3 << "-"
                                    << "-" << mixedOutOfRange << "" << 0.0 << 0.0;
        // The discount comes off first: 200 - 50 = 150 payable, split 75 cash and 75 card, with
        // the discount reported as 50.
        QTest::newRow("mixed with discount") << 200.0 << "50" << 3 << "-"
                                             << "-" << none << "1:75;2:75" << 75.0 << 50.0;
        // "120,5" reads as 120.5 because a comma counts as the decimal point. The card takes 300 -
        // 120.5 = 179.5, and received 200 covers the cash part.
        QTest::newRow("mixed cash part typed")
            << 300.0 << "-" << 3 << "120,5"
            << "200" << none << "1:120.5;2:179.5" << 200.0 << 0.0;
        // Together with the next two rows, this shows the cash part must lie strictly between 0
        // and the payable: 0, -10 and exactly 100 are all refused.
        QTest::newRow("mixed cash part zero") << 100.0 << "-" << 3 << "0"
                                              << "-" << mixedOutOfRange << "" << 0.0 << 0.0;
        QTest::newRow("mixed cash part negative") << 100.0 << "-" << 3 << "-10"
                                                  << "-" << mixedOutOfRange << "" << 0.0 << 0.0;
        QTest::newRow("mixed cash part equals payable")
            << 100.0 << "-" << 3 << "100"
            << "100" << mixedOutOfRange << "" << 0.0 << 0.0;
        // Received 50 is less than the typed cash part of 60, so the shortfall message is shown
        // instead of the range message.
        QTest::newRow("mixed received below cash part")
            << 100.0 << "-" << 3 << "60"
            << "50" << receivedShort << "" << 0.0 << 0.0;
        // The discount must stay strictly below the subtotal. 99.999 is refused because it rounds
        // to 100.00 before the comparison.
        QTest::newRow("discount equal to subtotal") << 100.0 << "100" << 1 << "-"
                                                    << "-" << discountTooLarge << "" << 0.0 << 0.0;
        QTest::newRow("discount rounding to subtotal")
            << 100.0 << "99.999" << 1 << "-"
            << "-" << discountTooLarge << "" << 0.0 << 0.0;
        QTest::newRow("discount above subtotal") << 100.0 << "150" << 1 << "-"
                                                 << "-" << discountTooLarge << "" << 0.0 << 0.0;
        // A negative discount is refused whatever the method, including card, where no cash figure
        // is involved.
        QTest::newRow("negative discount") << 100.0 << "-5" << 1 << "-"
                                           << "-" << discountNegative << "" << 0.0 << 0.0;
        QTest::newRow("negative discount, card") << 100.0 << "-5" << 2 << "-"
                                                 << "-" << discountNegative << "" << 0.0 << 0.0;
        // 0.005 rounds up to 0.01, leaving 99.99 payable and reporting a discount of 0.01.
        QTest::newRow("discount 0.005 reads 0.01") << 100.0 << "0.005" << 1 << "-"
                                                   << "-" << none << "1:99.99" << 99.99 << 0.01;
        QTest::newRow("discount with comma") << 100.0 << "12,5" << 1 << "-"
                                             << "-" << none << "1:87.5" << 87.5 << 12.5;
        QTest::newRow("discount with blanks") << 100.0 << " 10 " << 1 << "-"
                                              << "-" << none << "1:90" << 90.0 << 10.0;
        // Text that is not a number reads as no discount, so the full 100 is charged.
        QTest::newRow("letters in discount") << 100.0 << "abc" << 1 << "-"
                                             << "-" << none << "1:100" << 100.0 << 0.0;
        // Numbers that are not finite count as no number, never as a discount.
        QTest::newRow("discount inf") << 100.0 << "inf" << 1 << "-"
                                      << "-" << none << "1:100" << 100.0 << 0.0;
        QTest::newRow("discount -inf") << 100.0 << "-inf" << 1 << "-"
                                       << "-" << none << "1:100" << 100.0 << 0.0;
        QTest::newRow("discount nan") << 100.0 << "nan" << 1 << "-"
                                      << "-" << none << "1:100" << 100.0 << 0.0;
        // 1e999 overflows to infinity and so reads as no discount. Mixed then splits the full 100
        // into 50 and 50.
        QTest::newRow("discount 1e999") << 100.0 << "1e999" << 3 << "-"
                                        << "-" << none << "1:50;2:50" << 50.0 << 0.0;
        // An unreadable or infinite received amount is treated as short rather than as plenty, so
        // the cash sale is refused.
        QTest::newRow("received 1e999") << 100.0 << "-" << 1 << "-"
                                        << "1e999" << receivedShort << "" << 0.0 << 0.0;
        QTest::newRow("received nan") << 100.0 << "-" << 1 << "-"
                                      << "nan" << receivedShort << "" << 0.0 << 0.0;
        // An infinite cash part is refused as out of range, even though the received 100 would
        // cover the payable.
        QTest::newRow("cash part inf") << 100.0 << "-" << 3 << "inf"
                                       << "100" << mixedOutOfRange << "" << 0.0 << 0.0;
    }

    // Edits follow the order a cashier would use. The discount goes first because changing it
    // re-proposes the tender and would wipe any cash part or received amount typed before it.
    void submitByTheTable() {
        QFETCH(double, subtotal);
        QFETCH(QString, discount);
        QFETCH(int, method);
        QFETCH(QString, cashPart);
        QFETCH(QString, received);
        QFETCH(QString, error);
        QFETCH(QString, payments);
        QFETCH(double, cashReceived);
        QFETCH(double, discountAmount);

        PaymentFixture f(subtotal);
        CheckoutPaymentDialog& d = *f.dialog;
        if (discount != QStringLiteral("-")) {
            typeInto(d.discountField(), discount);
        }
        // Clicking a method re-proposes the tender, so typed tender values must come after this
        // click to survive.
        QTest::mouseClick(d.methodButton(method), Qt::LeftButton);
        QCOMPARE(d.method(), method);
        if (cashPart != QStringLiteral("-")) {
            typeInto(d.cashPartField(), cashPart);
        }
        if (received != QStringLiteral("-")) {
            typeInto(d.receivedField(), received);
        }
        // The spy starts just before confirm, so it counts only the finish that confirm itself
        // causes.
        QSignalSpy finished(&d, &QDialog::finished);
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        // On refusal the dialog stays open with the message showing, and finished is never
        // emitted.
        if (!error.isEmpty()) {
            QCOMPARE(d.errorText(), error);
            QCOMPARE(d.errorLabel()->text(), error);
            QVERIFY(d.errorLabel()->isVisible());
            QCOMPARE(finished.count(), 0);
            QVERIFY(d.isVisible());
            return;
        }
        // On acceptance the dialog finishes exactly once, as Accepted, and offered() holds the
        // computed payment.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const std::optional<CheckoutPayment> answer = d.offered();
        QVERIFY(answer.has_value());
        QCOMPARE(paymentsText(answer->payments), payments);
        QCOMPARE(answer->cashReceived, cashReceived);
        QCOMPARE(answer->discountAmount, discountAmount);
    }

    // A sale awaiting its answer is repeated as it was sent: the dialog shows that payment,
    // lets nothing change it, and offers it whatever the fields would compute.
    void aHeldPaymentIsShownAndOfferedAsSent_data() {
        QTest::addColumn<CheckoutPayment>("sent");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("cashPart");
        QTest::addColumn<QString>("received");
        // In every row the payments plus the discount add up to the fixture's 720.3 subtotal: 700
        // + 20.3, and 300.3 + 400 + 20.
        QTest::newRow("cash") << CheckoutPayment{{{SalePaymentMethod::cash, 720.3}}, 1000, 0}
                              << int(CheckoutPaymentDialog::cashMethod) << QString()
                              << QStringLiteral("1000.00");
        QTest::newRow("card, with a discount")
            << CheckoutPayment{{{SalePaymentMethod::card, 700}}, 0, 20.3}
            << int(CheckoutPaymentDialog::cardMethod) << QString() << QString();
        QTest::newRow("mixed") << CheckoutPayment{{{SalePaymentMethod::cash, 300.3},
                                                   {SalePaymentMethod::card, 400}},
                                                  500,
                                                  20}
                               << int(CheckoutPaymentDialog::mixedMethod)
                               << QStringLiteral("300.30") << QStringLiteral("500.00");
    }

    void aHeldPaymentIsShownAndOfferedAsSent() {
        QFETCH(CheckoutPayment, sent);
        QFETCH(int, method);
        QFETCH(QString, cashPart);
        QFETCH(QString, received);
        // This subtotal matches the held rows, so any mismatch the test finds comes from the hold
        // and not from the figures.
        PaymentFixture f(720.3);
        CheckoutPaymentDialog& d = *f.dialog;
        // The hold is applied after construction and replaces what the dialog first proposed from
        // the subtotal.
        d.holdPayment(sent);
        QVERIFY(d.isHeld());
        QCOMPARE(d.method(), method);
        // The held discount is shown to two decimals, so 20.3 appears as "20.30".
        QCOMPARE(d.discountField()->text(), QString::number(sent.discountAmount, 'f', 2));
        // The payable comes from the held payment: the card row shows "700.00" followed by the
        // currency suffix.
        QCOMPARE(d.payableLabel()->text(),
                 QString::number(sent.payableTotal(), 'f', 2) + QStringLiteral(" دج"));
        if (!cashPart.isEmpty()) {
            QCOMPARE(d.cashPartField()->text(), cashPart);
        }
        if (!received.isEmpty()) {
            QCOMPARE(d.receivedField()->text(), received);
        }
        QVERIFY(d.heldNote()->isVisible());
        // Every input and method button must be disabled. The object name identifies which one
        // failed.
        for (QWidget* control :
             QList<QWidget*>{d.discountField(), d.cashPartField(), d.receivedField(),
                             d.methodButton(1), d.methodButton(2), d.methodButton(3)}) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        // Confirm and cancel stay usable, so the held payment can still be sent or dropped.
        QVERIFY(d.confirmButton()->isEnabled() && d.cancelButton()->isEnabled());

        QSignalSpy finished(&d, &QDialog::finished);
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        const std::optional<CheckoutPayment> answer = d.offered();
        QVERIFY(answer.has_value());
        // The answer is compared with what was sent, not with anything the fields would compute.
        QCOMPARE(paymentsText(answer->payments), paymentsText(sent.payments));
        QCOMPARE(answer->cashReceived, sent.cashReceived);
        QCOMPARE(answer->discountAmount, sent.discountAmount);
    }

    // Checks the figures proposed before any edit, and how they change when the method changes.
    void proposesTheTenderFromTheSubtotal() {
        PaymentFixture f(1234.567);
        CheckoutPaymentDialog& d = *f.dialog;
        QCOMPARE(d.subtotalLabel()->text(), QStringLiteral("1234.57 دج"));
        QCOMPARE(d.payableLabel()->text(), QStringLiteral("1234.57 دج"));
        QCOMPARE(d.discountField()->text(), QStringLiteral("0.00"));
        QCOMPARE(d.receivedField()->text(), QStringLiteral("1234.57"));
        QCOMPARE(d.changeLabel()->text(), QStringLiteral("0.00 دج"));
        // 1234.57 / 2 = 617.285 rounds up.
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::mixedMethod), Qt::LeftButton);
        // The card part is what the rounded-up cash part leaves: 1234.57 - 617.29 = 617.28.
        QCOMPARE(d.cashPartField()->text(), QStringLiteral("617.29"));
        QCOMPARE(d.receivedField()->text(), QStringLiteral("617.29"));
        QCOMPARE(d.cardPartLabel()->text(), QStringLiteral("الجزء بالبطاقة: 617.28 دج"));
        // Back to cash: the whole payable is proposed again.
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::cashMethod), Qt::LeftButton);
        QCOMPARE(d.receivedField()->text(), QStringLiteral("1234.57"));
    }

    // A discount edit overrides tender that was already typed and proposes it afresh from the new
    // payable.
    void discountResetsTheTender() {
        PaymentFixture f(200);
        CheckoutPaymentDialog& d = *f.dialog;
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::mixedMethod), Qt::LeftButton);
        typeInto(d.cashPartField(), QStringLiteral("30"));
        typeInto(d.receivedField(), QStringLiteral("40"));
        typeInto(d.discountField(), QStringLiteral("50"));
        QCOMPARE(d.payableLabel()->text(), QStringLiteral("150.00 دج"));
        // Both the typed 30 and the typed 40 give way to half of 150, which is 75.
        QCOMPARE(d.cashPartField()->text(), QStringLiteral("75.00"));
        QCOMPARE(d.receivedField()->text(), QStringLiteral("75.00"));
        // A discount above the subtotal shows a payable of 0 and proposes 0.
        typeInto(d.discountField(), QStringLiteral("250"));
        QCOMPARE(d.payableLabel()->text(), QStringLiteral("0.00 دج"));
        // Half of a zero payable proposes a cash part of 0.
        QCOMPARE(d.cashPartField()->text(), QStringLiteral("0.00"));
    }

    // Editing the cash part moves only the card part and the change. The received amount and the
    // discount keep their values.
    void tenderEditsMoveOnlyTheirFigures() {
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::mixedMethod), Qt::LeftButton);
        typeInto(d.cashPartField(), QStringLiteral("30"));
        // Received keeps the 50.00 proposed when mixed was chosen (half of 100). The card part
        // becomes 100 - 30 = 70, and the change 50 - 30 = 20.
        QCOMPARE(d.receivedField()->text(), QStringLiteral("50.00"));
        QCOMPARE(d.cardPartLabel()->text(), QStringLiteral("الجزء بالبطاقة: 70.00 دج"));
        QCOMPARE(d.changeLabel()->text(), QStringLiteral("20.00 دج"));
        // A cash part above the payable: the card part is held at 0, the change at 0.
        typeInto(d.cashPartField(), QStringLiteral("500"));
        QCOMPARE(d.cardPartLabel()->text(), QStringLiteral("الجزء بالبطاقة: 0.00 دج"));
        QCOMPARE(d.changeLabel()->text(), QStringLiteral("0.00 دج"));
        // The discount is left alone even when the cash part is out of range.
        QCOMPARE(d.discountField()->text(), QStringLiteral("0.00"));
    }

    // An amount typed while on cash must not leak into a card sale.
    void cardLeavesNothingToReceive() {
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        typeInto(d.receivedField(), QStringLiteral("5000"));
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::cardMethod), Qt::LeftButton);
        QVERIFY(!d.receivedField()->isVisible());
        QVERIFY(!d.cashPartField()->isVisible());
        QVERIFY(d.findChild<QWidget*>(QStringLiteral("checkoutCardNote"))->isVisible());
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        // The 5000 typed earlier is ignored: the card pays the whole 100 and no cash is reported
        // as received.
        QVERIFY(d.offered().has_value());
        QCOMPARE(paymentsText(d.offered()->payments), QStringLiteral("2:100"));
        QCOMPARE(d.offered()->cashReceived, 0.0);
    }

    // Which parts each method shows. The card part label follows the cash part field, and the
    // change label follows the received field.
    void partsShownByMethod_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("cashPart");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("cardNote");
        QTest::newRow("cash") << 1 << false << true << false;
        QTest::newRow("card") << 2 << false << false << true;
        QTest::newRow("mixed") << 3 << true << true << false;
    }

    void partsShownByMethod() {
        QFETCH(int, method);
        QFETCH(bool, cashPart);
        QFETCH(bool, received);
        QFETCH(bool, cardNote);
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        // Waits until the dialog is on screen so that isVisible reflects the laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Selecting a method in code must check exactly one button, the same as clicking it.
        d.selectMethod(method);
        for (int other : {1, 2, 3}) {
            QCOMPARE(d.methodButton(other)->isChecked(), other == method);
        }
        QCOMPARE(d.cashPartField()->isVisible(), cashPart);
        QCOMPARE(d.cardPartLabel()->isVisible(), cashPart);
        QCOMPARE(d.receivedField()->isVisible(), received);
        QCOMPARE(d.changeLabel()->isVisible(), received);
        QCOMPARE(d.findChild<QWidget*>(QStringLiteral("checkoutCardNote"))->isVisible(), cardNote);
    }

    // Once a refusal is shown, any later edit or method click clears it.
    void errorClearsOnTheNextEditOrMethod() {
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        const QString refused = QStringLiteral("المبلغ المستلم أقل من الجزء النقدي المطلوب.");
        typeInto(d.receivedField(), QStringLiteral("10"));
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        QCOMPARE(d.errorText(), refused);
        // Appending "0" turns 10 into 100. Any keystroke clears the error, whether or not the new
        // value would pass.
        QTest::keyClicks(d.receivedField()->lineEdit(), QStringLiteral("0"));
        QVERIFY(d.errorText().isEmpty());
        QVERIFY(!d.errorLabel()->isVisible());

        typeInto(d.receivedField(), QStringLiteral("10"));
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        QCOMPARE(d.errorText(), refused);
        // Clicking cash, which is already the method, still clears the error and re-proposes the
        // full 100.00.
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::cashMethod), Qt::LeftButton);
        QVERIFY(d.errorText().isEmpty());
        QCOMPARE(d.receivedField()->text(), QStringLiteral("100.00"));

        typeInto(d.discountField(), QStringLiteral("100"));
        QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
        QCOMPARE(d.errorText(), QStringLiteral("يجب أن يكون الخصم أقل من إجمالي السلة."));
        // Backspace turns "100" into "10", and that single edit is enough to clear the discount
        // error.
        QTest::keyClick(d.discountField()->lineEdit(), Qt::Key_Backspace);
        QVERIFY(d.errorText().isEmpty());
    }

    void focusFollowsTheTender() {
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        // Focus only lands in an active window, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Polled, because focus may move only after further event-loop passes. Cash starts in the
        // received field, and mixed starts in the cash part.
        QTRY_COMPARE(QApplication::focusWidget(), d.receivedField()->lineEdit());
        QTest::mouseClick(d.methodButton(CheckoutPaymentDialog::mixedMethod), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), d.cashPartField()->lineEdit());
    }

    void cardFollowsTheContent() {
        PaymentFixture f(100);
        // As tall as the test screen allows.
        f.window->resize(780, 790);
        CheckoutPaymentDialog& d = *f.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* scroll = d.findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
        QVERIFY(scroll != nullptr);
        // The content fits when no vertical scrollbar shows and the viewport is at least as tall
        // as the content asks to be.
        const auto fits = [&] {
            return !scroll->verticalScrollBar()->isVisible() &&
                   scroll->viewport()->height() >= scroll->widget()->sizeHint().height();
        };
        QTRY_VERIFY(fits());
        // The cash layout's card height is the baseline that the mixed and card layouts are
        // compared against.
        const int cashHeight = d.card()->height();
        d.selectMethod(CheckoutPaymentDialog::mixedMethod);
        // The cash part stands beside the cash handed over, in the same row.
        QTRY_VERIFY(d.cashPartField()->isVisible());
        // The same top y in dialog coordinates means the two fields share a row.
        QTRY_COMPARE(d.cashPartField()->mapTo(&d, QPoint(0, 0)).y(),
                     d.receivedField()->mapTo(&d, QPoint(0, 0)).y());
        QVERIFY(d.card()->height() >= cashHeight);
        // Taller than this screen has room for: the form scrolls, the buttons stay on the card.
        QTRY_VERIFY(d.rect().contains(d.card()->geometry()));
        // The confirm button's top-left must lie inside the card, so it is still reachable while
        // the form scrolls.
        QVERIFY(d.card()->geometry().contains(d.confirmButton()->mapTo(&d, QPoint(0, 0))));
        d.selectMethod(CheckoutPaymentDialog::cardMethod);
        // Card hides the tender fields, so the card shrinks below its cash height and fits again.
        QTRY_VERIFY(d.card()->height() < cashHeight);
        QTRY_VERIFY(fits());
    }

    // Neither a click outside nor Return or Enter in a field may close the dialog.
    void onlyTheButtonsClose() {
        PaymentFixture f(100);
        CheckoutPaymentDialog& d = *f.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy finished(&d, &QDialog::finished);
        QVERIFY(!d.dismissOnOutsideClick());
        // A click at the dialog's corner, away from its card, stands in for a click outside.
        QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(5, 5));
        // Both Return and the keypad Enter are tried in each field.
        for (QWidget* field : {d.discountField()->lineEdit(), d.receivedField()->lineEdit()}) {
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter);
        }
        QCOMPARE(finished.count(), 0);
        QVERIFY(d.isVisible());
        QVERIFY(!d.offered().has_value());
    }

    void askAnswersNothingWhenCancelled() {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        // The timer fires after askOnce has opened the dialog and awaitTask is spinning the event
        // loop. The button is found by object name because askOnce builds the dialog itself.
        QTimer::singleShot(50, &window, [&window] {
            auto* cancel = window.findChild<QPushButton*>(QStringLiteral("checkoutCancel"));
            QVERIFY(cancel != nullptr);
            cancel->click();
        });
        // Cancelling resolves to an empty optional within the 5000 ms limit.
        QVERIFY(!awaitTask(askOnce<CheckoutPaymentDialog>(100, &window), 5000).has_value());
        // Polled, because the dialog is removed only after the answer and may go on a later
        // event-loop pass.
        QTRY_VERIFY(window.findChild<CheckoutPaymentDialog*>() == nullptr);

        // A second run confirms straight away, so the proposed cash tender of 80 is what comes
        // back.
        QTimer::singleShot(50, &window, [&window] {
            window.findChild<QPushButton*>(QStringLiteral("checkoutConfirm"))->click();
        });
        const std::optional<CheckoutPayment> paid =
            awaitTask(askOnce<CheckoutPaymentDialog>(80, &window), 5000);
        QVERIFY(paid.has_value());
        QCOMPARE(paymentsText(paid->payments), QStringLiteral("1:80"));
        QCOMPARE(paid->cashReceived, 80.0);
    }

    // The sale-done labels come from the server's result. The payment label names a single method
    // or reads as mixed, and the change line shows only for a positive change due, judging by
    // these rows.
    void saleDoneShowsTheServersFigures_data() {
        QTest::addColumn<QList<int>>("methods");
        QTest::addColumn<double>("changeDue");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<bool>("changeShown");
        QTest::newRow("cash with change") << QList<int>{1} << 200.0 << "نقدي" << true;
        QTest::newRow("cash without change") << QList<int>{1} << 0.0 << "نقدي" << false;
        QTest::newRow("card") << QList<int>{2} << 0.0 << "بطاقة" << false;
        QTest::newRow("mixed") << QList<int>{1, 2} << 0.5 << "دفع مختلط" << true;
        // Three payments with cash repeated still read as mixed. An empty list leaves the label
        // empty.
        QTest::newRow("three payments") << QList<int>{1, 2, 1} << 0.0 << "دفع مختلط" << false;
        QTest::newRow("no payment") << QList<int>{} << 0.0 << "" << false;
    }

    void saleDoneShowsTheServersFigures() {
        QFETCH(QList<int>, methods);
        QFETCH(double, changeDue);
        QFETCH(QString, payment);
        QFETCH(bool, changeShown);
        QWidget window;
        window.resize(900, 700);
        window.show();
        SaleResult result;
        result.id = 41;
        result.saleNumber = QStringLiteral("S-000123");
        result.total = 1234.5;
        result.changeDue = changeDue;
        for (int method : methods) {
            // Every payment gets amount 10. The labels depend only on the methods, and the total
            // is taken from result.total, not summed from the payments.
            result.payments.push_back({salePaymentMethodFromCode(method), 10});
        }
        auto* dialog = new SaleDoneDialog(result, &window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->saleNumberLabel()->text(), QStringLiteral("S-000123"));
        // The sale number must be selectable with the mouse so it can be copied.
        QVERIFY(dialog->saleNumberLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(dialog->totalLabel()->text(), QStringLiteral("1234.50 دج"));
        QCOMPARE(dialog->paymentLabel()->text(), payment);
        QCOMPARE(dialog->changeLabel()->isVisible(), changeShown);
        if (changeShown) {
            // The expected change text is a prefix, the change to two decimals, and the currency
            // suffix, so 0.5 shows as "0.50".
            QCOMPARE(dialog->changeLabel()->text(), QStringLiteral("الباقي: ") +
                                                        QString::number(changeDue, 'f', 2) +
                                                        QStringLiteral(" دج"));
        }
        delete dialog;
    }

    void saleDoneChoices_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("printed");
        QTest::newRow("print") << "print" << true;
        QTest::newRow("new sale") << "new" << false;
        QTest::newRow("outside click") << "outside" << false;
        QTest::newRow("escape") << "escape" << false;
    }

    void saleDoneChoices() {
        QFETCH(QString, way);
        QFETCH(bool, printed);
        QWidget window;
        window.resize(900, 700);
        window.show();
        int prints = 0;
        // Counts calls and returns a task that does nothing, so the test can tell whether printing
        // was asked for.
        SaleDoneDialog::PrintReceipt print = [&prints] {
            ++prints;
            return printedNothing();
        };
        // The way is captured by value, and the window by reference, since the window outlives the
        // await that this timer fires inside.
        QTimer::singleShot(50, &window, [&window, way] {
            auto* dialog = window.findChild<SaleDoneDialog*>();
            QVERIFY(dialog != nullptr);
            if (way == QStringLiteral("print")) {
                dialog->printButton()->click();
            } else if (way == QStringLiteral("new")) {
                dialog->newSaleButton()->click();
            } else if (way == QStringLiteral("outside")) {
                // Unlike the payment dialog, this one also answers a click outside it, at its
                // corner.
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        SaleResult result;
        result.saleNumber = QStringLiteral("S-1");
        // askToPrint resolves to true only for the print button. The other three ways resolve to
        // false.
        QCOMPARE(awaitTask(SaleDoneDialog::askToPrint(&window, result, print), 5000), printed);
        // Printing must be called exactly once when chosen, and never otherwise.
        QCOMPARE(prints, printed ? 1 : 0);
    }

    void saleDonePrintFailurePropagates() {
        QWidget window;
        window.resize(900, 700);
        window.show();
        // The co_return makes the lambda a coroutine, so the exception surfaces when the task is
        // awaited rather than when the lambda is called.
        SaleDoneDialog::PrintReceipt print = []() -> QCoro::Task<void> {
            throw std::runtime_error("printer offline");
            co_return;
        };
        QTimer::singleShot(50, &window, [&window] {
            window.findChild<SaleDoneDialog*>()->printButton()->click();
        });
        // The print failure comes back out through askToPrint and awaitTask instead of being
        // swallowed.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            awaitTask(SaleDoneDialog::askToPrint(&window, SaleResult(), print), 5000));
        // Even after a failed print, the dialog is removed.
        QTRY_VERIFY(window.findChild<SaleDoneDialog*>() == nullptr);
    }

    // Writes captures of each method's layout, a short window and the sale-done dialog for visual
    // checks.
    void renders() {
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(1000, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int method : {1, 2, 3}) {
            auto* dialog = new CheckoutPaymentDialog(1234.567, &window);
            dialog->open();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            dialog->selectMethod(method);
            // With cash, 1500 covers the 1234.57 payable, while 1000 falls short of it.
            if (method == 1) {
                typeInto(dialog->receivedField(), QStringLiteral("1500"));
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
                typeInto(dialog->receivedField(), QStringLiteral("1000"));
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            }
            // Each capture is named by its method number.
            renderOver(&window, dialog, QStringLiteral("payment_method_%1").arg(method));
            delete dialog;
        }
        // A short window: the content scrolls.
        window.resize(1000, 520);
        // 99.99 under mixed gives the tallest form, which this short window has to scroll.
        auto* dialog = new CheckoutPaymentDialog(99.99, &window);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->selectMethod(3);
        renderOver(&window, dialog, QStringLiteral("payment_short_window"));
        // The card must stay within the 520-pixel window height.
        QVERIFY(dialog->card()->height() <= 520);
        delete dialog;

        // The sale-done capture shows the total, a cash payment and a change of 265.43.
        window.resize(900, 700);
        SaleResult result;
        result.saleNumber = QStringLiteral("S-20260315-000123");
        result.total = 1234.57;
        result.changeDue = 265.43;
        result.payments = {{SalePaymentMethod::cash, 1234.57}};
        auto* done = new SaleDoneDialog(result, &window);
        done->open();
        QVERIFY(QTest::qWaitForWindowExposed(done));
        renderOver(&window, done, QStringLiteral("sale_done"));
        delete done;
    }
};

// Generates main for PaymentDialogTest. The moc include after it supplies the meta-object code
// that a Q_OBJECT class defined in a .cpp needs.
ORVANE_TEST_MAIN(PaymentDialogTest)
#include "test_payment_dialog.moc"
}  // namespace test_payment_dialog
