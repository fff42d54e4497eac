#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What an object's coroutine meets when the object (a page, a dialog, the controller) went
// while it waited: the coroutine ends there, its callers of the same object with it, and
// fireAndForget takes it quietly.
struct ObjectGone {};

// Awaits `task` for `object`, then goes on only while the object lives; a failure of the task
// reaches the object's code only while it lives too. After a wait an object reaches itself only
// through this: code after `co_await guarded(this, …)` may use `this`. A `catch (...)` must
// never stand around a guarded wait (it would take the object's end for a failure): take a
// failure inside with `orNothing`, `succeeded`, `failureOf` or `resultOrFailure` (the
// `guarded_waits` test keeps the rule).
template <typename T>
QCoro::Task<T> guarded(const QObject* object, QCoro::Task<T> task) {
    const QPointer<const QObject> alive(object);
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            result = co_await std::move(task);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive == nullptr) {
        throw ObjectGone{};
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result);
    }
}

// The task's result, or none when it failed: for a wait whose failure the controller has
// already stored for the banner, or that the page tells in words of its own.
template <typename T>
QCoro::Task<std::optional<T>> orNothing(QCoro::Task<T> task) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The failure of a task without a result, or none once it succeeded: for a page that tells
// either in its own words after the wait. (A task cannot give an exception_ptr itself: QCoro
// keeps its own failure in the same place.)
inline QCoro::Task<std::optional<std::exception_ptr>> failureOf(QCoro::Task<void> task) {
    std::optional<std::exception_ptr> failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failure;
}

// Whether a task without a result succeeded.
inline QCoro::Task<bool> succeeded(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

// What a task with a result came to: the result, or the failure it ended with. For a page that
// tells a failure in words of its own (`failureOf`, for a task with a result).
template <typename T>
struct ResultOrFailure {
    std::optional<T> result;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<ResultOrFailure<T>> resultOrFailure(QCoro::Task<T> task) {
    ResultOrFailure<T> outcome;
    try {
        outcome.result = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

namespace guarded_detail {

template <typename T>
inline constexpr bool isTask = false;
template <typename T>
inline constexpr bool isTask<QCoro::Task<T>> = true;

template <typename T>
QCoro::Task<T> objectGone() {
    if constexpr (std::is_void_v<T>) {
        throw ObjectGone{};
        co_return;
    } else {
        co_await objectGone<void>();
        // Never reached: the wait above ends with ObjectGone.
        std::terminate();
    }
}

}  // namespace guarded_detail

// A callback of `object` for code that calls it back after waits of its own (the change
// operation's steps, a send's follow-up), where guarded() cannot stand: it calls
// `call(*object, arguments…)` only while the object lives. Once the object is gone, a task ends
// with ObjectGone, as after guarded(), and any other result is its type's empty value.
template <typename Object, typename Call>
auto whileAlive(Object* object, Call call) {
    return [alive = QPointer<Object>(object), call = std::move(call)](auto&&... arguments) {
        using Result = std::invoke_result_t<const Call&, Object&, decltype(arguments)...>;
        if (alive == nullptr) {
            if constexpr (guarded_detail::isTask<Result>) {
                return guarded_detail::objectGone<typename Result::value_type>();
            } else if constexpr (std::is_void_v<Result>) {
                return;
            } else {
                return Result{};
            }
        }
        return std::invoke(call, *alive, std::forward<decltype(arguments)>(arguments)...);
    };
}
