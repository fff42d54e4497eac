#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>

class QDialog;

// What `openAndWait` gives when opening left the dialog neither shown nor finished (a system
// dialog that could not come up): no answer will ever come.
inline constexpr int dialogNotShown = -1;

// Opens a dialog (window-modal, never a nested event loop) and completes with its result once
// it has finished; QDialog::Rejected if it is destroyed first. A dialog that finishes inside
// open() (a native one runs its own loop there) counts too. The caller resumes from the event
// loop, never inside done(), so it may delete the dialog; a caller that touches the dialog
// afterwards holds a QPointer to it.
QCoro::Task<int> openAndWait(QDialog* dialog);

// One wait for a dialog's end, shared between what ends it and the coroutine awaiting it, so
// that either may go first and the dialog may be gone by the time the waiter resumes.
struct RunState {
    int result = 0;  // QDialog::Rejected
    bool finished = false;
    std::coroutine_handle<> waiting;
};

// Ends the wait once (later calls change nothing) and resumes the waiter from the event loop.
void finishRun(const std::shared_ptr<RunState>& state, int result);

class FinishedAwaiter {
public:
    explicit FinishedAwaiter(std::shared_ptr<RunState> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->finished; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { state_->waiting = waiting; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<RunState> state_;
};
