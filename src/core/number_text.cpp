/*
 * Reads and writes decimal numbers for fields and labels. parseNumber trims text, turns commas
 * into points and checks it against a strict pattern before converting it. The tolerance checks
 * compare a value with its nearest whole number. Each formatter fixes its own count of decimals
 * and turns minus zero into zero. formatTwoDecimals rounds through roundMoney, and formatMoney
 * builds on it.
 */
#include "core/number_text.h"

#include "core/text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> readDecimal(const QString& normalized) {
    // QString::toDouble alone would also take "inf", "nan" and surrounding blanks.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    // The pattern refuses blanks and words, and it accepts "5." and ".5" but not a lone ".".
    if (!decimal.match(normalized).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    // The pattern admits exponents such as 1e999, which convert to infinity and are refused by one
    // of these checks.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool isWholeWithin(double value) {
    // The tolerance is relative once the value passes 1, so binary noise in large values does not
    // fail the test: 0.125 * 1000 = 125 passes, while 1e-4 * 1000 = 0.1 fails.
    return std::abs(value - std::round(value)) <= 1e-9 * std::max(1.0, std::abs(value));
}

}  // namespace

bool hasAtMostThreeDecimals(double value) {
    return std::isfinite(value) && isWholeWithin(value * 1000);
}

bool isWholeNumber(double value) {
    return std::isfinite(value) && isWholeWithin(value);
}

std::optional<double> parseNumber(const QString& text) {
    QString normalized = trimText(text);
    // Every comma becomes a point, so "1,5" reads 1.5, but "1,000.5" becomes "1.000.5" and is
    // refused.
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    return readDecimal(normalized);
}

QString formatThreeDecimals(double value) {
    return QString::number(value, 'f', 3);
}

QString formatTwoDecimals(double value) {
    // Rounded as roundMoney rounds the amounts it sends: 0.105 reads 0.11, though its nearest
    // double lies below the half.
    const double rounded = roundMoney(value);
    // -0.001 rounds to minus zero, which reads "0.00", never "-0.00".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

QString formatMoney(double value) {
    return formatTwoDecimals(value) + QStringLiteral(" دج");
}

QString formatQuantity(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    const double whole = std::round(value);  // halves away from zero
    // A value within 0.0005 of a whole number prints as that number; minus zero becomes 0, so
    // -0.0002 reads "0".
    if (std::abs(value - whole) < 0.0005) {
        return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
    }
    QString text = QString::number(value, 'f', 3);
    // Trailing zeros go first and then a bare point: 2.25 formats as "2.250" and ends as "2.25".
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

QString formatShortestDecimal(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // FloatingPointShortest gives the fewest digits that read back as the same double. Whole
    // values then get ".0", and minus zero is shown as "0.0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) {
        text += QStringLiteral(".0");
    }
    return text == QStringLiteral("-0.0") ? QStringLiteral("0.0") : text;
}
