/*
 * Holds the rules behind the sales history page and its return dialog: how much of each sale line
 * is left to return, how a line and its returnable amount are written, and how typed text becomes
 * a return draft, an amount bound, a page number or an export file name. quantityLeft is the
 * figure that the description, the returnable text and checkSaleReturn all build on. A return is
 * therefore checked against the same amount the dialog shows.
 */
#include "models/sales_history_rules.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/till_format.h"

namespace {

// A sale line's quantities are typed and stored with at most three decimals: anything closer
// than this is the same quantity, not a floating-point remainder of a subtraction.
constexpr double kQuantityTolerance = 1e-9;

// A barcode that is present but blank does not count as coming from a scale label.
bool fromScaleLabel(const SaleDetailLine& line) {
    return line.sourceScaleBarcode && !isBlank(*line.sourceScaleBarcode);
}

}  // namespace

// Clamps at zero: a line of 2 with 2.5 returned gives 0, not -0.5.
double quantityLeft(const SaleDetailLine& line) {
    return std::max(0.0, line.quantity - line.returnedQuantity);
}

bool hasQuantityLeft(const SaleDetails& sale) {
    // False for a sale with no lines.
    return std::any_of(sale.items.begin(), sale.items.end(),
                       [](const SaleDetailLine& line) { return quantityLeft(line) > 0; });
}

QString saleLineDescription(const SaleDetailLine& line) {
    if (line.measureMode == ProductMeasureMode::weight) {
        QString text = formatThreeDecimals(line.quantity) + u' ' + line.unitName +
                       QStringLiteral(" × ") + formatMoney(line.unitPrice) + QStringLiteral(" / ") +
                       TillFormat::kilograms(line.priceBasisQuantity);
        if (fromScaleLabel(line)) {
            text += QStringLiteral(" • ملصق ميزان");
        }
        // The returned part is shown only when something was returned; a weighed line writes it in
        // kilograms, and a piece line as a whole number below.
        if (line.returnedQuantity > 0) {
            text += QStringLiteral(" • مرجع ") + TillFormat::kilograms(line.returnedQuantity);
        }
        return text;
    }
    // A piece is a whole number, as the cart shows it.
    QString text =
        formatQuantity(line.quantity) + QStringLiteral(" × ") + formatMoney(line.unitPrice);
    if (line.returnedQuantity > 0) {
        text += QStringLiteral(" • مرجع ") + formatQuantity(line.returnedQuantity);
    }
    return text;
}

QString returnableText(const SaleDetailLine& line) {
    if (line.measureMode == ProductMeasureMode::weight) {
        return QStringLiteral("الوزن المتاح للإرجاع: ") +
               TillFormat::kilograms(quantityLeft(line));
    }
    return QStringLiteral("الكمية المتاحة للإرجاع: ") + formatQuantity(quantityLeft(line));
}

std::variant<SaleReturnDraft, QString> checkSaleReturn(const SaleDetails& sale,
                                                       const QHash<qint64, QString>& quantities,
                                                       const QString& reason) {
    SaleReturnDraft draft;
    draft.saleId = sale.id;
    for (const SaleDetailLine& line : sale.items) {
        // The loop follows the sale's lines, not the hash, so the draft keeps the sale's order.
        // Ids in the hash that match no line are never looked at.
        const auto field = quantities.constFind(line.saleItemId);
        if (field == quantities.constEnd()) {
            continue;
        }
        // parseNumber refuses what is no finite number: JSON could not carry it anyway.
        const std::optional<double> quantity = parseNumber(*field);
        // The tolerance lets a typed quantity equal to what is left pass even when the subtraction
        // leaves a tiny excess. The first bad field ends the check before the reason is looked at,
        // so the quantity error wins over the empty error.
        if (!quantity || *quantity < 0 || *quantity > quantityLeft(line) + kQuantityTolerance) {
            return saleReturnQuantityError;
        }
        if (*quantity > 0) {
            draft.items.push_back({line.saleItemId, *quantity});
        }
    }
    draft.reason = trimText(reason);
    // A reason of only spaces is empty after trimming and fails here, like a return with every
    // quantity zero.
    if (draft.items.isEmpty() || draft.reason.isEmpty()) {
        return saleReturnEmptyError;
    }
    return draft;
}

QString saleReturnDoneText(const SaleReturnResult& result) {
    return QStringLiteral("تم الإرجاع ") + result.returnNumber + QStringLiteral(" بقيمة ") +
           formatMoney(result.totalAmount) + QStringLiteral("، وتم تحديث المخزون.");
}

AmountBound readAmountBound(const QString& text) {
    if (isBlank(text)) {
        return {};
    }
    const std::optional<double> value = parseNumber(text);
    // A blank field gives no value and no refusal. "12,5" gives 12.5. "abc" gives no value with
    // refused set.
    return AmountBound{value, !value.has_value()};
}

QString amountBoundRefusal(const QString& fieldLabel) {
    return QStringLiteral("أدخل مبلغًا صحيحًا في «") + fieldLabel + QStringLiteral("».");
}

qint64 steppedPage(qint64 page, qint64 step) {
    // Page 1 stepped by -1 stays at 1. No upper limit is applied here.
    return std::max<qint64>(1, page + step);
}

QString salesExportFileName(const QDate& from, const QDate& to) {
    return QStringLiteral("مبيعات-") + dateValue(from) + u'-' + dateValue(to) +
           QStringLiteral(".xlsx");
}
