#include "app/change_description.h"

QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<void> operation) {
    co_await std::move(operation);
    co_return NoAnswer{};
}
