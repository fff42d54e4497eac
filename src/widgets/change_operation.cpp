/*
 * Runs one change against the server from a dialog or a page, and turns how it ends into a notice,
 * a message in the dialog or another round. runChangeSteps loops: it waits for the dialog's next
 * draft and sends it. On success it closes the dialog and shows the recorded text. On a refusal it
 * keeps the dialog open with the server's message. On a lost answer it reloads and compares
 * timesShown() before and after to tell whether the change shows. ChangeTexts builds those texts.
 * Page, dialog and controller are QPointers, checked after every await because any of them may be
 * deleted meanwhile.
 */
#include "widgets/change_operation.h"

#include <algorithm>

#include "app/app_controller.h"
#include "app/change_outcome.h"
#include "core/api_exception.h"
#include "core/local_failure.h"
#include "widgets/app_notice.h"

namespace {

constexpr int lostAnswerNoticeMs = 9000;
constexpr int reloadFailedNoticeMs = 7000;

// Clears the sending state first, closes only a dialog that is still visible, and defers the
// deletion to the event loop.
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

// A showProblem given by the caller takes the text; without one it goes to a notice over the
// page's window.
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

// A reload failure adds a second line: the not-updated opening followed by that failure.
QString recorded(const QString& recordedText, const std::optional<QString>& reloadFailure) {
    if (!reloadFailure) {
        return recordedText;
    }
    return recordedText + u'\n' + listNotUpdated + *reloadFailure;
}

// The opening, the change's name, then one clause on what the reload found; the none case returns
// its own ending, so only the three reloaded cases end with the wording that refers to the list.
static QString answerLostText(const QString& change, ReloadedList list,
                              const QString& reloadFailure) {
    QString text = answerLostOpening + change + QStringLiteral(". ");
    switch (list) {
        case ReloadedList::shows:
            text += QStringLiteral("أُعيد تحميل القائمة وهي تُظهر هذا التغيير؛ ");
            break;
        case ReloadedList::doesNotShow:
            text += QStringLiteral("أُعيد تحميل القائمة ولا تُظهر هذا التغيير؛ ");
            break;
        case ReloadedList::failed:
            text += QStringLiteral("تعذر تحميل القائمة من جديد (") + reloadFailure +
                    QStringLiteral(")؛ ");
            break;
        case ReloadedList::none:
            return text + QStringLiteral("تحقّق من ذلك قبل التكرار.");
    }
    return text + QStringLiteral("تحقّق منها قبل التكرار.");
}

const QString safeRetry = QStringLiteral(" إعادة الحفظ من هذه النافذة لا تسجّله مرتين.");

QString answerLost(const QString& change, ReloadedList list, const QString& reloadFailure,
                   bool retryIsSafe) {
    // The safe-retry sentence is added only when the caller states that resending from the dialog
    // cannot record the change twice.
    return answerLostText(change, list, reloadFailure) + (retryIsSafe ? safeRetry : QString());
}

}  // namespace ChangeTexts

// Wraps a void operation so that it yields a NoAnswer value where a task with an answer is
// expected.
QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<void> operation) {
    co_await std::move(operation);
    co_return NoAnswer{};
}

// A reload that finishes at once without doing anything.
QCoro::Task<void> nothingToReload() {
    co_return;
}

// Ends as cancelled, recorded, refused or answerLost. The asked flag is taken once, so a dialog
// that was present at the start but is gone later still counts as asked, and a refusal then ends
// as cancelled instead of being shown as a notice.
QCoro::Task<ChangeEnd> runChangeSteps(ChangeSteps steps) {
    const QPointer<QWidget> page = steps.page;
    const QPointer<FormDialogBase> dialog = steps.dialog;
    const bool asked = dialog != nullptr;
    const QPointer<AppController> controller = steps.controller;
    for (;;) {
        // 1. The dialog's next draft.
        if (asked) {
            QCoro::Task<bool> waiting = steps.nextDraft();
            const bool offered = co_await std::move(waiting);
            // No draft offered, page gone or dialog gone all end the change as cancelled, with
            // nothing sent.
            if (!offered || page == nullptr || dialog == nullptr) {
                closeDialog(dialog, false);
                co_return ChangeEnd::cancelled;
            }
            dialog->setSending(true);
        }

        // 2. To the server.
        const qsizetype shownBefore = steps.timesShown();
        std::exception_ptr failure;
        QString recordedText;
        try {
            QCoro::Task<QString> sending = steps.send();
            recordedText = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        // With the page gone nothing can be shown; a success still reports recorded, and any
        // failure reports cancelled.
        if (page == nullptr) {
            closeDialog(dialog, false);
            co_return failure ? ChangeEnd::cancelled : ChangeEnd::recorded;
        }
        if (!failure) {
            // Recorded, whatever the reload after it did: its failure only follows the notice.
            const std::optional<QString> reloadFailure =
                controller != nullptr ? controller->errorMessage() : std::nullopt;
            closeDialog(dialog, true);
            AppNotice::show(
                page->window(), ChangeTexts::recorded(recordedText, reloadFailure),
                std::max(steps.recordedNoticeMs, reloadFailure ? reloadFailedNoticeMs : 0));
            co_return ChangeEnd::recorded;
        }
        // A refusal means nothing was recorded, so with the dialog still open the loop goes back
        // for the next draft with the refusal shown in it.
        if (changeOutcomeOf(failure) == ChangeOutcome::Refused) {
            const QString refusal = describeFailure(failure, FailureDetail::message);
            if (dialog != nullptr) {
                dialog->setSending(false);
                dialog->setSubmitMessage(refusal);
                continue;
            }
            // The dialog was asked but is gone, so nothing is left to show the refusal in.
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
            try {
                QCoro::Task<void> reloading = steps.reload();
                co_await std::move(reloading);
                // A provisional value: after a successful reload the change is first taken as
                // absent. It is raised to shows below when the count rose, e.g. from shownBefore 2
                // to 3.
                list = ChangeTexts::ReloadedList::doesNotShow;
            } catch (...) {
                list = ChangeTexts::ReloadedList::failed;
                reloadFailure = describeFailure(std::current_exception(), FailureDetail::message);
            }
            if (page == nullptr) {
                closeDialog(dialog, false);
                co_return ChangeEnd::answerLost;
            }
            if (list == ChangeTexts::ReloadedList::doesNotShow &&
                steps.timesShown() > shownBefore) {
                list = ChangeTexts::ReloadedList::shows;
            }
        }
        const bool shown = list == ChangeTexts::ReloadedList::shows;
        const QString text =
            ChangeTexts::answerLost(steps.changeName(), list, reloadFailure, steps.retryIsSafe);
        // The text says all the banner would: the raw failure beside it would read as a refusal
        // of what the list may show recorded.
        if (controller != nullptr) {
            // Clears the controller's error so that only this text speaks for the failure.
            controller->clearError();
        }
        // When the reload shows the change, the dialog closes as accepted with no retry; otherwise
        // it stays open with the text beside the same draft.
        if (dialog != nullptr && !shown) {
            // The same draft stays for the retry, which the server then recognises.
            dialog->setSending(false);
            dialog->setSubmitMessage(text);
            continue;
        }
        closeDialog(dialog, shown);
        showProblem(steps, page, text, lostAnswerNoticeMs);
        co_return ChangeEnd::answerLost;
    }
}
