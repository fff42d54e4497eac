#pragma once

#include <QList>
#include <QString>

// The two symbologies a barcode label prints.
enum class BarcodeSymbology { ean13, code128 };

// One row of bar modules made by libzint: true where a bar is. The drawer turns runs of true
// into filled rectangles; the library's own text and quiet zones are not part of it.
struct BarcodeModules {
    QList<bool> modules;

    int width() const { return static_cast<int>(modules.size()); }
    // Runs of bars as (first module, module count), left to right.
    QList<std::pair<int, int>> bars() const;
};

// Encodes `data` in the symbology. An EAN-13 code must be 13 digits with a valid check digit;
// Code 128 carries ASCII only (a code with any other character is refused before the library
// sees it, so a wrong symbol is never drawn). Refusals throw FormatException.
BarcodeModules encodeBarcode(const QString& data, BarcodeSymbology symbology);

// Whether Code 128 can carry the text: every character is ASCII (0 to 127).
bool fitsCode128(const QString& data);
