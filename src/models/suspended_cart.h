#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/product.h"

struct SuspendedCartSummary {
    qint64 id = 0;
    QString title;
    qint64 registerId = 0;
    QString cashierName;
    qint64 itemCount = 0;
    double totalAmount = 0;
    Timestamp createdAtUtc;

    static SuspendedCartSummary fromJson(const Json& value);
};

// One parked line: exactly the data of a cart line.
struct SuspendedCartItem {
    Product product;
    double quantity = 0;
    std::optional<QString> sourceScaleBarcode;
    std::optional<qint64> scaleBarcodeProfileId;
    std::optional<double> embeddedTotal;

    static SuspendedCartItem fromJson(const Json& value);
};

struct SuspendedCartDetail {
    QList<SuspendedCartItem> items;

    static SuspendedCartDetail fromJson(const Json& value);
};
