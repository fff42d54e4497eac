#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "core/json.h"
#include "demo_data.h"
#include "faults.h"
#include "http_server.h"

namespace store_server {

struct StoreServerOptions {
    quint16 port = 5088;          // 0: any free port
    bool dropFirstSale = false;   // the first recorded sale's answer is cut off
    bool testEndpoints = false;   // GET /api/_test/sales-count, POST/DELETE /api/_test/faults
    bool requirePairing = false;  // unknown devices are refused at login
    bool verbose = false;         // one line per request on stderr
    QString pairingCode;          // empty: a random six-digit code
    // Operations: where backups are written (empty: a temporary folder of this run) and how
    // long each state of a safe restore lasts.
    QString backupFolder;
    int restoreStepMs = 1500;
    // Faults for the next recorded request of a route, in order (--fault).
    QList<Fault> faults;
    // User name to password; a demo user left out keeps the password the README gives.
    QHash<QString, QString> passwords;

    static constexpr const char* passwordVariablePrefix = "ORVANE_DEMO_PASSWORD_";

    // Reads the command line (without the program name); on a mistake returns nothing and
    // sets `error`.
    static std::optional<StoreServerOptions> parse(const QStringList& arguments, QString* error);
    static QString usage();
    // ORVANE_DEMO_PASSWORD_<USER NAME IN CAPITALS>, for each such variable that is not empty;
    // the demo user names are in lower case.
    static QHash<QString, QString> passwordsFromEnvironment(const QProcessEnvironment& environment);
};

// The stand-in store server: the demo shop in memory behind the HTTP routes the client uses.
// Everything it knows is lost when it stops.
class StoreServer : public QObject {
    Q_OBJECT

public:
    explicit StoreServer(StoreServerOptions options, QObject* parent = nullptr);
    ~StoreServer() override;

    // Listens on 127.0.0.1 at the options' port.
    bool start(QString* error = nullptr);
    quint16 port() const;
    QString baseUrl() const;

    const QString& pairingCode() const { return pairingCode_; }
    // Sales recorded by clients since start; the demo history is not counted.
    int salesCount() const { return static_cast<int>(sales_.size()) - demoSaleCount_; }
    int demoSaleCount() const { return demoSaleCount_; }
    int openStreamCount() const;
    const DemoData& data() const { return data_; }
    // Cash moved in or out of a till's session: expenses, deposits and withdrawals recorded at
    // the till (types 1 to 3) and cash payments to suppliers (type 4).
    struct CashMovementRecord {
        qint64 id = 0;
        qint64 cashSessionId = 0;
        qint64 registerId = 0;
        int movementType = 1;
        double amount = 0;
        QString category;
        std::optional<QString> note;
        qint64 userId = 0;
        QString createdAtUtc;
        Json answer;  // the first answer, with "wasAlreadyProcessed" false
    };
    const QList<CashMovementRecord>& cashMovements() const { return cashMovements_; }
    // Requests recorded under a request identifier of their own since start: sales, suspended
    // carts, cash movements, purchases, supplier payments, damages and returns. A repeated
    // identifier adds nothing.
    qsizetype requestIdsRecorded() const {
        return saleByRequestId_.size() + suspendedByRequestId_.size() +
               cashMovementByRequestId_.size() + purchaseByRequestId_.size() +
               paymentByRequestId_.size() + damageByRequestId_.size() + returnByRequestId_.size();
    }
    void setStreamKeepAliveInterval(int ms);
    // Operations (store_operations.cpp): the folder the backups are written to.
    QString backupFolder() const;

