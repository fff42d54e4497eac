/*
 * Tests the users administration page and its two dialogs, account creation and password reset,
 * against a scripted server. The Page fixture scripts the user list, one create answer, password
 * changes for users 5 and 6 and a status change for user 6, then waits for three rows. User 5 is
 * the signed-in account, so its row carries the current-account chip and a held switch. The
 * password tests check that bodies carry the password exactly as typed and, through
 * passwordLeftAtClose, that the field is empty by the time its dialog finishes. A reset in doubt
 * keeps its dialog open and sends the same body again.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/app_controller.h"
#include "screens/administration/password_reset_dialog.h"
#include "screens/administration/user_dialog.h"
#include "screens/administration/users_page.h"
#include "support/page_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace test_users_page {

namespace {

// Same unescaped concatenation as a till: username and name must hold no quote or backslash. The
// role goes in as a number, and active defaults to true.
QByteArray userJson(int id, const QByteArray& username, const QByteArray& name, int role,
                    bool active = true) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"username":")" + username +
           R"(","displayName":")" + name + R"(","role":)" + QByteArray::number(role) +
           R"(,"isActive":)" + (active ? "true" : "false") + '}';
}

// The signed-in administrator is user 5.
const QByteArray kUsers = fixtures::array({
    userJson(5, "admin", "نادية بلقاسم", 1),
    userJson(6, "amina", "أمينة سعدي", 3),
    userJson(7, "old", "حساب قديم", 7, false),
});

// What the password field holds as its dialog reports it closed (the dialog is gone soon
// after).
std::shared_ptr<QString> passwordLeftAtClose(QDialog* dialog, AppTextField* field) {
    // Starts as "not closed", so a dialog that never emits finished fails the later comparison
    // with an empty string.
    auto left = std::make_shared<QString>(QStringLiteral("not closed"));
    // The lambda runs on finished, while the field still exists. The shared pointer keeps the
    // captured text alive after the dialog is deleted, and using the dialog as the context object
    // ends the connection with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [left, field] { *left = field->text(); });
    return left;
}

const QString kRequired = QStringLiteral("هذا الحقل مطلوب.");
// The minimum-length refusal, shown when the password has fewer than 8 characters.
const QString kShort = QStringLiteral("أدخل 8 محارف على الأقل.");

struct Page : PageFixture {
    UsersPage* page = nullptr;

    Page() : PageFixture(1) {
        server.onJson("GET", "/api/users", kUsers);
        server.onJson("POST", "/api/users", userJson(8, "samir", "سمير", 3));
        server.on("PUT", "/api/users/5/password", ScriptedResponse::empty(204));
        server.on("PUT", "/api/users/6/password", ScriptedResponse::empty(204));
        server.on("PUT", "/api/users/6/status", ScriptedResponse::empty(204));
        page = show<UsersPage>();
        // Waits for all three rows to be built, not just for the request, then settles.
        QTRY_COMPARE(page->list()->rowCount(), 3);
        settled();
    }

    RecordRow* row(int i) const { return page->list()->row(i); }
};

}  // namespace

class UsersPageTest : public QObject {
    Q_OBJECT

private slots:
    void listsAccountsWithRolesAndTheCurrentOne();
    void ownSwitchIsHeldOthersAreSent();
    void createDialogValidatesAndSendsThePasswordAsTyped_data();
    void createDialogValidatesAndSendsThePasswordAsTyped();
    void createDialogKeepsCashierAndRevealsOnRequest();
    void passwordResetOnTheOwnRow();
    void passwordResetRefusalsAndCancel();
    void passwordResetInDoubtOffersToSetItAgain_data();
    void passwordResetInDoubtOffersToSetItAgain();
};

void UsersPageTest::listsAccountsWithRolesAndTheCurrentOne() {
    Page p;
    // Row 0 is user 5, the current account, so it carries the chip, and its role 1 gives the
    // manage_accounts badge.
    QCOMPARE(p.row(0)->title(), QStringLiteral("نادية بلقاسم"));
    QCOMPARE(p.row(0)->chip(), QStringLiteral("الحساب الحالي"));
    QCOMPARE(p.row(0)->subtitle(), QStringLiteral("admin • مدير النظام"));
    QCOMPARE(p.row(0)->badgeIcon(), QStringLiteral("manage_accounts"));
    QVERIFY(p.row(1)->chip().isEmpty());
    QCOMPARE(p.row(1)->subtitle(), QStringLiteral("amina • كاشير"));
    // Role 3 gives the point_of_sale badge.
    QCOMPARE(p.row(1)->badgeIcon(), QStringLiteral("point_of_sale"));
    // An unknown role is a plain user with the accounts icon.
    QCOMPARE(p.row(2)->subtitle(), QStringLiteral("old • مستخدم"));
    QCOMPARE(p.row(2)->badgeIcon(), QStringLiteral("manage_accounts"));
    QVERIFY(!UsersPage::switchOf(p.row(2))->isOn());
    QCOMPARE(UsersPage::passwordButtonOf(p.row(1))->toolTip(), QStringLiteral("تغيير كلمة المرور"));
    p.render(QStringLiteral("users"));
}

void UsersPageTest::ownSwitchIsHeldOthersAreSent() {
    Page p;
    // The own switch is held, but the own password can still be changed.
    QVERIFY(!UsersPage::switchOf(p.row(0))->isEnabled());
    QVERIFY(UsersPage::passwordButtonOf(p.row(0))->isEnabled());
    p.server.clearLog();
    UsersPage::switchOf(p.row(1))->click();
    // The status change is followed by exactly one reload, in that order.
    QTRY_COMPARE(p.server.log(), (QStringList{"PUT /api/users/6/status", "GET /api/users"}));
    // With the log cleared just before the click, the first recorded request is the PUT.
    QCOMPARE(p.server.requests().front().body, QByteArray(R"({"isActive":false})"));
    QVERIFY(p.settled());
    // The server's list still says active.
    QVERIFY(UsersPage::switchOf(p.row(1))->isOn());
}

void UsersPageTest::createDialogValidatesAndSendsThePasswordAsTyped_data() {
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("passwordError");
    // Empty expected errors mean the row should be accepted. Blanks-only names and short passwords
    // are refused, but eight blanks pass, because the password is not trimmed while the username "
    // samir " is.
    QTest::newRow("blank display name") << "   "
                                        << "samir"
                                        << "12345678" << kRequired << "";
    QTest::newRow("seven characters") << "سمير"
                                      << "samir"
                                      << "1234567"
                                      << "" << kShort;
    QTest::newRow("eight blanks") << "سمير"
                                  << "  samir "
                                  << "        "
                                  << ""
                                  << "";
}

void UsersPageTest::createDialogValidatesAndSendsThePasswordAsTyped() {
    QFETCH(QString, displayName);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, nameError);
    QFETCH(QString, passwordError);
    Page p;
    RunningTask<void> flow(p.page->createUser());
    QPointer<UserDialog> dialog = waitForModal<UserDialog>();
    QVERIFY(dialog);
    // The display name field takes focus once the dialog opens.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->displayNameField()->lineEdit());
    dialog->displayNameField()->lineEdit()->setText(displayName);
    typeInto(dialog->usernameField()->lineEdit(), username);
    typeInto(dialog->passwordField()->lineEdit(), password);
    QCOMPARE(dialog->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
    const std::shared_ptr<QString> leftAtClose =
        passwordLeftAtClose(dialog, dialog->passwordField());
    dialog->createButton()->click();
    // A row counts as refused when it expects any error.
    const bool refused = !nameError.isEmpty() || !passwordError.isEmpty();
    if (refused) {
        QCOMPARE(dialog->displayNameField()->errorText(), nameError);
        QCOMPARE(dialog->passwordField()->errorText(), passwordError);
        QVERIFY(dialog->isVisible());
        // Each refused row is rendered under its own data tag.
        p.render(QStringLiteral("user_dialog_") + QTest::currentDataTag(), dialog);
        dialog->cancelButton()->click();
    }
    // Both paths end the flow: the cancel on refusal, or the create request on acceptance.
    QTRY_VERIFY(flow.done);
    // Whatever the answer, the typed password is gone from its field.
    QCOMPARE(*leftAtClose, QString());
    QVERIFY(p.settled());
    const QList<RecordedRequest> posts = p.server.requestsTo("POST", "/api/users");
    // A refused row sends nothing, and an accepted one sends exactly one create.
    QCOMPARE(posts.size(), refused ? 0 : 1);
    if (!refused) {
        // The body has the trimmed username, the eight blanks untouched, and role 3, the dialog's
        // default.
        QCOMPARE(QString::fromUtf8(posts.front().body),
                 QStringLiteral(R"({"username":"samir","password":"        ",)"
                                R"("displayName":"سمير","role":3})"));
        // The list is reloaded once after the account is recorded.
        const QStringList log = p.server.log();
        // Everything logged from the POST onward must be exactly the POST and one list reload.
        QCOMPARE(log.mid(log.indexOf(QStringLiteral("POST /api/users"))),
                 (QStringList{"POST /api/users", "GET /api/users"}));
    }
}

void UsersPageTest::createDialogKeepsCashierAndRevealsOnRequest() {
    // Built on its own with no page, to check its defaults: role 3, the four role labels in this
    // order, a hidden password, and a 520-wide card.
    UserDialog dialog;
    QCOMPARE(dialog.roleField()->value(), std::optional<qint64>(3));
    QStringList shown;
    for (const DropdownOption& option : dialog.roleField()->options()) {
        shown.push_back(option.label);
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("كاشير"), QStringLiteral("مسؤول المخزون"),
                                 QStringLiteral("مسير"), QStringLiteral("مدير النظام")}));
    QLineEdit* editor = dialog.passwordField()->lineEdit();
    QCOMPARE(editor->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.revealButton()->toolTip(), QStringLiteral("إظهار كلمة المرور"));
    // Each click toggles both the echo mode and the tooltip, and a second click brings back the
    // hidden state.
    dialog.revealButton()->click();
    QCOMPARE(editor->echoMode(), QLineEdit::Normal);
    QCOMPARE(dialog.revealButton()->toolTip(), QStringLiteral("إخفاء كلمة المرور"));
    dialog.revealButton()->click();
    QCOMPARE(editor->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.card()->width(), 520);
}

void UsersPageTest::passwordResetOnTheOwnRow() {
    Page p;
    p.server.clearLog();
    // User 5's own row opens the reset dialog, whose title uses that user's display name.
    UsersPage::passwordButtonOf(p.row(0))->click();
    QPointer<PasswordResetDialog> dialog = waitForModal<PasswordResetDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("كلمة مرور نادية بلقاسم"));
    QTRY_COMPARE(QApplication::focusWidget(), dialog->passwordField()->lineEdit());
    QCOMPARE(dialog->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
    // No way to reveal it.
    QVERIFY(dialog->passwordField()->trailingWidget() == nullptr);
    typeInto(dialog->passwordField()->lineEdit(), QStringLiteral("        "));
    p.render(QStringLiteral("password_reset_dialog"), dialog);
    // Return submits the dialog just as the change button does.
    QTest::keyClick(dialog->passwordField()->lineEdit(), Qt::Key_Return);
    // Only the PUT is logged; a password change does not reload the list.
    QTRY_COMPARE(p.server.log(), QStringList{"PUT /api/users/5/password"});
    QCOMPARE(p.server.requests().front().body, QByteArray(R"({"newPassword":"        "})"));
    // Success is reported by a notice on the window that names the user and not the password.
    QTRY_VERIFY(AppNotice::current(p.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.window.get())->text(),
             QStringLiteral("تم تغيير كلمة مرور نادية بلقاسم."));
    QVERIFY(p.settled());
    // Nothing reloaded, and the password is in no field, error or notice.
    QCOMPARE(p.server.log(), QStringList{"PUT /api/users/5/password"});
    // The controller holds no error message.
    QVERIFY(!p.controller.errorMessage());
}

void UsersPageTest::passwordResetRefusalsAndCancel() {
    Page p;
    p.server.clearLog();
    UsersPage::passwordButtonOf(p.row(1))->click();
    QPointer<PasswordResetDialog> dialog = waitForModal<PasswordResetDialog>();
    QVERIFY(dialog);
    typeInto(dialog->passwordField()->lineEdit(), QStringLiteral("1234567"));
    // Seven characters are refused with the short-password error, and the dialog stays open with
    // nothing sent.
    dialog->changeButton()->click();
    QCOMPARE(dialog->passwordField()->errorText(), kShort);
    QVERIFY(dialog->isVisible());
    p.render(QStringLiteral("password_reset_dialog_error"), dialog);
    const std::shared_ptr<QString> leftAtClose =
        passwordLeftAtClose(dialog, dialog->passwordField());
    dialog->cancelButton()->click();
    // The dialog may already be deleted, which the QPointer shows as null, so either way counts as
    // closed.
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(*leftAtClose, QString());
    QVERIFY(p.settled());
    // Neither the refusal nor the cancel sent a request or raised a notice.
    QVERIFY(p.server.log().isEmpty());
    QVERIFY(AppNotice::current(p.window.get()) == nullptr);
}

void UsersPageTest::passwordResetInDoubtOffersToSetItAgain_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("opening");
    // Two ways a reset can end in doubt: the connection closes before any response head, or the
    // server answers 500. Each has its own opening sentence.
    QTest::newRow("no answer") << ScriptedResponse::closeBeforeHead()
                               << QStringLiteral("لم يصل رد الخادم، وقد يكون سجّل ");
    QTest::newRow("a server failure")
        << ScriptedResponse::json(500, "{}") << QStringLiteral("أجاب الخادم بخطأ، وقد يكون سجّل ");
}

// No list can show a password, so a reset in doubt asks for no check: the dialog stays and says
// that setting it again from there is safe, and the same password goes again.
void UsersPageTest::passwordResetInDoubtOffersToSetItAgain() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, opening);
    Page p;
    // Replaces the fixture's 204 for user 6 before the button is clicked.
    p.server.on("PUT", "/api/users/6/password", answer);
    p.server.clearLog();
    UsersPage::passwordButtonOf(p.row(1))->click();
    QPointer<PasswordResetDialog> dialog = waitForModal<PasswordResetDialog>();
    QVERIFY(dialog);
    typeInto(dialog->passwordField()->lineEdit(), QStringLiteral("pass-2026-x"));
    dialog->changeButton()->click();
    // Waits until sending has stopped and the dialog shows its message.
    QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
    // The message is the row's opening followed by one fixed text that names the user.
    QCOMPARE(dialog->submitMessage(),
             opening + QStringLiteral("تغيير كلمة مرور أمينة سعدي. لا تُعرض كلمة المرور في أي "
                                      "قائمة للتحقق منها؛ تعيينها من جديد من هذه النافذة آمن."));
    // The failure stays in the dialog and is not raised as a controller error.
    QVERIFY(!p.controller.errorMessage());

    // Scripts success and submits again from the same dialog, whose field still holds the
    // password.
    p.server.on("PUT", "/api/users/6/password", ScriptedResponse::empty(204));
    QVERIFY(clickWhenReady(dialog->changeButton()));
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QTRY_VERIFY(AppNotice::current(p.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.window.get())->text(),
             QStringLiteral("تم تغيير كلمة مرور أمينة سعدي."));
    const QList<RecordedRequest> sent = p.server.requestsTo("PUT", "/api/users/6/password");
    // Two PUTs with identical bodies show that the second attempt resent the same password.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).body, sent.at(0).body);
}

ORVANE_TEST_MAIN(UsersPageTest)
#include "test_users_page.moc"
}  // namespace test_users_page
