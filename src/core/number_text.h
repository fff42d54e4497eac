#pragma once

#include <QString>

#include <optional>

// Numbers as the pages read and write them.

// Reads a number typed in a field: trimmed, every "," taken as a decimal point, plain decimal
// notation with an optional sign and exponent. Anything else, and any number that is not
// finite ("inf", "nan", "1e999"), gives none.
std::optional<double> parseNumber(const QString& text);

// Whether a finite number has no digit past the third decimal (0.125 yes, 1e-4 no) or past
// the point (47 yes, 47.5 no), the last bit of binary rounding aside.
bool hasAtMostThreeDecimals(double value);
bool isWholeNumber(double value);

// An amount as every screen writes it: two decimals, a blank and "دج" (12.5 gives "12.50 دج"),
// rounded as roundMoney sends it (halves away from zero), no grouping, never "-0.00".
QString formatMoney(double value);
// The same without the currency: 12.5 gives "12.50" (a field's text, a figure in a sentence).
QString formatTwoDecimals(double value);
// Three decimals: 1.25 gives "1.250" (weights and quantities as a scale shows them).
QString formatThreeDecimals(double value);
// A quantity: within 0.0005 of a whole number that number without decimals (12.0004 gives
// "12", -3 gives "-3"); otherwise three decimals without trailing zeros (12.0006 gives
// "12.001", 2.25 gives "2.25").
QString formatQuantity(double value);
// The shortest decimal text that reads back as the same number, whole numbers with ".0"
// (12 gives "12.0", 2.5 gives "2.5"): the starting text of a number field.
QString formatShortestDecimal(double value);
