/*
 * Edits the cart of the sale page. Every edit first refuses while a sale awaits verification
 * (pendingSaleRequestId_ is set); a refusal only sets the error text and notifies, it does not
 * throw. Lines are shared pointers, so removing or editing a line goes by pointer identity, not by
 * product. Stock is checked against each line's own copy of the product, which
 * synchronizeCartProductSnapshots and applyStockToCart keep current; neither notifies.
 */
#include <QHash>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "models/cart_line.h"

namespace {

// Weights are compared with this slack so that 0.1 + 0.2 fits a stock of 0.3.
constexpr double stockTolerance = 0.000001;

const QString addWhilePendingText =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
const QString editWhilePendingText =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");

// Negative values show as zero, with three decimals: -0.2 gives "0.000", 1.5 gives "1.500".
QString kilograms(double value) {
    return QString::number(std::max(value, 0.0), 'f', 3);
}

// Sums every line of the product, scale labels included, skipping the one line given by pointer:
// labels of 0.4 and 0.6 give 1.0.
double quantityInCart(const Cart& cart, qint64 productId, const CartLine* except = nullptr) {
    double sum = 0;
    for (const CartLinePtr& line : cart) {
        if (line.get() != except && line->product.id == productId) {
            sum += line->quantity;
        }
    }
    return sum;
}

}  // namespace

// Only errorMessage_ is set; errorCode_ is left as it is, and the cart stays unchanged.
void AppController::refuseCartChange(const QString& text) {
    errorMessage_ = text;
    notify();
}

void AppController::addToCart(const Product& product) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(addWhilePendingText);
    }
    if (!product.isActive) {
        return refuseCartChange(QStringLiteral("هذا المنتج غير مفعل للبيع."));
    }
    // A weighed product needs a weight, so only addMeasuredToCart can add it.
    if (product.isWeighed()) {
        return refuseCartChange(QStringLiteral("أدخل وزن ") + product.name +
                                QStringLiteral(" أو امسح ملصق الميزان."));
    }
    // Stock is enforced only for products that track it; others can be added without limit.
    if (product.trackStock && product.stockQuantity <= 0) {
        return refuseCartChange(QStringLiteral("المنتج غير متوفر في المخزون."));
    }
    const auto existing = std::find_if(cart_.begin(), cart_.end(), [&](const CartLinePtr& line) {
        return line->product.id == product.id;
    });
    if (existing == cart_.end()) {
        CartLine line;
        line.product = product;
        line.quantity = 1;
        cart_.push_back(std::make_shared<CartLine>(std::move(line)));
    } else {
        // One more unit is checked against the stock: with a stock of 3 and 3 already on the line,
        // 4 is refused and the line stays at 3.
        const double quantity = (*existing)->quantity + 1;
        if (product.trackStock && quantity > product.stockQuantity) {
            return refuseCartChange(QStringLiteral("لا توجد كمية إضافية من ") + product.name +
                                    u'.');
        }
        (*existing)->quantity = quantity;
    }
    notify();
}

void AppController::addMeasuredToCart(const Product& product, double weight,
                                      std::optional<QString> sourceScaleBarcode,
                                      std::optional<qint64> scaleBarcodeProfileId,
                                      std::optional<double> embeddedTotal) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(addWhilePendingText);
    }
    // !(weight > 0) refuses NaN as well as zero and negative weights.
    if (!product.isActive || !product.isWeighed() || !(weight > 0)) {
        return refuseCartChange(QStringLiteral("بيانات المنتج الموزون غير صالحة."));
    }
    if (weight < product.minimumSaleQuantity ||
        (product.maximumSaleQuantity && weight > *product.maximumSaleQuantity)) {
        return refuseCartChange(QStringLiteral("الوزن خارج الحدود المحددة للمنتج."));
    }
    const double inCart = quantityInCart(cart_, product.id);
    // All lines of the product count, with the tolerance: stock 2.0, 1.5 in the cart and 0.6 more
    // gives 2.1, refused, with 0.500 shown as what is left.
    if (product.trackStock && inCart + weight > product.stockQuantity + stockTolerance) {
        return refuseCartChange(QStringLiteral("الوزن المتبقي المتاح: ") +
                                kilograms(product.stockQuantity - inCart) + QStringLiteral(" كغ"));
    }
    const auto newLine = [&] {
        cart_.push_back(std::make_shared<CartLine>(CartLine{
            .product = product,
            .quantity = weight,
            .sourceScaleBarcode = sourceScaleBarcode,
            .scaleBarcodeProfileId = scaleBarcodeProfileId,
            .embeddedTotal = embeddedTotal,
        }));
    };
    // A labelled weight never merges with another line, not even another label of the same
    // product.
    if (sourceScaleBarcode) {
        // A scale label is its own line: its weight and price come from the label.
        newLine();
        return notify();
    }
    const auto manual = std::find_if(cart_.begin(), cart_.end(), [&](const CartLinePtr& line) {
        return line->product.id == product.id && !line->isScaleLabel();
    });
    if (manual == cart_.end()) {
        newLine();
    } else {
        const double merged = (*manual)->quantity + weight;
        // The merge is compared without the tolerance, and a miss adds a second line instead of
        // refusing: stock 0.3, a manual 0.1 plus 0.2 sums to slightly over 0.3, so 0.2 goes on a
        // line of its own.
        if (product.trackStock && merged > product.stockQuantity) {
            newLine();
        } else {
            (*manual)->quantity = merged;
        }
    }
    notify();
}

