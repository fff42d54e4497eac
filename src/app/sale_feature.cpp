/*
 * The point-of-sale cart and the sending of its sale. A sale whose answer is in doubt is kept in a
 * file and resent under the same request identifier until the server answers or refuses it for
 * certain. Cart edits check activity, weight limits and tracked stock, and most are refused while
 * a sale is pending. completeSale keeps the sale before sending it, and saleSteps settles it and
 * reloads the products. A failure is sorted into a Doubt, which picks the words shown and the
 * standing used at logout. At login, restorePendingSale puts this server's and till's kept sale
 * back into the cart, and a shop manager can set kept sales aside.
 */
#include "app/sale_feature.h"

#include <QHash>

#include <algorithm>

#include "api/api_client.h"
#include "api/api_sales.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/change_outcome.h"
#include "app/till_feature.h"
#include "core/local_failure.h"
#include "core/number_text.h"
#include "core/off_event_loop.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/change_notices.h"
#include "models/session.h"
#include "models/till_format.h"
#include "models/user_role.h"
#include "platform/pending_sale_store.h"

namespace {

// Weights are compared with this slack so that 0.1 + 0.2 fits a stock of 0.3.
constexpr double stockTolerance = 0.000001;

// Shown when a scan or an add would change the cart of a sale still waiting for its answer.
const QString addWhilePendingText =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
const QString editWhilePendingText =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");

// What is left never reads below nothing.
QString kilogramsLeft(double value) {
    // For example, a stock of 0.5 with 0.7 already in the cart gives -0.2, which is shown as zero
    // kilograms.
    return TillFormat::kilograms(std::max(value, 0.0));
}

// Lines are told apart by pointer, so changeQuantity can sum every other line of the product. With
// no `except`, every line of the product counts.
double quantityInCart(const Cart& cart, qint64 productId, const CartLine* except = nullptr) {
    double sum = 0;
    for (const CartLinePtr& line : cart) {
        if (line.get() != except && line->product.id == productId) {
            sum += line->quantity;
        }
    }
    return sum;
}

// The retry sentences: after no answer, after a server failure, and after an answer that came
// but could not be read, where neither the network nor the server's health is in question.
const QString retryOnceTheNetworkIsBack = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.");
// Used after the first server failure in a row.
const QString retryWhenTheServerAnswers = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع عندما يستجيب الخادم للتحقق من نفس العملية.");
const QString retryTheSameSale = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع للتحقق من نفس العملية دون تسجيلها مرتين.");
// Added after repeated server failures, and after a refusal of the session that was not a
// switched-off device.
const QString keptForTheNextLogin = QStringLiteral(
    " البيع محفوظ على هذا الجهاز: أعد الضغط على إتمام البيع لاحقًا، أو سجّل الخروج وسيُعرض من "
    "جديد عند الدخول التالي على هذا الكاشير.");
const QString serverKeepsFailing =
    QStringLiteral(" يفشل الخادم في كل محاولة لهذا البيع، ولم تُكرر الفاتورة.");

// A refusal of who asks (the session, the device), not of the sale: the server may not have
// looked for the sale an earlier send recorded.
bool refusesTheAsker(int status) {
    // Only 401 and 403 count as a refusal of the asker.
    return status == 401 || status == 403;
}

// Whether the server refused the sale for certain (a 4xx about the sale): only then may it go.
// No answer, an answer that cannot be read and a server failure all keep it: a server or a
// proxy in front of it may fail its answer after the sale was committed (a 500 or 502), and
// the retry must repeat that sale, not record a second one.
bool refusedForCertain(const std::exception_ptr& failure) {
    // The exception is rethrown only to inspect its type. For example, an answered 409 is a
    // certain refusal; a 401, a missing status, or any non-ApiException is not.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        const std::optional<int> status = error.statusCode();
        return error.reach() == RequestReach::Answered && status && *status >= 400 &&
               *status <= 499 && !refusesTheAsker(*status) && !failsForNow(*status);
    } catch (...) {
        return false;
    }
}

using Doubt = SaleFeature::Doubt;

