#pragma once

#include <chrono>

// Limits of one exchange. QNetworkAccessManager has no connect time-out and no head time-out of
// its own, so both are timers here. `scale` shrinks every limit at once for tests.
struct ApiTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds opening{8000};
    double scale = 1.0;

    std::chrono::milliseconds scaled(std::chrono::milliseconds limit) const;
};
