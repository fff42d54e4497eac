/*
 * Reads and writes the catalogue product record and the search page that carries it, and maps the
 * measure mode to its wire code and label through one two-entry table. fromJson fills every field
 * from a JsonReader, taking defaults for the measure settings a server may leave out, and toJson
 * writes them all back with absent optionals as JSON null. copyWith and lineTotal work on a
 * product already read: the first replaces only the stock quantity, the second prices a quantity
 * against the price basis.
 */
#include "models/product.h"

#include <cmath>

#include "core/json_reader.h"
#include "core/text.h"
#include "models/wire_enum.h"

namespace {

// The one table behind the three mode functions below: the code is what the server sends and
// receives, the label is what the screens show.
constexpr std::array<WireEnumEntry<ProductMeasureMode>, 2> measureModes{{
    {ProductMeasureMode::piece, 0, "بالقطعة"},
    {ProductMeasureMode::weight, 1, "بالوزن"},
}};

}  // namespace

ProductMeasureMode productMeasureModeFromCode(qint64 code) {
    // Piece is passed as the fallback mode for the code lookup.
    return enumFromCode(measureModes, code, ProductMeasureMode::piece);
}

int wireCode(ProductMeasureMode mode) {
    return enumEntry(measureModes, mode).code;
}

QString label(ProductMeasureMode mode) {
    return QString::fromUtf8(enumEntry(measureModes, mode).label);
}

Product Product::fromJson(const Json& value) {
    const JsonReader json(value);
    Product product;
    product.id = json.integer("id");
    product.sku = json.string("sku");
    product.barcode = json.optString("barcode");
    product.name = json.string("name");
    product.unitName = json.string("unitName");
    product.salePrice = json.number("salePrice");
    product.costPrice = json.number("costPrice");
    product.stockQuantity = json.number("stockQuantity");
    product.minimumStock = json.number("minimumStock");
    product.trackStock = json.boolean("trackStock");
    product.trackExpiry = json.booleanOr("trackExpiry", false);
    product.isActive = json.boolean("isActive");
    // The picture time never fails the product: anything that is no date reads as none.
    const Json& imageTime = json.raw("imageUpdatedAtUtc");
    // Without a hasImage key, a picture is assumed whenever the image time is anything but null,
    // even a value that then fails to parse.
    product.hasImage = json.booleanOr("hasImage", !imageTime.is_null());
    if (imageTime.is_string()) {
        product.imageUpdatedAtUtc = Timestamp::parse(fromStd(imageTime.get<std::string>()));
    }
    // A missing measureMode reads as code 0, the piece entry of the table.
    product.measureMode = productMeasureModeFromCode(json.integerOr("measureMode", 0));
    product.scalePlu = json.optString("scalePlu");
    product.priceBasisQuantity = json.numberOr("priceBasisQuantity", 1);
    product.roundingIncrement = json.numberOr("roundingIncrement", 0.001);
    product.tareWeight = json.numberOr("tareWeight", 0);
    product.minimumSaleQuantity = json.numberOr("minimumSaleQuantity", 0.001);
    product.maximumSaleQuantity = json.optNumber("maximumSaleQuantity");
    product.allowManualMeasure = json.booleanOr("allowManualMeasure", true);
    product.scaleBarcodeProfileId = json.optInteger("scaleBarcodeProfileId");
    return product;
}

Json Product::toJson() const {
    return Json{
        {"id", id},
        {"sku", toStd(sku)},
        {"barcode", optionalText(barcode)},
        {"name", toStd(name)},
        {"unitName", toStd(unitName)},
        {"salePrice", salePrice},
        {"costPrice", costPrice},
        {"stockQuantity", stockQuantity},
        {"minimumStock", minimumStock},
        {"trackStock", trackStock},
        {"trackExpiry", trackExpiry},
        {"isActive", isActive},
        {"hasImage", hasImage},
        {"imageUpdatedAtUtc",
         imageUpdatedAtUtc ? Json(toStd(imageUpdatedAtUtc->toUtcIsoString())) : Json()},
        {"measureMode", wireCode(measureMode)},
        {"scalePlu", optionalText(scalePlu)},
        {"priceBasisQuantity", priceBasisQuantity},
        {"roundingIncrement", roundingIncrement},
        {"tareWeight", tareWeight},
        {"minimumSaleQuantity", minimumSaleQuantity},
        {"maximumSaleQuantity", maximumSaleQuantity ? Json(*maximumSaleQuantity) : Json()},
        {"allowManualMeasure", allowManualMeasure},
        {"scaleBarcodeProfileId", scaleBarcodeProfileId ? Json(*scaleBarcodeProfileId) : Json()},
    };
}

Product Product::copyWith(double newStockQuantity) const {
    Product copy = *this;
    copy.stockQuantity = newStockQuantity;
    return copy;
}

double Product::lineTotal(double quantity) const {
    // Example: price 12.50 for a basis of 1 kg and quantity 0.350 give 4.375 before roundMoney;
    // with a basis of 0.5 kg the same quantity gives 8.75.
    return roundMoney(salePrice * quantity / priceBasisQuantity);
}

ProductSearchPage ProductSearchPage::fromJson(const Json& value) {
    const JsonReader json(value);
    ProductSearchPage page;
    page.items = json.listOr<Product>("items");
    page.totalCount = json.integerOr("totalCount", 0);
    page.page = json.integerOr("page", 1);
    page.totalPages = json.integerOr("totalPages", 0);
    (void)json.optNumber("pageSize");
    return page;
}
