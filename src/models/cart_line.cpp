#include "models/cart_line.h"

#include <cmath>

Json CartLine::toWireJson() const {
    return Json{
        {"productId", product.id},
        {"quantity", quantity},
        {"sourceScaleBarcode", sourceScaleBarcode ? Json(toStd(*sourceScaleBarcode)) : Json()},
        {"scaleBarcodeProfileId", scaleBarcodeProfileId ? Json(*scaleBarcodeProfileId) : Json()},
    };
}

bool CartLine::fitsTheCart() const {
    if (!std::isfinite(quantity) || !(quantity > 0) || !std::isfinite(total())) {
        return false;
    }
    if (embeddedTotal && !(*embeddedTotal >= 0)) {
        return false;
    }
    // A weight is held to its product's limits only as it is added: merged with another or
    // stepped, it may pass them.
    return product.isWeighed() || quantity == std::trunc(quantity);
}
