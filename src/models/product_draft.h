#pragma once

#include <QString>
#include <optional>

#include "core/json.h"
#include "models/product.h"

// The values the product dialogs hand over, named after the keys they fill.
struct ProductDraft {
    QString sku;
    std::optional<QString> barcode;
    QString name;
    double salePrice = 0;
    double costPrice = 0;
    double openingStock = 0;  // creation only
    double minimumStock = 0;
    bool trackExpiry = false;
    bool isActive = true;  // update only
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    std::optional<QString> scalePlu;
    double priceBasisQuantity = 1;
    double roundingIncrement = 0.001;
    double tareWeight = 0;
    double minimumSaleQuantity = 0.001;
    std::optional<double> maximumSaleQuantity;
    bool allowManualMeasure = true;
    std::optional<qint64> scaleBarcodeProfileId;

    friend bool operator==(const ProductDraft&, const ProductDraft&) = default;

    // Every new product is stocked, in unit 1, without a category and never below zero.
    Json toCreationJson() const;
    // An update carries no stock figure, unit, category or stock flags.
    Json toUpdateJson() const;

private:
    void appendMeasureFields(Json& body) const;
};
