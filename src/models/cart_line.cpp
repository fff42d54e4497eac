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
    return product.isWeighed() ? product.weightWithinLimits(quantity)
                               : quantity == std::trunc(quantity);
}
