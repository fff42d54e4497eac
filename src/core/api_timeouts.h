#pragma once

#include <chrono>

// Limits of one exchange before its answer's head, kept by timers of the exchange
// (OpeningDeadlines), so that the time-outs of one scale shrink them all at once for tests.
struct ApiTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds opening{8000};
    double scale = 1.0;

    std::chrono::milliseconds scaled(std::chrono::milliseconds limit) const;
};