// Called only after refusedForCertain has said no. A missing status means no answer. A status that
// failsForNow accepts is a server failure. 401 and 403 are refusals of the asker. Any other
// status, or any other exception, counts as an answer that could not be read.
Doubt doubtOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        const std::optional<int> status = error.statusCode();
        if (!status) {
            return Doubt::noAnswer;
        }
        if (failsForNow(*status)) {
            return Doubt::serverFailure;
        }
        return refusesTheAsker(*status) ? Doubt::askerRefused : Doubt::unreadableAnswer;
    } catch (...) {
        return Doubt::unreadableAnswer;
    }
}

// Its refusal already says whom to ask.
const QString deviceSwitchedOff =
    QStringLiteral(" البيع محفوظ على هذا الجهاز ولم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد "
                   "تفعيل الجهاز من جديد.");

bool isDeviceSwitchedOff(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        // An exception without a code compares unequal, so it gives false.
        return error.code() == QStringLiteral("device_disabled");
    } catch (...) {
        return false;
    }
}

// The codes a server refuses a sale with when the cash session it names is not open.
bool refusesTheCashSession(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        // Built once, on the first call.
        static const QStringList codes{QStringLiteral("cash_session_required"),
                                       QStringLiteral("open_cash_session_required"),
                                       QStringLiteral("cash_session_closed")};
        return error.code() && codes.contains(*error.code());
    } catch (...) {
        return false;
    }
}

QString keptWhen(const PendingSale& sale) {
    // Empty when the sale has no keeping time.
    return sale.keptAtUtc ? leftToRightIsolate(localMinuteText(*sale.keptAtUtc)) : QString();
}

QString couldNotBeReadText(const PendingSaleStore::Contents& kept) {
    QString text =
        QStringLiteral("تعذرت قراءة بيع محفوظ على هذا الجهاز لم يُعرف بعدُ هل سجّله الخادم");
    // Each list of paths is wrapped in a left-to-right isolate, so paths read correctly inside the
    // right-to-left sentence.
    if (!kept.setAside.isEmpty()) {
        text += QStringLiteral("، فنُقل ملفه جانبًا إلى ") +
                leftToRightIsolate(kept.setAside.join(QStringLiteral(", ")));
    }
    if (!kept.leftInPlace.isEmpty()) {
        text += QStringLiteral("، وتعذر نقل الملف جانبًا: ") +
                leftToRightIsolate(kept.leftInPlace.join(QStringLiteral(", ")));
    }
    return text + QStringLiteral(". راجع سجل البيع قبل بيع البضاعة نفسها من جديد.");
}

// notRead counts the oldest files that the store skipped on reading.
QString notReadText(qsizetype notRead, const QString& folder) {
    return QStringLiteral("يحمل مجلد البيوع المحفوظة ") + leftToRightIsolate(folder) +
           QStringLiteral(" ملفات أكثر مما يُقرأ عند الدخول، فلم يُقرأ منها ") +
           QString::number(notRead) +
           QStringLiteral(" من الأقدم. اطلب من مسؤول الجهاز مراجعة المجلد، فقد يكون بينها بيع "
                          "لم يُعرف بعدُ هل سجّله الخادم.");
}

}  // namespace

// Returns void, so callers can write `return refuseCartChange(...)` and stop without touching the
// cart.
void SaleFeature::refuseCartChange(const QString& text) {
    controller_.showError(text);
}

