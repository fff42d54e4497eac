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

namespace {

constexpr int lostAnswerNoticeMs = 9000;
constexpr int reloadFailedNoticeMs = 7000;

void closeDialog(const QPointer<FormDialogBase>& dialog, bool accepted) {
    if (dialog == nullptr) {
        return;
    }
    dialog->setSending(false);
    if (dialog->isVisible()) {
        dialog->done(accepted ? QDialog::Accepted : QDialog::Rejected);
    }
    dialog->deleteLater();
}

void showProblem(const ChangeSteps& steps, QWidget* page, const QString& text, int noticeMs) {
    if (steps.showProblem) {
        steps.showProblem(text);
    } else {
        AppNotice::show(page->window(), text, noticeMs);
    }
}

}  // namespace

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

namespace {

// Reloads the change's list after a send whose end leaves the server's records in doubt, and
// says whether it shows the change more often than it did before `shownBefore` was counted;
// failed with the failure's text; none once the page is gone.
QCoro::Task<std::optional<ChangeTexts::ReloadedList>> reloadList(const ChangeSteps& steps,
                                                                 QPointer<QWidget> page,
                                                                 qsizetype shownBefore,
                                                                 QString* failureText) {
    ChangeTexts::ReloadedList list = ChangeTexts::ReloadedList::doesNotShow;
    try {
        QCoro::Task<void> reloading = steps.reload();
        co_await std::move(reloading);
    } catch (...) {
        list = ChangeTexts::ReloadedList::failed;
        *failureText = describeFailure(std::current_exception(), FailureDetail::message);
    }
    if (page == nullptr) {
        co_return std::nullopt;
    }
    if (list == ChangeTexts::ReloadedList::doesNotShow && steps.timesShown() > shownBefore) {
        list = ChangeTexts::ReloadedList::shows;
    }
    co_return list;
}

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

// The list read at a retry shows the change whose answer was lost: the earlier send recorded it.
ChangeEnd endRecordedEarlier(const ChangeSteps& steps, QWidget* page,
                             const QPointer<FormDialogBase>& dialog, AppController* controller,
                             const std::exception_ptr& earlierFailure) {
    closeDialog(dialog, true);
    // A refusal of the retry stored for the banner would read as a refusal of the record.
    if (controller != nullptr) {
        controller->clearError();
    }
    AppNotice::show(page->window(),
                    ChangeTexts::recordedEarlier(steps.changeName(), earlierFailure),
                    lostAnswerNoticeMs);
    return ChangeEnd::recorded;
}

}  // namespace