    // Answers one request; the HTTP layer calls it, tests may too.
    HttpResponse handle(const HttpRequest& request);
    // A fault for the next request of its route that is recorded (answered with success).
    void addFault(Fault fault) { faults_.add(std::move(fault)); }
    void clearFaults() { faults_.clear(); }

signals:
    // A pairing used the code up; this is the next one.
    void pairingCodeChanged(const QString& code);

private:
    struct Device {
        qint64 id = 0;
        QString deviceId;
        QString name;
        std::optional<qint64> registerId;
        bool isActive = true;
        QString pairedAtUtc;
        QString lastSeenAtUtc;
    };
    struct Session {
        QString token;
        qint64 userId = 0;
        qint64 deviceRecordId = 0;
        QString deviceId;
        QString expiresAtUtc;
        qint64 expiresAtMs = 0;
    };
    struct CashSessionRecord {
        qint64 id = 0;
        qint64 registerId = 0;
        qint64 userId = 0;
        QString openedAtUtc;
        double openingAmount = 0;
        bool open = true;
        QString closedAtUtc;
        double countedAmount = 0;
        std::optional<QString> note;
        double cashSales = 0;
        double cashMovementsNet = 0;  // the session's cash movements, counted when it closes
        double cashReturns = 0;       // paid back in cash for returns
    };
    struct Line {
        qint64 productId = 0;
        double quantity = 0;
        std::optional<QString> sourceScaleBarcode;
        std::optional<qint64> scaleBarcodeProfileId;
        std::optional<double> embeddedTotal;
        // The product's terms when it was sold: later price changes leave the sale alone.
        double unitPrice = 0;
        std::optional<double> unitCost;
        double priceBasisQuantity = 1;
    };
    struct Payment {
        int method = 1;
        double amount = 0;
    };
    struct SaleRecord {
        qint64 id = 0;
        QString saleNumber;
        QString soldAtUtc;
        qint64 userId = 0;
        qint64 registerId = 0;
        qint64 cashSessionId = 0;
        QList<Line> lines;
        QList<qint64> itemIds;
        QList<double> lineTotals;
        QList<Payment> payments;
        double subtotal = 0;
        double discountAmount = 0;
        double total = 0;
        double cashReceived = 0;
        double changeDue = 0;
        Json result;                       // the first answer, with "wasAlreadyProcessed" false
        QDateTime soldAt;                  // soldAtUtc as a time, for searching and sorting
        QList<double> returnedQuantities;  // per line
        double returnedAmount = 0;
    };
    struct ReturnLine {
        qint64 saleItemId = 0;
        qint64 productId = 0;
        double quantity = 0;
        double amount = 0;
        std::optional<double> unitCost;
    };
    struct ReturnRecord {
        qint64 id = 0;
        QString returnNumber;
        qint64 saleId = 0;
        QString returnedAtUtc;
        qint64 userId = 0;
        qint64 registerId = 0;
        qint64 cashSessionId = 0;
        QString reason;
        QList<ReturnLine> lines;
        double totalAmount = 0;
        Json result;
    };
    // The filters of a sales search as the query gives them.
    struct SalesFilter {
        QDate from;
        QDate to;
        QString search;
        std::optional<qint64> cashierId;
        std::optional<qint64> registerId;
        std::optional<qint64> status;
        std::optional<qint64> paymentMethod;
        std::optional<double> minAmount;
        std::optional<double> maxAmount;
        std::optional<qint64> measureMode;
        QString sort;
    };
    struct SuspendedCart {
        qint64 id = 0;
        QString title;
        qint64 registerId = 0;
        qint64 userId = 0;
        QString createdAtUtc;
        QList<Line> lines;
    };
    // A one-time code made on the devices page: it pairs one device with its till.
    struct PairingOffer {
        QString code;
        qint64 registerId = 0;
        QString expiresAtUtc;
        qint64 expiresAtMs = 0;
    };
    struct Reading {  // a scanned code read by the profiles
        bool matched = false;
        bool isScaleBarcode = false;
        std::optional<QString> message;
        const DemoProduct* product = nullptr;
        std::optional<double> quantity;
        std::optional<double> embeddedTotal;
        const DemoScaleProfile* profile = nullptr;
        std::optional<QString> plu;
        QString barcode;
    };

