/*
 * A single-shot timer restarted by each schedule(); its timeout emits fired() with the text
 * scheduled last.
 */
#include "widgets/search_debounce.h"

SearchDebounce::SearchDebounce(int intervalMs, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { emit fired(pending_); });
}

void SearchDebounce::schedule(const QString& text) {
    pending_ = text;
    timer_.start();
}

void SearchDebounce::cancel() {
    timer_.stop();
}
