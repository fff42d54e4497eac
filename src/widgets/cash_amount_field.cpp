/*
 * Reads typed till amounts, holds the shared message for a bad amount, and sets a field up for
 * left-to-right numeric entry.
 */
#include "widgets/cash_amount_field.h"

#include <QLineEdit>

#include "core/number_text.h"
#include "widgets/app_text_field.h"

const QString invalidCashAmountText = QStringLiteral("أدخل مبلغًا صحيحًا.");

std::optional<double> readCashAmount(const QString& text) {
    const std::optional<double> value = parseNumber(text);
    // A negative amount is refused in the same way as text that does not parse, so callers handle
    // a single nullopt case; 0 is accepted.
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

void makeCashAmountEditor(AppTextField* field) {
    // Amounts read left to right inside the Arabic dialog ("-5", not "5-").
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}