    // The route table (store_server.cpp): method, path pattern, roles and handler per row.
    struct Route;
    struct RouteCall;
    static std::span<const Route> routeTable();
    // The request's row, its token and role checked before anything else of it is read.
    HttpResponse route(const HttpRequest& request);
    // A recorded request's answer as the fault has it; a failing reload is armed for later.
    void playFault(const Fault& fault, const HttpRequest& request, HttpResponse& response);
    // POST {"fault": "METHOD /path=kind"} adds a fault; DELETE clears them all.
    HttpResponse faultRoute(const HttpRequest& request);
    const Session& authenticate(const HttpRequest& request);
    void requireRole(const Route& route, const Session& session) const;

    // Session, tills and cash (store_server.cpp).
    HttpResponse health() const;
    HttpResponse pair(const HttpRequest& request);
    HttpResponse login(const HttpRequest& request);
    HttpResponse logout(const Session& session);
    HttpResponse registers() const;
    HttpResponse currentCashSession(const HttpRequest& request) const;
    HttpResponse openCashSession(const HttpRequest& request, const Session& session);
    HttpResponse closeCashSession(qint64 id, const HttpRequest& request);

    // Catalogue and scale labels (store_catalogue.cpp).
    HttpResponse products(const HttpRequest& request) const;
    HttpResponse pickerPage(const HttpRequest& request) const;
    HttpResponse productImage(qint64 id) const;
    HttpResponse scaleProfiles() const;
    HttpResponse resolve(const HttpRequest& request, std::optional<qint64> onlyProfile) const;
    Reading read(const QString& barcode, const DemoScaleProfile* onlyProfile) const;
    Reading readWithProfile(const QString& code, const DemoScaleProfile& profile) const;
    static bool fitsProfile(const QString& code, const DemoScaleProfile& profile);
    Json productJson(const DemoProduct& product) const;
    static Json profileJson(const DemoScaleProfile& profile);
    Json readingJson(const Reading& reading) const;

    // Product editing and pictures (store_product_editing.cpp).
    // The catalogue values of a create or update body, checked; a new product's opening stock
    // as its stock quantity.
    DemoProduct readProductFields(const Json& body, bool creating) const;
    void requireUnique(const DemoProduct& fields, std::optional<qint64> exceptId) const;
    // Copies the catalogue values; the id, stock and picture stay.
    static void applyProductFields(DemoProduct& product, const DemoProduct& fields);
    // A new product from the fields of a create body or an import row: checked, unique, given
    // the next id and its opening stock, and stored.
    const DemoProduct& addProduct(const Json& fields);
    HttpResponse createProduct(const HttpRequest& request);
    HttpResponse updateProduct(qint64 id, const HttpRequest& request);
    HttpResponse generateProductBarcode();
    HttpResponse uploadProductImage(qint64 id, const HttpRequest& request);
    HttpResponse deleteProductImage(qint64 id);

    // Scale profile editing (store_scale_profiles.cpp).
    DemoScaleProfile readProfileBody(const HttpRequest& request) const;
    void requireUniqueProfileName(const QString& name, qint64 exceptId) const;
    HttpResponse createScaleProfile(const HttpRequest& request);
    HttpResponse updateScaleProfile(qint64 id, const HttpRequest& request);
    HttpResponse deleteScaleProfile(qint64 id);
    DemoScaleProfile* findProfile(qint64 id);

    // Sales, suspended carts, the stock stream (store_sales.cpp).
    HttpResponse createSale(const HttpRequest& request, const Session& session);
    HttpResponse saleDetails(qint64 id) const;
    HttpResponse suspendedCarts(const HttpRequest& request) const;
    HttpResponse suspendedCart(qint64 id) const;
    HttpResponse suspendCart(const HttpRequest& request, const Session& session);
    HttpResponse discardSuspendedCart(qint64 id);
    HttpResponse stockEvents(const Session& session) const;
    // Reads and checks the lines of a sale or a suspended cart.
    QList<Line> readLines(const Json& body, bool forSale) const;
    double lineTotal(const Line& line) const;
    Json suspendedSummaryJson(const SuspendedCart& cart) const;
    void announceStock(const QList<qint64>& productIds);

