#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace off_event_loop_detail {

template <typename Result>
struct Outcome {
    std::optional<Result> value;
    std::exception_ptr failure;
};

template <>
struct Outcome<void> {
    std::exception_ptr failure;
};

template <typename Work>
Outcome<std::invoke_result_t<Work>> runCatching(Work& work) {
    using Result = std::invoke_result_t<Work>;
    Outcome<Result> outcome;
    try {
        if constexpr (std::is_void_v<Result>) {
            work();
        } else {
            outcome.value.emplace(work());
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

}  // namespace off_event_loop_detail

// Runs `work` on a worker thread and completes on the awaiting thread with its result, or
// rethrows there whatever it threw (QtConcurrent alone keeps only QException's kind).
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runOffEventLoop(Work work) {
    using Result = std::invoke_result_t<Work>;
    QFuture<off_event_loop_detail::Outcome<Result>> running = QtConcurrent::run(
        [work = std::move(work)]() mutable { return off_event_loop_detail::runCatching(work); });
    off_event_loop_detail::Outcome<Result> outcome = co_await running;
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        Result value = std::move(*outcome.value);
        co_return value;
    }
}
