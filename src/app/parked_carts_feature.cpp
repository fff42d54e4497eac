/*
 * Parks the till's cart on the server, restores parked carts into the sale, and discards them,
 * keeping carts_ as the current register's parked list. Each user action checks the till and cart
 * first, then runs its steps through controller_.run. The steps call the server, then reload the
 * list through reloadAfterChange, so a failed reload travels beside the result. Parking stamps the
 * draft with an identifier tied to the cash session in parking_, which settle and forget resolve
 * after the answer. Restoring fills the cart before deleting the parked copy.
 */
#include "app/parked_carts_feature.h"

#include <QHash>

#include <algorithm>

#include "api/api_suspended_carts.h"
#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/local_failure.h"
#include "core/text.h"

namespace {

const QString pendingCartText =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");

// A restored cart whose parked copy may still be on the server: sold now and restored later,
// it would be sold twice.
QString parkedCopyMayRemainText(const std::exception_ptr& deleteFailure) {
    return QStringLiteral("تعذر حذف السلة. ") +
           describeFailure(deleteFailure, FailureDetail::message) +
           QStringLiteral(
               " أُعيدت بنودها إلى سلة البيع، وقد تبقى نسختها في قائمة السلال المعلقة: "
               "احذفها منها حتى لا تُستعاد وتُباع مرة ثانية.");
}

}  // namespace

QCoro::Task<void> ParkedCartsFeature::reloadSuspendedCarts(qint64 registerId) {
    // carts_ is replaced only when the read succeeds; a failed read leaves the old list.
    carts_ = co_await ApiSuspendedCarts::getSuspendedCarts(*controller_.requireApi(), registerId);
}

QCoro::Task<void> ParkedCartsFeature::reloadCurrentTill() {
    const std::optional<RegisterInfo>& till = controller_.till().currentRegister();
    // With no register open there is nothing to list, so the list is cleared without a request.
    if (!till) {
        carts_.clear();
        co_return;
    }
    co_await reloadSuspendedCarts(till->id);
}

