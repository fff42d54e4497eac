#include "changes/change_operation.h"

#include <algorithm>

#include "app/app_controller.h"
#include "app/change_outcome.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "core/local_failure.h"
#include "models/sales_records.h"
#include "models/session.h"
#include "widgets/app_notice.h"

namespace ChangeTexts {

const QString listNotUpdated = QStringLiteral("تعذر تحديث القائمة: ");
const QString answerLostOpening = QStringLiteral("لم يصل رد الخادم، وقد يكون سجّل ");
const QString unreadableAnswerOpening =
    QStringLiteral("وصل رد الخادم لكن تعذرت قراءته، وقد يكون سجّل ");
const QString serverFailureOpening = QStringLiteral("أجاب الخادم بخطأ، وقد يكون سجّل ");

const QString& doubtOpening(const std::exception_ptr& failure) {
    if (answerWasUnreadable(failure)) {
        return unreadableAnswerOpening;
    }
    return answerWasServerFailure(failure) ? serverFailureOpening : answerLostOpening;
}

QString recorded(const QString& recordedText, const std::optional<QString>& reloadFailure) {
    if (!reloadFailure) {
        return recordedText;
    }
    return recordedText + u'\n' + listNotUpdated + *reloadFailure;
}

const QString safeRetry = QStringLiteral("إعادة الحفظ من هذه النافذة لا تسجّله مرتين.");

QString answerLost(const QString& change, ReloadedList list, const QString& reloadFailure,
                   bool retryIsSafe, const QString& opening, const QString& ownRetry) {
    if (list == ReloadedList::shows) {
        return recordedAfterLostAnswer(change);
    }
    QString text = opening + change + QStringLiteral(". ");
    if (list == ReloadedList::doesNotShow) {
        text += QStringLiteral("أُعيد تحميل القائمة ولا تُظهر هذا التغيير؛ ");
    } else if (list == ReloadedList::failed) {
        text +=
            QStringLiteral("تعذر تحميل القائمة من جديد (") + reloadFailure + QStringLiteral(")؛ ");
    }
    if (!retryIsSafe) {
        return text + (list == ReloadedList::none ? QStringLiteral("تحقّق من ذلك قبل التكرار.")
                                                  : QStringLiteral("تحقّق منها قبل التكرار."));
    }
    // The same draft and its request id wait in the dialog: saving again is the check, and
    // asking to check first as well would say two things. Where no list shows the change, the
    // dialog's own words say it.
    return text + (list == ReloadedList::none && !ownRetry.isEmpty() ? ownRetry : safeRetry);
}

QString recordedAfterLostAnswer(const QString& change) {
    return QStringLiteral("سجّل الخادم ") + change + QStringLiteral(" وتُظهره القائمة المحدّثة.");
}

QString recordedEarlier(const QString& change, const std::exception_ptr& earlierFailure) {
    QString earlier = QStringLiteral("التي لم يصل ردها");
    if (answerWasUnreadable(earlierFailure)) {
        earlier = QStringLiteral("التي تعذرت قراءة ردها");
    } else if (answerWasServerFailure(earlierFailure)) {
        earlier = QStringLiteral("التي أجاب عنها بخطأ");
    }
    return ChangeNames::done(change) +
           QStringLiteral(". سجّل الخادم هذا التغيير في المحاولة السابقة ") + earlier +
           QStringLiteral("، وأُعيد تحميل القائمة وهي تُظهره.");
}

}  // namespace ChangeTexts

QCoro::Task<void> nothingToReload() {
    co_return;
}

std::optional<qint64> openCashSessionId(const AppController* controller) {
    if (controller == nullptr || !controller->till().cashSession()) {
        return std::nullopt;
    }
    return controller->till().cashSession()->id;
}

namespace {

constexpr int lostAnswerNoticeMs = 9000;
constexpr int reloadFailedNoticeMs = 7000;

// Whether the server itself answered the refusal (not the client's checks before sending).
bool answeredByServer(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.reach() == RequestReach::Answered;
    } catch (...) {
        return false;
    }
}

std::optional<QString> textOf(const std::exception_ptr& failure) {
    return failure ? std::optional(describeFailure(failure, FailureDetail::message)) : std::nullopt;
}

// One change, from its first draft to its end. Each step returns the end it reached, or none
// where the dialog stays for the user's next draft.
class Operation {
public:
    using Ended = std::optional<ChangeOutcome>;

