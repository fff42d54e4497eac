/*
 * parseNumber reads a plain or exponent decimal and takes a comma as the decimal point, so "1,5"
 * gives 1.5. Blanks are trimmed, and anything else gives nullopt.
 */
#include "widgets/number_input.h"

#include "core/text.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> parseNumber(const QString& text) {
    QString normalized = trimText(text);
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    // QString::toDouble alone would also take "inf", "nan" and surrounding blanks.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!decimal.match(normalized).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    // The pattern still admits exponents like 1e999, which become infinite; the finite check
    // rejects them.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
