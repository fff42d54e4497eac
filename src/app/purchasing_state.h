#pragma once

#include <QList>
#include <QString>

#include "app/refresh_load.h"
#include "models/purchase.h"
#include "models/supplier.h"

// Suppliers and purchases as their pages show them, with the suppliers page's remembered search.
// The controller owns it, sends every change and decides when a loader's answer is stored.
class PurchasingState {
public:
    const QList<Supplier>& suppliers() const { return suppliers_; }
    const QString& supplierSearch() const { return supplierSearch_; }
    const QList<PurchaseSummary>& purchases() const { return purchases_; }

    void rememberSupplierSearch(QString search) { supplierSearch_ = std::move(search); }
    RefreshLoad loadSuppliers(ApiClientPtr client, QString search = {});
    RefreshLoad loadPurchases(ApiClientPtr client);
    // The remembered search's suppliers.
    RefreshLoad refreshSuppliers(ApiClientPtr client);
    // The purchases page offers every active supplier, whatever the suppliers page last
    // searched.
    RefreshLoad refreshPurchases(ApiClientPtr client);
    void reset() { *this = PurchasingState(); }

private:
    QList<Supplier> suppliers_;
    QString supplierSearch_;
    QList<PurchaseSummary> purchases_;
};