    // Suppliers and their accounts (store_suppliers.cpp).
    HttpResponse suppliers(const HttpRequest& request) const;
    HttpResponse createSupplier(const HttpRequest& request);
    HttpResponse updateSupplier(qint64 id, const HttpRequest& request);
    HttpResponse supplierStatement(qint64 id) const;
    HttpResponse createSupplierPayment(qint64 id, const HttpRequest& request,
                                       const Session& session);
    Json supplierJson(const DemoSupplier& supplier) const;
    double supplierPurchasesTotal(qint64 supplierId) const;
    double supplierPaymentsTotal(qint64 supplierId) const;
    DemoSupplier* findSupplier(qint64 id);
    const DemoSupplier* findSupplier(qint64 id) const;

    // Purchases and the batches they open (store_purchases.cpp).
    HttpResponse purchases(const HttpRequest& request) const;
    HttpResponse createPurchase(const HttpRequest& request, const Session& session);
    Json purchaseSummaryJson(const DemoPurchase& purchase) const;

    // Batches by expiry and the damage log (store_expiry.cpp).
    HttpResponse expiryDashboard(const HttpRequest& request) const;
    HttpResponse createDamage(const HttpRequest& request, const Session& session);
    Json batchJson(const DemoBatch& batch) const;
    Json damageJson(const DemoDamage& damage) const;
    bool damageMatches(const DemoDamage& damage, const HttpRequest& request) const;

    // Cash movements (store_cash_movements.cpp).
    const CashMovementRecord& recordCashMovement(const CashSessionRecord& session, int movementType,
                                                 double amount, const QString& category,
                                                 const std::optional<QString>& note, qint64 userId);
    HttpResponse cashMovementList(const HttpRequest& request) const;
    Json cashMovementJson(const CashMovementRecord& movement) const;
    HttpResponse createCashMovement(const HttpRequest& request, const Session& session);
    // Deposits less expenses, withdrawals and supplier payments of one cash session.
    double cashMovementsNet(qint64 cashSessionId) const;

    // Health, backups, the safe restore, exports and the support bundle (store_operations.cpp).
    // A backup keeps the shop's whole state beside its JSON snapshot file; the restore brings
    // that state back once the file's SHA-256 still matches.
    struct ShopState;
    struct BackupRecord;
    ShopState captureShop() const;
    void restoreShop(const ShopState& state);
    Json snapshotJson() const;
    const BackupRecord& writeBackup(const QString& kind);
    Json backupJson(const BackupRecord& backup) const;
    HttpResponse operationsStatus(const HttpRequest& request) const;
    HttpResponse backupList() const;
    HttpResponse createBackup();
    HttpResponse startRestore(const QString& fileName, const HttpRequest& request);
    void advanceRestore(const QString& jobId);
    void setRestoreState(const QString& status, const QString& message);
    HttpResponse exportDataset(const QString& dataset) const;
    HttpResponse supportBundle(const HttpRequest& request) const;
    void logRequest(const HttpRequest& request, const HttpResponse& response);

    // Tills, users and trusted devices (store_administration.cpp).
    HttpResponse managedRegisters() const;
    HttpResponse createRegister(const HttpRequest& request);
    HttpResponse setRegisterStatus(qint64 id, const HttpRequest& request);
    HttpResponse users() const;
    HttpResponse createUser(const HttpRequest& request);
    HttpResponse resetPassword(qint64 id, const HttpRequest& request);
    HttpResponse setUserStatus(qint64 id, const HttpRequest& request, const Session& session);
    HttpResponse devices() const;
    HttpResponse createPairingCode(const HttpRequest& request);
    HttpResponse setDeviceStatus(qint64 id, const HttpRequest& request, const Session& session);
    HttpResponse deleteDevice(qint64 id, const Session& session);
    Json managedRegisterJson(const DemoRegister& till) const;
    static Json userJson(const DemoUser& user);
    Json deviceJson(const Device& device) const;
    // The offer a typed code stands for, if it is one and still valid; spent offers go.
    std::optional<PairingOffer> takePairingOffer(const QString& code);
    QString newPairingCode() const;
    // Ends the sessions (and their stock streams) the predicate picks.
    void endSessionsWhere(const std::function<bool(const Session&)>& ends);
    DemoUser* userRecord(qint64 id);
    DemoRegister* registerRecord(qint64 id);
    Device* deviceRecord(qint64 id);

