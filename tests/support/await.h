#pragma once

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until a task is done and hands back its result or rethrows its failure.
// QCoro::waitFor hangs on a task that finished before it was awaited (a check that threw
// before the first suspension), which is exactly what many tests look at.
namespace testing_detail {

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, bool* done,
                        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>* result,
                        std::exception_ptr* failure) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            *result = co_await std::move(task);
        }
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

}  // namespace testing_detail

// The task without its result, where a test only looks at how it ended.
template <typename T>
QCoro::Task<void> withoutResult(QCoro::Task<T> task) {
    (void)co_await std::move(task);
}

template <typename T>
T awaitTask(QCoro::Task<T>&& task, int timeoutMs = 30000) {
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto driver = testing_detail::drive<T>(std::move(task), &done, &result, &failure);
    if (!done) {
        // Wait for events rather than polling in steps: loopback answers then arrive at once.
        QTimer wake;
        wake.start(20);
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (!done) {
            throw std::runtime_error("the task did not finish in time");
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// Starts a task and records when it has ended and what it gave, without blocking the event
// loop: for driving a widget flow that waits on dialogs the test then answers.
template <typename T = void>
struct RunningTask {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr failure;
    QCoro::Task<void> driver;

    explicit RunningTask(QCoro::Task<T>&& task)
        : driver(testing_detail::drive<T>(std::move(task), &done, &value, &failure)) {}
    RunningTask(const RunningTask&) = delete;
    RunningTask& operator=(const RunningTask&) = delete;
};

// How a task ended: its failure, or nothing when it succeeded.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
