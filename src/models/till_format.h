#pragma once

#include <QString>

#include "models/product.h"

// Texts of the till's screens that the shared number texts (core/number_text.h) do not give.
namespace TillFormat {

// Three decimals and " كغ": 1.25 gives "1.250 كغ".
QString kilograms(double value);
// The sale price as an amount; for a weighed product followed by " / ", the price basis and
// the unit ("250.00 دج / 1 kg").
QString priceLabel(const Product& product);

}  // namespace TillFormat