    // The bulk product import (store_product_import.cpp).
    HttpResponse analyzeProductImport(const HttpRequest& request) const;
    HttpResponse productImportTemplate(const HttpRequest& request) const;
    HttpResponse parseProductImportWorkbook(const HttpRequest& request) const;
    HttpResponse commitProductImport(const HttpRequest& request);
    // The product whose barcode this is, ignoring letter case.
    const DemoProduct* productWithBarcode(const QString& barcode) const;
    // Stock counts (store_inventory.cpp).
    HttpResponse adjustmentSearch(const HttpRequest& request) const;
    HttpResponse createAdjustment(const HttpRequest& request, const Session& session);
    Json adjustmentJson(const DemoAdjustment& adjustment) const;
    const DemoCategory* findCategory(std::optional<qint64> id) const;
    // Sales records: the demo history, the search, its spreadsheet and returns
    // (store_sales_records.cpp).
    void seedSalesHistory(const QDateTime& now);
    static QString saleNumberFor(qint64 id, const QDate& day);
    static Json saleAnswer(const SaleRecord& sale);  // "wasAlreadyProcessed" false
    void priceSale(SaleRecord& sale) const;
    HttpResponse salesSearch(const HttpRequest& request) const;
    HttpResponse salesExport(const HttpRequest& request) const;
    HttpResponse createSaleReturn(qint64 saleId, const HttpRequest& request,
                                  const Session& session);
    SalesFilter readSalesFilter(const HttpRequest& request) const;
    QList<const SaleRecord*> matchingSales(const SalesFilter& filter) const;
    bool matches(const SaleRecord& sale, const SalesFilter& filter) const;
    static int saleStatus(const SaleRecord& sale);
    static int paymentKind(const SaleRecord& sale);  // 1 cash, 2 card, 3 mixed
    Json saleRowJson(const SaleRecord& sale) const;
    ReturnRecord recordReturn(SaleRecord& sale, const QList<ReturnLine>& lines, qint64 userId,
                              qint64 registerId, qint64 cashSessionId, const QString& reason,
                              const QString& returnedAtUtc);
    // Period reports from the sales and their returns, cash movements, supplier payments,
    // purchases and stock losses held, for a period and the previous one of the same length
    // (store_reports.cpp).
    struct ReportFilter {
        QDate from;
        QDate to;
        std::optional<qint64> cashierId;
        std::optional<qint64> registerId;
        std::optional<qint64> paymentMethod;  // 1 cash, 2 card, 3 mixed
    };
    struct ReportDay {
        qint64 saleCount = 0;
        double salesTotal = 0;
        double returnsTotal = 0;
        double grossProfit = 0;
    };
    struct ReportProduct {
        double quantity = 0;
        double salesTotal = 0;
        double grossProfit = 0;
    };
    struct ReportCashier {
        qint64 saleCount = 0;
        double salesTotal = 0;
        double returnedTotal = 0;
    };
    struct ReportFigures {
        bool wholeShop = true;
        qint64 saleCount = 0;
        double salesTotal = 0;
        double cashSales = 0;
        double cardSales = 0;
        double grossProfit = 0;
        double soldItemQuantity = 0;
        double weightedQuantityKg = 0;
        double weightedSalesTotal = 0;
        double weightedGrossProfit = 0;
        qint64 zeroCostInvoiceCount = 0;
        qint64 zeroCostLineCount = 0;
        double zeroCostSalesTotal = 0;
        double expensesTotal = 0;
        qint64 expenseCount = 0;
        double depositsTotal = 0;
        double withdrawalsTotal = 0;
        double cashSupplierPayments = 0;
        double supplierPaymentsTotal = 0;
        double purchasesTotal = 0;
        qint64 purchaseCount = 0;
        qint64 returnCount = 0;
        double returnsTotal = 0;
        qint64 zeroCostReturnLineCount = 0;
        qint64 damageLossCount = 0;
        double damageLossesTotal = 0;
        qint64 adjustmentLossCount = 0;
        double adjustmentLossesTotal = 0;
        QMap<QDate, ReportDay> days;
        std::map<qint64, ReportProduct> products;
        QMap<qint64, ReportCashier> cashiers;
    };
    ReportFilter readReportFilter(const HttpRequest& request) const;
    ReportFigures reportFigures(const ReportFilter& filter, const QDate& from,
                                const QDate& to) const;
    Json periodReportJson(const ReportFilter& filter) const;
    HttpResponse periodReport(const HttpRequest& request) const;
    HttpResponse periodReportWorkbook(const HttpRequest& request) const;

