// The one change operation over a real controller and a fake store server: a cash deposit asked
// in a small form, recorded, refused or with its answer lost, and how the user is told.
#include "app/administration_feature.h"
#include "app/till_feature.h"
#include "core/number_text.h"
#include "models/session.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "changes/change_operation.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace test_change_operation {

namespace {

const QByteArray kPost = "/api/cash-movements";
const QString kDeposit = QStringLiteral("الإيداع 1000.00 دج");
const QString kRecorded = QStringLiteral("تم تسجيل الإيداع 1000.00 دج");

QByteArray depositJson() {
    return R"({"id":7,"cashSessionId":11,"registerId":1,"registerName":"الكاشير الرئيسي",)"
           R"("movementType":2,"amount":1000,"category":"فكة","note":null,)"
           R"("createdBy":"نادية","createdAtUtc":"2026-12-15T09:30:00Z","wasAlreadyProcessed":false})";
}

// A deposit of the amount typed, in category "فكة".
class DepositDialog : public FormDialog<CashMovementDraft> {
public:
    explicit DepositDialog(QWidget* parent) : FormDialog(parent) {
        amount = new AppTextField(QStringLiteral("المبلغ"), this);
        amount->setObjectName(QStringLiteral("depositAmount"));
        contentLayout()->addWidget(amount);
        cancel = addButton(QStringLiteral("إلغاء"));
        save = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, [this] {
            offer(CashMovementDraft{.movementType = CashMovement::deposit,
                                    .amount = parseNumber(amount->text()).value_or(0),
                                    .category = QStringLiteral("فكة"),
                                    .note = std::nullopt});
        });
    }

    AppTextField* field() const { return amount; }

    AppTextField* amount = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;
};

struct Rig {
    ControllerFixture f;
    QWidget window;

    Rig() {
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f.logIn();
        listing(false);
    }

    // What the movement list answers from now on: the deposit or nothing.
    void listing(bool withDeposit) {
        f.server.onJson("GET", kPost, withDeposit ? "[" + depositJson() + "]" : "[]");
    }

    // The movement as the cash movements page asks it.
    ChangeDescription<CashMovementDraft, CashMovement> depositChange() {
        return f.controller.administration().cashMovementChange();
    }

    QString notice() {
        AppNotice* shown = AppNotice::current(&window);
        return shown ? shown->text() : QString();
    }
    qsizetype posts() const { return f.server.requestsTo("POST", kPost).size(); }
};

enum class Answer { created, refused, garbled, dropped, serverFailure };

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
    return ScriptedResponse::empty();
}

// A till created without a request identifier: a retry is told by its values.
const QByteArray kTills = "/api/admin/registers";
const QString kTillCreation = QStringLiteral("إنشاء الكاشية «كاشير 4»");
const QString kDuplicateCode = QStringLiteral("رمز هذه الكاشية مستعمل سابقًا.");
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");

QByteArray tillJson(int id) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":"كاشير )" + QByteArray::number(id) +
           R"(","deviceCode":"POS-0)" + QByteArray::number(id) +
           R"(","isActive":true,"hasOpenCashSession":false})";
}

// The till list as the server answers it: with till 4 (code POS-04), without it, or failing.
enum class TillList { withIt, withoutIt, fails };

ScriptedResponse tillList(TillList list) {
    switch (list) {
        case TillList::withIt:
            return ScriptedResponse::json(200, "[" + tillJson(1) + "," + tillJson(4) + "]");
        case TillList::withoutIt:
            return ScriptedResponse::json(200, "[" + tillJson(1) + "]");
        case TillList::fails:
            return ScriptedResponse::json(500, "{}");
    }
    return ScriptedResponse::empty();
}

ScriptedResponse duplicateCode() {
    return ScriptedResponse::json(
        409, R"({"code":"duplicate_register_code","message":"رمز هذه الكاشية مستعمل سابقًا."})");
}

