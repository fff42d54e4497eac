#include "app/sale_feature.h"

#include <QHash>

#include "api/api_client.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/till_feature.h"
#include "core/number_text.h"

namespace {

// Weights are compared with this slack so that 0.1 + 0.2 fits a stock of 0.3.
constexpr double stockTolerance = 0.000001;

const QString addWhilePendingText =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
const QString editWhilePendingText =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");

QString kilograms(double value) {
    return QString::number(std::max(value, 0.0), 'f', 3);
}

double quantityInCart(const Cart& cart, qint64 productId, const CartLine* except = nullptr) {
    double sum = 0;
    for (const CartLinePtr& line : cart) {
        if (line.get() != except && line->product.id == productId) {
            sum += line->quantity;
        }
    }
    return sum;
}

// After no answer or a server failure alike: the same sale is checked once the server answers.
const QString retrySentence = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع عندما يستجيب الخادم للتحقق من نفس العملية.");

// Whether the server refused the sale for certain (a 4xx): only then may its identifier go.
// No answer, an answer that cannot be read and a server failure all keep it: a server or a
// proxy in front of it may fail its answer after the sale was committed (a 500 or 502), and
// the retry must repeat that sale, not record a second one.
bool refusedForCertain(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        const std::optional<int> status = error.statusCode();
        return error.reach() == RequestReach::Answered && status && *status >= 400 &&
               *status <= 499;
    } catch (...) {
        return false;
    }
}

// The failure's text when the retry sentence follows it: a sale that got no answer, or whose
// answer was a server failure.
std::optional<QString> retriedAfter(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        if (!error.statusCode() || *error.statusCode() >= 500) {
            return error.message();
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

void SaleFeature::refuseCartChange(const QString& text) {
    controller_.showError(text);
}

void SaleFeature::addToCart(const Product& product) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(addWhilePendingText);
    }
    if (!product.isActive) {
        return refuseCartChange(QStringLiteral("هذا المنتج غير مفعل للبيع."));
    }
    if (product.isWeighed()) {
        return refuseCartChange(QStringLiteral("أدخل وزن ") + product.name +
                                QStringLiteral(" أو امسح ملصق الميزان."));
    }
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
        const double quantity = (*existing)->quantity + 1;
        if (product.trackStock && quantity > product.stockQuantity) {
            return refuseCartChange(QStringLiteral("لا توجد كمية إضافية من ") + product.name +
                                    u'.');
        }
        (*existing)->quantity = quantity;
    }
    controller_.notify();
}

void SaleFeature::addMeasuredToCart(const Product& product, double weight,
                                    std::optional<QString> sourceScaleBarcode,
                                    std::optional<qint64> scaleBarcodeProfileId,
                                    std::optional<double> embeddedTotal) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(addWhilePendingText);
    }
    if (!product.isActive || !product.isWeighed() || !(weight > 0)) {
        return refuseCartChange(QStringLiteral("بيانات المنتج الموزون غير صالحة."));
    }
    if (weight < product.minimumSaleQuantity ||
        (product.maximumSaleQuantity && weight > *product.maximumSaleQuantity)) {
        return refuseCartChange(QStringLiteral("الوزن خارج الحدود المحددة للمنتج."));
    }
    const double inCart = quantityInCart(cart_, product.id);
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
    if (sourceScaleBarcode) {
        // A scale label is its own line: its weight and price come from the label.
        newLine();
        return controller_.notify();
    }
    const auto manual = std::find_if(cart_.begin(), cart_.end(), [&](const CartLinePtr& line) {
        return line->product.id == product.id && !line->isScaleLabel();
    });
    if (manual == cart_.end()) {
        newLine();
    } else {
        const double merged = (*manual)->quantity + weight;
        if (product.trackStock && merged > product.stockQuantity) {
            newLine();
        } else {
            (*manual)->quantity = merged;
        }
    }
    controller_.notify();
}

void SaleFeature::changeQuantity(const CartLinePtr& line, double delta) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(editWhilePendingText);
    }
    if (line->isScaleLabel()) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تعديل وزن ملصق الميزان؛ احذف السطر وامسحه من جديد."));
    }
    const Product& product = line->product;
    double step = delta;
    if (product.isWeighed()) {
        const double sign = delta > 0 ? 1.0 : (delta < 0 ? -1.0 : 0.0);
        step = sign * product.roundingIncrement;
    }
    const double quantity = line->quantity + step;
    if (quantity <= 0) {
        cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
        return controller_.notify();
    }
    if (product.trackStock) {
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
    controller_.notify();
}