    Operation(QWidget* page, AppController* controller, FormDialogBase* dialog,
              const Change& change, DraftSteps& steps)
        : page_(page),
          controller_(controller),
          dialog_(dialog),
          asked_(dialog != nullptr),
          change_(change),
          steps_(steps) {}

    QCoro::Task<ChangeOutcome> run();

private:
    // A send that left the change in doubt, kept while the same draft is retried by value.
    struct Doubt {
        qsizetype shownBefore = 0;   // how often the list showed the change before that send
        bool listRead = false;       // the list was read since: a retry need not read it first
        std::exception_ptr failure;  // how that send's answer was lost
    };

    QCoro::Task<Ended> checkBeforeSendingAgain();
    QCoro::Task<Ended> tell(std::optional<SentChange> sent, std::exception_ptr failure,
                            qsizetype shownBefore);
    QCoro::Task<Ended> tellRecorded(SentChange sent);
    QCoro::Task<Ended> tellRefused(std::exception_ptr failure);
    QCoro::Task<Ended> tellInDoubt(std::exception_ptr failure, qsizetype shownBefore);
    QCoro::Task<std::optional<ChangeTexts::ReloadedList>> readList(qsizetype shownBefore,
                                                                   QString* failureText);
    QCoro::Task<ChangeOutcome> tellShown(QString notice);
    QCoro::Task<ChangeOutcome> recordedEarlier();
    ChangeOutcome close(bool accepted, ChangeOutcome outcome);
    void showProblem(const QString& text, int noticeMs);
    void withdrawOwnFailure(const std::exception_ptr& failure);

    const QPointer<QWidget> page_;
    const QPointer<AppController> controller_;
    const QPointer<FormDialogBase> dialog_;
    const bool asked_;
    const Change& change_;
    DraftSteps& steps_;
    std::optional<Doubt> doubt_;
};

