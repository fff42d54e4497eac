#pragma once

// The one way a page runs a change on the server: ask its dialog, send the draft through the
// controller, and tell the user what became of it, in one of three kinds:
//   recorded     a short notice with the record's own name or number;
//   refused      the server's words, inside the dialog, with every value as typed;
//   answer lost  the list is reloaded first. Where it shows the change, the dialog closes and
//                a notice tells it as recorded. Otherwise the words say that the server may
//                have recorded it (no answer came, or one that could not be read) and what the
//                reloaded list shows; a dialog stays open with them, so that a retry sends the
//                same draft (and its request id), and only then do they call a re-save safe.
// A draft without a request id that the server cannot tell again is retried by value: after
// its answer was lost and its list could not be read, the retry reads the list before sending
// it again, and a refusal of the retry is read against the list, since it may refuse the
// earlier send's own record ("…مستعمل سابقًا"). Where the list shows the change, the dialog
// closes as recorded by that earlier send.
// The dialog stays open while its draft is with the server and closes only once the server
// has answered it. Once the page is gone nothing more is shown.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/change_description.h"
#include "app/draft_request_id.h"
#include "models/change_notices.h"
#include "widgets/app_dialog.h"

class AppController;

// How a change ended for the user.
enum class ChangeEnd { recorded, refused, answerLost, cancelled };

namespace ChangeTexts {

// "تعذر تحديث القائمة: "; follows the recorded notice when the reload after the change failed.
extern const QString listNotUpdated;
// The openings of the words of a lost answer: none came, or one came that could not be read.
extern const QString answerLostOpening;
extern const QString unreadableAnswerOpening;
extern const QString serverFailureOpening;
// The opening that tells how the doubtful end came: no answer, an unreadable one, or a
// server failure.
const QString& doubtOpening(const std::exception_ptr& failure);

QString recorded(const QString& recordedText, const std::optional<QString>& reloadFailure);

// What the list reloaded after a lost answer says about the change.
enum class ReloadedList { shows, doesNotShow, failed, none };
// `change` is the change as the user knows it ("الإيداع 1000.00 دج", "حذف الجهاز POS-2");
// `reloadFailure` is the reload's failure text when it failed. `retryIsSafe`, for a dialog
// still open with a draft that carries its request identifier, adds that saving it again from
// there records it once; `ownRetry`, where no list shows the change, says that in the dialog's
// own words in place of the check and the re-save. Where the list shows the change:
// `recordedAfterLostAnswer`.
QString answerLost(const QString& change, ReloadedList list, const QString& reloadFailure = {},
                   bool retryIsSafe = false, const QString& opening = answerLostOpening,
                   const QString& ownRetry = {});
extern const QString safeRetry;
// A change whose answer was lost, shown by the list reloaded after it: told as recorded, with
// nothing to check or repeat.
QString recordedAfterLostAnswer(const QString& change);
// A change whose answer was lost, found recorded in the list read at its retry.
QString recordedEarlier(const QString& change);

}  // namespace ChangeTexts

// A reload with nothing left to load (its page has gone).
QCoro::Task<void> nothingToReload();

// A change as its page runs it: what its feature says of it (how to send it, name it, count it
// in the list and read that list again), and how the page reloads and tells it.
template <typename Draft, typename Answer>
struct PageChange : ChangeDescription<Draft, Answer> {
    PageChange() = default;
    PageChange(ChangeDescription<Draft, Answer> description)
        : ChangeDescription<Draft, Answer>(std::move(description)) {}

    // Once this send is recorded and its dialog closed: what the page does before the notice
    // tells it (its own reload). A failure there is the page's own to store for the banner.
    std::function<QCoro::Task<void>()> afterRecorded;
    // How long the recorded notice stays.
    int recordedNoticeMs = 4000;
    // False where the page tells a change recorded by its answer itself (a result dialog).
    bool recordedNotice = true;
    // Where a change asked without a form shows a refusal or a lost answer: a page's own
    // message area; a notice when none is given.
    std::function<void(const QString&)> showProblem;
    // The draft carries a request identifier the server recognises on a retry.
    bool retryIsSafe = false;
    // Where no list shows the change, what a lost answer's words say of sending it again from
    // the dialog, named as its button does; none: the general words.
    QString ownRetry;
};

template <typename Answer>
struct ChangeResult {
    ChangeEnd outcome = ChangeEnd::cancelled;
    // Once recorded by this send; none when the list showed a lost send's record instead.
    std::optional<Answer> answer;

    bool recorded() const { return outcome == ChangeEnd::recorded; }
};

// The operation without its types; the templates below fill it in.
struct ChangeSteps {
    QPointer<QWidget> page;
    // None for a change asked without a form (a switch, a confirmed deletion).
    QPointer<FormDialogBase> dialog;
    // For the error a reload after a recorded change left behind.
    AppController* controller = nullptr;
    // Waits for the dialog's next draft; false once it is closed.
    std::function<QCoro::Task<bool>()> nextDraft;
    // Sends the current draft; the recorded notice.
    std::function<QCoro::Task<QString>()> send;
    std::function<QString()> changeName;
    std::function<QCoro::Task<void>()> reload;  // none: nothing to reload
    std::function<qsizetype()> timesShown;
    std::function<QCoro::Task<void>()> afterRecorded;  // none: nothing
    int recordedNoticeMs = 4000;
    bool recordedNotice = true;
    std::function<void(const QString&)> showProblem;
    bool retryIsSafe = false;
    QString ownRetry;
    // Whether the draft about to be sent has the values of the one sent last; none where the
    // draft is not retried by value.
    std::function<bool()> repeatsLastDraft;
};