// Answers a route with the given answers in turn, and with the last one from then on.
FakeStoreServer::Route inTurn(QList<ScriptedResponse> answers) {
    auto left = std::make_shared<QList<ScriptedResponse>>(std::move(answers));
    return [left](const RecordedRequest&) {
        return left->size() > 1 ? left->takeFirst() : left->constFirst();
    };
}

// A till named "كاشير 4" with the code typed.
class TillDialog : public FormDialog<RegisterDraft> {
public:
    explicit TillDialog(QWidget* parent) : FormDialog(parent) {
        code = new AppTextField(QStringLiteral("رمز الجهاز"), this);
        contentLayout()->addWidget(code);
        cancel = addButton(QStringLiteral("إلغاء"));
        save = addButton(QStringLiteral("إنشاء"), AppTheme::ButtonKind::Filled);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, [this] {
            offer(RegisterDraft{.name = QStringLiteral("كاشير 4"), .deviceCode = code->text()});
        });
    }

    AppTextField* field() const { return code; }

    AppTextField* code = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;
};

// A till's creation as the tills page asks it.
ChangeDescription<RegisterDraft, NoAnswer> tillChange(AppController* controller) {
    return controller->administration().registerChange();
}

// The operation running a till's creation from its dialog.
// The operation running a change from a small dialog of one field (`field`) and a save button.
template <typename Dialog, typename Draft, typename Answer>
struct DialogRun {
    QPointer<Dialog> dialog;
    RunningTask<ChangeResult<Answer>> running;

    DialogRun(Rig& rig, ChangeDescription<Draft, Answer> change)
        : dialog(new Dialog(&rig.window)),
          running(runChange(&rig.window, rig.f.controller,
                            static_cast<FormDialog<Draft>*>(dialog.data()), std::move(change))) {}

    // Types into the shown dialog's field and presses save.
    bool save(const QString& text) {
        if (!QTest::qWaitForWindowExposed(dialog)) {
            return false;
        }
        typeInto(dialog->field()->lineEdit(), text);
        return clickWhenReady(dialog->save);
    }
};

using TillRun = DialogRun<TillDialog, RegisterDraft, NoAnswer>;

// What a change's afterShown gives back, as a feature's step would once it is done.
QCoro::Task<FinishedAfterShown> finishedWith(FinishedAfterShown finished) {
    co_return finished;
}

// The send as a feature that tells its failure in its own words has it: stored over the
// wrapper's text, then rethrown.
QCoro::Task<Recorded<CashMovement>> storingWordsOnFailure(
    QCoro::Task<Recorded<CashMovement>> sending, AppController* controller, QString words) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    controller->showError(words);
    std::rethrow_exception(failure);
}
using DepositRun = DialogRun<DepositDialog, CashMovementDraft, CashMovement>;

}  // namespace

class ChangeOperationTest : public QObject {
    Q_OBJECT

private slots:
    // The first answer decides what the user sees; where the dialog stays, the user presses
    // "حفظ" again on the same values and the server now records them. A lost answer whose
    // change the list shows is told as recorded, with nothing to check or save again; only the
    // dialog that stays calls its re-save safe, and then asks for no check before it.
    void aDraftEndsAsTheServersAnswerSays_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("serverHasIt");  // the list reloaded after a lost answer
        QTest::addColumn<bool>("reloadFails");
        QTest::addColumn<ChangeOutcome>("end");
        QTest::addColumn<bool>("answered");  // the operation gives the server's answer back
        QTest::addColumn<QString>("shown");  // the notice, or the dialog's message while it stays

