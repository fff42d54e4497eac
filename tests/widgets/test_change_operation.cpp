// The one change operation over a real controller and a fake store server: a cash deposit asked
// in a small form, recorded, refused or with its answer lost, and how the user is told.
#include "core/number_text.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/change_operation.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace test_change_operation {

namespace {

// The one path serves both the POST that creates a movement and the GET that reloads the list, so
// every scripted answer and every request count below is keyed on it.
const QByteArray kPost = "/api/cash-movements";
// The change's name that the tests expect ChangeNames::cashMovement to give for a deposit of 1000;
// the answerLost texts are built from it.
const QString kDeposit = QStringLiteral("الإيداع 1000.00 دج");
// kDeposit with the same "تم تسجيل " prefix that road().recordedText adds, so the two must stay
// identical for the "recorded" rows to match.
const QString kRecorded = QStringLiteral("تم تسجيل الإيداع 1000.00 دج");

// One deposit of 1000 as the server returns it. It is both the body of a 201 answer and the only
// element of the reloaded list, so after a lost answer the list holds a movement like the draft.
QByteArray depositJson() {
    return R"({"id":7,"cashSessionId":11,"registerId":1,"registerName":"الكاشير الرئيسي",)"
           R"("movementType":2,"amount":1000,"category":"فكة","note":null,)"
           R"("createdBy":"نادية","createdAtUtc":"2026-12-15T09:30:00Z","wasAlreadyProcessed":false})";
}

// A deposit of the amount typed, in category "فكة".
class DepositDialog : public FormDialog<CashMovementDraft> {
public:
    // The amount field, Cancel and Save are built in this order, and the tests press them through
    // the public pointers below.
    explicit DepositDialog(QWidget* parent) : FormDialog(parent) {
        amount = new AppTextField(QStringLiteral("المبلغ"), this);
        amount->setObjectName(QStringLiteral("depositAmount"));
        contentLayout()->addWidget(amount);
        cancel = addButton(QStringLiteral("إلغاء"));
        save = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Save offers a new draft on each press with a fixed category and no note; text that
        // parseNumber cannot read becomes amount 0 rather than blocking the offer.
        connect(save, &QPushButton::clicked, this, [this] {
            offer(CashMovementDraft{.movementType = CashMovement::deposit,
                                    .amount = parseNumber(amount->text()).value_or(0),
                                    .category = QStringLiteral("فكة"),
                                    .note = std::nullopt});
        });
    }

    AppTextField* amount = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;
};

// One logged-in controller over the fake server, plus a shown top-level window that dialogs and
// notices attach to.
struct Rig {
    ControllerFixture f;
    QWidget window;

    // The window is exposed before logging in, and the list is set to empty last, so a reload
    // answers "[]" unless a test sets it again.
    Rig() {
        window.resize(900, 700);
        window.show();
        QTest::qWaitForWindowExposed(&window);
        f.logIn();
        listing(false);
    }

    // What the movement list answers from now on: the deposit or nothing.
    void listing(bool withDeposit) {
        // The list answer is replaced by each call, and the retry path relies on this when it
        // switches the list to show the deposit.
        f.server.onJson("GET", kPost, withDeposit ? "[" + depositJson() + "]" : "[]");
    }

    // Connects the generic operation to the controller: send posts the draft, changeName and
    // recordedText give the user-facing texts, and reload with timesShown lets the operation check
    // whether the server already holds a movement like the draft.
    ChangeRoad<CashMovementDraft, CashMovement> road() {
        // The lambdas capture a raw controller pointer, so a road must not outlive its Rig.
        AppController* controller = &f.controller;
        ChangeRoad<CashMovementDraft, CashMovement> road;
        road.send = [controller](CashMovementDraft draft) {
            return controller->createCashMovement(std::move(draft));
        };
        road.changeName = [](const CashMovementDraft& draft) {
            return ChangeNames::cashMovement(draft.movementType, draft.amount);
        };
        road.recordedText = [](const CashMovementDraft& draft, const CashMovement&) {
            return QStringLiteral("تم تسجيل ") +
                   ChangeNames::cashMovement(draft.movementType, draft.amount);
        };
        road.reload = [controller] { return controller->loadCashMovements(); };
        road.timesShown = [controller](const CashMovementDraft& draft) {
            return countMovementsLike(controller->cashMovements(), draft);
        };
        return road;
    }