// The checks run in order: a pending sale, an inactive product, a weighed product (which needs a
// weight), then a tracked stock with nothing left. The first one that fails stops the add.
void SaleFeature::addToCart(const Product& product) {
    if (pendingSale_) {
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
    // A counted product is merged into its first line. For example, with a stock of 3 and a line
    // of 3, the next add makes 4 and is refused.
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
    if (pendingSale_) {
        return refuseCartChange(addWhilePendingText);
    }
    // `!(weight > 0)` also rejects NaN, not just zero or negative weights.
    if (!product.isActive || !product.isWeighed() || !(weight > 0)) {
        return refuseCartChange(QStringLiteral("بيانات المنتج الموزون غير صالحة."));
    }
    if (!product.weightWithinLimits(weight)) {
        return refuseCartChange(QStringLiteral("الوزن خارج الحدود المحددة للمنتج."));
    }
    const double inCart = quantityInCart(cart_, product.id);
    // inCart counts every line of the product, scale labels included. For example, with 0.1 in the
    // cart, a 0.2 weight and a stock of 0.3, the sum is just over 0.3 but within the tolerance, so
    // it is accepted.
    if (product.trackStock && inCart + weight > product.stockQuantity + stockTolerance) {
        return refuseCartChange(QStringLiteral("الوزن المتبقي المتاح: ") +
                                kilogramsLeft(product.stockQuantity - inCart));
    }
    // Adds a separate line that carries the label's barcode, profile and embedded total, if any.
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
    // Manual weighings merge only into a line that did not come from a scale label.
    const auto manual = std::find_if(cart_.begin(), cart_.end(), [&](const CartLinePtr& line) {
        return line->product.id == product.id && !line->isScaleLabel();
    });
    if (manual == cart_.end()) {
        newLine();
    } else {
        const double merged = (*manual)->quantity + weight;
        // The check above has already passed, so merged can exceed the stock only by less than the
        // tolerance, as in 0.1 + 0.2 against 0.3. The weight then goes on its own line instead of
        // being refused.
        if (product.trackStock && merged > product.stockQuantity) {
            newLine();
        } else {
            (*manual)->quantity = merged;
        }
    }
    controller_.notify();
}

void SaleFeature::changeQuantity(const CartLinePtr& line, double delta) {
    if (pendingSale_) {
        return refuseCartChange(editWhilePendingText);
    }
    // A label line's weight comes from the label, so it is never stepped.
    if (line->isScaleLabel()) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تعديل وزن ملصق الميزان؛ احذف السطر وامسحه من جديد."));
    }
    const Product& product = line->product;
    double step = delta;
    // A weighed line moves by one rounding increment in the direction of delta, whatever the size
    // of delta. For example, delta -3 with an increment of 0.05 steps by -0.05, and delta 0 does
    // not step.
    if (product.isWeighed()) {
        const double sign = delta > 0 ? 1.0 : (delta < 0 ? -1.0 : 0.0);
        step = sign * product.roundingIncrement;
    }
    const double quantity = line->quantity + step;
    // Reaching zero or less removes the line, matched by pointer, instead of refusing.
    if (quantity <= 0) {
        cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
        return controller_.notify();
    }
    if (product.trackStock) {
        // The line's own quantity is left out, because the new quantity replaces it.
        const double others = quantityInCart(cart_, product.id, line.get());
        if (others + quantity > product.stockQuantity + stockTolerance) {
            const double left = std::max(product.stockQuantity - others, 0.0);
            // Counted stock is shown with no decimals.
            return refuseCartChange(product.isWeighed()
                                        ? QStringLiteral("الوزن المتاح لهذا السطر: ") +
                                              kilogramsLeft(left)
                                        : QStringLiteral("الكمية المتاحة لهذا السطر: ") +
                                              QString::number(left, 'f', 0));
        }
    }
    line->quantity = quantity;
    controller_.notify();
}

void SaleFeature::removeLine(const CartLinePtr& line) {
    if (pendingSale_) {
        return refuseCartChange(editWhilePendingText);
    }
    // Matched by pointer, so other lines of the same product stay.
    cart_.removeIf([&](const CartLinePtr& candidate) { return candidate == line; });
    controller_.notify();
}

void SaleFeature::clearCart() {
    if (pendingSale_) {
        return refuseCartChange(
            QStringLiteral("لا يمكن تفريغ السلة قبل التحقق من عملية البيع السابقة."));
    }
    cart_.clear();
    controller_.notify();
}

// Copies the lines out of their shared pointers, so a pending sale's lines are not changed by
// later edits to the cart.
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

// Both shows the error and throws, so the caller's action stops before anything is sent.
void SaleFeature::refuseWhileSalePending(const QString& text) {
    // The pending sale's identifier must never travel with another cart.
    if (pendingSale_) {
        controller_.showError(text);
        throw ApiException(text);
    }
}

std::optional<QString> SaleFeature::pendingSaleRequestId() const {
    return pendingSale_ ? std::optional(pendingSale_->clientRequestId) : std::nullopt;
}

