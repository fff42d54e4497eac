#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "api/api_client_ptr.h"
#include "app/refresh_load.h"
#include "core/api_timeouts.h"
#include "core/header_list.h"
#include "models/models_fwd.h"
#include "models/product_image.h"  // the default arguments of the product saves
#include "models/refresh_section.h"
#include "services/local_settings.h"

class AdministrationState;
class ExpiryState;
class InventoryState;
class OperationsState;
class PurchasingState;
class ReportsState;
class SalesRecordsState;
class SettingsStore;
class QTimer;
class StockEventStream;
struct ProductStockStreamEvent;

// The one observable application state and the only way from the screens to the store server.
// Every change of state emits changed(). The operations live in several source files by
// concern (app_controller_*.cpp); this header is the one place that lists the state. It names
// the records only: a file that reads one includes its model's header (or its state's).
class AppController : public QObject {
    Q_OBJECT

public:
    static const QString unexpectedErrorText;  // "حدث خطأ غير متوقع."

    explicit AppController(SettingsStore& settingsStore, QObject* parent = nullptr);
    ~AppController() override;

    // Lifecycle (app_controller.cpp).
    QCoro::Task<void> initialize();
    void dispose();
    void clearError();

    // Session and device (app_controller_session.cpp).
    QCoro::Task<void> login(QString serverUrl, QString username, QString password);
    QCoro::Task<void> logout();
    QCoro::Task<PairDeviceResult> pairThisDevice(QString code, QString serverUrl);
    bool shouldOfferDevicePairing() const;

    // Tills and the cash session (app_controller_cash.cpp).
    QCoro::Task<void> openCash(double openingAmount);
    QCoro::Task<void> closeCash(double countedAmount, std::optional<QString> note = std::nullopt);
    // Reads the till again, keeping the last error: the active tills, the current till picked
    // again, its cash session and its parked carts. Unlike the background refresh it always
    // reads, and fails when a read fails.
    QCoro::Task<void> loadTill();

    // Product list and pictures (app_controller_products.cpp).
    QCoro::Task<void> searchProducts(QString text);
    QCoro::Task<void> refreshProducts();
    QCoro::Task<ProductSearchPage> loadProductPickerPage(qint64 page, qint64 pageSize,
                                                         QString search = {},
                                                         bool activeOnly = false,
                                                         bool trackStockOnly = false,
                                                         bool excludeTrackExpiry = false);
    std::optional<QString> productImageUrl(const Product& product) const;
    HeaderList productImageHeaders() const;

    // The cart (app_controller_cart.cpp). Synchronous and never throwing: a refusal stores its
    // text in errorMessage; every call notifies exactly once.
    void addToCart(const Product& product);
    void addMeasuredToCart(const Product& product, double weight,
                           std::optional<QString> sourceScaleBarcode = std::nullopt,
                           std::optional<qint64> scaleBarcodeProfileId = std::nullopt,
                           std::optional<double> embeddedTotal = std::nullopt);
    void changeQuantity(const CartLinePtr& line, double delta);
    void removeLine(const CartLinePtr& line);
    void clearCart();
    double subtotal() const;

    // Recording a sale (app_controller_sale.cpp).
    QCoro::Task<SaleResult> completeSale(CheckoutPayment payment);
    QCoro::Task<SaleDetails> getSaleDetails(qint64 saleId);

    // Suspended carts (app_controller_suspended_carts.cpp).
    QCoro::Task<void> loadSuspendedCarts();
    // A parking of the same cart retried in the same cash session after its answer was lost
    // goes with the same request identifier.
    QCoro::Task<SuspendedCartSummary> suspendCurrentCart(QString title);
    // How many listed parked carts may hold the cart as parking it under `title` sends it
    // (mayHoldParking): after a lost answer, the list shows the parking by what was sent.
    qsizetype parkedCartsHolding(const QString& title) const;
    // The list shows the cart parked although the answer was lost: the cart is emptied as a
    // recorded parking empties it, and the parking's identifier is forgotten.
    void takeCartAsParked();
    // When deleting the parked cart fails once its lines are in the cart, the cart keeps them,
    // the parked cart stays listed, and the stored failure tells the cashier to discard it,
    // unless a list read since shows the delete went through.
    QCoro::Task<void> restoreSuspendedCart(SuspendedCartSummary summary);
    QCoro::Task<void> discardSuspendedCart(SuspendedCartSummary summary);