    // Returns an empty string when no notice is shown, so comparing it with an expected text also
    // checks that no notice appeared.
    QString notice() {
        AppNotice* shown = AppNotice::current(&window);
        return shown ? shown->text() : QString();
    }
    qsizetype posts() const { return f.server.requestsTo("POST", kPost).size(); }
};

// Each value is one kind of POST answer, turned into a scripted response by answerOf.
enum class Answer { created, refused, garbled, dropped, serverFailure };

// created is a 201 with the deposit; refused is a 409 whose message is the text the user should
// see; garbled is a 201 whose body is not JSON; dropped closes the connection before any response
// head; serverFailure is a bare 500.
ScriptedResponse answerOf(Answer answer) {
    switch (answer) {
        case Answer::created:
            return ScriptedResponse::json(201, depositJson());
        case Answer::refused:
            return ScriptedResponse::json(
                409, R"({"code":"cash_session_closed","message":"الصندوق مغلق."})");
        case Answer::garbled:
            return ScriptedResponse::text(201, "<html>ok</html>");
        case Answer::dropped:
            return ScriptedResponse::closeBeforeHead();
        case Answer::serverFailure:
            return ScriptedResponse::json(500, "{}");
    }
    // Reached only for a value outside the enum.
    return ScriptedResponse::empty();
}

}  // namespace

class ChangeOperationTest : public QObject {
    Q_OBJECT

private slots:
    // Right-to-left layout applies to every widget the tests below create.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // The first answer decides what the user sees; where the dialog stays, the user presses
    // "حفظ" again on the same values and the server now records them.
    void aDraftEndsAsTheServersAnswerSays_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("serverHasIt");  // the list reloaded after a lost answer
        QTest::addColumn<bool>("reloadFails");
        QTest::addColumn<ChangeEnd>("end");
        QTest::addColumn<QString>("shown");  // the notice, or the dialog's message while it stays

