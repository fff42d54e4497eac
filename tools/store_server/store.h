#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "core/json.h"
#include "demo_data.h"

namespace store_server {

class HttpServer;

// A trusted device: paired with a code, or trusted at its first login.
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

// Cash moved in or out of a till's session: expenses, deposits and withdrawals recorded at the
// till (types 1 to 3) and cash payments to suppliers (type 4).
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

// Records as the routes answer them, and the sums of a sale, each beside its concern's routes.
// The catalogue (store_catalogue.cpp):
Json productJson(const DemoProduct& product);
Json profileJson(const DemoScaleProfile& profile);
bool fitsProfile(const QString& code, const DemoScaleProfile& profile);
// Copies the catalogue values; the id, stock and picture stay (store_product_editing.cpp).
void applyProductFields(DemoProduct& product, const DemoProduct& fields);
// A till's cash session (store_tills.cpp):
Json cashSessionJson(const CashSessionRecord& session);
// A user account (store_administration.cpp):
Json userJson(const DemoUser& user);
// Sales (store_sales.cpp, store_sales_records.cpp):
double lineTotal(const Line& line);
QString saleNumberFor(qint64 id, const QDate& day);
Json saleAnswer(const SaleRecord& sale);  // "wasAlreadyProcessed" false
void priceSale(SaleRecord& sale);
int saleStatus(const SaleRecord& sale);
int paymentKind(const SaleRecord& sale);  // 1 cash, 2 card, 3 mixed

// The next id of each kind of record: every id the shop hands out comes from here. They start
// past the demo shop's own records and never go back, not even when a restore brings back older
// records, so no id is handed out twice.
struct NextIds {
    qint64 user = 1;
    qint64 till = 1;
    qint64 device = 1;
    qint64 product = 1;
    qint64 scaleProfile = 1;
    qint64 supplier = 1;
    qint64 purchase = 1;
    qint64 supplierPayment = 1;
    qint64 batch = 1;
    qint64 damage = 1;
    qint64 adjustment = 1;
    qint64 cashSession = 1;
    qint64 cashMovement = 1;
    qint64 sale = 1;
    qint64 saleItem = 1;
    qint64 suspendedCart = 1;
    qint64 saleReturn = 1;
    qint64 internalBarcode = 1;  // the serial of the next internal barcode tried

    // Each counter at least as far as the other's.
    void keepAhead(const NextIds& other);
    // The counters of a shop that holds these records.
    static NextIds after(const DemoData& data);
};

// The demo shop in memory: one object that the routes of every concern are given. It holds the
// shop's data and what was recorded since start, and the lookups and records that more than
// one concern reads or writes; each concern's routes keep the rest of their work.
class Store {
public:
    explicit Store(DemoData data) : data_(std::move(data)), nextIds_(NextIds::after(data_)) {}

    // Lookups (store.cpp).
    DemoProduct* findProduct(qint64 id);
    const DemoProduct* findProduct(qint64 id) const;
    const DemoRegister* findRegister(qint64 id) const;
    const DemoUser* findUser(qint64 id) const;
    DemoScaleProfile* findProfile(qint64 id);
    const DemoScaleProfile* findProfile(qint64 id) const;
    DemoSupplier* findSupplier(qint64 id);
    const DemoSupplier* findSupplier(qint64 id) const;
    Device* deviceRecord(qint64 id);
    CashSessionRecord* openSessionOf(qint64 registerId);
    const CashSessionRecord* openSessionOf(qint64 registerId) const;

    // The stock of these products, announced on every open stock stream (store.cpp).
    void announceStock(const QList<qint64>& productIds);

    // Scanned codes read by the profiles (store_catalogue.cpp).
    Reading read(const QString& barcode, const DemoScaleProfile* onlyProfile) const;
    Reading readWithProfile(const QString& code, const DemoScaleProfile& profile) const;

    // Product editing (store_product_editing.cpp).
    // The catalogue values of a create or update body, checked; a new product's opening stock
    // as its stock quantity.
    DemoProduct readProductFields(const Json& body, bool creating) const;
    void requireUnique(const DemoProduct& fields, std::optional<qint64> exceptId) const;
    // A new product from the fields of a create body or an import row: checked, unique, given
    // the next id and its opening stock, and stored.
    const DemoProduct& addProduct(const Json& fields);

    // Suspended carts (store_sales.cpp).
    Json suspendedSummaryJson(const SuspendedCart& cart) const;

    // Suppliers and purchases (store_suppliers.cpp, store_purchases.cpp).
    Json supplierJson(const DemoSupplier& supplier) const;
    double supplierPurchasesTotal(qint64 supplierId) const;
    double supplierPaymentsTotal(qint64 supplierId) const;
    Json purchaseSummaryJson(const DemoPurchase& purchase) const;

    // Cash movements (store_cash_movements.cpp).
    const CashMovementRecord& recordCashMovement(const CashSessionRecord& session, int movementType,
                                                 double amount, const QString& category,
                                                 const std::optional<QString>& note, qint64 userId);
    Json cashMovementJson(const CashMovementRecord& movement) const;
    // Deposits less expenses, withdrawals and supplier payments of one cash session.
    double cashMovementsNet(qint64 cashSessionId) const;

    // Tills and devices as the administrator sees them, and pairing codes
    // (store_administration.cpp).
    Json managedRegisterJson(const DemoRegister& till) const;
    Json deviceJson(const Device& device) const;
    // The offer a typed code stands for, if it is one and still valid; spent offers go.
    std::optional<PairingOffer> takePairingOffer(const QString& code);
    QString newPairingCode() const;
    // The printed code is used up: the next one, eight digits, the form the login screen takes.
    void renewPairingCode() { pairingCode_ = newPairingCode(); }

    // Every member that holds shop state is copied by a backup and put back by a restore
    // (store_operations.cpp): a concern that adds state adds it there. Sessions and pairing
    // codes are not shop state: the people logged in stay logged in across a restore.
    DemoData data_;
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
    QHash<QString, Json> cashMovementByRequestId_;  // the first answer to each request
    QList<PairingOffer> pairingOffers_;
    // The categories products may name, and the category of each imported product.
    QStringList productCategories_ = {QStringLiteral("مشروبات"), QStringLiteral("ألبان"),
                                      QStringLiteral("بقالة"), QStringLiteral("منظفات")};
    QHash<qint64, QString> productCategoryOf_;
    NextIds nextIds_;
    // The server the stock streams are open on, once it listens; not shop state.
    HttpServer* http_ = nullptr;
};

// A concern's routes: the handlers its rows call, given the one store.
class StoreRoutes {
public:
    explicit StoreRoutes(Store& store) : store_(store) {}

protected:
    Store& store_;
};

}  // namespace store_server
