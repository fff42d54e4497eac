/*
 * Builds till display texts from the shared number formatters: the kilogram suffix, and for
 * weighed products the price basis and the unit.
 */
#include "models/till_format.h"

#include "core/number_text.h"

namespace TillFormat {

QString kilograms(double value) {
    return formatThreeDecimals(value) + QStringLiteral(" كغ");
}

QString priceLabel(const Product& product) {
    QString text = formatMoney(product.salePrice);
    if (product.isWeighed()) {
        text += QStringLiteral(" / ") + formatQuantity(product.priceBasisQuantity) + u' ' +
                product.unitName;
    }
    return text;
}

}  // namespace TillFormat
