/*
 * Declares the scale barcode enums with their code and label functions, the server's reading of a
 * scanned code, a stored barcode profile and the draft that a profile save sends. Profiles come in
 * as ScaleBarcodeProfile and go out as ScaleBarcodeProfileDraft. The draft has the same layout
 * fields, plus an optional id and no isSystemTemplate.
 */
#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "models/product.h"

enum class ScaleBarcodeSymbology { ean13, upcA, code128, custom };
enum class ScaleBarcodeValueKind { weight, price, quantity };
// On the wire, none is 0, while every value of the other two enums has a code from 1.
enum class ScaleBarcodeChecksumMode { none, ean13, upcA };

ScaleBarcodeSymbology scaleBarcodeSymbologyFromCode(qint64 code);
ScaleBarcodeValueKind scaleBarcodeValueKindFromCode(qint64 code);
ScaleBarcodeChecksumMode scaleBarcodeChecksumModeFromCode(qint64 code);
int wireCode(ScaleBarcodeSymbology value);
int wireCode(ScaleBarcodeValueKind value);
int wireCode(ScaleBarcodeChecksumMode value);
QString label(ScaleBarcodeSymbology value);
QString label(ScaleBarcodeValueKind value);
QString label(ScaleBarcodeChecksumMode value);

// The server's reading of a scanned code. The client never takes a label apart itself.
struct ScaleBarcodeResolution {
    bool matched = false;
    bool isScaleBarcode = false;
    std::optional<QString> message;
    // Set only when the answer's product is a JSON object.
    std::optional<Product> product;
    std::optional<double> quantity;
    std::optional<double> embeddedTotal;
    std::optional<qint64> profileId;
    std::optional<QString> profileName;
    std::optional<QString> plu;
    // Unlike the optional fields above, this one is read with no fallback.
    QString barcode;

    static ScaleBarcodeResolution fromJson(const Json& value);
};

struct ScaleBarcodeProfile {
    qint64 id = 0;
    QString name;
    ScaleBarcodeSymbology symbology = ScaleBarcodeSymbology::ean13;
    QString prefixPattern;
    qint64 totalLength = 0;
    qint64 pluStartPosition = 0;
    qint64 pluLength = 0;
    ScaleBarcodeValueKind valueKind = ScaleBarcodeValueKind::weight;
    qint64 valueStartPosition = 0;
    qint64 valueLength = 0;
    qint64 valueDecimalPlaces = 0;
    ScaleBarcodeChecksumMode checksumMode = ScaleBarcodeChecksumMode::none;
    double priceRoundingTolerance = 0;
    qint64 priority = 0;
    bool isActive = true;
    // Comes only from the server; the draft has no such field, so a save never sends it.
    bool isSystemTemplate = false;

    static ScaleBarcodeProfile fromJson(const Json& value);
};

// What a profile save sends; the id travels in the path only.
struct ScaleBarcodeProfileDraft {
    // Left out of toJson's body; a save carries it in the path.
    std::optional<qint64> id;
    QString name;
    ScaleBarcodeSymbology symbology = ScaleBarcodeSymbology::ean13;
    QString prefixPattern;
    qint64 totalLength = 0;
    qint64 pluStartPosition = 0;
    qint64 pluLength = 0;
    ScaleBarcodeValueKind valueKind = ScaleBarcodeValueKind::weight;
    qint64 valueStartPosition = 0;
    qint64 valueLength = 0;
    qint64 valueDecimalPlaces = 0;
    ScaleBarcodeChecksumMode checksumMode = ScaleBarcodeChecksumMode::none;
    double priceRoundingTolerance = 0;
    qint64 priority = 0;
    bool isActive = true;

    // Compares every field, the id included.
    friend bool operator==(const ScaleBarcodeProfileDraft&,
                           const ScaleBarcodeProfileDraft&) = default;

    Json toJson() const;
};