    // Scale labels and profiles (app_controller_scale.cpp).
    QCoro::Task<ScaleBarcodeResolution> resolveScaleBarcode(QString barcode);
    QCoro::Task<void> loadScaleBarcodeProfiles();
    QCoro::Task<void> saveScaleBarcodeProfile(ScaleBarcodeProfileDraft profile);
    QCoro::Task<ScaleBarcodeResolution> testScaleBarcodeProfile(qint64 id, QString barcode);
    QCoro::Task<void> deleteScaleBarcodeProfile(qint64 id);

    // Product editing (app_controller_product_editing.cpp). The product list is reloaded after
    // every save, also when the save or its picture step failed.
    QCoro::Task<void> createProduct(ProductDraft draft,
                                    std::optional<ProductImagePayload> image = std::nullopt);
    QCoro::Task<void> updateProduct(Product product, ProductDraft draft,
                                    std::optional<ProductImagePayload> image = std::nullopt,
                                    bool removeImage = false);
    QCoro::Task<QString> generateProductBarcode();

    // Suppliers and their accounts (app_controller_suppliers.cpp). Create, update and payment
    // reload every supplier (empty search) and leave the remembered search as it was.
    QCoro::Task<void> loadSuppliers(QString search = {});
    // Every supplier, as a supplier's change reloads them: the remembered search is kept, and
    // the next refresh brings it back.
    QCoro::Task<void> loadAllSuppliers();
    QCoro::Task<void> createSupplier(QString name, std::optional<QString> phone,
                                     std::optional<QString> address, std::optional<QString> notes);
    QCoro::Task<void> updateSupplier(Supplier supplier, QString name, std::optional<QString> phone,
                                     std::optional<QString> address, std::optional<QString> notes,
                                     bool isActive);
    QCoro::Task<SupplierStatement> getSupplierStatement(Supplier supplier);
    // A cash payment needs the till's open cash session; it is refused before anything is sent.
    // The payment goes with the draft's request identifier (a new one when it has none), as
    // do the purchase, the movement, the damage and the return below.
    QCoro::Task<SupplierPayment> createSupplierPayment(Supplier supplier,
                                                       SupplierPaymentDraft payment);

    // Purchases (app_controller_purchases.cpp).
    QCoro::Task<void> loadPurchases();
    QCoro::Task<PurchaseResult> createPurchase(PurchaseDraft purchase);
    // Cash movements of the open cash session (app_controller_cash_movements.cpp). A movement
    // is refused before anything is sent while no till or no open cash session is current.
    QCoro::Task<void> loadCashMovements();
    QCoro::Task<CashMovement> createCashMovement(CashMovementDraft movement);
    // Tills, users and trusted devices (app_controller_administration.cpp). Once the server
    // has recorded a change, a failed reload afterwards is stored for the banner and does not
    // make the change look failed.
    QCoro::Task<void> loadManagedRegisters();
    QCoro::Task<void> createRegister(RegisterDraft till);
    QCoro::Task<void> setRegisterStatus(ManagedRegister till, bool isActive);
    QCoro::Task<void> loadUsers();
    QCoro::Task<void> createUser(UserDraft user);
    QCoro::Task<void> resetUserPassword(ManagedUser user, QString newPassword);
    QCoro::Task<void> setUserStatus(ManagedUser user, bool isActive);
    // Loads nothing unless the session is an administrator's.
    QCoro::Task<void> loadDevices();
    QCoro::Task<PairingCode> createPairingCode(qint64 registerId);
    QCoro::Task<void> setDeviceStatus(RegisteredDevice device, bool isActive);
    QCoro::Task<void> deleteRegisteredDevice(RegisteredDevice device);
    // Stock counts (app_controller_inventory.cpp). The load remembers its query before it
    // sends it, so that the background refresh repeats a load that failed. A count reloads
    // the given page of the log and the product list of the empty search; once the count is
    // recorded, a failed reload no longer fails it (its text becomes the stored error).
    QCoro::Task<void> loadInventoryAdjustments(InventoryAdjustmentQuery query);
    QCoro::Task<void> adjustInventory(Product product, InventoryAdjustmentQuery query,
                                      QString reason, double actualQuantity);

