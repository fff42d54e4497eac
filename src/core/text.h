#pragma once

#include <QString>

// Removes, at both ends, every character with the Unicode White_Space property and U+FEFF.
// QString::trimmed() is not enough: it leaves U+FEFF and some spaces in place.
QString trimText(const QString& text);
bool isTrimmedSpace(char32_t c);
bool isBlank(const QString& text);

// Money travels with two decimals, halves away from zero.
double roundMoney(double value);

// The text as an isolated left-to-right run (LRI ... PDI) inside a right-to-left line: a date,
// a signed amount or a code after Arabic words keeps its order ("2026-03-01", "+2000.00") and
// does not turn the line's own direction.
QString leftToRightIsolate(const QString& text);