// The register and cash session must be open and the cart must not be empty. When a sale is
// already pending, it is resent with its own lines, payment, register and session, and the payment
// given here is unused.
QCoro::Task<SaleResult> SaleFeature::completeSale(CheckoutPayment payment) {
    const TillFeature& till = controller_.till();
    if (!till.currentRegister() || !till.cashSession()) {
        throw ApiException(QStringLiteral("افتح الصندوق أولًا."));
    }
    if (cart_.isEmpty()) {
        throw ApiException(QStringLiteral("السلة فارغة."));
    }
    if (!pendingSale_) {
        // A new sale gets a fresh request identifier and records the server, register and session
        // it belongs to.
        PendingSale sale{
            .clientRequestId = ApiClient::newGuid(),
            .serverUrl = controller_.requireApi()->baseUrl(),
            .registerId = till.currentRegister()->id,
            .cashSessionId = till.cashSession()->id,
            .lines = cartLines(),
            .payment = std::move(payment),
            .keptAtUtc = Timestamp::now(),
        };
        // Kept before anything is sent, so that a retry after a lost answer, a logout or a
        // restart repeats the same sale. A sale that could not be kept is not sent.
        try {
            pendingSales_.save(sale);
        } catch (const PendingSaleStoreError&) {
            throw ApiException(
                QStringLiteral("تعذر حفظ البيع على هذا الجهاز قبل إرساله، فلم يُرسل. تحقق من ") +
                QStringLiteral("المساحة الفارغة وصلاحيات المجلد ") +
                leftToRightIsolate(pendingSales_.folder()) + QStringLiteral(" ثم أعد المحاولة."));
        }
        // A new kept sale starts with no login restore and no server failures counted.
        pendingSale_ = std::move(sale);
        restoredByLogin_ = false;
        serverFailuresInARow_ = 0;
    }
    // A copy, so a settle or a logout during the await cannot change what is sent or compared.
    const PendingSale sale = *pendingSale_;

    // Shared with saleSteps, so that a failure after the server answered is never taken as doubt
    // about the sale. saleSteps has already settled it by then.
    auto answered = std::make_shared<bool>(false);
    std::exception_ptr failure;
    std::optional<SaleResult> result;
    try {
        auto action =
            controller_.run<SaleResult>([this, sale, answered] { return saleSteps(sale, answered); });
        result = co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return std::move(*result);
    }
    // After a logout meanwhile the sale is no longer this session's to tell; it stays kept.
    if (!*answered && pendingSale_ && pendingSale_->clientRequestId == sale.clientRequestId) {
        // The file is removed and the cart is left as it was. The next completeSale builds a new
        // sale with a new identifier.
        if (refusedForCertain(failure)) {
            failure = refusalOfTheKeptSale(failure, sale);
            settlePendingSale(/*refused=*/true);
        } else {
            // Otherwise the sale stays kept, and the words for its doubt are set and shown.
            tellPendingAfter(failure);
        }
    }
    // The caller sees the failure, possibly reworded by refusalOfTheKeptSale.
    std::rethrow_exception(failure);
}

void SaleFeature::tellPendingAfter(const std::exception_ptr& failure) {
    const QString told = describeFailure(failure, FailureDetail::message);
    const Doubt doubt = doubtOf(failure);
    pendingSaleDoubt_ = doubt;
    // Counts only consecutive server failures; any other doubt resets the count to zero. For
    // example, two server failures in a row pick the longer words on the second one.
    serverFailuresInARow_ = doubt == Doubt::serverFailure ? serverFailuresInARow_ + 1 : 0;
    switch (doubt) {
        case Doubt::noAnswer:
            pendingSaleWords_ = told + retryOnceTheNetworkIsBack;
            break;
        case Doubt::serverFailure:
            pendingSaleWords_ = serverFailuresInARow_ > 1
                                    ? told + serverKeepsFailing + keptForTheNextLogin
                                    : told + retryWhenTheServerAnswers;
            break;
        case Doubt::askerRefused:
            pendingSaleWords_ =
                told + (isDeviceSwitchedOff(failure) ? deviceSwitchedOff : keptForTheNextLogin);
            break;
        // notKnownYet shares the unreadable-answer words.
        case Doubt::notKnownYet:  // a failure always tells one of the others
        case Doubt::unreadableAnswer:
            pendingSaleWords_ = told + retryTheSameSale;
            break;
    }
    controller_.showError(*pendingSaleWords_);
}