void AppController::changeQuantity(const CartLinePtr& line, double delta) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(editWhilePendingText);
    }
    if (line->isScaleLabel()) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تعديل وزن ملصق الميزان؛ احذف السطر وامسحه من جديد."));
    }
    const Product& product = line->product;
    double step = delta;
    // A weighed line moves by one rounding increment in delta's direction, whatever delta's size:
    // increment 0.05 and delta -3 give -0.05, and delta 0 changes nothing.
    if (product.isWeighed()) {
        const double sign = delta > 0 ? 1.0 : (delta < 0 ? -1.0 : 0.0);
        step = sign * product.roundingIncrement;
    }
    const double quantity = line->quantity + step;
    // Dropping to zero or below removes the line, with no stock check.
    if (quantity <= 0) {
        cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
        return notify();
    }
    if (product.trackStock) {
        // The other lines are counted without this one: stock 5 and 2 elsewhere cap this line at
        // 3, so a step to 4 is refused and 3 is shown.
        const double others = quantityInCart(cart_, product.id, line.get());
        if (others + quantity > product.stockQuantity + stockTolerance) {
            const double left = std::max(product.stockQuantity - others, 0.0);
            return refuseCartChange(product.isWeighed()
                                        ? QStringLiteral("الوزن المتاح لهذا السطر: ") +
                                              kilograms(left) + QStringLiteral(" كغ")
                                        : QStringLiteral("الكمية المتاحة لهذا السطر: ") +
                                              QString::number(left, 'f', 0));
        }
    }
    line->quantity = quantity;
    notify();
}

void AppController::removeLine(const CartLinePtr& line) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(editWhilePendingText);
    }
    cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
    notify();
}

void AppController::clearCart() {
    if (pendingSaleRequestId_) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تفريغ السلة قبل التحقق من عملية البيع السابقة."));
    }
    cart_.clear();
    notify();
}

QList<CartLine> AppController::cartLines() const {
    // Copies of the lines: the caller cannot change the cart through them.
    QList<CartLine> lines;
    for (const CartLinePtr& line : cart_) {
        lines.push_back(*line);
    }
    return lines;
}

double AppController::subtotal() const {
    double sum = 0;
    for (const CartLinePtr& line : cart_) {
        sum += line->total();
    }
    return sum;
}

// Each line takes the catalogue's current copy of its product by id; a line whose product is
// missing from the list keeps its old copy. Quantities are not checked against the new stock here.
void AppController::synchronizeCartProductSnapshots() {
    const QList<Product>& products = catalogue_->products();
    if (cart_.isEmpty() || products.isEmpty()) {
        return;
    }
    QHash<qint64, const Product*> byId;
    for (const Product& product : products) {
        byId.insert(product.id, &product);
    }
    for (const CartLinePtr& line : cart_) {
        if (const Product* fresh = byId.value(line->product.id, nullptr)) {
            line->product = *fresh;
        }
    }
}

// Only the product copy changes, never the line's quantity, so a cart already above the new stock
// stays as it is; the return value tells the caller whether to notify.
bool AppController::applyStockToCart(qint64 productId, double quantity) {
    bool changed = false;
    // A product can stand on several lines (several scale labels): each is patched in place.
    for (const CartLinePtr& line : cart_) {
        if (line->product.id == productId && line->product.stockQuantity != quantity) {
            line->product = line->product.copyWith(quantity);
            changed = true;
        }
    }
    return changed;
}
