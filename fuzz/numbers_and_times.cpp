// Timestamps and number texts read from outside: a date read gives the same instant when its
// own UTC text is read again, and a number read is finite and comes back from its shortest
// text unchanged.
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/number_text.h"
#include "core/timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const std::optional<Timestamp> time = Timestamp::parse(text)) {
        (void)localMinuteText(*time);
        const int utcYear = time->toDateTime().date().year();
        // An offset can carry the first or last day of the years read past them.
        if (utcYear >= 1 && utcYear <= 9999) {
            const std::optional<Timestamp> again = Timestamp::parse(time->toUtcIsoString());
            if (!again || *again != *time) {
                std::abort();
            }
        }
    }

    if (const std::optional<double> number = parseNumber(text)) {
        if (!std::isfinite(*number)) {
            std::abort();
        }
        const std::optional<double> again = parseNumber(formatShortestDecimal(*number));
        if (!again || *again != *number) {
            std::abort();
        }
        (void)formatMoney(*number);
        (void)formatQuantity(*number);
        (void)formatThreeDecimals(*number);
    }
    return 0;
}
