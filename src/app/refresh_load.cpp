/*
 * Ways to use a loader's apply: store it at once, load nothing, or chain two loaders into one
 * apply.
 */
#include "app/refresh_load.h"

QCoro::Task<void> applyWhenLoaded(RefreshLoad loading) {
    // A loader that throws leaves through this co_await, so nothing is stored and the caller sees
    // the failure.
    std::optional<RefreshApply> apply = co_await std::move(loading);
    if (apply) {
        (*apply)();
    }
}

RefreshLoad nothingToLoad() {
    co_return std::nullopt;
}

RefreshLoad inTurn(std::function<RefreshLoad()> first, std::function<RefreshLoad()> second) {
    RefreshLoad loadingFirst = first();
    std::optional<RefreshApply> firstApply = co_await std::move(loadingFirst);
    // The second loader is created only here, after the first has answered. If the first throws,
    // the second never starts and neither answer is stored.
    RefreshLoad loadingSecond = second();
    std::optional<RefreshApply> secondApply = co_await std::move(loadingSecond);
    co_return RefreshApply(
        [firstApply = std::move(firstApply), secondApply = std::move(secondApply)] {
            // Stored in the order loaded; a loader that returned none is skipped.
            if (firstApply) {
                (*firstApply)();
            }
            if (secondApply) {
                (*secondApply)();
            }
        });
}