// What became of the pending sale's last send, as the logout question opens with it.
QString SaleFeature::pendingSaleStanding() const {
    // The amount is empty when no sale is pending.
    const QString amount = pendingSale_ ? formatMoney(pendingSale_->payableTotal()) : QString();
    switch (pendingSaleDoubt_) {
        case Doubt::noAnswer:
            return QStringLiteral("لم يصل رد الخادم على البيع بمبلغ ") + amount;
        case Doubt::serverFailure:
            return QStringLiteral("ردّ الخادم بفشل على البيع بمبلغ ") + amount +
                   QStringLiteral("، وقد يكون سجّله");
        case Doubt::unreadableAnswer:
            return QStringLiteral("وصل من الخادم رد تعذرت قراءته على البيع بمبلغ ") + amount +
                   QStringLiteral("، وقد يكون سجّله");
        case Doubt::askerRefused:
            return QStringLiteral("رفض الخادم الجلسة أو الجهاز عند إرسال البيع بمبلغ ") + amount +
                   QStringLiteral("، ولم يُعرف بعدُ هل سجّله");
        case Doubt::notKnownYet:
            break;
    }
    // notKnownYet, which is a restored sale with no send yet, falls through to this general
    // sentence.
    return QStringLiteral("لم يُعرف بعدُ هل سجّل الخادم البيع بمبلغ ") + amount;
}

std::exception_ptr SaleFeature::refusalOfTheKeptSale(const std::exception_ptr& failure,
                                                     const PendingSale& sale) const {
    const std::optional<CashSession>& open = controller_.till().cashSession();
    // Rewords the refusal only when the server refused the cash session, a session is open now,
    // and it differs from the sale's session. For example, a sale kept in session 12, refused
    // while session 15 is open, gets these words.
    if (!refusesTheCashSession(failure) || !open || open->id == sale.cashSessionId) {
        return failure;
    }
    const QString words =
        QStringLiteral("رفض الخادم البيع بمبلغ ") + formatMoney(sale.payableTotal()) +
        QStringLiteral(" لأن جلسة الصندوق التي حُفظ فيها أُغلقت. ابحث عنه في سجل البيع قبل بيع "
                       "البضاعة من جديد: إن وجدته فقد سُجّل.");
    controller_.showError(words);
    // The status and code are carried into the new exception, so checks on them still see the
    // server's values. Any other exception type leaves them empty.
    std::optional<int> status;
    std::optional<QString> code;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        status = error.statusCode();
        code = error.code();
    } catch (...) {
    }
    return std::make_exception_ptr(ApiException(words, status, code));
}

void SaleFeature::settlePendingSale(bool refused) {
    // A file that could not be removed leaves words for toldOnceWords; those words depend on
    // whether the server recorded or refused the sale.
    if (pendingSale_ && !pendingSales_.remove(pendingSale_->clientRequestId)) {
        const QString file =
            leftToRightIsolate(pendingSales_.pathOf(pendingSale_->clientRequestId));
        // Met again at a login, a sale the server holds is answered with that sale, and one it
        // refused would be sent again: that one is for a person to remove.
        keptFileWords_ =
            refused ? QStringLiteral("رفض الخادم البيع، لكن تعذر حذف ملفه المحفوظ ") + file +
                          QStringLiteral(" من هذا الجهاز. احذفه قبل الدخول التالي على هذا "
                                         "الكاشير، وإلا أُرسل من جديد.")
                    : QStringLiteral("سجّل الخادم البيع، لكن تعذر حذف ملفه المحفوظ ") + file +
                          QStringLiteral(" من هذا الجهاز؛ سيُعرض عند الدخول التالي، ويجيب الخادم "
                                         "عنه بالبيع نفسه دون تسجيله مرتين.");
    }
    // The in-memory state is cleared whether or not the file went.
    pendingSale_.reset();
    pendingSaleWords_.reset();
    restoredByLogin_ = false;
    pendingSaleDoubt_ = Doubt::notKnownYet;
    serverFailuresInARow_ = 0;
}

