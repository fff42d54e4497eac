/*
 * Maps the three scale barcode enums to and from their wire codes and labels, with one table each.
 * It also reads the server's scan resolutions and profiles from JSON and writes profile drafts to
 * JSON. A profile comes in through ScaleBarcodeProfile::fromJson and goes back out through
 * ScaleBarcodeProfileDraft::toJson. On the way in each enum passes through its FromCode function,
 * and on the way out through wireCode, so both directions read the same table.
 */
#include "models/scale_barcode.h"

#include "core/json_reader.h"
#include "models/wire_enum.h"

namespace {

// Symbology codes run from 1 to 4.
constexpr std::array<WireEnumEntry<ScaleBarcodeSymbology>, 4> symbologies{{
    {ScaleBarcodeSymbology::ean13, 1, "EAN-13"},
    {ScaleBarcodeSymbology::upcA, 2, "UPC-A"},
    {ScaleBarcodeSymbology::code128, 3, "Code 128"},
    {ScaleBarcodeSymbology::custom, 4, "مخصص"},
}};

// Value kind codes run from 1 to 3.
constexpr std::array<WireEnumEntry<ScaleBarcodeValueKind>, 3> valueKinds{{
    {ScaleBarcodeValueKind::weight, 1, "الوزن"},
    {ScaleBarcodeValueKind::price, 2, "السعر الإجمالي"},
    {ScaleBarcodeValueKind::quantity, 3, "العدد"},
}};

// Unlike the other two tables, this one starts at 0, the code for none.
constexpr std::array<WireEnumEntry<ScaleBarcodeChecksumMode>, 3> checksumModes{{
    {ScaleBarcodeChecksumMode::none, 0, "بدون"},
    {ScaleBarcodeChecksumMode::ean13, 1, "EAN-13"},
    {ScaleBarcodeChecksumMode::upcA, 2, "UPC-A"},
}};

}  // namespace

ScaleBarcodeSymbology scaleBarcodeSymbologyFromCode(qint64 code) {
    // An unknown symbology code reads as custom, an unknown value kind as weight, and an unknown
    // checksum mode as none.
    return enumFromCode(symbologies, code, ScaleBarcodeSymbology::custom);
}
ScaleBarcodeValueKind scaleBarcodeValueKindFromCode(qint64 code) {
    return enumFromCode(valueKinds, code, ScaleBarcodeValueKind::weight);
}
ScaleBarcodeChecksumMode scaleBarcodeChecksumModeFromCode(qint64 code) {
    return enumFromCode(checksumModes, code, ScaleBarcodeChecksumMode::none);
}
int wireCode(ScaleBarcodeSymbology value) {
    return enumEntry(symbologies, value).code;
}
int wireCode(ScaleBarcodeValueKind value) {
    return enumEntry(valueKinds, value).code;
}
int wireCode(ScaleBarcodeChecksumMode value) {
    return enumEntry(checksumModes, value).code;
}
QString label(ScaleBarcodeSymbology value) {
    return QString::fromUtf8(enumEntry(symbologies, value).label);
}
QString label(ScaleBarcodeValueKind value) {
    return QString::fromUtf8(enumEntry(valueKinds, value).label);
}
QString label(ScaleBarcodeChecksumMode value) {
    return QString::fromUtf8(enumEntry(checksumModes, value).label);
}

ScaleBarcodeResolution ScaleBarcodeResolution::fromJson(const Json& value) {
    const JsonReader json(value);
    ScaleBarcodeResolution resolution;
    resolution.matched = json.boolean("matched");
    resolution.isScaleBarcode = json.boolean("isScaleBarcode");
    resolution.message = json.optString("message");
    // Anything but an object reads as no product, never as a failure.
    if (const Json& product = json.raw("product"); product.is_object()) {
        resolution.product = Product::fromJson(product);
    }
    // Each of these stays empty when the answer lacks it. The barcode below is read with no
    // fallback.
    resolution.quantity = json.optNumber("quantity");
    resolution.embeddedTotal = json.optNumber("embeddedTotal");
    resolution.profileId = json.optInteger("profileId");
    resolution.profileName = json.optString("profileName");
    resolution.plu = json.optString("plu");
    resolution.barcode = json.string("barcode");
    (void)json.optNumber("valueKind");
    return resolution;
}

ScaleBarcodeProfile ScaleBarcodeProfile::fromJson(const Json& value) {
    const JsonReader json(value);
    ScaleBarcodeProfile profile;
    // Every profile field is read with no fallback. Only the enum codes get one, for codes outside
    // their tables.
    profile.id = json.integer("id");
    profile.name = json.string("name");
    profile.symbology = scaleBarcodeSymbologyFromCode(json.integer("symbology"));
    profile.prefixPattern = json.string("prefixPattern");
    profile.totalLength = json.integer("totalLength");
    profile.pluStartPosition = json.integer("pluStartPosition");
    profile.pluLength = json.integer("pluLength");
    profile.valueKind = scaleBarcodeValueKindFromCode(json.integer("valueKind"));
    profile.valueStartPosition = json.integer("valueStartPosition");
    profile.valueLength = json.integer("valueLength");
    profile.valueDecimalPlaces = json.integer("valueDecimalPlaces");
    profile.checksumMode = scaleBarcodeChecksumModeFromCode(json.integer("checksumMode"));
    profile.priceRoundingTolerance = json.number("priceRoundingTolerance");
    profile.priority = json.integer("priority");
    profile.isActive = json.boolean("isActive");
    profile.isSystemTemplate = json.boolean("isSystemTemplate");
    return profile;
}

// The draft's id is not sent, and the draft has no isSystemTemplate to send. Enum fields go out as
// their wire codes, so a symbology of upcA is sent as 2.
Json ScaleBarcodeProfileDraft::toJson() const {
    return Json{
        {"name", toStd(name)},
        {"symbology", wireCode(symbology)},
        {"prefixPattern", toStd(prefixPattern)},
        {"totalLength", totalLength},
        {"pluStartPosition", pluStartPosition},
        {"pluLength", pluLength},
        {"valueKind", wireCode(valueKind)},
        {"valueStartPosition", valueStartPosition},
        {"valueLength", valueLength},
        {"valueDecimalPlaces", valueDecimalPlaces},
        {"checksumMode", wireCode(checksumMode)},
        {"priceRoundingTolerance", priceRoundingTolerance},
        {"priority", priority},
        {"isActive", isActive},
    };
}
