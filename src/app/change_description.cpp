/*
 * Awaits the operation, then returns an empty record with a null reload failure.
 */
#include "app/change_description.h"

QCoro::Task<Recorded<NoAnswer>> withoutAnswer(QCoro::Task<void> operation) {
    co_await std::move(operation);
    co_return Recorded<NoAnswer>();
}