QCoro::Task<ChangeEnd> runChangeSteps(ChangeSteps steps);

// A draft the server knows again by its request identifier: the operation keeps the
// identifier while the same draft is retried in the same cash session (where the draft is sent
// with it), and gives a changed draft a new one.
template <typename Draft>
concept CarriesRequestId = requires(Draft draft) {
    draft.clientRequestId = std::optional<QString>();
    requestKey(draft);
    { sentWithCashSession(draft) } -> std::same_as<bool>;
};

// A draft without a request identifier whose retry the operation tells by its values.
template <typename Draft>
concept RetriedByValue = !CarriesRequestId<Draft> && std::equality_comparable<Draft>;

// The controller's open cash session, read when a draft is stamped.
std::function<std::optional<qint64>()> openCashSessionOf(AppController& controller);

namespace change_detail {

struct NoRequestIds {};
struct NoLastSent {};

template <typename Draft, typename Answer>
struct Run {
    PageChange<Draft, Answer> change;
    QPointer<FormDialog<Draft>> dialog;
    std::optional<Draft> draft;
    std::optional<Answer> answer;
    std::conditional_t<CarriesRequestId<Draft>, DraftRequestId<Draft>, NoRequestIds> requestIds;
    std::function<std::optional<qint64>()> cashSession;
    std::conditional_t<RetriedByValue<Draft>, std::optional<Draft>, NoLastSent> lastSent;
};

template <typename Draft, typename Answer>
QCoro::Task<bool> nextDraft(std::shared_ptr<Run<Draft, Answer>> run) {
    if (run->dialog == nullptr) {
        co_return false;
    }
    QCoro::Task<std::optional<Draft>> waiting = run->dialog->nextOffer();
    std::optional<Draft> draft = co_await std::move(waiting);
    run->draft = std::move(draft);
    co_return run->draft.has_value();
}

template <typename Draft, typename Answer>
QCoro::Task<QString> send(std::shared_ptr<Run<Draft, Answer>> run) {
    Draft draft = *run->draft;
    if constexpr (CarriesRequestId<Draft>) {
        // A new cash session makes the same values another movement, never the old one's retry.
        const std::optional<qint64> session =
            sentWithCashSession(draft) ? run->cashSession() : std::nullopt;
        draft = run->requestIds.stamp(std::move(draft), session ? Json(*session) : Json());
    }
    if constexpr (RetriedByValue<Draft>) {
        run->lastSent = draft;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<Answer> sending = run->change.send(std::move(draft));
        Answer answer = co_await std::move(sending);
        run->answer = std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (CarriesRequestId<Draft>) {
        run->requestIds.settle(changeOutcomeOf(failure));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!run->change.recordedText) {
        co_return ChangeNames::done(run->change.changeName(*run->draft));
    }
    co_return run->change.recordedText(*run->draft, *run->answer);
}

template <typename Draft, typename Answer>
ChangeSteps steps(QWidget* page, AppController* controller,
                  const std::shared_ptr<Run<Draft, Answer>>& run) {
    ChangeSteps steps;
    steps.page = page;
    steps.dialog = run->dialog.data();
    steps.controller = controller;
    steps.nextDraft = [run] { return nextDraft(run); };
    steps.send = [run] { return send(run); };
    steps.changeName = [run] { return run->change.changeName(*run->draft); };
    if (run->change.reload) {
        steps.reload = [run] { return run->change.reload(); };
    }
    steps.afterRecorded = run->change.afterRecorded;
    steps.recordedNoticeMs = run->change.recordedNoticeMs;
    steps.recordedNotice = run->change.recordedNotice;
    steps.showProblem = run->change.showProblem;
    steps.retryIsSafe = run->change.retryIsSafe || CarriesRequestId<Draft>;
    steps.ownRetry = run->change.ownRetry;
    steps.timesShown = [run] {
        return run->change.timesShown ? run->change.timesShown(*run->draft) : qsizetype(0);
    };
    if constexpr (RetriedByValue<Draft>) {
        steps.repeatsLastDraft = [run] { return run->lastSent && *run->lastSent == *run->draft; };
    }
    return steps;
}

template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> finish(ChangeSteps steps,
                                         std::shared_ptr<Run<Draft, Answer>> run) {
    QCoro::Task<ChangeEnd> running = runChangeSteps(std::move(steps));
    const ChangeEnd outcome = co_await std::move(running);
    ChangeResult<Answer> result;
    result.outcome = outcome;
    result.answer = std::move(run->answer);
    co_return result;
}

}  // namespace change_detail

// Runs a change asked in `dialog` (shown over the page's window, deleted once the change is
// over) until the server has recorded it, the user closed the dialog, or the page went.
template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> runChange(QWidget* page, AppController& controller,
                                            FormDialog<Draft>* dialog,
                                            PageChange<Draft, Answer> change) {
    auto run = std::make_shared<change_detail::Run<Draft, Answer>>();
    run->change = std::move(change);
    run->dialog = dialog;
    run->cashSession = openCashSessionOf(controller);
    return change_detail::finish(change_detail::steps(page, &controller, run), run);
}

// Runs a change asked without a form: the draft given, sent once.
template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> runChange(QWidget* page, AppController& controller, Draft draft,
                                            PageChange<Draft, Answer> change) {
    auto run = std::make_shared<change_detail::Run<Draft, Answer>>();
    run->change = std::move(change);
    run->draft = std::move(draft);
    run->cashSession = openCashSessionOf(controller);
    return change_detail::finish(change_detail::steps(page, &controller, run), run);
}