    DemoProduct* findProduct(qint64 id);
    const DemoProduct* findProduct(qint64 id) const;
    const DemoRegister* findRegister(qint64 id) const;
    const DemoUser* findUser(qint64 id) const;
    const DemoScaleProfile* findProfile(qint64 id) const;
    CashSessionRecord* openSessionOf(qint64 registerId);
    const CashSessionRecord* openSessionOf(qint64 registerId) const;
    static Json cashSessionJson(const CashSessionRecord& session);
    void renewPairingCode();

    StoreServerOptions options_;
    DemoData data_;
    std::unique_ptr<HttpServer> http_;
    QString pairingCode_;
    QList<Device> devices_;
    QHash<QString, Session> sessions_;
    QList<CashSessionRecord> cashSessions_;
    std::map<qint64, SaleRecord> sales_;
    QHash<QString, qint64> saleByRequestId_;
    std::map<qint64, SuspendedCart> suspendedCarts_;
    QHash<QString, Json> suspendedByRequestId_;  // the first answer to each request
    QList<CashMovementRecord> cashMovements_;
    QHash<QString, Json> purchaseByRequestId_;  // the first answer to each request
    QHash<QString, Json> paymentByRequestId_;
    QHash<QString, Json> damageByRequestId_;  // the first answer to each request
    std::map<qint64, ReturnRecord> returns_;
    QHash<QString, qint64> returnByRequestId_;
    int demoSaleCount_ = 0;
    qint64 nextReturnId_ = 1;
    FaultPlan faults_;
    qint64 nextDeviceId_ = 1;
    qint64 nextCashSessionId_ = 1;
    qint64 nextSaleId_ = 1;
    qint64 nextSaleItemId_ = 1;
    qint64 nextSuspendedId_ = 1;
    QHash<QString, Json> cashMovementByRequestId_;  // the first answer to each request
    QList<PairingOffer> pairingOffers_;
    qint64 nextUserId_ = 1;
    qint64 nextRegisterId_ = 1;
    qint64 nextInternalBarcode_ = 1;
    // The categories products may name, and the category of each imported product.
    QStringList productCategories_ = {QStringLiteral("مشروبات"), QStringLiteral("ألبان"),
                                      QStringLiteral("بقالة"), QStringLiteral("منظفات")};
    QHash<qint64, QString> productCategoryOf_;

    // Operations (store_operations.cpp). Every member above that holds shop state is copied
    // by captureShop and put back by restoreShop: a concern that adds state adds it there.
    std::unique_ptr<QTemporaryDir> temporaryBackupFolder_;
    QList<std::shared_ptr<BackupRecord>> backups_;  // newest first
    Json lastRestore_;                              // null until a restore was started
    QString restoreJobId_;
    std::shared_ptr<BackupRecord> restoreSource_;
    bool restoreRunning_ = false;
    QStringList requestLog_;  // the latest requests, method, path and status only
    qint64 nextAdjustmentId_ = 1000;
};

}  // namespace store_server