    // Bulk product import (app_controller_product_import.cpp). The four server steps keep the
    // last error and reload nothing; the picture upload and the product reload go to the
    // server directly, without the busy flag, and leave their failures to the import.
    QCoro::Task<ProductImportParseResponse> parseProductImportWorkbook(QByteArray bytes,
                                                                       QString fileName);
    QCoro::Task<ProductImportAnalyzeResponse> analyzeProductImport(QStringList barcodes);
    QCoro::Task<QByteArray> buildProductImportTemplate(QList<ProductImportRowModel> rows);
    QCoro::Task<ProductImportCommitResponse> commitProductImportBatch(
        bool createMissingCategories, QList<ProductImportRowModel> rows);
    QCoro::Task<void> uploadImportedProductImage(ProductImagePayload payload, qint64 productId);
    QCoro::Task<void> refreshProductsAfterImport();

    // The store server's health, backups, safe restore, exports and support bundle
    // (app_controller_operations.cpp). A recorded backup or restore is not made to look failed
    // by the reload after it; a restore is sent once per call and only for a listed backup;
    // exports and bundles are saved into the export folder and their full path returned.
    QCoro::Task<void> loadOperations();
    QCoro::Task<BackupFile> createManualBackup();
    QCoro::Task<RestoreStarted> startSafeRestore(BackupFile backup);
    QCoro::Task<QString> exportOperationsData(QString dataset);
    QCoro::Task<QString> createSupportBundle();
    // The local time as yyyyMMdd_HHmmss, which names the saved files.
    QString fileTimestamp() const;
    // Tests fix the local time that names saved files.
    void setLocalClock(std::function<QDateTime()> clock) { localClock_ = std::move(clock); }
    // Batches by expiry and the damage log (app_controller_expiry.cpp). The load remembers its
    // query before anything is sent, also when it then fails. A recorded damage reloads the
    // dashboard for the default query and the product list for the empty search; once the
    // server has recorded it, a failed reload is stored for the banner and does not fail it.
    QCoro::Task<void> loadExpiryDashboard(ExpiryDashboardQuery query);
    QCoro::Task<void> recordDamage(DamageDraft draft);

    // Sales records (app_controller_sales_records.cpp). The search remembers its query before
    // anything is sent, for the background refresh. A return first needs the till's open cash
    // session; once the server has recorded it, a failed product reload only shows in the
    // banner. The export is a direct call: no busy flag, no stored error.
    QCoro::Task<void> loadSalesPage(SalesQuery query);
    QCoro::Task<SaleReturnResult> returnSale(SaleDetails sale, SaleReturnDraft draft);
    QCoro::Task<QByteArray> exportSalesExcel(SalesFilters filters);
    static const QString returnNeedsOpenCashText;  // "افتح الصندوق قبل تنفيذ الإرجاع."

    // Period reports (app_controller_reports.cpp). The load remembers its query before
    // anything is sent, for the background refresh, and keeps the last error; a failed load
    // leaves the earlier report. The export is a direct call: no busy flag, no stored error.
    QCoro::Task<void> loadPeriodReport(ReportQuery query);
    QCoro::Task<QByteArray> exportPeriodReportExcel(ReportQuery query);

    // Background refresh of the visible page (app_controller_refresh.cpp): no busy flag, no
    // stored error, at most one notification, only when new data was applied. The answer is
    // applied only while the same login is current and no action started or ended meanwhile. A
    // stale section is refreshed even while an action runs, and its mark goes once a refresh
    // applies.
    QCoro::Task<void> refreshDesktopSection(DesktopRefreshSection section);
    // A section whose list may be missing a change the server recorded: the reloads after the
    // change failed ("قد لا تكون القائمة محدّثة" on its page).
    bool isSectionStale(DesktopRefreshSection section) const {
        return staleSections_.contains(section);
    }
    const QSet<DesktopRefreshSection>& staleSections() const { return staleSections_; }

