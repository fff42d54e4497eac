#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "core/api_exception.h"
#include "core/http_exchange.h"
#include "core/json.h"
#include "models/administration.h"
#include "models/cart_line.h"
#include "models/cash_movement.h"
#include "models/expiry.h"
#include "models/inventory.h"
#include "models/operations.h"
#include "models/period_report.h"
#include "models/product.h"
#include "models/product_draft.h"
#include "models/product_import.h"
#include "models/purchase.h"
#include "models/sale.h"
#include "models/sales_records.h"
#include "models/scale_barcode.h"
#include "models/session.h"
#include "models/supplier.h"
#include "models/suspended_cart.h"

// What a request sends besides its method and path. Built with the chainable setters, e.g.
// RequestOptions().withBody(body).allowingNoContent(). Deliberately not an aggregate, so that a
// temporary of it may be written inside co_await (the g++ 12 trap, docs/architecture.md).
class RequestOptions {
public:
    RequestOptions() {}

    RequestOptions withBody(Json json) const {
        RequestOptions copy = *this;
        copy.body = std::move(json);
        return copy;
    }
    RequestOptions allowingNoContent() const {
        RequestOptions copy = *this;
        copy.allowNoContent = true;
        return copy;
    }
    // A success answer's body is not read at all: operations that answer "done" only.
    RequestOptions ignoringBody() const {
        RequestOptions copy = *this;
        copy.allowNoContent = true;
        copy.ignoreBody = true;
        return copy;
    }
    RequestOptions withResponseTimeout(std::chrono::milliseconds limit) const {
        RequestOptions copy = *this;
        copy.responseTimeout = limit;
        return copy;
    }
    std::optional<Json> body;
    bool allowNoContent = false;
    bool ignoreBody = false;
    std::chrono::milliseconds responseTimeout{15000};
};

// The HTTP/JSON client of one login (or of one pairing): one server address, one device
// identity, and the bearer token once logged in. Every server operation goes through request().
class ApiClient : public QObject {
    Q_OBJECT

public:
    static constexpr const char* clientVersion = "0.15.0+34";

    // Throws ApiException when the address does not normalise; no connection pool is made then.
    ApiClient(const QString& serverUrl, QString deviceId, QString deviceName,
              QObject* parent = nullptr);
    ~ApiClient() override;

    static QString normalizeServerUrl(const QString& text);
    QUrl requestUri(const QString& path) const;
    QString deviceNameHeader() const;

    // The device headers and, when logged in, the bearer token, in the order every request
    // sends them; also given to the transfers and the stock stream.
    HeaderList identityHeaders() const;

    // The decoded JSON answer; for an empty answer, nothing when allowNoContent is set and an
    // empty object otherwise.
    QCoro::Task<std::optional<Json>> request(QByteArray method, QString path,
                                             RequestOptions options = {});
    // A picture's bytes by GET, the same way: within AnswerLimits::pictureBytes, no redirect
    // followed (a 3xx fails as any refusal does), the same failures. `progress` hears of the
    // body as it comes.
    QCoro::Task<QByteArray> fetchPicture(QString path, BodyProgress progress = {});
    QCoro::Task<void> checkHealth();

    // Aborts every request in flight, the stock stream included; the client is not used
    // afterwards.
    void close();
    bool isClosed() const { return exchanger_.isClosed(); }

