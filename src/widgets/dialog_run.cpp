#include "widgets/dialog_run.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>

#include <coroutine>
#include <memory>

static_assert(QDialog::Rejected == 0, "a wait starts as a rejection");

void finishRun(const std::shared_ptr<RunState>& state, int result) {
    if (state->finished) {
        return;
    }
    state->finished = true;
    state->result = result;
    if (std::coroutine_handle<> waiting = std::exchange(state->waiting, {})) {
        // Resumed through the application object, which outlives every dialog: a queued call
        // to the dialog itself would be dropped with it when it is deleted on closing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<int> openAndWait(QDialog* dialog) {
    auto state = std::make_shared<RunState>();
    // Connected before opening: a native dialog may finish inside open().
    const QMetaObject::Connection finished =
        QObject::connect(dialog, &QDialog::finished, QCoreApplication::instance(),
                         [state](int result) { finishRun(state, result); });
    const QMetaObject::Connection destroyed =
        QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(),
                         [state] { finishRun(state, QDialog::Rejected); });
    dialog->open();
    if (!state->finished && !dialog->isVisible()) {
        finishRun(state, dialogNotShown);
    }
    co_await FinishedAwaiter(state);
    // The dialog may be gone by now: touch only what the frame owns.
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    co_return state->result;
}