    // State, read by the screens.
    bool initializing() const { return initializing_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& errorCode() const { return errorCode_; }
    const LocalSettings& settings() const { return settings_; }
    const ApiClientPtr& api() const { return api_; }
    const std::optional<UserSession>& session() const;
    const QList<RegisterInfo>& registers() const;
    const std::optional<RegisterInfo>& currentRegister() const;
    const std::optional<CashSession>& cashSession() const;
    const QList<Product>& products() const;
    const QList<SuspendedCartSummary>& suspendedCarts() const;
    const QList<ScaleBarcodeProfile>& scaleBarcodeProfiles() const;
    const Cart& cart() const { return cart_; }
    const std::optional<QString>& pendingSaleRequestId() const { return pendingSaleRequestId_; }
    const QString& productSearch() const { return productSearch_; }
    const QSet<DesktopRefreshSection>& refreshingSections() const { return refreshingSections_; }
    const QList<CashMovement>& cashMovements() const;
    // Each concern's state, owned here; only the controller changes it.
    const AdministrationState& administration() const;
    const PurchasingState& purchasing() const;
    const SalesRecordsState& salesRecords() const;
    const ReportsState& reports() const;
    const InventoryState& inventory() const;
    const ExpiryState& expiry() const;
    const OperationsState& operations() const;

    // Tests shrink every server time-out of the clients this controller makes.
    void setApiTimeouts(const ApiTimeouts& timeouts) { apiTimeouts_ = timeouts; }
    // Tests shorten the pause before the stock stream reconnects (2 s).
    void setStockReconnectDelay(std::chrono::milliseconds delay) { stockReconnectDelay_ = delay; }

signals:
    void changed();

protected:
    // The action wrapper: raises the one busy flag, clears the last error unless told to keep
    // it, stores the text and code of a failure, lowers the flag and rethrows.
    // Callers name the task before awaiting it: a lambda written inside co_await is destroyed
    // twice (the g++ 12 trap, docs/architecture.md).
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action, bool clearLastError = true);

    // The current login's client; "سجل الدخول أولًا." when logged out.
    ApiClientPtr requireApi() const;
    ApiClientPtr makeApiClient(const QString& serverUrl) const;
    void notify();

    // Replaces the product list from one answer. Answers of requests started earlier than the
    // one already applied are dropped, so a slow older search never replaces a newer one.
    QCoro::Task<void> reloadProducts(QString search, bool keepSearchText, bool syncCart);
    void synchronizeCartProductSnapshots();

    QCoro::Task<QList<SuspendedCartSummary>> fetchSuspendedCarts(qint64 registerId);
    QCoro::Task<void> reloadSuspendedCarts(qint64 registerId);
    QCoro::Task<void> refreshActiveRegisters();
    QCoro::Task<void> reloadScaleBarcodeProfiles();

    // The till state the sale page shows, loaded with one client: the active tills, the till
    // picked again among them, its cash session and, when open, its suspended carts
    // (app_controller_records.h).
    struct TillState;
    static std::optional<RegisterInfo> pickRegister(const QList<RegisterInfo>& registers,
                                                    std::optional<qint64> previousId);
    QCoro::Task<TillState> loadTillState(ApiClientPtr client);
    void applyTillState(TillState state);

    // A section's loader fetches with the remembered client and hands back what to apply;
    // nothing when the section has nothing to load in the present state.
    using RefreshLoader = std::function<RefreshLoad(ApiClientPtr client)>;
    RefreshLoader refreshLoader(DesktopRefreshSection section);
    RefreshLoad refreshPointOfSale(ApiClientPtr client);
    RefreshLoad refreshProductList(ApiClientPtr client);
    RefreshLoad refreshScaleBarcodeProfiles(ApiClientPtr client);
    RefreshLoad refreshCashMovements(ApiClientPtr client);
    RefreshLoad refreshManagedRegisters(ApiClientPtr client);
    RefreshLoad refreshDevices(ApiClientPtr client);
    // Applies a product list answer unless an answer to a later request was applied already.
    bool applyProductList(quint64 request, QList<Product> products);

