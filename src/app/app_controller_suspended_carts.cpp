/*
 * Keeps the current register's parked (suspended) carts in step with the server: parking the sale
 * cart, listing parked carts, restoring one into the sale cart and discarding one. Each public
 * entry checks the register, cash session and cart first, then hands a matching Steps coroutine to
 * run(). Every change step ends by reloading the list through reloadAfterChange for the
 * point-of-sale section. records_->parking carries the request identifier of a park across
 * retries: it is stamped before sending, settled on failure and forgotten once the cart counts as
 * parked. A restore fills cart_ before it deletes the server copy.
 */
#include <QHash>

#include <algorithm>

#include "api/api_client.h"
#include "app/app_controller.h"
#include "app/app_controller_records.h"
#include "app/change_outcome.h"
#include "core/local_failure.h"

namespace {

// Shared by suspend and restore, the two calls that replace the contents of cart_, when a previous
// sale is still unresolved.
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

// Returns the list without storing it; callers decide where it goes.
QCoro::Task<QList<SuspendedCartSummary>> AppController::fetchSuspendedCarts(qint64 registerId) {
    co_return co_await requireApi()->getSuspendedCarts(registerId);
}

// Stores the list without notify(), so it can serve as the reload callback of reloadAfterChange.
QCoro::Task<void> AppController::reloadSuspendedCarts(qint64 registerId) {
    records_->suspendedCarts = co_await fetchSuspendedCarts(registerId);
}

// With no register open, the list is emptied locally and no request is made.
QCoro::Task<void> AppController::loadSuspendedCarts() {
    if (!records_->currentRegister) {
        records_->suspendedCarts.clear();
        notify();
        co_return;
    }
    const qint64 registerId = records_->currentRegister->id;
    auto action = run<void>(
        [this, registerId]() -> QCoro::Task<void> {
            // The id and controller are passed as parameters, not captures: a coroutine lambda's
            // captures live in its closure, which is a temporary destroyed once the outer lambda
            // returns, while parameters are copied into the coroutine frame.
            return [](AppController* self, qint64 id) -> QCoro::Task<void> {
                self->records_->suspendedCarts = co_await self->fetchSuspendedCarts(id);
            }(this, registerId);
        },
        /*clearLastError=*/false);
    co_await std::move(action);
}

// The register id is taken before run() starts, so the park goes to the register open at the time
// of the call.
QCoro::Task<SuspendedCartSummary> AppController::suspendCurrentCart(QString title) {
    if (!records_->currentRegister || !records_->cashSession) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل تعليق السلة."));
    }
    if (cart_.isEmpty()) {
        throw ApiException(QStringLiteral("السلة فارغة."));
    }
    refuseWhileSalePending(pendingCartText);
    const qint64 registerId = records_->currentRegister->id;
    auto action = run<SuspendedCartSummary>(
        [this, title, registerId] { return suspendSteps(title, registerId); });
    co_return co_await std::move(action);
}

QCoro::Task<SuspendedCartSummary> AppController::suspendSteps(QString title, qint64 registerId) {
    SuspendCartDraft draft{.clientRequestId = std::nullopt,
                           .registerId = registerId,
                           .title = title,
                           .lines = cartLines()};
    // The same cart parked again in the same cash session after a lost answer goes with the
    // same identifier, which the server answers with the cart it parked then.
    draft = records_->parking.stamp(std::move(draft), Json(records_->cashSession->id));
    // Held in an optional because it is only assigned inside the try.
    std::optional<SuspendedCartSummary> parked;
    try {
        parked = co_await requireApi()->suspendCart(draft.lines, registerId, title,
                                                    draft.clientRequestId);
    } catch (...) {
        // The failure's change outcome is recorded with the stamp before rethrowing, so the
        // parking record reflects how far the failed request got.
        records_->parking.settle(changeOutcomeOf(std::current_exception()));
        throw;
    }
    // Only after a server answer are the stamp and the cart cleared; on failure the cart keeps its
    // lines.
    records_->parking.forget();
    cart_.clear();
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
    co_return std::move(*parked);
}

// Counts the loaded parked carts that mayHoldParking judges could hold the current cart under this
// title; 0 means none in the list as last loaded.
qsizetype AppController::parkedCartsHolding(const QString& title) const {
    const QList<CartLine> lines = cartLines();
    const QList<SuspendedCartSummary>& carts = records_->suspendedCarts;
    return std::count_if(carts.cbegin(), carts.cend(), [&](const SuspendedCartSummary& cart) {
        return mayHoldParking(cart, lines, title);
    });
}

