#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>
#include <type_traits>

// What an object's coroutine meets when the object (a page, a dialog, the controller) went
// while it waited: the coroutine ends there, its callers of the same object with it, and
// fireAndForget takes it quietly.
struct ObjectGone {};

// Awaits `task` for `object`, then goes on only while the object lives; a failure of the task
// reaches the object's code only while it lives too. After a wait an object reaches itself only
// through this: code after `co_await guarded(this, …)` may use `this`. A `catch (...)` must
// never stand around a guarded wait (it would take the object's end for a failure): swallow a
// failure inside with `orNothing`.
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
