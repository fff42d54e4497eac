/*
 * Supplier and purchase work of the desktop app: loading suppliers, purchases and the suppliers
 * offered for a purchase, saving suppliers, paying them, recording purchases and reading a
 * supplier's statement. Each public action hands its steps to the controller's run, and the steps
 * take the API client from the controller when they start. Loads end in applyWhenLoaded with a
 * RefreshLoad whose result replaces a member list. Saves then reload the lists they touched and
 * return that reload's failure next to the recorded answer, so a stored change is not turned into
 * a failed one by its reload. The ChangeDescription builders tie these saves to the page's change
 * flow, and reset empties every list and the remembered search.
 */
#include "app/purchasing_feature.h"

#include "api/api_purchases.h"
#include "api/api_suppliers.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "core/number_text.h"
#include "models/session.h"

QCoro::Task<void> PurchasingFeature::loadSuppliers(QString search) {
    // Remembered before anything is awaited, also when the load then fails: the background
    // refresh repeats the search the page last asked for.
    supplierSearch_ = search;
    // Loads pass false for clearLastError; the saves below use the run's default.
    auto action = controller_.run<void>([this, search] { return loadSupplierSteps(search); },
                                        /*clearLastError=*/false);
    co_await std::move(action);
}

// Filtered by the search: fetchSuppliers replaces only suppliers_, leaving the purchase page's
// list as it was.
QCoro::Task<void> PurchasingFeature::loadSupplierSteps(QString search) {
    auto loading = fetchSuppliers(controller_.requireApi(), search);
    co_await applyWhenLoaded(std::move(loading));
}