// Treats the current cart as already parked without any server call: the stamp is dropped, the
// cart emptied and views notified.
void AppController::takeCartAsParked() {
    records_->parking.forget();
    cart_.clear();
    notify();
}

QCoro::Task<void> AppController::restoreSuspendedCart(SuspendedCartSummary summary) {
    if (!records_->currentRegister || !records_->cashSession) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل استعادة السلة."));
    }
    // A cart parked on another register is refused even if it appears in the list.
    if (summary.registerId != records_->currentRegister->id) {
        throw ApiException(QStringLiteral("هذه السلة مرتبطة بكاشي آخر."));
    }
    if (!cart_.isEmpty()) {
        throw ApiException(QStringLiteral("علّق أو أفرغ السلة الحالية أولًا."));
    }
    refuseWhileSalePending(pendingCartText);
    const qint64 registerId = records_->currentRegister->id;
    auto action =
        run<void>([this, summary, registerId] { return restoreSteps(summary, registerId); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::restoreSteps(SuspendedCartSummary summary, qint64 registerId) {
    // Reading the parked cart changes nothing on the server: whatever became of that read,
    // nothing was restored, and the user may simply try again.
    std::optional<SuspendedCartDetail> read;
    try {
        read = co_await requireApi()->getSuspendedCart(summary.id);
    } catch (const ApiException& failure) {
        // A failed read is marked as never sent, so it is not treated as a change whose result is
        // unknown.
        throw failure.reaching(RequestReach::BeforeSending);
    }
    const SuspendedCartDetail detail = std::move(*read);
    for (const SuspendedCartItem& item : detail.items) {
        // Any inactive product stops the restore before cart_ is touched.
        if (!item.product.isActive) {
            throw ApiException(QStringLiteral("تعذر الاستعادة: راجع توفر ") + item.product.name +
                               u'.');
        }
    }
    // Quantities are summed per product so stock is checked against the total, e.g. lines of 3 and
    // 4 of one product against stock 6.5 give 7 > 6.5 and are refused; the 0.000001 margin absorbs
    // floating-point error.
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
    cart_.clear();
    for (const SuspendedCartItem& item : detail.items) {
        cart_.push_back(std::make_shared<CartLine>(CartLine{
            .product = item.product,
            .quantity = item.quantity,
            .sourceScaleBarcode = item.sourceScaleBarcode,
            .scaleBarcodeProfileId = item.scaleBarcodeProfileId,
            .embeddedTotal = item.embeddedTotal,
        }));
    }
    // The failure is held rather than thrown so the list is still reloaded.
    std::exception_ptr deleteFailure;
    try {
        co_await requireApi()->discardSuspendedCart(summary.id);
    } catch (...) {
        deleteFailure = std::current_exception();
    }
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
    if (!deleteFailure) {
        co_return;
    }
    // A delete whose answer was lost may have gone through: a list read since that no longer
    // holds the parked cart says it did. Otherwise the cart keeps its lines, the parked copy its
    // place in the list, and the cashier is told to discard it.
    const QList<SuspendedCartSummary>& carts = records_->suspendedCarts;
    // A point-of-sale section still marked stale counts as the copy remaining, as does its id in
    // the reloaded list.
    const bool mayRemain =
        isSectionStale(DesktopRefreshSection::pointOfSale) ||
        std::any_of(carts.cbegin(), carts.cend(),
                    [&](const SuspendedCartSummary& cart) { return cart.id == summary.id; });
    if (!mayRemain) {
        co_return;
    }
    const QString text = parkedCopyMayRemainText(deleteFailure);
    try {
        // Rethrown to keep an ApiException's status and code under the new text; any other failure
        // carries only the text.
        std::rethrow_exception(deleteFailure);
    } catch (const ApiException& failure) {
        throw ApiException(text, failure.statusCode(), failure.code());
    } catch (...) {
        throw ApiException(text);
    }
}

// Without a register this returns silently, with no error.
QCoro::Task<void> AppController::discardSuspendedCart(SuspendedCartSummary summary) {
    if (!records_->currentRegister) {
        co_return;
    }
    const qint64 registerId = records_->currentRegister->id;
    auto action =
        run<void>([this, summary, registerId] { return discardSteps(summary, registerId); });
    co_await std::move(action);
}

// A failed delete throws here, before the list is reloaded.
QCoro::Task<void> AppController::discardSteps(SuspendedCartSummary summary, qint64 registerId) {
    co_await requireApi()->discardSuspendedCart(summary.id);
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
}
