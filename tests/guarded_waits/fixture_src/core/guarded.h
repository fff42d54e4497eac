/*
 * orNothing awaits the task and gives its value, or an empty optional if it throws.
 */
#pragma once

template <typename T>
QCoro::Task<std::optional<T>> orNothing(QCoro::Task<T> task) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}