    const QString& baseUrl() const { return baseUrl_; }
    const QString& deviceId() const { return deviceId_; }
    const QString& deviceName() const { return deviceName_; }
    const std::optional<QString>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<QString> token) { accessToken_ = std::move(token); }

    void setTimeouts(const ApiTimeouts& timeouts) { exchanger_.setTimeouts(timeouts); }
    const ApiTimeouts& timeouts() const { return exchanger_.timeouts(); }
    HttpExchanger& exchanger() { return exchanger_; }
    // The exchanges of this client, the stock stream's too (no limit is set on connections to
    // a server, so the long-lived stream never holds one a request waits for).
    HttpTransport* transport() { return transport_; }

    // Session and device (api_session.cpp).
    QCoro::Task<UserSession> login(QString username, QString password);
    QCoro::Task<void> logout();
    QCoro::Task<PairDeviceResult> pairDevice(QString code);
    QCoro::Task<QList<RegisterInfo>> getRegisters();
    QCoro::Task<std::optional<CashSession>> getCurrentCashSession(qint64 registerId);
    QCoro::Task<CashSession> openCashSession(qint64 registerId, double openingAmount);
    QCoro::Task<void> closeCashSession(qint64 cashSessionId, std::optional<QString> note,
                                       double countedAmount);

    // Products (api_products.cpp).
    QCoro::Task<QList<Product>> getProducts(QString search = {});
    QCoro::Task<ProductSearchPage> getProductPickerPage(qint64 page, qint64 pageSize,
                                                        QString search = {},
                                                        bool activeOnly = false,
                                                        bool trackStockOnly = false,
                                                        bool excludeTrackExpiry = false);
    // The picture's path, which carries its version (a replaced picture has a new one), and
    // its address on this client's server.
    static QString productImagePath(const Product& product);
    QString productImageUrl(const Product& product) const;

    // Product editing (api_product_editing.cpp).
    QCoro::Task<Product> createProduct(ProductDraft draft);
    QCoro::Task<Product> updateProduct(qint64 productId, ProductDraft draft);
    QCoro::Task<Json> generateProductBarcode();
    QCoro::Task<void> deleteProductImage(qint64 productId);

    // Suspended carts (api_suspended_carts.cpp).
    QCoro::Task<QList<SuspendedCartSummary>> getSuspendedCarts(qint64 registerId);
    QCoro::Task<SuspendedCartDetail> getSuspendedCart(qint64 id);
    // A new request identifier unless one is given: the one a parking whose answer was lost
    // went with, which the server answers with the cart it parked then.
    QCoro::Task<SuspendedCartSummary> suspendCart(
        QList<CartLine> lines, qint64 registerId, QString title,
        std::optional<QString> clientRequestId = std::nullopt);
    QCoro::Task<void> discardSuspendedCart(qint64 id);

    // Sales (api_sales.cpp).
    struct SaleRequest {
        QString clientRequestId;
        qint64 registerId = 0;
        qint64 cashSessionId = 0;
        QList<CartLine> lines;
        QList<SalePaymentDraft> payments;
        double cashReceived = 0;
        double discountAmount = 0;
    };
    QCoro::Task<SaleResult> createSale(SaleRequest sale);
    QCoro::Task<SaleDetails> getSale(qint64 saleId);

    // Scale labels and profiles (api_scale_barcodes.cpp).
    QCoro::Task<ScaleBarcodeResolution> resolveScaleBarcode(QString barcode);
    QCoro::Task<QList<ScaleBarcodeProfile>> getScaleBarcodeProfiles();
    QCoro::Task<ScaleBarcodeProfile> saveScaleBarcodeProfile(ScaleBarcodeProfileDraft profile);
    QCoro::Task<ScaleBarcodeResolution> testScaleBarcodeProfile(qint64 id, QString barcode);
    QCoro::Task<void> deleteScaleBarcodeProfile(qint64 id);

    // Suppliers and their accounts (api_suppliers.cpp).
    QCoro::Task<QList<Supplier>> getSuppliers(QString search = {});
    QCoro::Task<Supplier> createSupplier(QString name, std::optional<QString> phone,
                                         std::optional<QString> address,
                                         std::optional<QString> notes);
    QCoro::Task<Supplier> updateSupplier(qint64 supplierId, QString name,
                                         std::optional<QString> phone,
                                         std::optional<QString> address,
                                         std::optional<QString> notes, bool isActive);
    QCoro::Task<SupplierStatement> getSupplierStatement(qint64 supplierId);
    // The till and cash session go with cash payments only.
    QCoro::Task<SupplierPayment> createSupplierPayment(
        qint64 supplierId, SupplierPaymentMethod method, double amount,
        std::optional<qint64> registerId, std::optional<qint64> cashSessionId,
        std::optional<QString> reference, std::optional<QString> note,
        std::optional<QString> clientRequestId = std::nullopt);

    // Purchases (api_purchases.cpp).
    QCoro::Task<QList<PurchaseSummary>> getPurchases();
    QCoro::Task<PurchaseResult> createPurchase(
        QList<PurchaseLineDraft> items, std::optional<QString> notes, qint64 supplierId,
        std::optional<QString> supplierInvoice,
        std::optional<QString> clientRequestId = std::nullopt);

    // Cash movements (api_cash_movements.cpp). A movement carries its draft's request
    // identifier (a new one when it has none); an amount that is not finite is refused before
    // anything is sent.
    QCoro::Task<QList<CashMovement>> getCashMovements();
    QCoro::Task<CashMovement> createCashMovement(qint64 registerId, qint64 cashSessionId,
                                                 CashMovementDraft movement);

    // The store server's health, backups, safe restore, exports and support bundle
    // (api_operations.cpp). A backup name or data set that would not stay one path segment is
    // refused before anything is sent; the restore is sent once, never again by the client.
    QCoro::Task<OperationsStatus> getOperationsStatus();
    QCoro::Task<QList<BackupFile>> getOperationBackups();
    QCoro::Task<BackupFile> createManualBackup();
    QCoro::Task<RestoreStarted> startSafeRestore(BackupFile backup);
    // Saved into `folder` as they arrive (saveDownload); each returns the file's path.
    QCoro::Task<QString> saveOperationsExport(QString dataset, QString folder, QString name);
    QCoro::Task<QString> saveSupportBundle(QString folder, QString name);
    static QString uriComponent(const QString& text);
    static QString backupRestorePath(const QString& fileName);
    static QString operationsExportPath(const QString& dataset);
    // Batches by expiry and the damage log, over one request (api_expiry.cpp). A damage record
    // carries the given request identifier (a new one when none is given); a quantity that is
    // not finite is refused before anything is sent.
    QCoro::Task<ExpiryDashboard> getExpiryDashboard(ExpiryDashboardQuery query = {});
    QCoro::Task<DamageRecord> createDamageRecord(
        qint64 productId, double quantity, QString reason, qint64 reasonType,
        std::optional<qint64> stockBatchId, std::optional<QString> clientRequestId = std::nullopt);

    // The time that recorded purchases and payments carry; tests set a clock of their own.
    void setClock(std::function<Timestamp()> clock) { clock_ = std::move(clock); }
    Timestamp now() const { return clock_ ? clock_() : Timestamp::now(); }

    // Tills, users and trusted devices as the administrator manages them
    // (api_administration.cpp).
    QCoro::Task<QList<ManagedRegister>> getManagedRegisters();
    QCoro::Task<ManagedRegister> createRegister(QString name, QString deviceCode);
    QCoro::Task<void> setRegisterStatus(qint64 registerId, bool isActive);
    QCoro::Task<QList<ManagedUser>> getUsers();
    QCoro::Task<ManagedUser> createUser(UserDraft user);
    QCoro::Task<void> resetUserPassword(qint64 userId, QString newPassword);
    QCoro::Task<void> setUserStatus(qint64 userId, bool isActive);
    QCoro::Task<QList<RegisteredDevice>> getRegisteredDevices();
    QCoro::Task<PairingCode> createPairingCode(qint64 registerId);
    QCoro::Task<void> setDeviceStatus(qint64 deviceId, bool isActive);
    QCoro::Task<void> deleteRegisteredDevice(qint64 deviceId);
    // Stock counts (api_inventory.cpp).
    QCoro::Task<InventoryAdjustmentPage> getInventoryAdjustmentPage(InventoryAdjustmentQuery query);
    // A stock count records a stock movement and carries no request identifier.
    QCoro::Task<InventoryAdjustment> createInventoryAdjustment(qint64 productId, QString reason,
                                                               double actualQuantity);

    // Bulk product import (api_product_import.cpp). The server checks barcodes, creates the
    // products and reads and writes the workbooks; the client moves workbooks as bytes.
    QCoro::Task<ProductImportParseResponse> parseProductImportWorkbook(QByteArray bytes,
                                                                       QString fileName);
    QCoro::Task<ProductImportAnalyzeResponse> analyzeProductImport(QStringList barcodes);
    QCoro::Task<ProductImportCommitResponse> commitProductImport(bool createMissingCategories,
                                                                 QList<ProductImportRowModel> rows);
    QCoro::Task<QByteArray> buildProductImportTemplate(QList<ProductImportRowModel> rows);

    // Sales records (api_sales_records.cpp): the search, its spreadsheet and returns.
    // The search's parameters in the order they travel; the export sends the same without
    // "page" and "pageSize".
    using QueryParameters = QList<std::pair<QString, QString>>;
    static QueryParameters salesQuery(const SalesQuery& query);
    QCoro::Task<SalesPage> getSalesPage(SalesQuery query);
    QCoro::Task<QByteArray> exportSalesExcel(SalesFilters filters);
    QCoro::Task<SaleReturnResult> createSaleReturn(
        qint64 saleId, qint64 registerId, qint64 cashSessionId, QString reason,
        QList<SaleReturnLineDraft> items, std::optional<QString> clientRequestId = std::nullopt);

    // Period reports (api_reports.cpp): the report and its spreadsheet for the same query,
    // whose parameters travel as from, to, cashierId, registerId, paymentMethod (the last
    // three only when given).
    static QString periodReportPath(const QString& path, const ReportQuery& query);
    QCoro::Task<PeriodReport> getPeriodReport(ReportQuery query);
    QCoro::Task<QByteArray> exportPeriodReportExcel(ReportQuery query);

    // File transfers (api_transfers.cpp).
    // Multipart uploads and byte downloads: longer head limits than ordinary requests and
    // failure texts of their own. A picture may be 4 MiB at most, and must not be empty.
    static constexpr qsizetype maxProductImageBytes = 4 * 1024 * 1024;
    QCoro::Task<Product> uploadProductImage(QByteArray bytes, QString fileName, qint64 productId);
    QCoro::Task<Json> uploadWorkbook(QByteArray bytes, QString fileName);
    // GET of an application path (which may carry a query); the body as it came, even empty,
    // when it is at most maxBytes.
    QCoro::Task<QByteArray> download(QString path, qint64 maxBytes);
    // The same GET, its body written as it arrives into the file `name` of `folder`
    // (ExportFolder::File), so that no file waits in memory; the file has that name only once
    // the whole body came, and nothing is left after a failure. Returns the file's path.
    QCoro::Task<QString> saveDownload(QString path, qint64 maxBytes, QString folder, QString name);
    // The import's review workbook, built from a JSON body.
    QCoro::Task<QByteArray> postDownloadJson(Json body);
    // The largest file of each kind a download takes. A workbook of 267 sales is 18 KB and the
    // CSV of the same sales 30 KB; a support bundle is a small archive of texts.
    static constexpr qint64 maxWorkbookBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxCsvExportBytes = 256 * 1024 * 1024;
    static constexpr qint64 maxSupportBundleBytes = 64 * 1024 * 1024;

    static QString newGuid();
    // The request identifier a draft keeps for its retries, or a new one when it has none.
    static QString requestIdOf(const std::optional<QString>& kept);
    static QString dateValue(const QDate& date);

    // The path up to its first "?": messages never show the query.
    static QString displayPath(const QString& path);

    // Throws the "invalid_request_headers" failure when a header value is unsafe to send.
    void checkHeaders(const QString& displayPath) const;

    // The failure texts of an exchange that got no answer, with how far the request got.
    ApiException transportFailure(const TransportException& failure,
                                  const QString& displayPath) const;

    // The failure of an answer outside 200-299: the server's problem, in the user's words.
    static ApiException refusal(const HttpAnswer& answer, const QString& displayPath);

private:
    // What request and fetchPicture share: the address, the headers (`accept` first), the
    // exchange and its failures. Any status is an answer.
    QCoro::Task<HttpAnswer> send(QByteArray method, QString path, QByteArray accept,
                                 RequestOptions options, AnswerLimits limits,
                                 BodyProgress progress);
    ApiException transportFailureText(const TransportException& failure,
                                      const QString& displayPath) const;
    // A download's request, refused (ApiException) when its path or headers cannot be sent.
    OutgoingRequest downloadRequest(const QString& path) const;
    // Its success answer, the body kept or written to the sink.
    QCoro::Task<HttpAnswer> receiveDownload(OutgoingRequest request, QString path, qint64 maxBytes,
                                            QIODevice* successSink);

    QString baseUrl_;
    QString deviceId_;
    QString deviceName_;
    std::optional<QString> accessToken_;
    HttpTransport* transport_ = nullptr;
    HttpExchanger exchanger_;
    std::function<Timestamp()> clock_;
};