        // end is the outcome of the whole operation. Rows where the dialog stays after the first
        // answer end as recorded, because the second press succeeds.
        QTest::newRow("recorded") << Answer::created << true << false << ChangeEnd::recorded
                                  << kRecorded;
        // A failed reload after a success does not undo the record: the notice pairs the recorded
        // text with the reload's error.
        QTest::newRow("recorded, its reload failing")
            << Answer::created << true << true << ChangeEnd::recorded
            << ChangeTexts::recorded(kRecorded, QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."));
        // A refusal from a form keeps the dialog open with the server's message, so the user can
        // retry.
        QTest::newRow("refused") << Answer::refused << false << false << ChangeEnd::recorded
                                 << QStringLiteral("الصندوق مغلق.");
        // If the reloaded list shows the movement, the operation ends as answerLost and closes the
        // dialog instead of offering a retry that could record it twice.
        QTest::newRow("answer dropped, the list shows it")
            << Answer::dropped << true << false << ChangeEnd::answerLost
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::shows, {}, true);
        // If the list does not show the movement, the dialog stays with the answerLost message and
        // the retry records it.
        QTest::newRow("answer dropped, the list does not show it")
            << Answer::dropped << false << false << ChangeEnd::recorded
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::doesNotShow, {}, true);
        QTest::newRow("answer dropped, the reload failing")
            << Answer::dropped << false << true << ChangeEnd::recorded
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::failed,
                                       QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."), true);
        // A 201 whose body cannot be read is treated like a lost answer and settled by the reload.
        QTest::newRow("a success that cannot be read")
            << Answer::garbled << true << false << ChangeEnd::answerLost
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::shows, {}, true);
        QTest::newRow("a server failure, the list without it")
            << Answer::serverFailure << false << false << ChangeEnd::recorded
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::doesNotShow, {}, true);
    }

    void aDraftEndsAsTheServersAnswerSays() {
        QFETCH(Answer, answer);
        QFETCH(bool, serverHasIt);
        QFETCH(bool, reloadFails);
        QFETCH(ChangeEnd, end);
        QFETCH(QString, shown);
        Rig rig;
        // When reloadFails is set, the GET answer becomes a 500 and the Rig's listing is left
        // aside, so the reload has no list to judge by.
        rig.f.server.on("POST", kPost, answerOf(answer));
        if (reloadFails) {
            rig.f.server.onJson("GET", kPost, "{}", 500);
        } else {
            rig.listing(serverHasIt);
        }
        // QPointer turns null once the operation deletes the dialog, and the final check waits for
        // that.
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.road()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        QVERIFY(clickWhenReady(dialog->save));
        // Waits for whichever comes first: the operation finishing, or the dialog showing a submit
        // message because it kept the dialog open.
        QTRY_VERIFY(running.done || !dialog->submitMessage().isEmpty());

        if (!running.done) {
            // Back in the dialog: the message says why, the amount is as typed.
            QCOMPARE(dialog->submitMessage(), shown);
            QVERIFY(dialog->isVisible() && !dialog->isSending());
            QCOMPARE(dialog->amount->text(), QStringLiteral("1000"));
            QCOMPARE(rig.posts(), 1);
            // The second attempt is scripted to succeed and the list to show the deposit, whatever
            // the first answer was.
            rig.f.server.on("POST", kPost, answerOf(Answer::created));
            rig.listing(true);
            QVERIFY(clickWhenReady(dialog->save));
            QTRY_VERIFY(running.done);
            QCOMPARE(rig.posts(), 2);
            // The same draft went again; after a lost answer under the same request id, so the
            // server answers it with the first record, and after a refusal under a new one.
            const QList<RecordedRequest> sent = rig.f.server.requestsTo("POST", kPost);
            Json first = bodyOf(sent.at(0));
            Json again = bodyOf(sent.at(1));
            // After a lost answer the id is reused, so the server can match the retry to the first
            // request. After a refusal the id is new, because nothing was recorded.
            QCOMPARE(again["clientRequestId"] == first["clientRequestId"],
                     answer != Answer::refused);
            // With the ids removed, both bodies must be identical, which shows the retry resent
            // the same draft.
            first.erase("clientRequestId");
            again.erase("clientRequestId");
            QCOMPARE(again.dump(), first.dump());
            // After a successful retry the final notice is the recorded text, whatever the row
            // expected at first.
            shown = kRecorded;
        } else {
            QCOMPARE(rig.posts(), 1);
        }
        QCOMPARE(running.value->outcome, end);
        // The server's record comes back only when the outcome is recorded.
        QCOMPARE(running.value->answer.has_value(), end == ChangeEnd::recorded);
        QTRY_VERIFY(!dialog);
        QCOMPARE(rig.notice(), shown);
    }

    // Pressing "حفظ" twice before the first press's draft left sends it once and does not close
    // the dialog before the server has answered.
    void aSecondPressWhileSendingChangesNothing() {
        Rig rig;
        // The gate holds the POST's answer until it is opened, which keeps the dialog in its
        // sending state.
        const auto gate = rig.f.server.hold("POST", kPost);
        rig.f.server.on("POST", kPost, answerOf(Answer::created));
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.road()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        // Both clicks run synchronously before the event loop turns, so the second lands while the
        // first draft is still being offered.
        dialog->save->click();
        dialog->save->click();
        QTRY_VERIFY(dialog->isSending());
        QTRY_COMPARE(rig.posts(), 1);
        // Sending: nothing closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        // Either the Save button or the whole card must be disabled while sending.
        QVERIFY(!dialog->save->isEnabled() || !dialog->card()->isEnabled());
        // Opening the gate lets the single held POST receive its created answer.
        gate->open();
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeEnd::recorded);
        QCOMPARE(rig.posts(), 1);
    }

    // A change asked without a form (a switch, a confirmed deletion) tells its refusal or a
    // lost answer in a notice, or where its page says.
    void aChangeWithoutAFormTellsInANotice_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("pageShowsIt");
        QTest::addColumn<ChangeEnd>("end");
        QTest::addColumn<QString>("shown");
        // Without a form nothing is retried, so a refusal ends as refused rather than recorded.
        QTest::newRow("recorded") << Answer::created << false << ChangeEnd::recorded << kRecorded;
        QTest::newRow("refused, in a notice")
            << Answer::refused << false << ChangeEnd::refused << QStringLiteral("الصندوق مغلق.");
        QTest::newRow("refused, in the page's own place")
            << Answer::refused << true << ChangeEnd::refused << QStringLiteral("الصندوق مغلق.");
        QTest::newRow("answer dropped")
            << Answer::dropped << false << ChangeEnd::answerLost
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::shows, {}, true);
    }

    void aChangeWithoutAFormTellsInANotice() {
        QFETCH(Answer, answer);
        QFETCH(bool, pageShowsIt);
        QFETCH(ChangeEnd, end);
        QFETCH(QString, shown);
        Rig rig;
        rig.f.server.on("POST", kPost, answerOf(answer));
        // The list shows the deposit, so the dropped row settles as answerLost with the "shows"
        // text.
        rig.listing(true);
        auto road = rig.road();
        QString pageText;
        if (pageShowsIt) {
            // Setting showProblem sends the problem text to the page instead of a notice. The
            // capture by reference is valid because pageText outlives the awaited task.
            road.showProblem = [&pageText](const QString& text) { pageText = text; };
        }
        const CashMovementDraft draft{.movementType = CashMovement::deposit,
                                      .amount = 1000,
                                      .category = QStringLiteral("فكة"),
                                      .note = std::nullopt};
        // The draft goes straight to the server, with no dialog in between.
        const ChangeResult<CashMovement> result =
            awaitTask(runChange(&rig.window, rig.f.controller, draft, std::move(road)));
        QCOMPARE(result.outcome, end);
        QCOMPARE(pageShowsIt ? pageText : rig.notice(), shown);
        if (pageShowsIt) {
            // When the page shows the problem, no notice is raised as well.
            QVERIFY(rig.notice().isEmpty());
        }
        QCOMPARE(rig.posts(), 1);
    }

    // Closed by the user: nothing is sent, the dialog goes.
    void cancellingEndsIt() {
        Rig rig;
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.road()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        // Cancel rejects the dialog, and the operation ends without sending.
        QVERIFY(clickWhenReady(dialog->cancel));
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeEnd::cancelled);
        QTRY_VERIFY(!dialog);
        QCOMPARE(rig.posts(), 0);
    }
};

ORVANE_TEST_MAIN(ChangeOperationTest)
#include "test_change_operation.moc"
}  // namespace test_change_operation
