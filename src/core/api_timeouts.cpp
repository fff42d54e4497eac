/*
 * Scales a time-out by the shared factor and never returns less than one millisecond.
 */
#include "core/api_timeouts.h"

#include <QtGlobal>
#include <algorithm>

std::chrono::milliseconds ApiTimeouts::scaled(std::chrono::milliseconds limit) const {
    return std::chrono::milliseconds(
        std::max<qint64>(1, static_cast<qint64>(static_cast<double>(limit.count()) * scale)));
}
