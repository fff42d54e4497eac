/*
 * Builds the Arabic phrases that name a change in notices, and counts how many records of a
 * reloaded list match a draft, so a page can tell whether a change whose answer was lost reached
 * the server. Each count runs one predicate over the list through countOf. Money is compared to
 * the cent and quantities to the thousandth by rounding both sides, since a value read back from
 * the server need not equal the typed double exactly.
 */
#include "models/change_notices.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "models/administration_forms.h"

namespace {

// Both sides are rounded to whole cents before comparing: 12.344 and 12.336 both give 1234 and
// match, while 12.35 gives 1235 and does not.
bool sameCents(double a, double b) {
    return std::llround(a * 100) == std::llround(b * 100);
}

// Works like sameCents at three decimals: 1.2344 and 1.2336 both give 1234 and match.
bool sameThousandths(double a, double b) {
    return std::llround(a * 1000) == std::llround(b * 1000);
}

template <typename T, typename Predicate>
qsizetype countOf(const QList<T>& list, Predicate matches) {
    return std::count_if(list.cbegin(), list.cend(), matches);
}

}  // namespace

namespace ChangeNames {

QString quoted(const QString& name) {
    return QStringLiteral("«") + name + QStringLiteral("»");
}

// The definite article is prefixed to the type's label, followed by a space and the formatted
// amount.
QString cashMovement(qint64 movementType, double amount) {
    return QStringLiteral("ال") + cashMovementTypeLabel(movementType) + u' ' + formatMoney(amount);
}

QString statusChange(const QString& record, bool isActive) {
    return (isActive ? QStringLiteral("تفعيل ") : QStringLiteral("إيقاف ")) + record;
}

QString done(const QString& change) {
    return QStringLiteral("تم ") + change;
}

}  // namespace ChangeNames

qsizetype countMovementsLike(const QList<CashMovement>& movements, const CashMovementDraft& draft) {
    return countOf(movements, [&](const CashMovement& movement) {
        return movement.movementType == draft.movementType &&
               sameCents(movement.amount, draft.amount) && movement.category == draft.category &&
               movement.note.value_or(QString()) == draft.note.value_or(QString());
    });
}

qsizetype countTillsLike(const QList<ManagedRegister>& tills, const RegisterDraft& draft) {
    return countOf(tills, [&](const ManagedRegister& till) {
        // Device codes compare without regard to letter case, so a draft typed "pos-2" matches a
        // till stored as "POS-2".
        return till.deviceCode.compare(draft.deviceCode, Qt::CaseInsensitive) == 0;
    });
}

qsizetype countUsersLike(const QList<ManagedUser>& users, const UserDraft& draft) {
    return countOf(users, [&](const ManagedUser& user) {
        return user.username.compare(draft.username, Qt::CaseInsensitive) == 0;
    });
}

// With no id every supplier is a candidate. With an id, only the supplier with that id can match,
// and it still has to carry every field of the draft, its name compared exactly.
qsizetype countSuppliersLike(const QList<Supplier>& suppliers, const SupplierDraft& draft,
                             std::optional<qint64> id) {
    return countOf(suppliers, [&](const Supplier& supplier) {
        return (!id || supplier.id == *id) && supplier.name == draft.name &&
               supplier.phone == draft.phone && supplier.address == draft.address &&
               supplier.notes == draft.notes && supplier.isActive == draft.isActive;
    });
}

qsizetype countPaymentsLike(const QList<SupplierLedgerEntry>& entries, double amount) {
    return countOf(entries, [&](const SupplierLedgerEntry& entry) {
        // Purchase entries are skipped. Any other entry whose credit amount rounds to the same
        // cent counts, so two earlier payments of the same amount give 2.
        return !entry.isPurchase() && sameCents(entry.creditAmount, amount);
    });
}

qsizetype countPurchasesLike(const QList<PurchaseSummary>& purchases, const PurchaseDraft& draft) {
    // The draft's total is computed once by purchaseTotal, outside the predicate. A purchase then
    // matches on supplier name, invoice, number of lines and that total, not on the lines
    // themselves.
    const double total = purchaseTotal(draft.lines);
    return countOf(purchases, [&](const PurchaseSummary& purchase) {
        return purchase.supplierName == draft.supplier.name &&
               purchase.supplierInvoice == draft.supplierInvoice &&
               purchase.itemCount == draft.lines.size() && sameCents(purchase.totalAmount, total);
    });
}

qsizetype countAdjustmentsLike(const QList<InventoryAdjustment>& adjustments,
                               const InventoryDraft& draft) {
    return countOf(adjustments, [&](const InventoryAdjustment& adjustment) {
        // The adjustment's new quantity is compared, to three decimals, with the quantity the
        // draft counted.
        return adjustment.productName == draft.product.name &&
               sameThousandths(adjustment.newQuantity, draft.actualQuantity) &&
               adjustment.reason == draft.reason;
    });
}

qsizetype countDamagesLike(const QList<DamageRecord>& records, const DamageDraft& draft) {
    return countOf(records, [&](const DamageRecord& record) {
        return record.productName == draft.product.name &&
               sameThousandths(record.quantity, draft.quantity) &&
               record.reasonType == draft.reasonType && record.reason == draft.reason;
    });
}

qsizetype countProfilesLike(const QList<ScaleBarcodeProfile>& profiles,
                            const ScaleBarcodeProfileDraft& draft, std::optional<qint64> id) {
    return countOf(profiles, [&](const ScaleBarcodeProfile& profile) {
        // Every layout field must equal the draft's, so a profile that differs from it only in
        // priority or active state does not count.
        return (!id || profile.id == *id) && profile.name == draft.name &&
               profile.symbology == draft.symbology &&
               profile.prefixPattern == draft.prefixPattern &&
               profile.totalLength == draft.totalLength &&
               profile.pluStartPosition == draft.pluStartPosition &&
               profile.pluLength == draft.pluLength && profile.valueKind == draft.valueKind &&
               profile.valueStartPosition == draft.valueStartPosition &&
               profile.valueLength == draft.valueLength &&
               profile.valueDecimalPlaces == draft.valueDecimalPlaces &&
               profile.checksumMode == draft.checksumMode && profile.priority == draft.priority &&
               profile.isActive == draft.isActive;
    });
}

qsizetype countProductsLike(const QList<Product>& products, const ProductDraft& draft,
                            std::optional<qint64> id) {
    return countOf(products, [&](const Product& product) {
        // The sale price is compared to the cent, while name, SKU and barcode must be equal
        // exactly, letter case included.
        return (!id || product.id == *id) && product.name == draft.name &&
               product.sku == draft.sku && product.barcode == draft.barcode &&
               sameCents(product.salePrice, draft.salePrice);
    });
}
