/*
 * Turns a ProductDraft into the bodies of the product create and update requests. Each builder
 * writes its own keys and then calls appendMeasureFields, so the weight and scale settings go out
 * the same way in both, with empty optionals written as JSON null.
 */
#include "models/product_draft.h"

namespace {

template <typename T>
Json optionalValue(const std::optional<T>& value) {
    // An empty optional becomes JSON null, so the key is sent rather than left out.
    return value ? Json(*value) : Json();
}

}  // namespace

// Both bodies end with how the product is measured, in this order.
void ProductDraft::appendMeasureFields(Json& body) const {
    body["measureMode"] = wireCode(measureMode);
    body["scalePlu"] = optionalText(scalePlu);
    body["priceBasisQuantity"] = priceBasisQuantity;
    body["roundingIncrement"] = roundingIncrement;
    body["tareWeight"] = tareWeight;
    body["minimumSaleQuantity"] = minimumSaleQuantity;
    body["maximumSaleQuantity"] = optionalValue(maximumSaleQuantity);
    body["allowManualMeasure"] = allowManualMeasure;
    body["scaleBarcodeProfileId"] = optionalValue(scaleBarcodeProfileId);
}

Json ProductDraft::toCreationJson() const {
    Json body{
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
    };
    // The measure fields go in after the base keys; none of their keys is already in the body.
    appendMeasureFields(body);
    return body;
}

Json ProductDraft::toUpdateJson() const {
    Json body{
        {"sku", toStd(sku)},          {"barcode", optionalText(barcode)},
        {"name", toStd(name)},        {"salePrice", salePrice},
        {"costPrice", costPrice},     {"minimumStock", minimumStock},
        {"trackExpiry", trackExpiry}, {"isActive", isActive},
    };
    // isActive is sent only in this body.
    appendMeasureFields(body);
    return body;
}