// Unfiltered: fetchEverySupplier replaces both suppliers_ and purchaseSuppliers_, so a saved
// supplier shows on both pages; it is the reload after each save and supplierChange's reload.
QCoro::Task<void> PurchasingFeature::reloadAllSuppliers() {
    auto loading = fetchEverySupplier(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<Recorded<NoAnswer>> PurchasingFeature::createSupplier(QString name,
                                                                  std::optional<QString> phone,
                                                                  std::optional<QString> address,
                                                                  std::optional<QString> notes) {
    // A new supplier is always sent active, and edited is empty so saveSupplierSteps creates
    // rather than updates.
    auto action = controller_.run<Recorded<NoAnswer>>([this, name, phone, address, notes] {
        return saveSupplierSteps(std::nullopt, name, phone, address, notes, true);
    });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> PurchasingFeature::updateSupplier(Supplier supplier, QString name,
                                                                  std::optional<QString> phone,
                                                                  std::optional<QString> address,
                                                                  std::optional<QString> notes,
                                                                  bool isActive) {
    // Only the id is taken from the given Supplier; every other field, isActive included, comes
    // from the arguments.
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, supplier, name, phone, address, notes, isActive] {
            return saveSupplierSteps(supplier, name, phone, address, notes, isActive);
        });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> PurchasingFeature::saveSupplierSteps(
    std::optional<Supplier> edited, QString name, std::optional<QString> phone,
    std::optional<QString> address, std::optional<QString> notes, bool isActive) {
    const ApiClientPtr client = controller_.requireApi();
    // The answer is read in full (a malformed one fails the save) and then dropped: the list
    // reloaded below shows the supplier as the server keeps it.
    if (edited) {
        auto update = ApiSuppliers::updateSupplier(*client, edited->id, name, phone, address, notes,
                                                   isActive);
        (void)co_await std::move(update);
    } else {
        auto creation = ApiSuppliers::createSupplier(*client, name, phone, address, notes);
        (void)co_await std::move(creation);
    }
    // Reached only after the save's answer arrived; the reload's failure is returned inside the
    // Recorded next to the saved answer instead of replacing it.
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::suppliers,
                                                [this] { return reloadAllSuppliers(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<SupplierStatement> PurchasingFeature::getSupplierStatement(Supplier supplier) {
    // The statement is only returned to the caller; nothing of it is stored in the feature.
    auto action = controller_.run<SupplierStatement>(
        [this, id = supplier.id] { return statementSteps(id); }, /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<SupplierStatement> PurchasingFeature::statementSteps(qint64 supplierId) {
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiSuppliers::getSupplierStatement(*client, supplierId);
}

QCoro::Task<SupplierPayment> PurchasingFeature::createSupplierPayment(
    Supplier supplier, SupplierPaymentDraft payment) {
    // The till and its cash session as they are now, before anything is awaited.
    std::optional<qint64> registerId;
    std::optional<qint64> cashSessionId;
    const SupplierPaymentMethod method = payment.method;
    // Only cash needs an open till: without a register or a cash session the ApiException is
    // thrown before run is reached, so nothing is sent; any other method leaves both ids empty.
    if (method == SupplierPaymentMethod::cash) {
        if (!controller_.till().currentRegister() || !controller_.till().cashSession()) {
            throw ApiException(QStringLiteral("افتح الصندوق قبل تسجيل دفع نقدي للمورد."));
        }
        registerId = controller_.till().currentRegister()->id;
        cashSessionId = controller_.till().cashSession()->id;
    }
    auto action =
        controller_.run<SupplierPayment>([this, supplier, payment, registerId, cashSessionId] {
            return paySupplierSteps(supplier, payment, registerId, cashSessionId);
        });
    const SupplierPayment recorded = co_await std::move(action);
    // Reached only after the payment is recorded; a throw from run skips the reloads, and the
    // reloads never change what is returned.
    co_await reloadAfterSupplierPayment(method);
    co_return recorded;
}

QCoro::Task<SupplierPayment> PurchasingFeature::paySupplierSteps(
    Supplier supplier, SupplierPaymentDraft payment, std::optional<qint64> registerId,
    std::optional<qint64> cashSessionId) {
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiSuppliers::createSupplierPayment(
        *client, supplier.id, payment.method, payment.amount, registerId, cashSessionId,
        payment.reference, payment.note, payment.clientRequestId);
}

// Best effort: the payment is recorded whatever happens here, so nothing is stored or thrown.
// Each reload stands on its own; the page hears of every one that brought new data or failed
// and left its list stale.
QCoro::Task<void> PurchasingFeature::reloadAfterSupplierPayment(SupplierPaymentMethod method) {
    // Without a client or a session nothing is reloaded.
    if (!controller_.api() || !controller_.session()) {
        co_return;
    }
    // The client is kept: if the login's client changes during an await, it no longer equals
    // controller_.api() and the movements reload and the notify below are skipped.
    const ApiClientPtr client = controller_.api();
    // A failure leaves the balance shown the one before the payment: its list is marked stale.
    auto suppliers = controller_.reloadBestEffort(DesktopRefreshSection::suppliers, client,
                                                  fetchEverySupplier(client));
    bool replaced = co_await std::move(suppliers);
    // The session is read again here, after the suppliers reload was awaited, since it may be gone
    // by then.
    const bool cashOfManager = method == SupplierPaymentMethod::cash && controller_.session() &&
                               UserRoles::managesShop(controller_.session()->role);
    if (cashOfManager && client == controller_.api()) {
        auto movements = controller_.reloadBestEffort(DesktopRefreshSection::cashMovements, client);
        // The movements reload is awaited before the or, so it runs even when suppliers already
        // brought new data; for example suppliers true and movements false still notifies.
        replaced = co_await std::move(movements) || replaced;
    }
    if (replaced && client == controller_.api()) {
        controller_.notify();
    }
}

QCoro::Task<void> PurchasingFeature::loadPurchases() {
    auto action =
        controller_.run<void>([this] { return loadPurchaseSteps(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> PurchasingFeature::loadPurchaseSteps() {
    auto loading = fetchPurchases(controller_.requireApi());
    co_await applyWhenLoaded(std::move(loading));
}

QCoro::Task<void> PurchasingFeature::loadPurchaseSuppliers() {
    // Fills only purchaseSuppliers_, the unfiltered list a purchase picks from, leaving the
    // supplier page's searched list alone.
    auto action = controller_.run<void>(
        [this] { return applyWhenLoaded(fetchPurchaseSuppliers(controller_.requireApi())); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<PurchaseResult>> PurchasingFeature::createPurchase(PurchaseDraft purchase) {
    auto action = controller_.run<Recorded<PurchaseResult>>(
        [this, purchase] { return purchaseSteps(purchase); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<PurchaseResult>> PurchasingFeature::purchaseSteps(PurchaseDraft purchase) {
    const ApiClientPtr client = controller_.requireApi();
    auto recording =
        ApiPurchases::createPurchase(*client, purchase.lines, purchase.notes, purchase.supplier.id,
                                     purchase.supplierInvoice, purchase.clientRequestId);
    const PurchaseResult result = co_await std::move(recording);
    // Recorded: from here on the purchase is reported as done, whatever the reloads meet.
    auto purchases = controller_.reloadAfterChange(DesktopRefreshSection::purchases,
                                                   [this] { return loadPurchaseSteps(); });
    // Reloads run one after the other, purchases first, then products.
    const Reloaded purchasesReload = co_await std::move(purchases);
    // Stock went up.
    auto products = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
        return controller_.catalogue().reloadEveryProduct();
    });
    const Reloaded productsReload = co_await std::move(products);
    // One failure is reported: the products reload's when it has one, otherwise the purchases
    // reload's.
    co_return Recorded<PurchaseResult>{
        result, productsReload.failure ? productsReload.failure : purchasesReload.failure};
}

ChangeDescription<SupplierDraft, NoAnswer> PurchasingFeature::supplierChange(
    std::optional<Supplier> edited) {
    ChangeDescription<SupplierDraft, NoAnswer> change;
    // edited decides create or update for every send of this description; an update sends the
    // draft's isActive, a creation ignores it.
    change.send = [this, edited](SupplierDraft draft) {
        if (edited) {
            return updateSupplier(*edited, draft.name, draft.phone, draft.address, draft.notes,
                                  draft.isActive);
        }
        return createSupplier(draft.name, draft.phone, draft.address, draft.notes);
    };
    change.changeName = [editing = edited.has_value()](const SupplierDraft& draft) {
        return (editing ? QStringLiteral("تعديل المورد ") : QStringLiteral("إضافة المورد ")) +
               ChangeNames::quoted(draft.name);
    };
    change.timesShown = [this, id = edited ? std::optional(edited->id)
                                           : std::nullopt](const SupplierDraft& draft) {
        // Counted against suppliers_ as last loaded, with the edited supplier's id, or none for a
        // new one.
        return countSuppliersLike(suppliers_, draft, id);
    };
    change.reload = [this] { return reloadAllSuppliers(); };
    return change;
}

ChangeDescription<SupplierPaymentDraft, SupplierPayment> PurchasingFeature::paymentChange(
    Supplier supplier, std::function<QList<SupplierLedgerEntry>()> shownEntries) {
    ChangeDescription<SupplierPaymentDraft, SupplierPayment> change;
    // Its reloads are best effort and store nothing: no failure of theirs comes back.
    change.send = [this, supplier](SupplierPaymentDraft draft) {
        // withoutReload wraps the send, and no reload is set here, unlike supplierChange and
        // purchaseChange.
        return withoutReload(createSupplierPayment(supplier, std::move(draft)));
    };
    // The supplier's name is copied into the lambda when the description is built.
    change.changeName = [name = supplier.name](const SupplierPaymentDraft& draft) {
        return QStringLiteral("دفعة ") + formatMoney(draft.amount) + QStringLiteral(" إلى ") + name;
    };
    // recordedText reuses a copy of changeName and prefixes it, so both texts name the payment the
    // same way.
    change.recordedText = [name = change.changeName](const SupplierPaymentDraft& draft,
                                                     const SupplierPayment&) {
        return QStringLiteral("تم تسجيل ") + name(draft);
    };
    change.timesShown = [shownEntries =
                             std::move(shownEntries)](const SupplierPaymentDraft& draft) {
        // shownEntries is called at each count, so the count follows the ledger the page shows at
        // that moment.
        return countPaymentsLike(shownEntries(), draft.amount);
    };
    return change;
}

ChangeDescription<PurchaseDraft, PurchaseResult> PurchasingFeature::purchaseChange() {
    ChangeDescription<PurchaseDraft, PurchaseResult> change;
    change.send = [this](PurchaseDraft draft) { return createPurchase(std::move(draft)); };
    change.changeName = [](const PurchaseDraft& draft) {
        return QStringLiteral("شراء بقيمة ") + formatMoney(purchaseTotal(draft.lines)) +
               QStringLiteral(" من ") + draft.supplier.name;
    };
    change.timesShown = [this](const PurchaseDraft& draft) {
        // Counted against purchases_ as last loaded.
        return countPurchasesLike(purchases_, draft);
    };
    change.reload = [this] { return loadPurchaseSteps(); };
    return change;
}

RefreshLoad PurchasingFeature::fetchSuppliers(ApiClientPtr client, QString search) {
    // A throw from getSuppliers ends the load before replaceWith, leaving suppliers_ as it was.
    QList<Supplier> suppliers = co_await ApiSuppliers::getSuppliers(*client, search);
    co_return replaceWith(suppliers_, std::move(suppliers));
}

RefreshLoad PurchasingFeature::fetchEverySupplier(ApiClientPtr client) {
    QList<Supplier> suppliers = co_await ApiSuppliers::getSuppliers(*client, QString());
    // Both lists are set from one answer in the same apply, so they hold the same suppliers
    // afterwards.
    co_return RefreshApply([this, suppliers = std::move(suppliers)] {
        suppliers_ = suppliers;
        purchaseSuppliers_ = suppliers;
    });
}

RefreshLoad PurchasingFeature::fetchPurchaseSuppliers(ApiClientPtr client) {
    QList<Supplier> suppliers = co_await ApiSuppliers::getSuppliers(*client, QString());
    co_return replaceWith(purchaseSuppliers_, std::move(suppliers));
}

RefreshLoad PurchasingFeature::fetchPurchases(ApiClientPtr client) {
    QList<PurchaseSummary> purchases = co_await ApiPurchases::getPurchases(*client);
    co_return replaceWith(purchases_, std::move(purchases));
}

RefreshLoad PurchasingFeature::refreshSuppliers(ApiClientPtr client) {
    // The background refresh repeats the last search asked, kept even when that load failed.
    return fetchSuppliers(std::move(client), supplierSearch_);
}

RefreshLoad PurchasingFeature::refreshPurchases(ApiClientPtr client) {
    // Purchases are fetched first, then the purchase suppliers, both through the same client.
    return inTurn([this, client] { return fetchPurchases(client); },
                  [this, client] { return fetchPurchaseSuppliers(client); });
}

void PurchasingFeature::reset() {
    // Clears the lists and the remembered search, so nothing of the previous data or search
    // carries into the next load.
    suppliers_.clear();
    supplierSearch_.clear();
    purchases_.clear();
    purchaseSuppliers_.clear();
}
