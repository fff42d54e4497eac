#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <variant>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/product.h"

// The filter of the stock count log; every load of the page builds one.
struct InventoryAdjustmentQuery {
    std::optional<QString> search;
    QString direction = QStringLiteral("all");  // "all", "increase" or "decrease"
    std::optional<qint64> categoryId;
    std::optional<qint64> adjustedByUserId;
    std::optional<QDate> from;
    std::optional<QDate> to;
    qint64 page = 1;
    qint64 pageSize = 50;

    // In the order of the query string: direction, page and pageSize always; the search trimmed
    // when not blank; the ids and the dates (yyyy-MM-dd of the local calendar day) when set.
    QList<QPair<QString, QString>> toQueryParameters() const;
    // The parameters form-encoded and joined with "&"; an empty value gives the bare name.
    QString toQueryString() const;

    friend bool operator==(const InventoryAdjustmentQuery&,
                           const InventoryAdjustmentQuery&) = default;
};

// One choice of the log's category or user filter.
struct InventoryAdjustmentFilterOption {
    qint64 id = 0;
    QString label;

    static InventoryAdjustmentFilterOption fromJson(const Json& value);
    friend bool operator==(const InventoryAdjustmentFilterOption&,
                           const InventoryAdjustmentFilterOption&) = default;
};

// One recorded stock count: the stock before and after, the difference and what a shortage
// cost at the time.
struct InventoryAdjustment {
    QString productName;
    QString sku;
    QString unitName = QStringLiteral("وحدة");
    std::optional<QString> categoryName;
    double previousQuantity = 0;
    double newQuantity = 0;
    double quantityDelta = 0;  // new minus previous; below zero a shortage
    double unitCost = 0;
    double priceBasisQuantity = 1;
    double lossAmount = 0;
    QString reason;
    QString adjustedBy;
    Timestamp adjustedAtUtc;

    bool isShortage() const { return quantityDelta < 0; }

    static InventoryAdjustment fromJson(const Json& value);
};

// One page of the log with figures over every row that matches the filter.
struct InventoryAdjustmentPage {
    QList<InventoryAdjustment> items;
    qint64 resultCount = 0;
    qint64 increaseCount = 0;
    qint64 decreaseCount = 0;
    double increaseQuantity = 0;
    double decreaseQuantity = 0;
    double shortageLossAmount = 0;
    qint64 page = 1;
    qint64 pageSize = 50;
    QList<InventoryAdjustmentFilterOption> categories;
    QList<InventoryAdjustmentFilterOption> adjustedByUsers;

    static InventoryAdjustmentPage fromJson(const Json& value);
};

// What the stock count dialog hands over: a finite counted quantity of at least 0 that differs
// from the product's stock, and a trimmed reason that is not empty.
struct InventoryDraft {
    Product product;
    double actualQuantity = 0;
    QString reason;

    friend bool operator==(const InventoryDraft&, const InventoryDraft&) = default;
};

// The dialog's live figures for what is typed.
struct InventoryPreview {
    std::optional<double> actualQuantity;  // none: no number typed
    double delta = 0;                      // counted minus stock; 0 without a number
    double estimatedLoss = 0;              // what a shortage costs at the cost price

    bool isShortage() const { return delta < 0; }
};

InventoryPreview previewInventoryCount(const Product& product, const QString& quantityText);

// The draft, or the text that says why there is none.
std::variant<InventoryDraft, QString> checkInventoryCount(const Product& product,
                                                          const QString& quantityText,
                                                          const QString& reasonText);

// A stock count card's caption: the signed total quantity, read left to right ("+12", "-3.5"),
// then " إجمالي كمية".
QString adjustmentTotalCaption(QChar sign, double quantity);

namespace InventoryTexts {
inline const QString unchanged =
    QStringLiteral("الكمية الفعلية تساوي الرصيد الحالي؛ لا توجد تسوية.");
inline const QString invalid = QStringLiteral("أدخل كمية صحيحة وسبب التسوية.");
inline const QString wholePieces =
    QStringLiteral("هذا المنتج يُباع بالقطعة: أدخل عددًا صحيحًا دون كسور.");
}  // namespace InventoryTexts