    void startProductStockSync();
    void stopProductStockSync();

    // Record, then reload: once the server has recorded a change, a reload that fails must not
    // make the change look failed (the user would record it again). A failed reload marks the
    // section of the list it fills stale and is tried once more at once; when that fails too,
    // its failure is stored for the banner, as the action wrapper would store it, and the
    // section stays stale until a reload or refresh of it succeeds.
    QCoro::Task<void> reloadAfterChange(DesktopRefreshSection section,
                                        std::function<QCoro::Task<void>()> reload);
    // Stores a failure's text and code: an ApiException's own, any other the unexpected text.
    void storeFailure(std::exception_ptr failure);

private:
    QCoro::Task<void> loginSteps(QString serverUrl, QString username, QString password);
    QCoro::Task<PairDeviceResult> pairingSteps(QString code, QString serverUrl);
    void resetSessionState();
    void refuseCartChange(const QString& text);
    // A copy of the cart's lines as they are now, for a request.
    QList<CartLine> cartLines() const;
    QCoro::Task<void> saveProductSteps(std::optional<Product> edited, ProductDraft draft,
                                       std::optional<ProductImagePayload> image, bool removeImage);
    // The product a create whose answer was lost made, when the server lists it; nothing on
    // any failure of the search.
    QCoro::Task<std::optional<Product>> findCreatedProduct(ApiClientPtr client, ProductDraft draft);
    QCoro::Task<QString> generateBarcodeSteps();
    QCoro::Task<SaleResult> saleSteps(CheckoutPayment payment, std::shared_ptr<bool> answered);
    QCoro::Task<SuspendedCartSummary> suspendSteps(QString title, qint64 registerId);
    QCoro::Task<void> restoreSteps(SuspendedCartSummary summary, qint64 registerId);
    QCoro::Task<void> discardSteps(SuspendedCartSummary summary, qint64 registerId);
    // Refuses, like a cart change, while a sale awaits verification: the text is stored for the
    // banner, one notification, and the refusal is thrown to the caller.
    void refuseWhileSalePending(const QString& text);
    QCoro::Task<void> loadSupplierSteps(QString search);
    QCoro::Task<void> saveSupplierSteps(std::optional<Supplier> edited, QString name,
                                        std::optional<QString> phone,
                                        std::optional<QString> address,
                                        std::optional<QString> notes, bool isActive);
    QCoro::Task<SupplierPayment> paySupplierSteps(Supplier supplier, SupplierPaymentDraft payment,
                                                  std::optional<qint64> registerId,
                                                  std::optional<qint64> cashSessionId);
    QCoro::Task<void> reloadAfterSupplierPayment(SupplierPaymentMethod method);
    QCoro::Task<void> reloadAllSuppliers();
    QCoro::Task<void> loadPurchaseSteps();
    QCoro::Task<PurchaseResult> purchaseSteps(PurchaseDraft purchase);
    QCoro::Task<CashMovement> cashMovementSteps(CashMovementDraft movement, qint64 registerId,
                                                qint64 cashSessionId);
    QCoro::Task<void> reloadCashMovements();
    QCoro::Task<void> reloadManagedRegisters();
    // After a recorded till change: the managed tills, then the active tills with the current
    // till picked again, each reloaded (and tried again) on its own section.
    QCoro::Task<void> reloadAfterRegisterChange();
    QCoro::Task<void> reloadUsers();
    QCoro::Task<void> reloadDevices();
    QCoro::Task<void> registerSteps(RegisterDraft till);
    QCoro::Task<void> registerStatusSteps(qint64 registerId, bool isActive);
    QCoro::Task<void> userSteps(UserDraft user);
    QCoro::Task<void> userStatusSteps(qint64 userId, bool isActive);
    QCoro::Task<void> deviceListSteps();
    QCoro::Task<void> deviceStatusSteps(qint64 deviceId, bool isActive);
    QCoro::Task<void> deviceDeletionSteps(qint64 deviceId);
    QCoro::Task<void> damageSteps(DamageDraft draft);

