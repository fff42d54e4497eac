/*
 * Tests the registers administration page against a scripted server through PageFixture. Each test
 * builds a Page, which scripts the list GET, the create POST and till 2's status PUT before
 * showing the page, then waits for the first list request and settles. Tests read the RecordList
 * rows and each row's StatusSwitch, and use held gates to look at the state between a change and
 * the reload that follows it. The create dialog is reached through createRegister, whose
 * RunningTask the caller keeps alive until it is done.
 */
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/app_controller.h"
#include "screens/administration/register_dialog.h"
#include "screens/administration/registers_page.h"
#include "support/page_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_accessibility.h"
#include "widgets/app_text_field.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace test_registers_page {

namespace {

// Builds one till object by concatenation: tillJson(2, "x", "TILL-02", true, false) gives
// {"id":2,"name":"x","deviceCode":"TILL-02","isActive":true,"hasOpenCashSession":false}. Name and
// code are pasted in unescaped, so they must hold no quote or backslash.
QByteArray tillJson(int id, const QByteArray& name, const QByteArray& code, bool active,
                    bool open) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"(","deviceCode":")" +
           code + R"(","isActive":)" + (active ? "true" : "false") + R"(,"hasOpenCashSession":)" +
           (open ? "true" : "false") + '}';
}

// Row order matters to the tests: row 0 is active with an open session, row 1 is active and free,
// and row 2 is inactive with an open session.
const QByteArray kTills = fixtures::array({
    tillJson(1, "الكاشير الرئيسي", "TILL-01", true, true),
    tillJson(2, "الكاشير الثاني", "TILL-02", true, false),
    tillJson(3, "كاشير قديم", "TILL-03", false, true),
});

// The refusal text that the dialog tests expect on the code field, whichever of the two fields is
// too short.
const QString kInvalid = QStringLiteral("أدخل اسمًا ورمزًا صحيحين.");

struct Page : PageFixture {
    RegistersPage* page = nullptr;

    // tills defaults to kTills, and emptyAnswer passes "[]". Responses are scripted before show()
    // because the page asks for its list once it is shown.
    explicit Page(const QByteArray& tills = kTills) : PageFixture(1) {
        server.onJson("GET", "/api/admin/registers", tills);
        server.onJson("POST", "/api/admin/registers", tillJson(4, "x", "POS-04", true, false));
        // Only till 2's status change is scripted, because it is the only free till and so the
        // only switch a test clicks.
        server.on("PUT", "/api/admin/registers/2/status", ScriptedResponse::empty(204));
        page = show<RegistersPage>();
        // Waits until the list request is logged, then settled() lets its answer reach the page.
        QTRY_VERIFY(!server.requestsTo("GET", "/api/admin/registers").isEmpty());
        settled();
    }

    // flow belongs to the caller so the createRegister task outlives this call while the modal
    // dialog is driven; the modal dialog is returned once it is up.
    RegisterDialog* openDialog(std::unique_ptr<RunningTask<void>>& flow) {
        flow = std::make_unique<RunningTask<void>>(page->createRegister());
        return waitForModal<RegisterDialog>();
    }
};

}  // namespace

class RegistersPageTest : public QObject {
    Q_OBJECT

private slots:
    void listsTillsWithTheirCashState();
    void switchShowsTheLoadedStateUntilTheReload();
    void busyDisablesEverything();
    void emptyAnswer();
    void dialogRefusesShortNamesAndCodes_data();
    void dialogRefusesShortNamesAndCodes();
    void createdTillIsSentClean();
};

void RegistersPageTest::listsTillsWithTheirCashState() {
    Page p;
    RecordList* list = p.page->list();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->row(0)->title(), QStringLiteral("الكاشير الرئيسي"));
    QCOMPARE(list->row(0)->subtitle(), QStringLiteral("TILL-01 • الصندوق مفتوح"));
    QCOMPARE(list->row(1)->subtitle(), QStringLiteral("TILL-02"));
    // An open cash session holds the switch, on or off.
    QVERIFY(RegistersPage::switchOf(list->row(0))->isOn());
    // Row 0 stays on but is disabled; row 2 below is off and disabled too, because both have an
    // open session.
    QVERIFY(!RegistersPage::switchOf(list->row(0))->isEnabled());
    QVERIFY(!RegistersPage::switchOf(list->row(2))->isOn());
    QVERIFY(!RegistersPage::switchOf(list->row(2))->isEnabled());
    QVERIFY(RegistersPage::switchOf(list->row(1))->isEnabled());
    // And says why, to a reader as to the mouse; a free till's switch has nothing to add.
    AppAccessibility::install();
    const QString held = QStringLiteral("لا يمكن تغيير حالة الكاشية وصندوقها مفتوح");
    // Rows 0 and 2 are the two tills with an open session.
    for (int row : {0, 2}) {
        StatusSwitch* active = RegistersPage::switchOf(list->row(row));
        QCOMPARE(QAccessible::queryAccessibleInterface(active)->text(QAccessible::Description),
                 held);
        QCOMPARE(active->toolTip(), held);
    }
    // The free till's switch gives an empty description.
    QCOMPARE(QAccessible::queryAccessibleInterface(RegistersPage::switchOf(list->row(1)))
                 ->text(QAccessible::Description),
             QString());
    p.render(QStringLiteral("registers"));
}

