#pragma once

// How the notices of a change name its record ("الإيداع 1000.00 دج", "الكاشية «POS-2»"), and how
// often a reloaded list shows a change, so that a page can tell after a lost answer whether the
// server holds it.

#include <QList>
#include <QString>

#include "models/administration.h"
#include "models/cash_movement.h"
#include "models/damage_draft.h"
#include "models/inventory.h"
#include "models/product_draft.h"
#include "models/purchase.h"
#include "models/scale_barcode.h"
#include "models/supplier.h"

namespace ChangeNames {

QString quoted(const QString& name);  // «name»
// "الإيداع 1000.00 دج", "المصروف 250.50 دج", "السحب 20.00 دج".
QString cashMovement(qint64 movementType, double amount);
// "تفعيل الكاشية «POS-2»" or "إيقاف الكاشية «POS-2»"; `record` is "الكاشية «POS-2»".
QString statusChange(const QString& record, bool isActive);
// "تم " + the change: "تم تفعيل الكاشية «POS-2»".
QString done(const QString& change);

}  // namespace ChangeNames

// Movements of the draft's type, amount (to the cent), category and note.
qsizetype countMovementsLike(const QList<CashMovement>& movements, const CashMovementDraft& draft);
// Tills with the draft's device code (codes are unique, in capitals).
qsizetype countTillsLike(const QList<ManagedRegister>& tills, const RegisterDraft& draft);
// Accounts with the draft's user name, letter case aside.
qsizetype countUsersLike(const QList<ManagedUser>& users, const UserDraft& draft);
// Suppliers named as the draft, with its phone, address, notes and state; `id` narrows it to
// the edited supplier.
qsizetype countSuppliersLike(const QList<Supplier>& suppliers, const SupplierDraft& draft,
                             std::optional<qint64> id = std::nullopt);
// Payments of that amount (to the cent) in a supplier's ledger.
qsizetype countPaymentsLike(const QList<SupplierLedgerEntry>& entries, double amount);
// Purchases from the draft's supplier, with its invoice number, line count and total.
qsizetype countPurchasesLike(const QList<PurchaseSummary>& purchases, const PurchaseDraft& draft);
// Counts of the draft's product to its quantity (to three decimals) with its reason.
qsizetype countAdjustmentsLike(const QList<InventoryAdjustment>& adjustments,
                               const InventoryDraft& draft);
// Write-offs of the draft's product, quantity (to three decimals), loss type and reason.
qsizetype countDamagesLike(const QList<DamageRecord>& records, const DamageDraft& draft);
// Profiles with the draft's name and layout; `id` narrows it to the edited profile.
qsizetype countProfilesLike(const QList<ScaleBarcodeProfile>& profiles,
                            const ScaleBarcodeProfileDraft& draft,
                            std::optional<qint64> id = std::nullopt);
// Products with the draft's name, SKU, barcode and sale price; `id` narrows it to the edited
// product.
qsizetype countProductsLike(const QList<Product>& products, const ProductDraft& draft,
                            std::optional<qint64> id = std::nullopt);