QCoro::Task<ChangeEnd> runChangeSteps(ChangeSteps steps) {
    const QPointer<QWidget> page = steps.page;
    const QPointer<FormDialogBase> dialog = steps.dialog;
    const bool asked = dialog != nullptr;
    const QPointer<AppController> controller = steps.controller;
    // While a draft retried by value is sent again unchanged after its answer was lost: how
    // often the list showed the change before that send, and whether the list has been read
    // since (then the retry need not read it before sending).
    std::optional<qsizetype> lostShownBefore;
    bool lostListRead = false;
    // How that earlier send's answer was lost, as the words of a record it made tell it.
    std::exception_ptr lostFailure;
    for (;;) {
        // 1. The dialog's next draft.
        if (asked) {
            QCoro::Task<bool> waiting = steps.nextDraft();
            const bool offered = co_await std::move(waiting);
            if (!offered || page == nullptr || dialog == nullptr) {
                closeDialog(dialog, false);
                co_return ChangeEnd::cancelled;
            }
            dialog->setSending(true);
        }
        if (!lostShownBefore || !steps.repeatsLastDraft || !steps.repeatsLastDraft()) {
            lostShownBefore.reset();
            lostListRead = false;
        }
        if (lostShownBefore && !lostListRead && steps.reload) {
            // The server may hold the change the retry would send again: look first.
            QString reloadFailure;
            auto reading = reloadList(steps, page, *lostShownBefore, &reloadFailure);
            const std::optional<ChangeTexts::ReloadedList> list = co_await std::move(reading);
            if (!list) {
                closeDialog(dialog, false);
                co_return ChangeEnd::cancelled;
            }
            if (*list == ChangeTexts::ReloadedList::shows) {
                co_return endRecordedEarlier(steps, page, dialog, controller, lostFailure);
            }
            lostListRead = *list != ChangeTexts::ReloadedList::failed;
        }

        // 2. To the server.
        const qsizetype shownBefore = lostShownBefore ? *lostShownBefore : steps.timesShown();
        std::exception_ptr failure;
        QString recordedText;
        try {
            QCoro::Task<QString> sending = steps.send();
            recordedText = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (page == nullptr) {
            closeDialog(dialog, false);
            co_return failure ? ChangeEnd::cancelled : ChangeEnd::recorded;
        }
        if (!failure) {
            closeDialog(dialog, true);
            if (steps.afterRecorded) {
                try {
                    QCoro::Task<void> following = steps.afterRecorded();
                    co_await std::move(following);
                } catch (...) {
                    // The page stored it for the banner; the change stays recorded.
                }
                if (page == nullptr) {
                    co_return ChangeEnd::recorded;
                }
            }
            // Recorded, whatever the reload after it did: its failure only follows the notice.
            const std::optional<QString> reloadFailure =
                controller != nullptr ? controller->errorMessage() : std::nullopt;
            if (steps.recordedNotice) {
                AppNotice::show(
                    page->window(), ChangeTexts::recorded(recordedText, reloadFailure),
                    std::max(steps.recordedNoticeMs, reloadFailure ? reloadFailedNoticeMs : 0));
            }
            co_return ChangeEnd::recorded;
        }
        if (changeOutcomeOf(failure) == ChangeOutcome::Refused) {
            QString refusal = describeFailure(failure, FailureDetail::message);
            if (lostShownBefore && steps.reload && answeredByServer(failure)) {
                // The retry of a change whose answer was lost may be refused for the earlier
                // send's own record (a name or code "already used"): the list tells.
                QString reloadFailure;
                auto reading = reloadList(steps, page, *lostShownBefore, &reloadFailure);
                const std::optional<ChangeTexts::ReloadedList> list = co_await std::move(reading);
                if (!list) {
                    closeDialog(dialog, false);
                    co_return ChangeEnd::refused;
                }
                if (*list == ChangeTexts::ReloadedList::shows) {
                    co_return endRecordedEarlier(steps, page, dialog, controller, lostFailure);
                }
                if (*list == ChangeTexts::ReloadedList::failed) {
                    refusal += u'\n' + ChangeTexts::listNotUpdated + reloadFailure;
                } else {
                    // The list shows that the earlier send recorded nothing.
                    lostShownBefore.reset();
                }
            }
            if (dialog != nullptr) {
                dialog->setSending(false);
                dialog->setSubmitMessage(refusal);
                continue;
            }
            if (asked) {
                co_return ChangeEnd::cancelled;
            }
            showProblem(steps, page, refusal, AppNotice::defaultDurationMs);
            co_return ChangeEnd::refused;
        }

        // 3. The answer was lost: what does the server hold now?
        ChangeTexts::ReloadedList list = ChangeTexts::ReloadedList::none;
        QString reloadFailure;
        if (steps.reload) {
            auto reading = reloadList(steps, page, shownBefore, &reloadFailure);
            const std::optional<ChangeTexts::ReloadedList> reloaded = co_await std::move(reading);
            if (!reloaded) {
                closeDialog(dialog, false);
                co_return ChangeEnd::answerLost;
            }
            list = *reloaded;
        }
        // The words say all the banner would: the raw failure beside them would read as a
        // refusal of what the list may show recorded.
        if (controller != nullptr) {
            controller->clearError();
        }
        if (list == ChangeTexts::ReloadedList::shows) {
            closeDialog(dialog, true);
            AppNotice::show(page->window(),
                            ChangeTexts::recordedAfterLostAnswer(steps.changeName()),
                            lostAnswerNoticeMs);
            co_return ChangeEnd::recorded;
        }
        lostShownBefore = shownBefore;
        lostFailure = failure;
        lostListRead = list != ChangeTexts::ReloadedList::failed;
        const QString& opening = ChangeTexts::doubtOpening(failure);
        if (dialog != nullptr) {
            // The same draft stays for the retry, which the server then recognises.
            dialog->setSending(false);
            dialog->setSubmitMessage(ChangeTexts::answerLost(steps.changeName(), list,
                                                             reloadFailure, steps.retryIsSafe,
                                                             opening, steps.ownRetry));
            continue;
        }
        // Without a dialog there is no draft left to save again.
        showProblem(
            steps, page,
            ChangeTexts::answerLost(steps.changeName(), list, reloadFailure, false, opening),
            lostAnswerNoticeMs);
        co_return ChangeEnd::answerLost;
    }
}

std::function<std::optional<qint64>()> openCashSessionOf(AppController& controller) {
    return [controller = QPointer<AppController>(&controller)]() -> std::optional<qint64> {
        if (controller == nullptr || !controller->till().cashSession()) {
            return std::nullopt;
        }
        return controller->till().cashSession()->id;
    };
}

// Each draft that carries a request identifier keeps it through the operation.
static_assert(CarriesRequestId<CashMovementDraft> && CarriesRequestId<DamageDraft> &&
              CarriesRequestId<PurchaseDraft> && CarriesRequestId<SupplierPaymentDraft> &&
              CarriesRequestId<SaleReturnDraft>);
