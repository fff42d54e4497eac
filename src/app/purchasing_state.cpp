/*
 * Loaders for the suppliers and purchases lists. Each one fetches through the client it is given
 * and returns an apply that replaces one list, so nothing is stored until the caller runs that
 * apply.
 */
#include "app/purchasing_state.h"

#include "api/api_client.h"

RefreshLoad PurchasingState::loadSuppliers(ApiClientPtr client, QString search) {
    QList<Supplier> suppliers = co_await client->getSuppliers(search);
    co_return replaceWith(suppliers_, std::move(suppliers));
}

RefreshLoad PurchasingState::loadPurchases(ApiClientPtr client) {
    QList<PurchaseSummary> purchases = co_await client->getPurchases();
    co_return replaceWith(purchases_, std::move(purchases));
}

RefreshLoad PurchasingState::refreshSuppliers(ApiClientPtr client) {
    // Repeats the search last remembered through rememberSupplierSearch.
    return loadSuppliers(std::move(client), supplierSearch_);
}

RefreshLoad PurchasingState::refreshPurchases(ApiClientPtr client) {
    // Purchases first, then the empty search's suppliers; both lists are replaced together when
    // the apply runs.
    return inTurn([this, client] { return loadPurchases(client); },
                  [this, client] { return loadSuppliers(client); });
}