QCoro::Task<void> ParkedCartsFeature::loadSuspendedCarts() {
    const std::optional<RegisterInfo>& till = controller_.till().currentRegister();
    if (!till) {
        carts_.clear();
        // The page is told of the cleared list directly, since no action runs on this path.
        controller_.notify();
        co_return;
    }
    const qint64 registerId = till->id;
    auto action =
        controller_.run<void>([this, registerId] { return reloadSuspendedCarts(registerId); },
                              /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<SuspendedCartSummary>> ParkedCartsFeature::suspendCurrentCart(QString title) {
    const TillFeature& till = controller_.till();
    SaleFeature& sale = controller_.sale();
    // These checks throw before run is called, so a refused park sends nothing.
    if (!till.currentRegister() || !till.cashSession()) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل تعليق السلة."));
    }
    if (sale.cart().isEmpty()) {
        throw ApiException(QStringLiteral("السلة فارغة."));
    }
    sale.refuseWhileSalePending(pendingCartText);
    // Read once here and carried into the steps, so they park for the register open at the call.
    const qint64 registerId = till.currentRegister()->id;
    auto action = controller_.run<Recorded<SuspendedCartSummary>>(
        [this, title, registerId] { return suspendSteps(title, registerId); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<SuspendedCartSummary>> ParkedCartsFeature::suspendSteps(QString title,
                                                                             qint64 registerId) {
    const TillFeature& till = controller_.till();
    SaleFeature& sale = controller_.sale();
    SuspendCartDraft draft{.clientRequestId = std::nullopt,
                           .registerId = registerId,
                           .title = title,
                           .lines = sale.cartLines()};
    // The same cart parked again in the same cash session after a lost answer goes with the
    // same identifier, which the server answers with the cart it parked then.
    draft = parking_.stamp(std::move(draft), Json(till.cashSession()->id));
    std::optional<SuspendedCartSummary> parked;
    try {
        parked = co_await ApiSuspendedCarts::suspendCart(*controller_.requireApi(), draft.lines,
                                                         registerId, title, draft.clientRequestId);
    } catch (...) {
        // Hands the failure's outcome to parking_ before rethrowing, so it is settled whichever
        // way the send failed.
        parking_.settle(changeOutcomeOf(std::current_exception()));
        throw;
    }
    // Forgotten only after the server answers, and before the cart is emptied and the list
    // reloaded.
    parking_.forget();
    sale.emptyCart();
    auto reloading = controller_.reloadAfterChange(
        DesktopRefreshSection::pointOfSale,
        [this, registerId] { return reloadSuspendedCarts(registerId); });
    const Reloaded reloaded = co_await std::move(reloading);
    // *parked is set here, since a throw from the send left the coroutine above.
    co_return Recorded<SuspendedCartSummary>{std::move(*parked), reloaded.failure};
}

qsizetype ParkedCartsFeature::parkedCartsHolding(const QString& title) const {
    const QList<CartLine> lines = controller_.sale().cartLines();
    const QList<SuspendedCartSummary>& carts = carts_;
    // Counts every listed cart that mayHoldParking matches against the current cart lines and
    // title, not just exact title matches.
    return std::count_if(carts.cbegin(), carts.cend(), [&](const SuspendedCartSummary& cart) {
        return mayHoldParking(cart, lines, title);
    });
}

void ParkedCartsFeature::takeCartAsParked() {
    // Forgets the pending identifier and empties the cart without any request.
    parking_.forget();
    controller_.sale().emptyCart();
    controller_.notify();
}

QCoro::Task<void> ParkedCartsFeature::restoreSuspendedCart(SuspendedCartSummary summary) {
    const TillFeature& till = controller_.till();
    SaleFeature& sale = controller_.sale();
    if (!till.currentRegister() || !till.cashSession()) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل استعادة السلة."));
    }
    // A cart parked on another register is refused before any request.
    if (summary.registerId != till.currentRegister()->id) {
        throw ApiException(QStringLiteral("هذه السلة مرتبطة بكاشي آخر."));
    }
    // Restoring into a non-empty cart is refused, so parked lines never mix with lines already
    // there.
    if (!sale.cart().isEmpty()) {
        throw ApiException(QStringLiteral("علّق أو أفرغ السلة الحالية أولًا."));
    }
    sale.refuseWhileSalePending(pendingCartText);
    const qint64 registerId = till.currentRegister()->id;
    auto action = controller_.run<void>(
        [this, summary, registerId] { return restoreSteps(summary, registerId); });
    co_await std::move(action);
}

QCoro::Task<void> ParkedCartsFeature::restoreSteps(SuspendedCartSummary summary,
                                                   qint64 registerId) {
    // Reading the parked cart changes nothing on the server: whatever became of that read,
    // nothing was restored, and the user may simply try again.
    std::optional<SuspendedCartDetail> read;
    try {
        read = co_await ApiSuspendedCarts::getSuspendedCart(*controller_.requireApi(), summary.id);
    } catch (const ApiException& failure) {
        // Only ApiException is rewrapped; other exceptions pass through as thrown.
        throw failure.reaching(RequestReach::BeforeSending);
    }
    const SuspendedCartDetail detail = std::move(*read);
    for (const SuspendedCartItem& item : detail.items) {
        // Any inactive product stops the restore before the cart or the server is touched.
        if (!item.product.isActive) {
            throw ApiException(QStringLiteral("تعذر الاستعادة: راجع توفر ") + item.product.name +
                               u'.');
        }
    }
    // Quantities are summed per product id, so lines of one product are checked against stock
    // together: lines of 2 and 3 against a stock of 4 fail, although each alone fits.
    QHash<qint64, double> wanted;
    for (const SuspendedCartItem& item : detail.items) {
        wanted[item.product.id] += item.quantity;
    }
    for (const SuspendedCartItem& item : detail.items) {
        if (item.product.trackStock &&
            wanted.value(item.product.id) > item.product.stockQuantity + 0.000001) {
            throw ApiException(QStringLiteral("تعذر الاستعادة: الكمية المتاحة من ") +
                               item.product.name + QStringLiteral(" غير كافية."));
        }
    }
    // The cart is filled before the parked cart is deleted: a failed delete loses nothing.
    QList<CartLine> lines;
    for (const SuspendedCartItem& item : detail.items) {
        lines.push_back(CartLine{
            .product = item.product,
            .quantity = item.quantity,
            .sourceScaleBarcode = item.sourceScaleBarcode,
            .scaleBarcodeProfileId = item.scaleBarcodeProfileId,
            .embeddedTotal = item.embeddedTotal,
        });
    }
    controller_.sale().fillCart(lines);
    std::exception_ptr deleteFailure;
    try {
        // Caught rather than thrown, so the list is reloaded first; the reloaded list decides what
        // the failure means.
        co_await ApiSuspendedCarts::discardSuspendedCart(*controller_.requireApi(), summary.id);
    } catch (...) {
        deleteFailure = std::current_exception();
    }
    auto reloading = controller_.reloadAfterChange(
        DesktopRefreshSection::pointOfSale,
        [this, registerId] { return reloadSuspendedCarts(registerId); });
    const Reloaded reloaded = co_await std::move(reloading);
    if (!deleteFailure) {
        if (reloaded.failure) {
            // The restore succeeded, so a failed reload is stored for display instead of thrown.
            controller_.storeFailure(reloaded.failure);
        }
        co_return;
    }
    // A delete whose answer was lost may have gone through: a list read since that no longer
    // holds the parked cart says it did. Otherwise the cart keeps its lines, the parked copy its
    // place in the list, and the cashier is told to discard it.
    const QList<SuspendedCartSummary>& carts = carts_;
    // If the section is marked stale, the list is not relied on and the copy is treated as
    // possibly remaining. Otherwise it remains only if the reloaded list still holds its id.
    const bool mayRemain =
        controller_.isSectionStale(DesktopRefreshSection::pointOfSale) ||
        std::any_of(carts.cbegin(), carts.cend(),
                    [&](const SuspendedCartSummary& cart) { return cart.id == summary.id; });
    if (!mayRemain) {
        // The delete went through despite the lost answer: the restore stands and nothing is
        // thrown.
        co_return;
    }
    const QString text = parkedCopyMayRemainText(deleteFailure);
    try {
        // Rethrown only to read its kind: an ApiException keeps its status code and error code
        // under the new text, and anything else becomes a plain ApiException.
        std::rethrow_exception(deleteFailure);
    } catch (const ApiException& failure) {
        throw ApiException(text, failure.statusCode(), failure.code());
    } catch (...) {
        throw ApiException(text);
    }
}

QCoro::Task<Recorded<NoAnswer>> ParkedCartsFeature::discardSuspendedCart(
    SuspendedCartSummary summary) {
    const TillFeature& till = controller_.till();
    if (!till.currentRegister()) {
        // With no register open nothing is sent, and an empty record comes back.
        co_return Recorded<NoAnswer>();
    }
    const qint64 registerId = till.currentRegister()->id;
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, summary, registerId] { return discardSteps(summary, registerId); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> ParkedCartsFeature::discardSteps(SuspendedCartSummary summary,
                                                                 qint64 registerId) {
    // A failed delete throws here, before any reload.
    co_await ApiSuspendedCarts::discardSuspendedCart(*controller_.requireApi(), summary.id);
    auto reloading = controller_.reloadAfterChange(
        DesktopRefreshSection::pointOfSale,
        [this, registerId] { return reloadSuspendedCarts(registerId); });
    const Reloaded reloaded = co_await std::move(reloading);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

ChangeDescription<QString, SuspendedCartSummary> ParkedCartsFeature::parkingChange() {
    ChangeDescription<QString, SuspendedCartSummary> change;
    change.send = [this](QString title) { return suspendCurrentCart(std::move(title)); };
    change.changeName = [](const QString& title) {
        // A cart sent without a name has none yet (the server names it): no empty quotes. A
        // typed title reads in the words as the list shows it ("طلبية 0661 22 33 44").
        const QString name = trimText(title);
        return name.isEmpty()
                   ? QStringLiteral("تعليق السلة")
                   : QStringLiteral("تعليق السلة ") + ChangeNames::quoted(isolateNumberRuns(name));
    };
    change.recordedText = [](const QString&, const SuspendedCartSummary& summary) {
        // The server's title, not the typed one, names the recorded cart, so a cart sent untitled
        // is named as the server named it.
        return QStringLiteral("تم تعليق ") + u'"' + isolateNumberRuns(summary.title) + u'"' +
               QStringLiteral(" دون تغيير المخزون.");
    };
    // The list shows the parked cart by what was sent: the server names a cart sent without a
    // title, so a title alone would not find it.
    change.timesShown = [this](const QString& title) { return parkedCartsHolding(title); };
    // Reloads for the register open now, which may differ from the one the park was sent for.
    change.reload = [this] { return reloadCurrentTill(); };
    // The same cart parked again goes under the same request identifier (suspendSteps).
    change.retryIsSafe = true;
    return change;
}

ChangeDescription<SuspendedCartSummary, NoAnswer> ParkedCartsFeature::discardChange() {
    return deletionChange<SuspendedCartSummary>(
        [](const SuspendedCartSummary& cart) {
            return QStringLiteral("السلة ") + ChangeNames::quoted(isolateNumberRuns(cart.title));
        },
        [this](SuspendedCartSummary cart) { return discardSuspendedCart(std::move(cart)); },
        [this]() -> const QList<SuspendedCartSummary>& { return carts_; },
        [this] { return reloadCurrentTill(); });
}

void ParkedCartsFeature::setCarts(QList<SuspendedCartSummary> carts) {
    carts_ = std::move(carts);
}

void ParkedCartsFeature::reset() {
    // Clears the list and the pending park identifier; the cart itself is left alone.
    carts_.clear();
    parking_.forget();
}
