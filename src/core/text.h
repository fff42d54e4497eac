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
// a signed figure, a phone number, a barcode, a code, a file name or a path after Arabic words
// keeps its order ("+12", "0550 12 34 56", "6135873000773.jpg", "C:\\Users") and does not turn
// the line's own direction; alone in a right-to-left label it still reads left to right.
QString leftToRightIsolate(const QString& text);
// The same for words whose language is not known (a program's own message, English or Arabic):
// isolated (FSI ... PDI), the run takes the direction of its first letter.
QString ownDirectionIsolate(const QString& text);
// A text the user typed (a parked cart's title, a name, a phone, an address, a note) as a list
// shows it inside right-to-left lines: every run of numbers that the bidirectional algorithm
// would break apart, digits in groups ("0550 12 34 56", "12 / 5") or after a sign ("-3",
// "+213 550"), is isolated left to right; the rest, plain numbers included, is left as typed.
QString isolateNumberRuns(const QString& text);