void RegistersPageTest::switchShowsTheLoadedStateUntilTheReload() {
    Page p;
    StatusSwitch* second = RegistersPage::switchOf(p.page->list()->row(1));
    // The gate keeps list answers back until open(). The new script has only two tills, with till
    // 2 now inactive, so the reload is easy to tell apart from the first list.
    const auto gate = p.server.hold("GET", "/api/admin/registers");
    p.server.onJson("GET", "/api/admin/registers",
                    fixtures::array({tillJson(1, "الكاشير الرئيسي", "TILL-01", true, true),
                                     tillJson(2, "الكاشير الثاني", "TILL-02", false, false)}));
    // Clearing the log makes the requestsTo checks below see only what the click caused.
    p.server.clearLog();
    second->click();
    QTRY_VERIFY(!p.server.requestsTo("PUT", "/api/admin/registers/2/status").isEmpty());
    // The body carries the inverse of the loaded state: till 2 was active, so the click asks for
    // false.
    QCOMPARE(p.server.requestsTo("PUT", "/api/admin/registers/2/status").front().body,
             QByteArray(R"({"isActive":false})"));
    // Still on until the server's list says otherwise.
    QTRY_VERIFY(!p.server.requestsTo("GET", "/api/admin/registers").isEmpty());
    // The reload has been requested but is held, so the switch still shows the loaded state.
    QVERIFY(second->isOn());
    gate->open();
    QVERIFY(p.settled());
    // Once the gate opens, the scripted reload replaces the list: 2 rows, with row 1 now off.
    QCOMPARE(p.page->list()->rowCount(), 2);
    QVERIFY(!RegistersPage::switchOf(p.page->list()->row(1))->isOn());
    // The change ended with the active tills read again.
    QVERIFY(p.server.log().contains(QStringLiteral("GET /api/registers")));
}

void RegistersPageTest::busyDisablesEverything() {
    Page p;
    // Holding the users request keeps the controller busy for as long as the checks below need.
    const auto gate = p.server.hold("GET", "/api/users");
    p.server.onJson("GET", "/api/users", "[]");
    // loading must live until it is done, because the held request belongs to its task.
    RunningTask<void> loading(p.controller.administration().loadUsers());
    QTRY_VERIFY(p.controller.busy());
    QVERIFY(!p.page->newButton()->isEnabled());
    // Every switch is disabled while busy, including row 1, which is otherwise enabled.
    for (int i = 0; i < p.page->list()->rowCount(); ++i) {
        QVERIFY(!RegistersPage::switchOf(p.page->list()->row(i))->isEnabled());
    }
    gate->open();
    QTRY_VERIFY(loading.done);
    QVERIFY(p.page->newButton()->isEnabled());
}

void RegistersPageTest::emptyAnswer() {
    // "[]" gives no rows, so the list shows its empty state.
    Page p("[]");
    QVERIFY(p.page->list()->showsEmptyState());
    QCOMPARE(p.page->list()->emptyState()->title(), QStringLiteral("لا توجد كاشيات"));
    p.render(QStringLiteral("registers_empty"));
}

// Each row makes one field too short: a one-letter name, or a code of two characters once its
// blanks are trimmed (" P3 " becomes "P3").
void RegistersPageTest::dialogRefusesShortNamesAndCodes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("one letter name") << "ك"
                                     << "POS-03";
    QTest::newRow("two character code") << "الكاشير 3"
                                        << " P3 ";
}

void RegistersPageTest::dialogRefusesShortNamesAndCodes() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    Page p;
    std::unique_ptr<RunningTask<void>> flow;
    QPointer<RegisterDialog> dialog = p.openDialog(flow);
    QVERIFY(dialog);
    // The name field takes focus once the dialog opens, and the card is 450 wide.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->nameField()->lineEdit());
    QCOMPARE(dialog->card()->width(), 450);
    dialog->nameField()->lineEdit()->setText(name);
    dialog->codeField()->lineEdit()->setText(code);
    dialog->createButton()->click();
    QCOMPARE(dialog->codeField()->errorText(), kInvalid);
    // Typing does not clear it, and Enter does nothing.
    QTest::keyClick(dialog->codeField()->lineEdit(), Qt::Key_A);
    QTest::keyClick(dialog->codeField()->lineEdit(), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->codeField()->errorText(), kInvalid);
    p.render(QStringLiteral("register_dialog_error"), dialog);
    // Cancelling ends the flow, and no POST has been sent at any point.
    dialog->cancelButton()->click();
    QTRY_VERIFY(flow->done);
    QVERIFY(p.server.requestsTo("POST", "/api/admin/registers").isEmpty());
}

void RegistersPageTest::createdTillIsSentClean() {
    Page p;
    std::unique_ptr<RunningTask<void>> flow;
    QPointer<RegisterDialog> dialog = p.openDialog(flow);
    QVERIFY(dialog);
    // The name gets blanks on both sides and the code is lower case with blanks, so the POST body
    // shows both trimmed and the code upper-cased (" pos-03 " becomes "POS-03").
    dialog->nameField()->lineEdit()->setText(QStringLiteral("  الكاشير 3  "));
    typeInto(dialog->codeField()->lineEdit(), QStringLiteral(" pos-03 "));
    p.render(QStringLiteral("register_dialog"), dialog);
    dialog->createButton()->click();
    QTRY_VERIFY(flow->done);
    QVERIFY(p.settled());
    const QList<RecordedRequest> posts = p.server.requestsTo("POST", "/api/admin/registers");
    // Exactly one create request is sent.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(QString::fromUtf8(posts.front().body),
             QStringLiteral(R"({"name":"الكاشير 3","deviceCode":"POS-03"})"));
}

ORVANE_TEST_MAIN(RegistersPageTest)
#include "test_registers_page.moc"
}  // namespace test_registers_page