QCoro::Task<SaleResult> SaleFeature::saleSteps(PendingSale sale, std::shared_ptr<bool> answered) {
    const ApiClientPtr client = controller_.requireApi();
    // The request is built from the kept sale, never from the cart as it is now.
    ApiSales::SaleRequest request{
        .clientRequestId = sale.clientRequestId,
        .registerId = sale.registerId,
        .cashSessionId = sale.cashSessionId,
        .lines = sale.lines,
        .payments = sale.payment.payments,
        .cashReceived = sale.payment.cashReceived,
        .discountAmount = sale.payment.discountAmount,
    };
    SaleResult result = co_await ApiSales::createSale(*client, std::move(request));
    *answered = true;
    settlePendingSale(/*refused=*/false);
    cart_.clear();
    // The products are reloaded after the sale.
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

// None without a pending sale, or when no send has failed and the sale was not restored at login.
// Words from a failed send take precedence over the login opening.
std::optional<QString> SaleFeature::pendingSaleWords() const {
    if (!pendingSale_ || (!pendingSaleWords_ && !restoredByLogin_)) {
        return std::nullopt;
    }
    if (pendingSaleWords_) {
        return pendingSaleWords_;
    }
    const QString opening = QStringLiteral("بيع سابق بمبلغ ") +
                            formatMoney(pendingSale_->payableTotal()) +
                            QStringLiteral(" على هذا الكاشير لم يُعرف بعدُ هل سجّله الخادم.");
    // completeSale refuses without a cash session, so the words ask for one to be opened first.
    if (!controller_.till().cashSession()) {
        return opening + QStringLiteral(" افتح الصندوق أولًا، ثم اضغط إتمام البيع للتحقق منه دون "
                                        "تسجيله مرتين.");
    }
    return opening + QStringLiteral(" اضغط إتمام البيع للتحقق منه دون تسجيله مرتين.");
}

QCoro::Task<PendingSaleStore::Contents> SaleFeature::readKeptSales() const {
    // The store is captured by value, so the read works on its own copy off the event loop, not on
    // the member.
    auto reading = runOffEventLoop([store = pendingSales_]() mutable { return store.read(); });
    co_return co_await std::move(reading);
}

void SaleFeature::restorePendingSale(PendingSaleStore::Contents kept) {
    const ApiClientPtr& client = controller_.api();
    const std::optional<RegisterInfo>& till = controller_.till().currentRegister();
    // Does nothing when a sale is already pending, when there is no client, or when no register is
    // chosen.
    if (pendingSale_ || !client || !till) {
        return;
    }
    QStringList told;
    if (!kept.setAside.isEmpty() || !kept.leftInPlace.isEmpty()) {
        told.push_back(couldNotBeReadText(kept));
    }
    if (kept.notRead > 0) {
        told.push_back(notReadText(kept.notRead, pendingSales_.folder()));
    }
    if (!told.isEmpty()) {
        controller_.showError(told.join(u'\n'));
    }
    // Rebuilt from this read; only sales for another server or till go here.
    keptElsewhere_.clear();
    for (PendingSale& sale : kept.sales) {
        if (!sale.isFor(client->baseUrl(), till->id)) {
            keptElsewhere_.push_back(std::move(sale));
        } else if (!pendingSale_) {
            // The oldest; another of this till (a second client on this PC) waits for a later
            // login.
            pendingSale_ = std::move(sale);
        }
    }
    if (!pendingSale_) {
        return;
    }
    serverFailuresInARow_ = 0;
    // Replaces whatever the cart held with the kept sale's lines.
    fillCart(pendingSale_->lines);
    pendingSaleDoubt_ = Doubt::notKnownYet;
    pendingSaleWords_.reset();
    // Makes pendingSaleWords give the login opening until a send fails.
    restoredByLogin_ = true;
}

QString SaleFeature::tillName(const PendingSale& sale) const {
    const ApiClientPtr& client = controller_.api();
    // The register's name is known only for this server's registers; otherwise its number is
    // shown, such as the number followed by 4 for register 4.
    if (client && client->baseUrl() == sale.serverUrl) {
        for (const RegisterInfo& till : controller_.till().registers()) {
            if (till.id == sale.registerId) {
                return ChangeNames::quoted(till.name);
            }
        }
    }
    return QStringLiteral("رقم ") + QString::number(sale.registerId);
}

QStringList SaleFeature::toldOnceWords() const {
    QStringList words;
    if (!keptElsewhere_.isEmpty()) {
        QStringList sales;
        for (const PendingSale& sale : keptElsewhere_) {
            sales.push_back(QStringLiteral("بيع بمبلغ ") + formatMoney(sale.payableTotal()) +
                            QStringLiteral(" للكاشير ") + tillName(sale) +
                            QStringLiteral(" على الخادم ") + leftToRightIsolate(sale.serverUrl));
        }
        // The singular sentence for one sale; several sales are joined into one list sentence.
        words.push_back(
            (keptElsewhere_.size() == 1
                 ? QStringLiteral("على هذا الجهاز ") + sales.front() +
                       QStringLiteral(" لم يُعرف بعدُ هل سجّله الخادم. ينتظر الدخول على ذلك "
                                      "الكاشير بذلك العنوان ليُتحقق منه، ولا يُعرض هنا.")
                 : QStringLiteral("على هذا الجهاز بيوع لم يُعرف بعدُ هل سجّلها الخادم، ينتظر كلٌّ "
                                  "منها الدخول على كاشيره بعنوانه ليُتحقق منه، ولا يُعرض هنا: ") +
                       sales.join(QStringLiteral("؛ ")) + u'.'));
    }
    if (keptFileWords_) {
        words.push_back(*keptFileWords_);
    }
    return words;
}

void SaleFeature::dismissToldOnceWords() {
    // Both kinds of words are shown once, until the user dismisses them.
    keptElsewhere_.clear();
    keptFileWords_.reset();
    controller_.notify();
}

QList<PendingSale> SaleFeature::keptSalesShown() const {
    QList<PendingSale> sales = keptElsewhere_;
    if (pendingSale_) {
        // The pending sale comes first, then those kept for other tills or servers.
        sales.prepend(*pendingSale_);
    }
    return sales;
}

bool SaleFeature::offersSetAside() const {
    const std::optional<UserSession>& session = controller_.session();
    // Offered only to a shop manager and only when some kept sale is known.
    return session && UserRoles::managesShop(session->role) &&
           (pendingSale_ || !keptElsewhere_.isEmpty());
}

QString SaleFeature::setAsideQuestion() const {
    const QList<PendingSale> sales = keptSalesShown();
    const auto named = [&](const PendingSale& sale) {
        QString text = QStringLiteral("بيع بمبلغ ") + formatMoney(sale.payableTotal());
        if (sale.keptAtUtc) {
            text += QStringLiteral(" حُفظ على هذا الجهاز في ") + keptWhen(sale);
        }
        // The pending sale is this till's and server's, so only the others name their till and
        // server.
        if (!pendingSale_ || sale.clientRequestId != pendingSale_->clientRequestId) {
            text += QStringLiteral(" للكاشير ") + tillName(sale) + QStringLiteral(" على الخادم ") +
                    leftToRightIsolate(sale.serverUrl);
        }
        return text;
    };
    // One sale gets a singular sentence; more are listed one per line.
    if (sales.size() == 1) {
        return named(sales.front()) +
               QStringLiteral(" ولم يُعرف بعدُ هل سجّله الخادم. ابحث عنه أولًا في سجل البيع: إن "
                              "وجدته فقد سُجّل، وإن لم تجده فبِع البضاعة من جديد بعد تنحيته. يُنقل "
                              "ملفه جانبًا في مجلده ولا يُحذف.");
    }
    QStringList lines;
    for (const PendingSale& sale : sales) {
        lines.push_back(named(sale) + u'.');
    }
    return QStringLiteral("لم يُعرف بعدُ هل سجّل الخادم هذه البيوع المحفوظة على هذا الجهاز:\n") +
           lines.join(u'\n') +
           QStringLiteral("\nابحث عن كل منها أولًا في سجل البيع: إن وجدته فقد سُجّل، وإن لم تجده "
                          "فبِع بضاعته من جديد بعد تنحيته. تُنقل ملفاتها جانبًا في مجلدها ولا "
                          "تُحذف.");
}

QStringList SaleFeature::setAsideKeptSales() {
    const std::optional<UserSession>& session = controller_.session();
    // Checked again here, since the call does not depend on offersSetAside having been asked.
    if (!session || !UserRoles::managesShop(session->role)) {
        throw ApiException(QStringLiteral("تنحية البيع المحفوظ متاحة للمدير ومالك النظام."));
    }
    if (controller_.busy()) {
        // Its send may be under way: its answer decides.
        throw ApiException(QStringLiteral("انتظر انتهاء العملية الجارية ثم أعد المحاولة."));
    }
    QStringList aside;
    QStringList stayed;
    // Returns false only when the store throws; the path is then recorded and the sale stays. A
    // none name still counts as done, but adds no name to the list.
    const auto setAside = [&](const PendingSale& sale) {
        try {
            if (const std::optional<QString> name = pendingSales_.setAside(sale.clientRequestId)) {
                aside.push_back(*name);
            }
            return true;
        } catch (const PendingSaleStoreError&) {
            stayed.push_back(pendingSales_.pathOf(sale.clientRequestId));
            return false;
        }
    };
    // The pending sale and its cart are dropped only if its file was moved.
    if (pendingSale_ && setAside(*pendingSale_)) {
        pendingSale_.reset();
        pendingSaleWords_.reset();
        restoredByLogin_ = false;
        pendingSaleDoubt_ = Doubt::notKnownYet;
        serverFailuresInARow_ = 0;
        cart_.clear();
    }
    // Sales set aside leave the list; those whose files could not be moved stay.
    keptElsewhere_.removeIf([&](const PendingSale& sale) { return setAside(sale); });
    if (!stayed.isEmpty()) {
        controller_.showError(QStringLiteral("تعذر نقل ملف البيع المحفوظ جانبًا: ") +
                              leftToRightIsolate(stayed.join(QStringLiteral(", "))) +
                              QStringLiteral(". تحقق من صلاحيات المجلد ثم أعد المحاولة."));
    } else {
        controller_.notify();
    }
    // The names of the files that were moved.
    return aside;
}

QCoro::Task<SaleDetails> SaleFeature::getSaleDetails(qint64 saleId) {
    // A direct call: no action wrapper and no stored error.
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiSales::getSale(*client, saleId);
}

ChangeDescription<CheckoutPayment, SaleResult> SaleFeature::saleChange() {
    ChangeDescription<CheckoutPayment, SaleResult> change;
    change.send = [this](CheckoutPayment payment) {
        // saleSteps already reloads the products after a recorded sale.
        return withoutReload(completeSale(std::move(payment)));
    };
    // The pending sale is sent as it was, whatever the dialog offers.
    change.changeName = [this](const CheckoutPayment& payment) {
        const CheckoutPayment& sent = pendingSale_ ? pendingSale_->payment : payment;
        return QStringLiteral("البيع بمبلغ ") + formatMoney(sent.payableTotal());
    };
    return change;
}

// Unlike clearCart, there is no pending check and no notify.
void SaleFeature::emptyCart() {
    cart_.clear();
}

void SaleFeature::fillCart(const QList<CartLine>& lines) {
    cart_.clear();
    for (const CartLine& line : lines) {
        // Each line gets its own shared pointer, so cart edits do not reach the list it came from.
        cart_.push_back(std::make_shared<CartLine>(line));
    }
}

void SaleFeature::synchronizeCartProductSnapshots() {
    const QList<Product>& products = controller_.catalogue().products();
    // With an empty catalogue, the snapshots are kept rather than left unmatched.
    if (cart_.isEmpty() || products.isEmpty()) {
        return;
    }
    QHash<qint64, const Product*> byId;
    for (const Product& product : products) {
        byId.insert(product.id, &product);
    }
    for (const CartLinePtr& line : cart_) {
        // A product missing from the catalogue keeps its old snapshot.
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
    // Tells the caller whether any line changed, so it can decide whether to notify.
    return changed;
}

void SaleFeature::reset() {
    cart_.clear();
    // Its file stays: the next login on this till and server brings it back.
    pendingSale_.reset();
    pendingSaleWords_.reset();
    restoredByLogin_ = false;
    // Kept sales of other tills and the kept-file words are dropped from memory as well.
    keptElsewhere_.clear();
    keptFileWords_.reset();
    pendingSaleDoubt_ = Doubt::notKnownYet;
    serverFailuresInARow_ = 0;
}
