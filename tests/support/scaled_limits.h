#pragma once

#include <chrono>
#include <cmath>

#include "core/api_timeouts.h"

// Limits for a test that waits out an answer's head or body limit: those scaled by `scale`, while
// connecting and opening keep the client's own 5 s and 8 s, so that a loaded machine that stalls
// the test before its connection is made never ends the exchange at a limit the test is not about.
inline ApiTimeouts answerLimitsScaled(double scale) {
    const ApiTimeouts own;
    const auto unscaled = [scale](std::chrono::milliseconds limit) {
        return std::chrono::milliseconds(
            static_cast<long long>(std::ceil(static_cast<double>(limit.count()) / scale)));
    };
    return {.connect = unscaled(own.connect), .opening = unscaled(own.opening), .scale = scale};
}
