#pragma once

#include <qcoro/qcorotask.h>
#include <utility>

namespace detail {
template <typename T>
QCoro::Task<void> awaitAndSwallow(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // The controller has stored what the user needs to see; a page drops the failure.
    }
}
}  // namespace detail

// Starts a task without waiting for it. A task nobody awaits would drop its failure silently
// at best; this awaits it and swallows the failure on purpose.
template <typename T>
void fireAndForget(QCoro::Task<T>&& task) {
    detail::awaitAndSwallow<T>(std::move(task));
}
