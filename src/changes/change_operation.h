#pragma once

// The one way a page runs a change on the server: ask its dialog, send the draft through its
// feature, and tell the user what became of it, in one of three kinds:
//   recorded     a short notice with the record's own name or number;
//   refused      the server's words, inside the dialog, with every value as typed;
//   answer lost  the list is reloaded first. Where it shows the change, what of it waits on
//                the record is done (afterShown), the dialog closes and a notice tells it as
//                recorded, with what that met. Otherwise the words say that the server may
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

#include <concepts>
#include <exception>
#include <optional>

#include "app/change_description.h"
#include "app/change_outcome.h"
#include "app/draft_request_id.h"
#include "models/change_notices.h"
#include "widgets/app_dialog.h"

class AppController;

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
// `reloadFailure` is the reload's failure text when it failed. Without `retryIsSafe` the words
// ask to check before repeating; with it (a dialog still open with a draft the server knows
// again on a retry) they say instead that saving again from there records it once, or where no
// list shows the change, `ownRetry` says so in the dialog's own words. Where the list shows the
// change: `recordedAfterLostAnswer`.
QString answerLost(const QString& change, ReloadedList list, const QString& reloadFailure = {},
                   bool retryIsSafe = false, const QString& opening = answerLostOpening,
                   const QString& ownRetry = {});
extern const QString safeRetry;
// A change whose answer was lost, shown by the list reloaded after it: told as recorded, with
// nothing to check or repeat.
QString recordedAfterLostAnswer(const QString& change);
// A change whose answer was lost, found recorded in the list read at its retry; the earlier
// send's failure tells how that answer was lost (none came, one could not be read, or the
// server answered with a failure).
QString recordedEarlier(const QString& change, const std::exception_ptr& earlierFailure);

}  // namespace ChangeTexts

// A reload with nothing left to load (its page has gone).
QCoro::Task<void> nothingToReload();

template <typename Answer>
struct ChangeResult {
    ChangeOutcome outcome = ChangeOutcome::Cancelled;
    // Once recorded by this send; none when the list showed a lost send's record instead.
    std::optional<Answer> answer;

    bool recorded() const { return outcome == ChangeOutcome::Recorded; }
};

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

// What a send gave back once the server recorded it: the recorded notice's words, and why a
// list reloaded after it could not be read.
struct SentChange {
    QString recordedText;
    std::exception_ptr reloadFailure;
};

// The steps of a change that know its draft's type, as the operation asks for them.
class DraftSteps {
public:
    virtual ~DraftSteps() = default;
    // Waits for the dialog's next draft; false once the dialog is closed.
    virtual QCoro::Task<bool> nextDraft() = 0;
    // The change of the current draft as the user knows it, and how often the list shows it.
    virtual QString changeName() const = 0;
    virtual qsizetype timesShown() const = 0;
    // Whether the current draft has the values of the one sent last (a draft retried by value).
    virtual bool repeatsLastSent() const = 0;
    // Sends the current draft; a failure is thrown as it came.
    virtual QCoro::Task<SentChange> send() = 0;
    // Where a list read after a lost answer shows the current draft's change: what of it waits
    // on that record.
    virtual QCoro::Task<FinishedAfterShown> finishShown() = 0;
};

// Runs `change` through its draft's `steps` until the server has recorded it, the user closed
// `dialog` (none for a change asked without a form, sent once), or `page` went.
QCoro::Task<ChangeOutcome> runChangeSteps(QWidget* page, AppController* controller,
                                          FormDialogBase* dialog, const Change& change,
                                          DraftSteps& steps);

// The open cash session's id, with which a draft sent with a cash session is stamped.
std::optional<qint64> openCashSessionId(const AppController* controller);

namespace change_detail {

struct NoRequestIds {};
struct NoLastSent {};

// The steps of a change of `Draft`: its description, the current draft (the dialog's latest
// offer, or the one given), the answer that recorded it, and the request identifier kept for
// a retry.
template <typename Draft, typename Answer>
class Steps final : public DraftSteps {
public:
    Steps(ChangeDescription<Draft, Answer> description, FormDialog<Draft>* dialog,
          std::optional<Draft> given, AppController& controller)
        : change(std::move(description)),
          dialog_(dialog),
          draft_(std::move(given)),
          controller_(&controller) {
        if constexpr (CarriesRequestId<Draft>) {
            change.retryIsSafe = true;
        }
    }

