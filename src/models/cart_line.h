#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/json.h"
#include "models/models_fwd.h"
#include "models/product.h"

// One line of the till's cart. Lines are edited in place and told apart by identity, so the
// cart holds shared pointers and every operation on a line takes the line object itself.
struct CartLine {
    Product product;
    double quantity = 0;
    std::optional<QString> sourceScaleBarcode = std::nullopt;
    std::optional<qint64> scaleBarcodeProfileId = std::nullopt;
    std::optional<double> embeddedTotal = std::nullopt;

    bool isScaleLabel() const { return sourceScaleBarcode.has_value(); }
    friend bool operator==(const CartLine&, const CartLine&) = default;
    double total() const { return embeddedTotal ? *embeddedTotal : product.lineTotal(quantity); }
    // What the cart's operations let a line hold: whole pieces or a positive weight, and a
    // finite total.
    bool fitsTheCart() const;

    // The line as sale and suspended-cart requests send it; the embedded total stays here.
    Json toWireJson() const;
};

// CartLinePtr and Cart (the list of them) are declared in models_fwd.h with the other names.
