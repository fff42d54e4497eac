#include "models/cart_line.h"

Json CartLine::toWireJson() const {
    return Json{
        {"productId", product.id},
        {"quantity", quantity},
        {"sourceScaleBarcode", sourceScaleBarcode ? Json(toStd(*sourceScaleBarcode)) : Json()},
        {"scaleBarcodeProfileId", scaleBarcodeProfileId ? Json(*scaleBarcodeProfileId) : Json()},
    };
}
