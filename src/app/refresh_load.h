#pragma once

#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "api/api_client_ptr.h"

// A feature state's loader fetches with the client it is given and hands back what to store.
// The background refresh stores it only while nothing newer can have been stored meanwhile;
// an action's reload stores it at once (applyWhenLoaded). Nothing: nothing to load now.
using RefreshApply = std::function<void()>;
using RefreshLoad = QCoro::Task<std::optional<RefreshApply>>;

// Stores what the loader brought as soon as it is there; the loader's failure is rethrown.
QCoro::Task<void> applyWhenLoaded(RefreshLoad loading);

// Two loaders, the second started once the first has answered; both answers stored together.
RefreshLoad inTurn(std::function<RefreshLoad()> first, std::function<RefreshLoad()> second);

// How the reloads after a recorded change went: why one could not read its list, none when
// they all read.
struct Reloaded {
    std::exception_ptr failure;
};

// A loader for a state that has nothing to load in the present state.
RefreshLoad nothingToLoad();

// The apply that replaces one stored value; the slot lives as long as its state.
template <typename T>
RefreshApply replaceWith(T& slot, T value) {
    return [&slot, value = std::move(value)]() mutable { slot = std::move(value); };
}
