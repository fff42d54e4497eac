#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "screens/shell/home_screen.h"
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
    void aLostOpeningIsToldByTheTillReadAgain_data();
    void aLostOpeningIsToldByTheTillReadAgain();
};

void CashSessionChangeTest::aLostOpeningIsToldByTheTillReadAgain_data() {
    QTest::addColumn<bool>("tillReads");
    QTest::addColumn<QString>("told");
    const QString change = QStringLiteral("فتح الصندوق برصيد 1000.00 دج");
    QTest::newRow("the till unreadable: in doubt, the amount kept")
        << false
        << ChangeTexts::answerLost(change, ChangeTexts::ReloadedList::failed,
                                   QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."));
    QTest::newRow("the till read with the cash open: recorded")
        << true << QStringLiteral("سجّل الخادم فتح الصندوق برصيد 1000.00 دج وتُظهره القائمة المحدّثة.");
}

// The answer to opening the cash is lost, and the till is read again to tell what became of
// it: when it cannot be read, the dialog stays with the doubt and the amount typed, for a
// retry; when it shows the cash open, the opening is told as recorded.
void CashSessionChangeTest::aLostOpeningIsToldByTheTillReadAgain() {
    QFETCH(bool, tillReads);
    QFETCH(QString, told);
    ControllerFixture fixture;
    fixture.logIn(false);
    AppController& controller = fixture.controller;
    ShownHome shown(controller);
    QVERIFY(shown.exposed);
    QTRY_VERIFY(!controller.busy());
    fixture.server.on("POST", "/api/cash-sessions/open", ScriptedResponse::closeBeforeHead());
    if (tillReads) {
        fixture.server.onJson(
            "GET", "/api/cash-sessions/current",
            fixtures::cashSession(ControllerFixture::cashSessionId, ControllerFixture::registerId));
    } else {
        fixture.server.on("GET", "/api/registers", ScriptedResponse::empty(500));
    }

    RunningTask<void> opening(shown.home.openCash());
    QPointer<OpenCashDialog> dialog = waitForModal<OpenCashDialog>(5000);
    QVERIFY(dialog);
    typeInto(editorOf(dialog, "openCashAmount"), QStringLiteral("1000"));
    QVERIFY(clickWhenReady(dialog->findChild<QPushButton*>(QStringLiteral("openCashConfirm"))));
    if (tillReads) {
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(AppNotice::current(&shown.home));
        QCOMPARE(AppNotice::current(&shown.home)->text(), told);
        QVERIFY(controller.till().cashSession());
    } else {
        QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
        QCOMPARE(dialog->submitMessage(), told);
        QCOMPARE(editorOf(dialog, "openCashAmount")->text(), QStringLiteral("1000"));
        QVERIFY(!controller.till().cashSession());
        dialog->reject();
    }
    QTRY_VERIFY(opening.done);
    QVERIFY(!opening.failure);
    QCOMPARE(fixture.server.requestsTo("POST", "/api/cash-sessions/open").size(), 1);
}

ORVANE_TEST_MAIN(CashSessionChangeTest)
#include "test_cash_session_change.moc"
}  // namespace test_cash_session_change