void SaleFeature::removeLine(const CartLinePtr& line) {
    if (pendingSaleRequestId_) {
        return refuseCartChange(editWhilePendingText);
    }
    cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
    controller_.notify();
}

void SaleFeature::clearCart() {
    if (pendingSaleRequestId_) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تفريغ السلة قبل التحقق من عملية البيع السابقة."));
    }
    cart_.clear();
    controller_.notify();
}

QList<CartLine> SaleFeature::cartLines() const {
    QList<CartLine> lines;
    for (const CartLinePtr& line : cart_) {
        lines.push_back(*line);
    }
    return lines;
}

double SaleFeature::subtotal() const {
    double sum = 0;
    for (const CartLinePtr& line : cart_) {
        sum += line->total();
    }
    return sum;
}

void SaleFeature::refuseWhileSalePending(const QString& text) {
    // The pending sale's identifier must never travel with another cart.
    if (pendingSaleRequestId_) {
        controller_.showError(text);
        throw ApiException(text);
    }
}

QCoro::Task<SaleResult> SaleFeature::completeSale(CheckoutPayment payment) {
    const TillFeature& till = controller_.till();
    if (!till.currentRegister() || !till.cashSession()) {
        throw ApiException(QStringLiteral("افتح الصندوق أولًا."));
    }
    if (cart_.isEmpty()) {
        throw ApiException(QStringLiteral("السلة فارغة."));
    }
    // Stored before anything is sent, so a retry after a lost answer repeats the same sale.
    if (!pendingSaleRequestId_) {
        pendingSaleRequestId_ = ApiClient::newGuid();
    }

    auto answered = std::make_shared<bool>(false);
    std::exception_ptr failure;
    std::optional<SaleResult> result;
    try {
        auto action = controller_.run<SaleResult>(
            [this, payment, answered] { return saleSteps(payment, answered); });
        result = co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return std::move(*result);
    }
    if (!*answered) {
        if (refusedForCertain(failure)) {
            pendingSaleRequestId_.reset();
        } else if (const std::optional<QString> told = retriedAfter(failure)) {
            controller_.showError(*told + retrySentence);
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<SaleResult> SaleFeature::saleSteps(CheckoutPayment payment,
                                               std::shared_ptr<bool> answered) {
    const ApiClientPtr client = controller_.requireApi();
    const TillFeature& till = controller_.till();
    ApiClient::SaleRequest sale{
        .clientRequestId = *pendingSaleRequestId_,
        .registerId = till.currentRegister()->id,
        .cashSessionId = till.cashSession()->id,
        .lines = cartLines(),
        .payments = payment.payments,
        .cashReceived = payment.cashReceived,
        .discountAmount = payment.discountAmount,
    };
    SaleResult result = co_await client->createSale(std::move(sale));
    *answered = true;
    pendingSaleRequestId_.reset();
    cart_.clear();
    auto reloading = controller_.reloadAfterChange(DesktopRefreshSection::pointOfSale, [this] {
        return controller_.catalogue().reloadEveryProduct();
    });
    // The sale keeps its reload's failure for the banner.
    const Reloaded reloaded = co_await std::move(reloading);
    if (reloaded.failure) {
        controller_.storeFailure(reloaded.failure);
    }
    co_return result;
}

QCoro::Task<SaleDetails> SaleFeature::getSaleDetails(qint64 saleId) {
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await client->getSale(saleId);
}

ChangeDescription<CheckoutPayment, SaleResult> SaleFeature::saleChange() {
    ChangeDescription<CheckoutPayment, SaleResult> change;
    change.send = [this](CheckoutPayment payment) {
        return withoutReload(completeSale(std::move(payment)));
    };
    change.changeName = [total = subtotal()](const CheckoutPayment& payment) {
        return QStringLiteral("البيع بمبلغ ") + formatMoney(total - payment.discountAmount);
    };
    change.recordedText = [](const CheckoutPayment&, const SaleResult& result) {
        return QStringLiteral("تم تسجيل البيع ") + result.saleNumber;
    };
    return change;
}

void SaleFeature::emptyCart() {
    cart_.clear();
}

void SaleFeature::fillCart(const QList<CartLine>& lines) {
    cart_.clear();
    for (const CartLine& line : lines) {
        cart_.push_back(std::make_shared<CartLine>(line));
    }
}

void SaleFeature::synchronizeCartProductSnapshots() {
    const QList<Product>& products = controller_.catalogue().products();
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

bool SaleFeature::applyStockQuantity(qint64 productId, double quantity) {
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

void SaleFeature::reset() {
    cart_.clear();
    pendingSaleRequestId_.reset();
}
