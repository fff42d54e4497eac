#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/purchase.h"
#include "models/supplier.h"

class AppController;

// Suppliers and purchases as their pages show them, with the suppliers page's remembered search,
// and their changes: a supplier saved, a payment into a supplier's account, a purchase recorded.
class PurchasingFeature {
public:
    explicit PurchasingFeature(AppController& controller) : controller_(controller) {}

    const QList<Supplier>& suppliers() const { return suppliers_; }
    const QString& supplierSearch() const { return supplierSearch_; }
    const QList<PurchaseSummary>& purchases() const { return purchases_; }
    // Every supplier, as the purchases page offers them, whatever the suppliers page searched.
    const QList<Supplier>& purchaseSuppliers() const { return purchaseSuppliers_; }

    // Loads the suppliers of a search, keeping the last error. The search is remembered before
    // anything is awaited, also when the load then fails: the background refresh repeats the
    // search the page last asked for.
    QCoro::Task<void> loadSuppliers(QString search = {});
    // Create, update and payment reload every supplier (empty search) and leave the remembered
    // search as it was.
    QCoro::Task<Recorded<NoAnswer>> createSupplier(QString name, std::optional<QString> phone,
                                                   std::optional<QString> address,
                                                   std::optional<QString> notes);
    QCoro::Task<Recorded<NoAnswer>> updateSupplier(Supplier supplier, QString name,
                                                   std::optional<QString> phone,
                                                   std::optional<QString> address,
                                                   std::optional<QString> notes, bool isActive);
    QCoro::Task<SupplierStatement> getSupplierStatement(Supplier supplier);
    // A cash payment needs the till's open cash session; it is refused before anything is sent.
    // The payment goes with the draft's request identifier (a new one when it has none), as
    // does the purchase.
    QCoro::Task<SupplierPayment> createSupplierPayment(Supplier supplier,
                                                       SupplierPaymentDraft payment);

    // The purchases, keeping the last error.
    QCoro::Task<void> loadPurchases();
    // Every supplier for the purchases page, keeping the last error; the suppliers page's list
    // and remembered search stay as they are.
    QCoro::Task<void> loadPurchaseSuppliers();
    // Records a purchase, then reloads the purchases and the product list of the empty search.
    QCoro::Task<Recorded<PurchaseResult>> createPurchase(PurchaseDraft purchase);

    // A supplier's save: a new one when `edited` is none; the list counts the suppliers like
    // the draft (the edited one only). After a lost answer every supplier is read: a new one
    // outside the search shown is seen only there.
    ChangeDescription<SupplierDraft, NoAnswer> supplierChange(std::optional<Supplier> edited);
    // A payment to `supplier`, found by its amount in the ledger `shownEntries` gives (the
    // statement shown, which is no list of this feature's).
    ChangeDescription<SupplierPaymentDraft, SupplierPayment> paymentChange(
        Supplier supplier, std::function<QList<SupplierLedgerEntry>()> shownEntries);
    ChangeDescription<PurchaseDraft, PurchaseResult> purchaseChange();

    // The remembered search's suppliers.
    RefreshLoad refreshSuppliers(ApiClientPtr client);
    // The purchases and the purchases page's suppliers.
    RefreshLoad refreshPurchases(ApiClientPtr client);
    void reset();

private:
    RefreshLoad fetchSuppliers(ApiClientPtr client, QString search);
    // Every supplier, for both pages' lists.
    RefreshLoad fetchEverySupplier(ApiClientPtr client);
    RefreshLoad fetchPurchaseSuppliers(ApiClientPtr client);
    RefreshLoad fetchPurchases(ApiClientPtr client);
    QCoro::Task<void> loadSupplierSteps(QString search);
    // Every supplier, as a supplier's change reloads them: the remembered search is kept, and
    // the next refresh brings it back.
    QCoro::Task<void> reloadAllSuppliers();
    QCoro::Task<Recorded<NoAnswer>> saveSupplierSteps(std::optional<Supplier> edited, QString name,
                                                      std::optional<QString> phone,
                                                      std::optional<QString> address,
                                                      std::optional<QString> notes, bool isActive);
    QCoro::Task<SupplierStatement> statementSteps(qint64 supplierId);
    QCoro::Task<SupplierPayment> paySupplierSteps(Supplier supplier, SupplierPaymentDraft payment,
                                                  std::optional<qint64> registerId,
                                                  std::optional<qint64> cashSessionId);
    QCoro::Task<void> reloadAfterSupplierPayment(SupplierPaymentMethod method);
    QCoro::Task<void> loadPurchaseSteps();
    QCoro::Task<Recorded<PurchaseResult>> purchaseSteps(PurchaseDraft purchase);

    AppController& controller_;
    QList<Supplier> suppliers_;
    QString supplierSearch_;
    QList<PurchaseSummary> purchases_;
    QList<Supplier> purchaseSuppliers_;
};