QCoro::Task<ChangeOutcome> Operation::run() {
    for (;;) {
        // 1. The dialog's next draft; a change asked without a form has its one.
        if (asked_) {
            QCoro::Task<bool> waiting = steps_.nextDraft();
            const bool offered = co_await std::move(waiting);
            if (!offered || page_ == nullptr || dialog_ == nullptr) {
                co_return close(false, ChangeOutcome::Cancelled);
            }
            dialog_->setSending(true);
        }
        // 2. A draft retried by value after its answer was lost may be on the server already.
        if (doubt_ && !steps_.repeatsLastSent()) {
            doubt_.reset();
        }
        QCoro::Task<Ended> checking = checkBeforeSendingAgain();
        const Ended checked = co_await std::move(checking);
        if (checked) {
            co_return *checked;
        }

        // 3. To the server.
        const qsizetype shownBefore = doubt_ ? doubt_->shownBefore : steps_.timesShown();
        std::optional<SentChange> sent;
        std::exception_ptr failure;
        try {
            QCoro::Task<SentChange> sending = steps_.send();
            sent = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (page_ == nullptr) {
            co_return close(false, failure ? ChangeOutcome::Cancelled : ChangeOutcome::Recorded);
        }

        // 4. What its answer tells: recorded, refused, or in doubt.
        QCoro::Task<Ended> telling = tell(std::move(sent), failure, shownBefore);
        const Ended ended = co_await std::move(telling);
        if (ended) {
            co_return *ended;
        }
    }
}

QCoro::Task<Operation::Ended> Operation::tell(std::optional<SentChange> sent,
                                              std::exception_ptr failure, qsizetype shownBefore) {
    if (!failure) {
        co_return co_await tellRecorded(std::move(*sent));
    }
    if (changeOutcomeOf(failure) == ChangeOutcome::Refused) {
        co_return co_await tellRefused(failure);
    }
    co_return co_await tellInDoubt(failure, shownBefore);
}

QCoro::Task<Operation::Ended> Operation::checkBeforeSendingAgain() {
    if (!doubt_ || doubt_->listRead || !change_.reload) {
        co_return std::nullopt;
    }
    QString reloadFailure;
    auto reading = readList(doubt_->shownBefore, &reloadFailure);
    const std::optional<ChangeTexts::ReloadedList> list = co_await std::move(reading);
    if (!list) {
        co_return close(false, ChangeOutcome::Cancelled);
    }
    if (*list == ChangeTexts::ReloadedList::shows) {
        QCoro::Task<ChangeOutcome> telling = recordedEarlier();
        co_return co_await std::move(telling);
    }
    doubt_->listRead = *list != ChangeTexts::ReloadedList::failed;
    co_return std::nullopt;
}

QCoro::Task<Operation::Ended> Operation::tellRecorded(SentChange sent) {
    close(true, ChangeOutcome::Recorded);
    std::exception_ptr reloadFailure = sent.reloadFailure;
    if (change_.afterRecorded) {
        try {
            QCoro::Task<void> following = change_.afterRecorded();
            co_await std::move(following);
        } catch (...) {
            // The page's own reload failed last: its words follow the notice.
            reloadFailure = std::current_exception();
        }
        if (page_ == nullptr) {
            co_return ChangeOutcome::Recorded;
        }
    }
    // Recorded, whatever the reloads after it met: their failure only follows the notice, or
    // where the page tells the record itself, goes to the banner.
    if (change_.recordedNotice) {
        AppNotice::show(
            page_->window(), ChangeTexts::recorded(sent.recordedText, textOf(reloadFailure)),
            std::max(change_.recordedNoticeMs, reloadFailure ? reloadFailedNoticeMs : 0));
    } else if (reloadFailure && controller_ != nullptr) {
        controller_->storeFailure(reloadFailure);
        controller_->notify();
    }
    co_return ChangeOutcome::Recorded;
}

QCoro::Task<Operation::Ended> Operation::tellRefused(std::exception_ptr failure) {
    QString refusal = describeFailure(failure, FailureDetail::message);
    if (doubt_ && change_.reload && answeredByServer(failure)) {
        // The retry of a change whose answer was lost may be refused for the earlier send's
        // own record (a name or code "already used"): the list tells.
        QString reloadFailure;
        auto reading = readList(doubt_->shownBefore, &reloadFailure);
        const std::optional<ChangeTexts::ReloadedList> list = co_await std::move(reading);
        if (!list) {
            co_return close(false, ChangeOutcome::Refused);
        }
        if (*list == ChangeTexts::ReloadedList::shows) {
            withdrawOwnFailure(failure);
            QCoro::Task<ChangeOutcome> telling = recordedEarlier();
            co_return co_await std::move(telling);
        }
        if (*list == ChangeTexts::ReloadedList::failed) {
            refusal += u'\n' + ChangeTexts::listNotUpdated + reloadFailure;
        } else {
            // The list shows that the earlier send recorded nothing.
            doubt_.reset();
        }
    }
    if (dialog_ != nullptr) {
        dialog_->setSending(false);
        dialog_->setSubmitMessage(refusal);
        co_return std::nullopt;
    }
    if (asked_) {
        co_return ChangeOutcome::Cancelled;
    }
    showProblem(refusal, AppNotice::defaultDurationMs);
    co_return ChangeOutcome::Refused;
}

QCoro::Task<Operation::Ended> Operation::tellInDoubt(std::exception_ptr failure,
                                                     qsizetype shownBefore) {
    // Taken back before the list is read, so that the banner never says "failed" while the
    // dialog waits to say what the list shows.
    withdrawOwnFailure(failure);
    ChangeTexts::ReloadedList list = ChangeTexts::ReloadedList::none;
    QString reloadFailure;
    if (change_.reload) {
        auto reading = readList(shownBefore, &reloadFailure);
        const std::optional<ChangeTexts::ReloadedList> reloaded = co_await std::move(reading);
        if (!reloaded) {
            co_return close(false, ChangeOutcome::Unknown);
        }
        list = *reloaded;
        // A reload that failed as the send did (the server gone) is told in the dialog's
        // words too.
        withdrawOwnFailure(failure);
    }
    if (list == ChangeTexts::ReloadedList::shows) {
        QCoro::Task<ChangeOutcome> telling =
            tellShown(ChangeTexts::recordedAfterLostAnswer(steps_.changeName()));
        co_return co_await std::move(telling);
    }
    doubt_ = Doubt{shownBefore, list != ChangeTexts::ReloadedList::failed, failure};
    const QString& opening = ChangeTexts::doubtOpening(failure);
    if (dialog_ != nullptr) {
        // The same draft stays for the retry, which the server then recognises.
        dialog_->setSending(false);
        dialog_->setSubmitMessage(ChangeTexts::answerLost(steps_.changeName(), list, reloadFailure,
                                                          change_.retryIsSafe, opening,
                                                          change_.ownRetry));
        co_return std::nullopt;
    }
    // Without a dialog there is no draft left to save again.
    showProblem(ChangeTexts::answerLost(steps_.changeName(), list, reloadFailure, false, opening),
                lostAnswerNoticeMs);
    co_return ChangeOutcome::Unknown;
}

// Reads the change's list again after a send whose end leaves the server's records in doubt,
// and says whether it shows the change more often than the `shownBefore` counted before that
// send; failed with the failure's text; none once the page is gone.
QCoro::Task<std::optional<ChangeTexts::ReloadedList>> Operation::readList(qsizetype shownBefore,
                                                                          QString* failureText) {
    ChangeTexts::ReloadedList list = ChangeTexts::ReloadedList::doesNotShow;
    try {
        QCoro::Task<void> reloading = change_.reload();
        co_await std::move(reloading);
    } catch (...) {
        list = ChangeTexts::ReloadedList::failed;
        *failureText = describeFailure(std::current_exception(), FailureDetail::message);
    }
    if (page_ == nullptr) {
        co_return std::nullopt;
    }
    // The pages show the list as it was read.
    if (controller_ != nullptr) {
        controller_->notify();
    }
    if (list == ChangeTexts::ReloadedList::doesNotShow && steps_.timesShown() > shownBefore) {
        list = ChangeTexts::ReloadedList::shows;
    }
    co_return list;
}

// A list read after a lost answer shows the change: what of it waits on that record is done
// while the dialog still waits, and what that met follows the notice as a reload's failure
// follows a recorded one.
QCoro::Task<ChangeOutcome> Operation::tellShown(QString notice) {
    FinishedAfterShown finished;
    try {
        QCoro::Task<FinishedAfterShown> finishing = steps_.finishShown();
        finished = co_await std::move(finishing);
    } catch (...) {
        finished.problem = describeFailure(std::current_exception(), FailureDetail::message);
    }
    close(true, ChangeOutcome::Recorded);
    if (page_ == nullptr) {
        co_return ChangeOutcome::Recorded;
    }
    if (finished.problem) {
        notice += u'\n' + *finished.problem;
    }
    AppNotice::show(page_->window(),
                    ChangeTexts::recorded(notice, textOf(finished.reloadFailure)),
                    lostAnswerNoticeMs);
    co_return ChangeOutcome::Recorded;
}

// The list read at a retry shows the change whose answer was lost: the earlier send recorded
// it, and what the retry met is no failure of it.
QCoro::Task<ChangeOutcome> Operation::recordedEarlier() {
    QCoro::Task<ChangeOutcome> telling =
        tellShown(ChangeTexts::recordedEarlier(steps_.changeName(), doubt_->failure));
    co_return co_await std::move(telling);
}

ChangeOutcome Operation::close(bool accepted, ChangeOutcome outcome) {
    if (dialog_ != nullptr) {
        dialog_->setSending(false);
        if (dialog_->isVisible()) {
            dialog_->done(accepted ? QDialog::Accepted : QDialog::Rejected);
        }
        dialog_->deleteLater();
    }
    return outcome;
}

void Operation::showProblem(const QString& text, int noticeMs) {
    if (change_.showProblem) {
        change_.showProblem(text);
    } else {
        AppNotice::show(page_->window(), text, noticeMs);
    }
}

// The words of a change in doubt say all the banner would of its send's failure: beside them
// it would read as a refusal of what the list may show recorded.
void Operation::withdrawOwnFailure(const std::exception_ptr& failure) {
    if (controller_ != nullptr) {
        controller_->withdrawFailure(failure);
    }
}

}  // namespace

QCoro::Task<ChangeOutcome> runChangeSteps(QWidget* page, AppController* controller,
                                          FormDialogBase* dialog, const Change& change,
                                          DraftSteps& steps) {
    Operation operation(page, controller, dialog, change, steps);
    QCoro::Task<ChangeOutcome> running = operation.run();
    co_return co_await std::move(running);
}

// Each draft that carries a request identifier keeps it through the operation.
static_assert(CarriesRequestId<CashMovementDraft> && CarriesRequestId<DamageDraft> &&
              CarriesRequestId<PurchaseDraft> && CarriesRequestId<SupplierPaymentDraft> &&
              CarriesRequestId<SaleReturnDraft>);
