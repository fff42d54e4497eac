#pragma once

#include <QString>

#include <optional>

class AppTextField;

// The cash amounts typed in the till's dialogs (the opening amount, the counted amount, a
// movement's amount).

// Reads a cash amount as typed: trimmed, "," as decimal point, a finite number not below 0.
std::optional<double> readCashAmount(const QString& text);

// "أدخل مبلغًا صحيحًا."
extern const QString invalidCashAmountText;

// Makes the field an amount's: read left to right, number keys offered.
void makeCashAmountEditor(AppTextField* field);