        const QString http500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
        const QString& unreadable = ChangeTexts::unreadableAnswerOpening;
        QTest::newRow("recorded") << Answer::created << true << false << ChangeOutcome::Recorded
                                  << true << kRecorded;
        QTest::newRow("recorded, its reload failing")
            << Answer::created << true << true << ChangeOutcome::Recorded << true
            << ChangeTexts::recorded(kRecorded, http500);
        QTest::newRow("refused") << Answer::refused << false << false << ChangeOutcome::Recorded
                                 << true << QStringLiteral("الصندوق مغلق.");
        QTest::newRow("answer dropped, the list shows it")
            << Answer::dropped << true << false << ChangeOutcome::Recorded << false
            << QStringLiteral("سجّل الخادم الإيداع 1000.00 دج وتُظهره القائمة المحدّثة.");
        QTest::newRow("answer dropped, the list does not show it")
            << Answer::dropped << false << false << ChangeOutcome::Recorded << true
            << QStringLiteral(
                   "لم يصل رد الخادم، وقد يكون سجّل الإيداع 1000.00 دج. أُعيد تحميل "
                   "القائمة ولا تُظهر هذا التغيير؛ إعادة الحفظ من هذه النافذة لا "
                   "تسجّله مرتين.");
        QTest::newRow("answer dropped, the reload failing")
            << Answer::dropped << false << true << ChangeOutcome::Recorded << true
            << QStringLiteral(
                   "لم يصل رد الخادم، وقد يكون سجّل الإيداع 1000.00 دج. تعذر تحميل القائمة "
                   "من جديد (فشل الطلب إلى الخادم (HTTP 500).)؛ إعادة الحفظ من هذه النافذة لا "
                   "تسجّله مرتين.");
        QTest::newRow("a success that cannot be read, the list shows it")
            << Answer::garbled << true << false << ChangeOutcome::Recorded << false
            << ChangeTexts::recordedAfterLostAnswer(kDeposit);
        QTest::newRow("a success that cannot be read, the list does not show it")
            << Answer::garbled << false << false << ChangeOutcome::Recorded << true
            << QStringLiteral(
                   "وصل رد الخادم لكن تعذرت قراءته، وقد يكون سجّل الإيداع 1000.00 دج. "
                   "أُعيد تحميل القائمة ولا تُظهر هذا التغيير؛ إعادة الحفظ من هذه "
                   "النافذة لا تسجّله مرتين.");
        QTest::newRow("a success that cannot be read, the reload failing")
            << Answer::garbled << false << true << ChangeOutcome::Recorded << true
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::failed, http500, true,
                                       unreadable);
        QTest::newRow("a server failure, the list without it")
            << Answer::serverFailure << false << false << ChangeOutcome::Recorded << true
            << QStringLiteral(
                   "أجاب الخادم بخطأ، وقد يكون سجّل الإيداع 1000.00 دج. أُعيد تحميل "
                   "القائمة ولا تُظهر هذا التغيير؛ إعادة الحفظ من هذه النافذة لا "
                   "تسجّله مرتين.");
    }

    void aDraftEndsAsTheServersAnswerSays() {
        QFETCH(Answer, answer);
        QFETCH(bool, serverHasIt);
        QFETCH(bool, reloadFails);
        QFETCH(ChangeOutcome, end);
        QFETCH(bool, answered);
        QFETCH(QString, shown);
        Rig rig;
        rig.f.server.on("POST", kPost, answerOf(answer));
        if (reloadFails) {
            rig.f.server.onJson("GET", kPost, "{}", 500);
        } else {
            rig.listing(serverHasIt);
        }
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.depositChange()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        QVERIFY(clickWhenReady(dialog->save));
        QTRY_VERIFY(running.done || !dialog->submitMessage().isEmpty());

        if (!running.done) {
            // Back in the dialog: the message says why, the amount is as typed.
            QCOMPARE(dialog->submitMessage(), shown);
            QVERIFY(dialog->isVisible() && !dialog->isSending());
            QCOMPARE(dialog->amount->text(), QStringLiteral("1000"));
            QCOMPARE(rig.posts(), 1);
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
            QCOMPARE(again["clientRequestId"] == first["clientRequestId"],
                     answer != Answer::refused);
            first.erase("clientRequestId");
            again.erase("clientRequestId");
            QCOMPARE(again.dump(), first.dump());
            shown = kRecorded;
        } else {
            QCOMPARE(rig.posts(), 1);
        }
        QCOMPARE(running.value->outcome, end);
        QCOMPARE(running.value->answer.has_value(), answered);
        QTRY_VERIFY(!dialog);
        QCOMPARE(rig.notice(), shown);
        // Nothing on screen reads as a failure of what the server holds: a failed reload after
        // the record is told beside it, and the banner holds no failure of the send.
        QCOMPARE(rig.f.controller.errorMessage(), std::nullopt);
    }

    // Pressing "حفظ" twice before the first press's draft left sends it once and does not close
    // the dialog before the server has answered.
    void aSecondPressWhileSendingChangesNothing() {
        Rig rig;
        const auto gate = rig.f.server.hold("POST", kPost);
        rig.f.server.on("POST", kPost, answerOf(Answer::created));
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.depositChange()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        dialog->save->click();
        dialog->save->click();
        QTRY_VERIFY(dialog->isSending());
        QTRY_COMPARE(rig.posts(), 1);
        // Sending: nothing closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->save->isEnabled() || !dialog->card()->isEnabled());
        gate->open();
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeOutcome::Recorded);
        QCOMPARE(rig.posts(), 1);
    }

    // While the dialog tells a lost answer, the banner shows nothing of it: the send's own
    // failure is taken back, and the list read after it stores none. Words its feature put
    // there after the failure (as the sale does of a pending sale) are not the operation's, and
    // stay, as does any error the list's read did not make.
    void theBannerKeepsOnlyWhatTheOperationDidNotTell_data() {
        QTest::addColumn<bool>("featureWords");  // the send replaces its failure by its words
        QTest::addColumn<bool>("reloadFails");
        QTest::newRow("the send's failure, the list without it") << false << false;
        QTest::newRow("the send's failure, the list unreadable") << false << true;
        QTest::newRow("the feature's own words") << true << false;
    }

    void theBannerKeepsOnlyWhatTheOperationDidNotTell() {
        QFETCH(bool, featureWords);
        QFETCH(bool, reloadFails);
        Rig rig;
        rig.f.server.on("POST", kPost, answerOf(Answer::dropped));
        if (reloadFails) {
            rig.f.server.onJson("GET", kPost, "{}", 500);
        }
        const QString words = QStringLiteral("الإيداع ينتظر التحقق منه.");
        auto change = rig.depositChange();
        if (featureWords) {
            AppController* controller = &rig.f.controller;
            change.send = [send = change.send, controller, words](CashMovementDraft draft) {
                return storingWordsOnFailure(send(std::move(draft)), controller, words);
            };
        }
        DepositRun run(rig, std::move(change));
        const QPointer<DepositDialog> dialog = run.dialog;
        QVERIFY(run.save(QStringLiteral("1000")));
        QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
        QVERIFY(dialog->submitMessage().startsWith(ChangeTexts::answerLostOpening));
        QCOMPARE(rig.f.controller.errorMessage(),
                 featureWords ? std::optional(words) : std::nullopt);
        QVERIFY(clickWhenReady(dialog->cancel));
        QTRY_VERIFY(run.running.done);
        QCOMPARE(run.running.value->outcome, ChangeOutcome::Cancelled);
        QCOMPARE(rig.f.controller.errorMessage(),
                 featureWords ? std::optional(words) : std::nullopt);
    }

    // A change asked without a form (a switch, a confirmed deletion) tells its refusal or a
    // lost answer in a notice, or where its page says; a lost answer the list shows is told as
    // recorded, in a notice. No dialog holds its draft, so nothing calls a re-save safe.
    void aChangeWithoutAFormTellsInANotice_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("serverHasIt");
        QTest::addColumn<bool>("pageArea");  // the page gives its own place for problems
        QTest::addColumn<ChangeOutcome>("end");
        QTest::addColumn<bool>("onPage");  // else in a notice
        QTest::addColumn<QString>("shown");
        QTest::newRow("recorded") << Answer::created << true << false << ChangeOutcome::Recorded
                                  << false << kRecorded;
        QTest::newRow("refused, in a notice")
            << Answer::refused << false << false << ChangeOutcome::Refused << false
            << QStringLiteral("الصندوق مغلق.");
        QTest::newRow("refused, in the page's own place")
            << Answer::refused << false << true << ChangeOutcome::Refused << true
            << QStringLiteral("الصندوق مغلق.");
        QTest::newRow("answer dropped, the list shows it")
            << Answer::dropped << true << true << ChangeOutcome::Recorded << false
            << ChangeTexts::recordedAfterLostAnswer(kDeposit);
        QTest::newRow("answer dropped, the list without it")
            << Answer::dropped << false << true << ChangeOutcome::Unknown << true
            << QStringLiteral(
                   "لم يصل رد الخادم، وقد يكون سجّل الإيداع 1000.00 دج. أُعيد تحميل "
                   "القائمة ولا تُظهر هذا التغيير؛ تحقّق منها قبل التكرار.");
        QTest::newRow("a success that cannot be read, the list without it")
            << Answer::garbled << false << false << ChangeOutcome::Unknown << false
            << ChangeTexts::answerLost(kDeposit, ChangeTexts::ReloadedList::doesNotShow, {}, false,
                                       ChangeTexts::unreadableAnswerOpening);
    }

    void aChangeWithoutAFormTellsInANotice() {
        QFETCH(Answer, answer);
        QFETCH(bool, serverHasIt);
        QFETCH(bool, pageArea);
        QFETCH(ChangeOutcome, end);
        QFETCH(bool, onPage);
        QFETCH(QString, shown);
        Rig rig;
        rig.f.server.on("POST", kPost, answerOf(answer));
        rig.listing(serverHasIt);
        auto change = rig.depositChange();
        QString pageText;
        if (pageArea) {
            change.showProblem = [&pageText](const QString& text) { pageText = text; };
        }
        const CashMovementDraft draft{.movementType = CashMovement::deposit,
                                      .amount = 1000,
                                      .category = QStringLiteral("فكة"),
                                      .note = std::nullopt};
        const ChangeResult<CashMovement> result =
            awaitTask(runChange(&rig.window, rig.f.controller, draft, std::move(change)));
        QCOMPARE(result.outcome, end);
        QCOMPARE(onPage ? pageText : rig.notice(), shown);
        QVERIFY((onPage ? rig.notice() : pageText).isEmpty());
        QCOMPARE(rig.posts(), 1);
    }

    // A till's creation, whose answer was lost and whose list could not be read after it, is
    // retried from the dialog on the same values. The list is read before it goes again, and a
    // refusal of the retry is read against the list: the server may refuse a code already used
    // by the lost send's own record. Where the list shows it, the words say how that earlier
    // answer was lost: none came, one that could not be read, or a server failure.
    void aRetryOfAnUncheckedLostAnswerReadsTheList_data() {
        QTest::addColumn<Answer>("lost");          // how the first send's answer was lost
        QTest::addColumn<TillList>("atRetry");     // the list read before the retry is sent
        QTest::addColumn<bool>("retryRefused");    // else recorded
        QTest::addColumn<TillList>("afterRetry");  // the list read after the retry's answer
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("shown");  // the notice, or the dialog's message
        QTest::addColumn<int>("posts");

        const QString done = ChangeNames::done(kTillCreation);
        const auto earlier = [&done](const char* how) {
            return done + QStringLiteral(". سجّل الخادم هذا التغيير في المحاولة السابقة ") +
                   QString::fromUtf8(how) + QStringLiteral("، وأُعيد تحميل القائمة وهي تُظهره.");
        };
        const QString unanswered = earlier("التي لم يصل ردها");
        QTest::newRow("the list shows it: nothing sent again")
            << Answer::dropped << TillList::withIt << false << TillList::withIt << true
            << unanswered << 1;
        QTest::newRow("a server failure, the list shows it: nothing sent again")
            << Answer::serverFailure << TillList::withIt << false << TillList::withIt << true
            << earlier("التي أجاب عنها بخطأ") << 1;
        QTest::newRow("an unreadable answer, the list shows it: nothing sent again")
            << Answer::garbled << TillList::withIt << false << TillList::withIt << true
            << earlier("التي تعذرت قراءة ردها") << 1;
        QTest::newRow("the list lacks it: sent again and recorded")
            << Answer::dropped << TillList::withoutIt << false << TillList::withIt << true << done
            << 2;
        QTest::newRow("unread again; refused, and the list then shows it")
            << Answer::dropped << TillList::fails << true << TillList::withIt << true << unanswered
            << 2;
        QTest::newRow("a server failure, unread again; refused, and the list then shows it")
            << Answer::serverFailure << TillList::fails << true << TillList::withIt << true
            << earlier("التي أجاب عنها بخطأ") << 2;
        QTest::newRow("unread again; refused, and the list lacks it")
            << Answer::dropped << TillList::fails << true << TillList::withoutIt << false
            << kDuplicateCode << 2;
        QTest::newRow("unread again; refused, and the list still unread")
            << Answer::dropped << TillList::fails << true << TillList::fails << false
            << kDuplicateCode + u'\n' + ChangeTexts::listNotUpdated + kHttp500 << 2;
    }

    void aRetryOfAnUncheckedLostAnswerReadsTheList() {
        QFETCH(Answer, lost);
        QFETCH(TillList, atRetry);
        QFETCH(bool, retryRefused);
        QFETCH(TillList, afterRetry);
        QFETCH(bool, closes);
        QFETCH(QString, shown);
        QFETCH(int, posts);
        Rig rig;
        const ScriptedResponse firstAnswer = lost == Answer::garbled
                                                 ? ScriptedResponse::text(201, "<html>ok</html>")
                                                 : answerOf(lost);
        rig.f.server.on(
            "POST", kTills,
            inTurn({firstAnswer,
                    retryRefused ? duplicateCode() : ScriptedResponse::json(201, tillJson(4))}));
        rig.f.server.on(
            "GET", kTills,
            inTurn({tillList(TillList::fails), tillList(atRetry), tillList(afterRetry)}));
        const auto tillPosts = [&] { return rig.f.server.requestsTo("POST", kTills).size(); };
        TillRun run(rig, tillChange(&rig.f.controller));
        const QPointer<TillDialog> dialog = run.dialog;
        const RunningTask<ChangeResult<NoAnswer>>& running = run.running;
        QVERIFY(run.save(QStringLiteral("POS-04")));
        QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
        const QString unread = dialog->submitMessage();
        QVERIFY2(unread.endsWith(QStringLiteral("كاشير 4». تعذر تحميل القائمة من جديد (") +
                                 kHttp500 + QStringLiteral(")؛ تحقّق منها قبل التكرار.")),
                 qPrintable(unread));

        QVERIFY(clickWhenReady(dialog->save));
        // Over, or back in the dialog with another message (it is emptied when the draft goes).
        QTRY_VERIFY(running.done || (!dialog->isSending() && !dialog->submitMessage().isEmpty() &&
                                     dialog->submitMessage() != unread));
        QCOMPARE(tillPosts(), posts);
        if (closes) {
            QVERIFY(running.done);
            QCOMPARE(running.value->outcome, ChangeOutcome::Recorded);
            QTRY_VERIFY(!dialog);
            QCOMPARE(rig.notice(), shown);
            // Nothing reads as a refusal of what the server holds.
            QCOMPARE(rig.f.controller.errorMessage(), std::nullopt);
            return;
        }
        QCOMPARE(dialog->submitMessage(), shown);
        QCOMPARE(dialog->code->text(), QStringLiteral("POS-04"));
        QVERIFY(clickWhenReady(dialog->cancel));
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeOutcome::Cancelled);
    }

    // Where a list read after a lost answer shows the change, what of it waits on that record
    // runs once, while the dialog still waits, and what it met follows the notice: at the lost
    // answer's own read, at the read before a retry, and at the read after a refused retry.
    void whatWaitsOnAShownChangeRunsBeforeTheNotice_data() {
        QTest::addColumn<QList<ScriptedResponse>>("posts");  // the answers to the sends in turn
        QTest::addColumn<QList<TillList>>("lists");          // the lists read in turn
        QTest::addColumn<bool>("reloadFails");  // the step's own reload after it failed
        QTest::addColumn<QString>("notice");    // before what the step met
        const QString unanswered =
            ChangeNames::done(kTillCreation) +
            QStringLiteral(". سجّل الخادم هذا التغيير في المحاولة السابقة التي لم يصل ردها، "
                           "وأُعيد تحميل القائمة وهي تُظهره.");
        QTest::newRow("shown by the lost answer's own read")
            << QList<ScriptedResponse>{answerOf(Answer::dropped)}
            << QList<TillList>{TillList::withIt} << false
            << ChangeTexts::recordedAfterLostAnswer(kTillCreation);
        QTest::newRow("shown by the read before the retry")
            << QList<ScriptedResponse>{answerOf(Answer::dropped)}
            << QList<TillList>{TillList::fails, TillList::withIt} << false << unanswered;
        QTest::newRow("shown after the retry is refused, and the step's reload fails")
            << QList<ScriptedResponse>{answerOf(Answer::dropped), duplicateCode()}
            << QList<TillList>{TillList::fails, TillList::fails, TillList::withIt} << true
            << unanswered;
    }

    void whatWaitsOnAShownChangeRunsBeforeTheNotice() {
        QFETCH(QList<ScriptedResponse>, posts);
        QFETCH(QList<TillList>, lists);
        QFETCH(bool, reloadFails);
        QFETCH(QString, notice);
        Rig rig;
        rig.f.server.on("POST", kTills, inTurn(posts));
        QList<ScriptedResponse> answers;
        for (const TillList list : lists) {
            answers.append(tillList(list));
        }
        rig.f.server.on("GET", kTills, inTurn(answers));
        ChangeDescription<RegisterDraft, NoAnswer> change = tillChange(&rig.f.controller);
        int finishing = 0;
        bool dialogWaited = false;
        QPointer<TillDialog> dialog;
        FinishedAfterShown finished{.problem = QStringLiteral("لم يُرسل ما بعد التسجيل."),
                                    .reloadFailure = nullptr};
        if (reloadFails) {
            finished.reloadFailure = std::make_exception_ptr(ApiException(kHttp500, 500));
        }
        change.afterShown = [&](RegisterDraft draft) {
            ++finishing;
            dialogWaited = dialog && dialog->isVisible() && dialog->isSending() &&
                           draft.deviceCode == QStringLiteral("POS-04");
            return finishedWith(finished);
        };
        TillRun run(rig, std::move(change));
        dialog = run.dialog;
        QVERIFY(run.save(QStringLiteral("POS-04")));
        if (lists.size() > 1) {
            QTRY_VERIFY(!dialog->isSending() && !dialog->submitMessage().isEmpty());
            QCOMPARE(finishing, 0);
            QVERIFY(clickWhenReady(dialog->save));
        }
        QTRY_VERIFY(run.running.done);
        QCOMPARE(run.running.value->outcome, ChangeOutcome::Recorded);
        QCOMPARE(finishing, 1);
        QVERIFY(dialogWaited);
        QTRY_VERIFY(!dialog);
        QString told = notice + QStringLiteral("\nلم يُرسل ما بعد التسجيل.");
        if (reloadFails) {
            told += u'\n' + ChangeTexts::listNotUpdated + kHttp500;
        }
        QCOMPARE(rig.notice(), told);
        QCOMPARE(rig.f.controller.errorMessage(), std::nullopt);
    }

    // A refusal is read against the list only for the retry of a lost send's very values.
    void aRefusalOfAnotherDraftIsPlain_data() {
        QTest::addColumn<bool>("lostBefore");  // the dialog's first send lost its answer
        QTest::newRow("refused at the first send") << false;
        QTest::newRow("refused after the lost send's code was changed") << true;
    }

    void aRefusalOfAnotherDraftIsPlain() {
        QFETCH(bool, lostBefore);
        Rig rig;
        QList<ScriptedResponse> answers;
        if (lostBefore) {
            answers.push_back(ScriptedResponse::closeBeforeHead());
        }
        answers.push_back(duplicateCode());
        rig.f.server.on("POST", kTills, inTurn(answers));
        rig.f.server.on("GET", kTills, tillList(TillList::fails));
        const auto listReads = [&] { return rig.f.server.requestsTo("GET", kTills).size(); };
        TillRun run(rig, tillChange(&rig.f.controller));
        const QPointer<TillDialog> dialog = run.dialog;
        const RunningTask<ChangeResult<NoAnswer>>& running = run.running;
        QVERIFY(run.save(QStringLiteral("POS-04")));
        if (lostBefore) {
            QTRY_VERIFY(!dialog->isSending() &&
                        dialog->submitMessage().startsWith(ChangeTexts::answerLostOpening));
            dialog->code->lineEdit()->clear();
            typeInto(dialog->code->lineEdit(), QStringLiteral("POS-05"));
            QVERIFY(clickWhenReady(dialog->save));
        }
        QTRY_COMPARE(dialog->submitMessage(), kDuplicateCode);
        QVERIFY(!dialog->isSending());
        // Only the lost answer read the list.
        QCOMPARE(listReads(), lostBefore ? 1 : 0);
        QVERIFY(clickWhenReady(dialog->cancel));
        QTRY_VERIFY(running.done);
    }

    // A deposit whose answer was lost keeps its request identifier for the dialog's retry, but
    // only within its cash session: in a new one the same amount is a new deposit.
    void aKeptRequestIdEndsWithItsCashSession_data() {
        QTest::addColumn<bool>("newSession");
        QTest::newRow("the same session") << false;
        QTest::newRow("closed and opened again meanwhile") << true;
    }

    void aKeptRequestIdEndsWithItsCashSession() {
        QFETCH(bool, newSession);
        Rig rig;
        rig.f.server.on("POST", kPost, answerOf(Answer::dropped));
        DepositRun run(rig, rig.depositChange());
        const QPointer<DepositDialog> dialog = run.dialog;
        const RunningTask<ChangeResult<CashMovement>>& running = run.running;
        QVERIFY(run.save(QStringLiteral("1000")));
        QTRY_VERIFY(!dialog->isSending() &&
                    dialog->submitMessage().startsWith(ChangeTexts::answerLostOpening));

        if (newSession) {
            // Another PC of the till closed the session and opened the next; the background
            // refresh brings it while the dialog waits.
            rig.f.server.onJson("GET", "/api/cash-sessions/current",
                                fixtures::cashSession(ControllerFixture::cashSessionId + 1,
                                                      ControllerFixture::registerId));
            awaitTask(rig.f.controller.refreshDesktopSection(DesktopRefreshSection::pointOfSale));
            QCOMPARE(rig.f.controller.till().cashSession()->id,
                     ControllerFixture::cashSessionId + 1);
        }
        rig.f.server.on("POST", kPost, answerOf(Answer::created));
        QVERIFY(clickWhenReady(dialog->save));
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeOutcome::Recorded);

        const QList<RecordedRequest> sent = rig.f.server.requestsTo("POST", kPost);
        QCOMPARE(sent.size(), 2);
        const Json first = bodyOf(sent.at(0));
        const Json again = bodyOf(sent.at(1));
        QCOMPARE(again["clientRequestId"] == first["clientRequestId"], !newSession);
        QCOMPARE(again["cashSessionId"].get<int>(),
                 ControllerFixture::cashSessionId + (newSession ? 1 : 0));
    }

    // Closed by the user: nothing is sent, the dialog goes.
    void cancellingEndsIt() {
        Rig rig;
        QPointer<DepositDialog> dialog = new DepositDialog(&rig.window);
        RunningTask<ChangeResult<CashMovement>> running(
            runChange(&rig.window, rig.f.controller, dialog.data(), rig.depositChange()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        typeInto(dialog->amount->lineEdit(), QStringLiteral("1000"));
        QVERIFY(clickWhenReady(dialog->cancel));
        QTRY_VERIFY(running.done);
        QCOMPARE(running.value->outcome, ChangeOutcome::Cancelled);
        QTRY_VERIFY(!dialog);
        QCOMPARE(rig.posts(), 0);
    }
};

ORVANE_TEST_MAIN(ChangeOperationTest)
#include "test_change_operation.moc"
}  // namespace test_change_operation
