/*
 * Turns the stock count log's filter into query parameters, reads the log's rows, page figures and
 * filter choices from the server's JSON, and checks what is typed into the count dialog. The
 * dialog's two steps share parseNumber: previewInventoryCount gives live figures for any text,
 * while checkInventoryCount decides whether a draft may be handed over and otherwise answers with
 * one of the InventoryTexts strings.
 */
#include "models/inventory.h"

#include <cmath>

#include "core/json_reader.h"
#include "core/number_text.h"
#include "core/query_string.h"
#include "core/text.h"

QList<QPair<QString, QString>> InventoryAdjustmentQuery::toQueryParameters() const {
    QList<QPair<QString, QString>> parameters{
        {QStringLiteral("direction"), direction},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("pageSize"), QString::number(pageSize)},
    };
    // A missing search and one of only spaces both come out empty here and add no parameter, so "
    // " sends the same query as no search.
    const QString trimmedSearch = trimText(search.value_or(QString()));
    if (!trimmedSearch.isEmpty()) {
        parameters.append({QStringLiteral("search"), trimmedSearch});
    }
    if (categoryId) {
        parameters.append({QStringLiteral("categoryId"), QString::number(*categoryId)});
    }
    if (adjustedByUserId) {
        parameters.append({QStringLiteral("adjustedByUserId"), QString::number(*adjustedByUserId)});
    }
    if (from) {
        parameters.append({QStringLiteral("from"), dateValue(*from)});
    }
    if (to) {
        parameters.append({QStringLiteral("to"), dateValue(*to)});
    }
    return parameters;
}

QString InventoryAdjustmentQuery::toQueryString() const {
    return QueryString::of(toQueryParameters()).toString();
}

InventoryAdjustmentFilterOption InventoryAdjustmentFilterOption::fromJson(const Json& value) {
    const JsonReader json(value);
    InventoryAdjustmentFilterOption option;
    option.id = json.integer("id");
    option.label = json.string("label");
    return option;
}

InventoryAdjustment InventoryAdjustment::fromJson(const Json& value) {
    const JsonReader json(value);
    InventoryAdjustment row;
    // The ids must be numbers but are not kept; measureMode, categoryId, lossCostQuality and
    // adjustedByUserId are read and dropped, so only the reader's checks on them take effect.
    json.requireNumber("id");
    json.requireNumber("productId");
    row.productName = json.string("productName");
    row.sku = json.stringOr("sku");
    row.unitName = json.stringOr("unitName", QStringLiteral("وحدة"));
    (void)productMeasureModeFromCode(json.integerOr("measureMode", 0));
    (void)json.optInteger("categoryId");
    row.categoryName = json.optString("categoryName");
    row.previousQuantity = json.number("previousQuantity");
    row.newQuantity = json.number("newQuantity");
    row.quantityDelta = json.number("quantityDelta");
    row.unitCost = json.numberOr("unitCost", 0);
    // These defaults match the struct's own, so an answer without the cost fields gives a loss
    // amount of 0.
    row.priceBasisQuantity = json.numberOr("priceBasisQuantity", 1);
    row.lossAmount = json.numberOr("lossAmount", 0);
    (void)json.optNumber("lossCostQuality");
    row.reason = json.string("reason");
    (void)json.optInteger("adjustedByUserId");
    row.adjustedBy = json.string("adjustedBy");
    row.adjustedAtUtc = json.date("adjustedAtUtc");
    return row;
}

InventoryAdjustmentPage InventoryAdjustmentPage::fromJson(const Json& value) {
    const JsonReader json(value);
    InventoryAdjustmentPage page;
    page.items = json.listOr<InventoryAdjustment>("items");
    page.resultCount = json.integerOr("resultCount", 0);
    page.increaseCount = json.integerOr("increaseCount", 0);
    page.decreaseCount = json.integerOr("decreaseCount", 0);
    page.increaseQuantity = json.numberOr("increaseQuantity", 0);
    page.decreaseQuantity = json.numberOr("decreaseQuantity", 0);
    page.shortageLossAmount = json.numberOr("shortageLossAmount", 0);
    // Without page or pageSize the page falls back to 1 and 50, the same defaults the query starts
    // with.
    page.page = json.integerOr("page", 1);
    page.pageSize = json.integerOr("pageSize", 50);
    page.categories = json.listOr<InventoryAdjustmentFilterOption>("categories");
    page.adjustedByUsers = json.listOr<InventoryAdjustmentFilterOption>("adjustedByUsers");
    return page;
}

InventoryPreview previewInventoryCount(const Product& product, const QString& quantityText) {
    InventoryPreview preview;
    preview.actualQuantity = parseNumber(quantityText);
    // The delta is counted minus stock: a stock of 10 and "7" typed give -3; with no number typed
    // it stays 0 and no loss is estimated.
    preview.delta = preview.actualQuantity ? *preview.actualQuantity - product.stockQuantity : 0;
    // The cost price is per priceBasisQuantity units, so a cost of 6 per 2 units and a shortage of
    // 3 give 6 × 3 ÷ 2 = 9; a basis of 0 or below leaves the loss at 0 rather than dividing by it.
    if (preview.delta < 0 && product.priceBasisQuantity > 0) {
        preview.estimatedLoss =
            product.costPrice * std::abs(preview.delta) / product.priceBasisQuantity;
    }
    return preview;
}

std::variant<InventoryDraft, QString> checkInventoryCount(const Product& product,
                                                          const QString& quantityText,
                                                          const QString& reasonText) {
    // parseNumber gives finite numbers only.
    const std::optional<double> counted = parseNumber(quantityText);
    // The unchanged test comes first, so a count equal to the stock reports "unchanged" even when
    // the reason is empty.
    if (counted && *counted == product.stockQuantity) {
        return InventoryTexts::unchanged;
    }
    const QString reason = trimText(reasonText);
    // A missing number, a negative count or a reason of only spaces all give the one invalid text.
    if (!counted || *counted < 0 || reason.isEmpty()) {
        return InventoryTexts::invalid;
    }
    // Pieces are counted whole; the server refuses a fraction of one.
    if (!product.isWeighed() && !isWholeNumber(*counted)) {
        return InventoryTexts::wholePieces;
    }
    return InventoryDraft{product, *counted, reason};
}

// The sign and the formatted quantity are isolated together so that "+12" keeps its sign on the
// left inside the right-to-left caption.
QString adjustmentTotalCaption(QChar sign, double quantity) {
    return leftToRightIsolate(sign + formatQuantity(quantity)) + QStringLiteral(" إجمالي كمية");
}
