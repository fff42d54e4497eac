/*
 * CountPage coroutines each await load(), and one also awaits save(), under different handlers.
 * Some drop every exception, and some catch only ObjectGone or ApiException. Some note the failure
 * and rethrow it, and one holds the failure so it can finish its own work first. The handlers and
 * the class share the shown_, failed_ and message_ fields.
 */
#include "screens/stock/count_page.h"

QCoro::Task<void> CountPage::swallowsEverything() {
    try {
        co_await load();
    } catch (...) {
    }
    shown_ = true;
}

QCoro::Task<void> CountPage::swallowsObjectGoneByName() {
    try {
        co_await load();
    } catch (const ObjectGone&) {
        shown_ = false;
    }
}

QCoro::Task<void> CountPage::keepsTheFailureToRethrowLater() {
    std::exception_ptr failure;
    try {
        co_await load();
    } catch (...) {
        // Storing the exception_ptr lets shown_ be set even when load() fails, and the same
        // exception still reaches the caller afterwards.
        failure = std::current_exception();
    }
    shown_ = true;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> CountPage::writtenTight() {
    try{co_await load();}catch(...){}
}

QCoro::Task<void> CountPage::rethrowsOnlyInside() {
    try {
        co_await load();
    } catch (...) {
        try {
            co_await save();
        } catch (...) {
            // A save() failure escapes the coroutine from here, while a load() failure stays
            // absorbed if save() then succeeds.
            throw;
        }
    }
}

// Let through: a rethrow, ObjectGone rethrown first, a handler that cannot take it, no wait.
QCoro::Task<void> CountPage::notesAndRethrows() {
    try {
        co_await load();
    } catch (...) {
        failed_ = true;
        throw;
    }
}

QCoro::Task<void> CountPage::letsObjectGoneThroughFirst() {
    try {
        co_await load();
    } catch (const ObjectGone&) {
        // This handler comes before the catch-all, so ObjectGone leaves the coroutine and only
        // other failures set failed_.
        throw;
    } catch (...) {
        failed_ = true;
    }
}

QCoro::Task<void> CountPage::takesOnlyItsOwnFailures() {
    try {
        co_await load();
    } catch (const ApiException& error) {
        message_ = error.message();
    }
}

QString CountPage::describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        return QStringLiteral("}");
    }
}

// Words that only look like code: try { co_await load(); } catch (...) {}
QCoro::Task<void> CountPage::readsLiterals() {
    // The braces and try/catch text in these literals and in the block comment are data only. Just
    // parse() is inside a try, and the final load() wait is not.
    const char* text = "{ try { co_await x; } catch (...) { \"";
    const char brace = '{';
    const QString pattern = QStringLiteral(R"x(} catch (...) { co_await)x");
    /* try { co_await load(); } catch (...) {
       } */
    try {
        parse(text, brace, pattern);
    } catch (...) {
    }
    co_await load();
}