    ChangeDescription<Draft, Answer> change;
    std::optional<Answer> answer;

    QCoro::Task<bool> nextDraft() override {
        if (dialog_ == nullptr) {
            co_return false;
        }
        QCoro::Task<std::optional<Draft>> waiting = dialog_->nextOffer();
        std::optional<Draft> offered = co_await std::move(waiting);
        draft_ = std::move(offered);
        co_return draft_.has_value();
    }

    QString changeName() const override { return change.changeName(*draft_); }

    qsizetype timesShown() const override {
        return change.timesShown ? change.timesShown(*draft_) : qsizetype(0);
    }

    bool repeatsLastSent() const override {
        if constexpr (RetriedByValue<Draft>) {
            return lastSent_ && *lastSent_ == *draft_;
        } else {
            return false;
        }
    }

    QCoro::Task<SentChange> send() override {
        Draft sent = *draft_;
        if constexpr (CarriesRequestId<Draft>) {
            // A new cash session makes the same values another record, never the old one's
            // retry.
            const std::optional<qint64> session =
                sentWithCashSession(sent) ? openCashSessionId(controller_) : std::nullopt;
            sent = requestIds_.stamp(std::move(sent), session ? Json(*session) : Json());
        }
        if constexpr (RetriedByValue<Draft>) {
            lastSent_ = sent;
        }
        std::exception_ptr failure;
        std::optional<Recorded<Answer>> recorded;
        try {
            QCoro::Task<Recorded<Answer>> sending = change.send(std::move(sent));
            recorded = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if constexpr (CarriesRequestId<Draft>) {
            requestIds_.settle(changeOutcomeOf(failure));
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        answer = std::move(recorded->answer);
        SentChange told;
        told.recordedText = change.recordedText ? change.recordedText(*draft_, *answer)
                                                : ChangeNames::done(changeName());
        told.reloadFailure = recorded->reloadFailure;
        co_return told;
    }

    QCoro::Task<FinishedAfterShown> finishShown() override {
        if (!change.afterShown) {
            co_return FinishedAfterShown{};
        }
        QCoro::Task<FinishedAfterShown> finishing = change.afterShown(*draft_);
        co_return co_await std::move(finishing);
    }

private:
    QPointer<FormDialog<Draft>> dialog_;
    std::optional<Draft> draft_;
    QPointer<AppController> controller_;
    std::conditional_t<CarriesRequestId<Draft>, DraftRequestId<Draft>, NoRequestIds> requestIds_;
    std::conditional_t<RetriedByValue<Draft>, std::optional<Draft>, NoLastSent> lastSent_;
};

template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> run(QWidget* page, AppController& controller,
                                      FormDialog<Draft>* dialog, std::optional<Draft> given,
                                      ChangeDescription<Draft, Answer> change) {
    Steps<Draft, Answer> steps(std::move(change), dialog, std::move(given), controller);
    QCoro::Task<ChangeOutcome> running =
        runChangeSteps(page, &controller, dialog, steps.change, steps);
    ChangeResult<Answer> result;
    result.outcome = co_await std::move(running);
    result.answer = std::move(steps.answer);
    co_return result;
}

}  // namespace change_detail

// Runs a change asked in `dialog` (shown over the page's window, deleted once the change is
// over) until the server has recorded it, the user closed the dialog, or the page went.
template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> runChange(QWidget* page, AppController& controller,
                                            FormDialog<Draft>* dialog,
                                            ChangeDescription<Draft, Answer> change) {
    return change_detail::run<Draft, Answer>(page, controller, dialog, std::nullopt,
                                             std::move(change));
}

// Runs a change asked without a form: the draft given, sent once.
template <typename Draft, typename Answer>
QCoro::Task<ChangeResult<Answer>> runChange(QWidget* page, AppController& controller, Draft draft,
                                            ChangeDescription<Draft, Answer> change) {
    return change_detail::run<Draft, Answer>(page, controller, nullptr, std::move(draft),
                                             std::move(change));
}
