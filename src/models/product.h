#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

enum class ProductMeasureMode { piece, weight };

ProductMeasureMode productMeasureModeFromCode(qint64 code);
int wireCode(ProductMeasureMode mode);
QString label(ProductMeasureMode mode);

// A catalogue product as the server sends it. Only the stock quantity ever changes on the
// client, through copyWith.
struct Product {
    qint64 id = 0;
    QString sku;
    std::optional<QString> barcode;
    QString name;
    QString unitName;
    double salePrice = 0;
    double costPrice = 0;
    double stockQuantity = 0;
    double minimumStock = 0;
    bool trackStock = false;
    bool trackExpiry = false;
    bool isActive = true;
    bool hasImage = false;
    std::optional<Timestamp> imageUpdatedAtUtc;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    std::optional<QString> scalePlu;
    double priceBasisQuantity = 1;
    double roundingIncrement = 0.001;
    double tareWeight = 0;
    double minimumSaleQuantity = 0.001;
    std::optional<double> maximumSaleQuantity;
    bool allowManualMeasure = true;
    std::optional<qint64> scaleBarcodeProfileId;

    static Product fromJson(const Json& value);
    // The record in the form fromJson reads, every field written.
    Json toJson() const;
    Product copyWith(double newStockQuantity) const;

    bool isWeighed() const { return measureMode == ProductMeasureMode::weight; }
    // A weight the till sells of it in one line: its minimum sale quantity up to its maximum.
    bool weightWithinLimits(double weight) const {
        return weight >= minimumSaleQuantity &&
               (!maximumSaleQuantity || weight <= *maximumSaleQuantity);
    }
    // Sale price times quantity over the price basis, rounded to cents.
    double lineTotal(double quantity) const;

    friend bool operator==(const Product&, const Product&) = default;
};

struct ProductSearchPage {
    QList<Product> items;
    qint64 totalCount = 0;
    qint64 page = 1;
    qint64 totalPages = 0;

    static ProductSearchPage fromJson(const Json& value);
};
