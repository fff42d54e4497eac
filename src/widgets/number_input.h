#pragma once

#include <QString>

#include <optional>

// Reads a number typed in a field: trimmed, every "," taken as a decimal point, plain decimal
// notation with an optional sign and exponent. Anything else, and any number that is not
// finite ("inf", "nan", "1e999"), gives none.
std::optional<double> parseNumber(const QString& text);
