/*
 * showWhenLoaded hides the list if the loading task throws.
 */
#pragma once

template <typename T>
QCoro::Task<void> showWhenLoaded(QWidget* list, QCoro::Task<T> loading) {
    try {
        co_await std::move(loading);
    } catch (...) {
        list->hide();
    }
}