    // Operations (app_controller_operations.cpp).
    QCoro::Task<void> reloadOperations();
    QCoro::Task<BackupFile> manualBackupSteps();
    QCoro::Task<RestoreStarted> restoreSteps(BackupFile backup);
    QCoro::Task<QString> exportSteps(QString dataset);
    QCoro::Task<QString> supportBundleSteps();
    // A restore ended on the server: every list loaded before may show data it no longer
    // holds. They are marked stale and refreshed, in turn, once no action runs.
    void reloadAfterRestore();
    QCoro::Task<void> refreshStaleSections();
    std::function<QDateTime()> localClock_;
    bool restoreSending_ = false;
    QMetaObject::Connection restoreReloadWait_;

    SettingsStore& settingsStore_;
    ApiTimeouts apiTimeouts_;
    bool disposed_ = false;

    bool initializing_ = true;
    bool busy_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> errorCode_;
    LocalSettings settings_ = LocalSettings::placeholder();
    ApiClientPtr api_;
    // The session, tills, cash session and lists the controller keeps itself, behind a pointer
    // so that this header names their records only (app_controller_records.h).
    struct Records;
    std::unique_ptr<Records> records_;
    Cart cart_;
    std::optional<QString> pendingSaleRequestId_;
    QString productSearch_;

    std::unique_ptr<AdministrationState> administration_;
    std::unique_ptr<PurchasingState> purchasing_;
    std::unique_ptr<SalesRecordsState> salesRecords_;
    std::unique_ptr<ReportsState> reports_;
    std::unique_ptr<InventoryState> inventory_;
    std::unique_ptr<ExpiryState> expiry_;
    std::unique_ptr<OperationsState> operations_;
    QCoro::Task<SaleReturnResult> returnSteps(SaleDetails sale, SaleReturnDraft draft,
                                              qint64 registerId, qint64 cashSessionId);

    QSet<DesktopRefreshSection> refreshingSections_;
    QSet<DesktopRefreshSection> staleSections_;
    // Moves when an action (or a logout) starts and when it ends: a background refresh applies
    // its answer only when it has not moved while the answer was loading.
    quint64 actionGeneration_ = 0;

    quint64 productRequestsStarted_ = 0;
    quint64 productAnswerApplied_ = 0;

    // Live stock stream (app_controller_stock_sync.cpp). Each run of the sync has its own
    // generation; its stream, reconnect timer and callbacks do nothing once it has moved on.
    void connectProductStockSync(quint64 generation);
    void scheduleProductStockReconnect(quint64 generation);
    void applyProductStockEvent(const ProductStockStreamEvent& event);
    QCoro::Task<void> reloadProductsForCurrentSearch();
    QPointer<StockEventStream> stockStream_;
    QPointer<QTimer> stockReconnectTimer_;
    quint64 stockSyncGeneration_ = 0;
    std::chrono::milliseconds stockReconnectDelay_{2000};
};

template <typename T>
QCoro::Task<T> AppController::run(std::function<QCoro::Task<T>()> action, bool clearLastError) {
    ++actionGeneration_;
    busy_ = true;
    if (clearLastError) {
        errorMessage_.reset();
        errorCode_.reset();
    }
    notify();

    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    // An answer may come after the controller has gone (a window closed mid-request): then
    // nothing of it is touched again.
    const QPointer<AppController> alive(this);
    try {
        QCoro::Task<T> task = action();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            result = co_await std::move(task);
        }
    } catch (...) {
        failure = std::current_exception();
        if (alive) {
            storeFailure(failure);
        }
    }

    if (!alive) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        if constexpr (!std::is_void_v<T>) {
            co_return std::move(*result);
        } else {
            co_return;
        }
    }
    ++actionGeneration_;
    busy_ = false;
    notify();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result);
    }
}
