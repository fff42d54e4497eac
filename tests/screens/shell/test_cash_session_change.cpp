/*
 * Each row opens or closes the cash, and each time the answer to that change is lost. The fake
 * server drops the open or close POST without answering, then serves the till's read-back in one
 * of three ways: a 500 on the register list, the current session as open, or a 204 meaning none is
 * open. The test drives the home screen's dialog, types 1000 and confirms. It then checks one of
 * two outcomes: the notice, the till and an empty cart, or the dialog still holding its message
 * and amount while the till and cart stay as they were. Either way the screen's task must end
 * without failure, after exactly one POST.
 */
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "screens/shell/home_screen.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/till/open_cash_dialog.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/shown_home.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"

namespace test_cash_session_change {

class CashSessionChangeTest : public QObject {
    Q_OBJECT

private slots:
    void aLostCashChangeIsToldByTheTillReadAgain_data();
    void aLostCashChangeIsToldByTheTillReadAgain();
};

void CashSessionChangeTest::aLostCashChangeIsToldByTheTillReadAgain_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("tillReads");
    QTest::addColumn<QString>("told");
    const QString opening = QStringLiteral("فتح الصندوق برصيد 1000.00 دج");
    const QString closing = QStringLiteral("إغلاق الصندوق");
    const QString http500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
    QTest::newRow("opening, the till unreadable: in doubt, the amount kept")
        << true << false
        << ChangeTexts::answerLost(opening, ChangeTexts::ReloadedList::failed, http500);
    QTest::newRow("opening, the till read with the cash open: recorded")
        << true << true << ChangeTexts::recordedAfterLostAnswer(opening);
    QTest::newRow("closing, the till unreadable: in doubt, the amount kept")
        << false << false
        << ChangeTexts::answerLost(closing, ChangeTexts::ReloadedList::failed, http500);
    QTest::newRow("closing, the till read with the cash closed: recorded")
        << false << true << ChangeTexts::recordedAfterLostAnswer(closing);
}

// The answer to opening or closing the cash is lost, and the till is read again to tell what
// became of it: when it cannot be read, the dialog stays with the doubt and the amount typed,
// for a retry; when it shows the cash as asked, the change is told as recorded. A close told
// so leaves the cart as a recorded close does: empty, not a line left on a closed till.
void CashSessionChangeTest::aLostCashChangeIsToldByTheTillReadAgain() {
    QFETCH(bool, opens);
    QFETCH(bool, tillReads);
    QFETCH(QString, told);
    ControllerFixture fixture;
    // Logged in with the cash closed for an opening row and open for a closing row, so the asked
    // change is always possible.
    fixture.logIn(!opens);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    QTRY_VERIFY(!controller.busy());
    if (!opens) {
        // A closing row starts with one cart line, so the check can see whether the close emptied
        // the cart or kept it.
        controller.sale().addToCart(productFromJson(fixtures::product(1, "حليب")));
        QCOMPARE(controller.sale().cart().size(), 1);
    }
    const QByteArray route =
        opens ? QByteArray("/api/cash-sessions/open")
              : "/api/cash-sessions/" + QByteArray::number(ControllerFixture::cashSessionId) +
                    "/close";
    fixture.server.on("POST", route, ScriptedResponse::closeBeforeHead());
    if (!tillReads) {
        // The register list is read as part of reading the till again; its failure leaves the
        // outcome in doubt and yields the failed-list wording with this HTTP 500 text.
        fixture.server.on("GET", "/api/registers", ScriptedResponse::empty(500));
    } else if (opens) {
        fixture.server.onJson(
            "GET", "/api/cash-sessions/current",
            fixtures::cashSession(ControllerFixture::cashSessionId, ControllerFixture::registerId));
    } else {
        // A 204 on the current session reads as no open session, which is what a close asked for.
        fixture.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    }

    // The screen's open or close call shows the dialog and waits on it, so it runs in the
    // background while the test drives that dialog.
    RunningTask<void> changing(opens ? shown.home.openCash() : shown.home.closeCash());
    QPointer<FormDialogBase> dialog;
    const char* amountField = opens ? "openCashAmount" : "closeCashCounted";
    if (opens) {
        dialog = waitForModal<OpenCashDialog>(5000);
    } else {
        dialog = waitForModal<CloseCashDialog>(5000);
    }
    QVERIFY(dialog);
    typeInto(editorOf(dialog, amountField), QStringLiteral("1000"));
    QVERIFY(clickWhenReady(dialog->findChild<QPushButton*>(
        QLatin1String(opens ? "openCashConfirm" : "closeCashConfirm"))));
    if (tillReads) {
        // The dialog may already be deleted, which the QPointer shows as null.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(AppNotice::current(&shown.home));
        QCOMPARE(AppNotice::current(&shown.home)->text(), told);
        QCOMPARE(controller.till().cashSession().has_value(), opens);
        QVERIFY(controller.sale().cart().isEmpty());
    } else {
        QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
        QCOMPARE(dialog->submitMessage(), told);
        QCOMPARE(editorOf(dialog, amountField)->text(), QStringLiteral("1000"));
        QCOMPARE(controller.till().cashSession().has_value(), !opens);
        // A doubtful close keeps the single line added above; opening rows never had one.
        QCOMPARE(controller.sale().cart().size(), opens ? 0 : 1);
        // Rejected so the screen's task can finish before the done check below.
        dialog->reject();
    }
    QTRY_VERIFY(changing.done);
    QVERIFY(!changing.failure);
    // A single POST proves the lost answer was not followed by a resend of the change.
    QCOMPARE(fixture.server.requestsTo("POST", route).size(), 1);
}

ORVANE_TEST_MAIN(CashSessionChangeTest)
#include "test_cash_session_change.moc"
}  // namespace test_cash_session_change
