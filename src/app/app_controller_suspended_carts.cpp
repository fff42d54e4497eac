#include <QHash>

#include "api/api_client.h"
#include "app/app_controller.h"
#include "app/app_controller_records.h"

namespace {

const QString pendingCartText =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");

}  // namespace

QCoro::Task<QList<SuspendedCartSummary>> AppController::fetchSuspendedCarts(qint64 registerId) {
    co_return co_await requireApi()->getSuspendedCarts(registerId);
}

QCoro::Task<void> AppController::reloadSuspendedCarts(qint64 registerId) {
    records_->suspendedCarts = co_await fetchSuspendedCarts(registerId);
}

QCoro::Task<void> AppController::loadSuspendedCarts() {
    if (!records_->currentRegister) {
        records_->suspendedCarts.clear();
        notify();
        co_return;
    }
    const qint64 registerId = records_->currentRegister->id;
    auto action = run<void>(
        [this, registerId]() -> QCoro::Task<void> {
            return [](AppController* self, qint64 id) -> QCoro::Task<void> {
                self->records_->suspendedCarts = co_await self->fetchSuspendedCarts(id);
            }(this, registerId);
        },
        /*clearLastError=*/false);
    co_await std::move(action);
}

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
    QList<CartLine> lines;
    for (const CartLinePtr& line : cart_) {
        lines.push_back(*line);
    }
    SuspendedCartSummary summary =
        co_await requireApi()->suspendCart(std::move(lines), registerId, title);
    cart_.clear();
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
    co_return summary;
}

QCoro::Task<void> AppController::restoreSuspendedCart(SuspendedCartSummary summary) {
    if (!records_->currentRegister || !records_->cashSession) {
        throw ApiException(QStringLiteral("افتح الصندوق قبل استعادة السلة."));
    }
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
        throw failure.reaching(RequestReach::BeforeSending);
    }
    const SuspendedCartDetail detail = std::move(*read);
    for (const SuspendedCartItem& item : detail.items) {
        if (!item.product.isActive) {
            throw ApiException(QStringLiteral("تعذر الاستعادة: راجع توفر ") + item.product.name +
                               u'.');
        }
    }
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
    co_await requireApi()->discardSuspendedCart(summary.id);
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
}

QCoro::Task<void> AppController::discardSuspendedCart(SuspendedCartSummary summary) {
    if (!records_->currentRegister) {
        co_return;
    }
    const qint64 registerId = records_->currentRegister->id;
    auto action =
        run<void>([this, summary, registerId] { return discardSteps(summary, registerId); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::discardSteps(SuspendedCartSummary summary, qint64 registerId) {
    co_await requireApi()->discardSuspendedCart(summary.id);
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this, registerId] {
        return reloadSuspendedCarts(registerId);
    });
    co_await std::move(reloading);
}
