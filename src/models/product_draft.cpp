#include "models/product_draft.h"

namespace {

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(toStd(*value)) : Json();
}

template <typename T>
Json optionalValue(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

}  // namespace

Json ProductDraft::toCreationJson() const {
    return Json{
        {"sku", toStd(sku)},
        {"barcode", optionalText(barcode)},
        {"name", toStd(name)},
        {"unitId", 1},
        {"categoryId", nullptr},
        {"salePrice", salePrice},
        {"costPrice", costPrice},
        {"openingStock", openingStock},
        {"minimumStock", minimumStock},
        {"trackStock", true},
        {"trackExpiry", trackExpiry},
        {"allowNegativeStock", false},
        {"measureMode", wireCode(measureMode)},
        {"scalePlu", optionalText(scalePlu)},
        {"priceBasisQuantity", priceBasisQuantity},
        {"roundingIncrement", roundingIncrement},
        {"tareWeight", tareWeight},
        {"minimumSaleQuantity", minimumSaleQuantity},
        {"maximumSaleQuantity", optionalValue(maximumSaleQuantity)},
        {"allowManualMeasure", allowManualMeasure},
        {"scaleBarcodeProfileId", optionalValue(scaleBarcodeProfileId)},
    };
}

Json ProductDraft::toUpdateJson() const {
    return Json{
        {"sku", toStd(sku)},
        {"barcode", optionalText(barcode)},
        {"name", toStd(name)},
        {"salePrice", salePrice},
        {"costPrice", costPrice},
        {"minimumStock", minimumStock},
        {"trackExpiry", trackExpiry},
        {"isActive", isActive},
        {"measureMode", wireCode(measureMode)},
        {"scalePlu", optionalText(scalePlu)},
        {"priceBasisQuantity", priceBasisQuantity},
        {"roundingIncrement", roundingIncrement},
        {"tareWeight", tareWeight},
        {"minimumSaleQuantity", minimumSaleQuantity},
        {"maximumSaleQuantity", optionalValue(maximumSaleQuantity)},
        {"allowManualMeasure", allowManualMeasure},
        {"scaleBarcodeProfileId", optionalValue(scaleBarcodeProfileId)},
    };
}
