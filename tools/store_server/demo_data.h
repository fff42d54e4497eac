#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "password_digest.h"

namespace store_server {

// A user's role, as its code goes on the wire.
enum class Role : int { administrator = 1, manager = 2, cashier = 3, stockManager = 4 };
// The role of a code the wire carries; none for a code no role has.
std::optional<Role> roleOfCode(qint64 code);

struct DemoUser {
    qint64 id = 0;
    QString username;
    // The demo setting the shop starts with; the server keeps only its digest and empties it.
    QString password;
    QString displayName;
    Role role = Role::cashier;
    bool isActive = true;
    PasswordDigest passwordDigest;
};

struct DemoRegister {
    qint64 id = 0;
    QString name;
    QString deviceCode;
    bool isActive = true;
};

struct DemoProduct {
    qint64 id = 0;
    QString sku;
    std::optional<QString> barcode;
    QString name;
    QString unitName;
    double salePrice = 0;
    double costPrice = 0;
    double stockQuantity = 0;
    double minimumStock = 0;
    bool trackStock = false;
    bool trackExpiry = false;
    bool isActive = true;
    int measureMode = 0;  // 0 piece, 1 weight
    std::optional<QString> scalePlu;
    double priceBasisQuantity = 1;
    double roundingIncrement = 0.001;
    double tareWeight = 0;
    double minimumSaleQuantity = 0.001;
    std::optional<double> maximumSaleQuantity;
    bool allowManualMeasure = true;
    std::optional<qint64> scaleBarcodeProfileId;
    std::optional<qint64> categoryId;
    QByteArray imageBytes;  // empty: no picture
    QByteArray imageContentType;
    QString imageUpdatedAtUtc;

    bool isWeighed() const { return measureMode == 1; }
};

struct DemoScaleProfile {
    qint64 id = 0;
    QString name;
    int symbology = 1;  // 1 EAN-13, 2 UPC-A, 3 Code 128, 4 custom
    QString prefixPattern;
    int totalLength = 13;
    int pluStartPosition = 3;
    int pluLength = 5;
    int valueKind = 1;  // 1 weight, 2 total price, 3 count
    int valueStartPosition = 8;
    int valueLength = 5;
    int valueDecimalPlaces = 3;
    int checksumMode = 1;  // 0 none, 1 EAN-13, 2 UPC-A
    double priceRoundingTolerance = 0.05;
    int priority = 1;
    bool isActive = true;
    bool isSystemTemplate = false;
};

// Suppliers, their purchases and payments, and the batches purchases open.
struct DemoSupplier {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> notes;
    bool isActive = true;
};

struct DemoPurchaseLine {
    qint64 productId = 0;
    double quantity = 0;
    double unitCost = 0;  // per price-basis quantity
    std::optional<QString> batchNumber;
    std::optional<QString> expiryDate;  // yyyy-MM-dd
    double lineTotal = 0;
};

struct DemoPurchase {
    qint64 id = 0;
    QString purchaseNumber;
    qint64 supplierId = 0;
    std::optional<QString> supplierInvoice;
    std::optional<QString> notes;
    QString purchasedAtUtc;
    qint64 userId = 0;
    QList<DemoPurchaseLine> lines;
    double totalAmount = 0;
};

struct DemoSupplierPayment {
    qint64 id = 0;
    QString paymentNumber;
    qint64 supplierId = 0;
    int method = 2;  // 1 cash, 2 bank, 3 other
    double amount = 0;
    std::optional<qint64> registerId;  // cash payments only
    std::optional<qint64> cashSessionId;
    std::optional<QString> reference;
    std::optional<QString> note;
    QString paidAtUtc;
    qint64 userId = 0;
};

// Stock received with an expiry date. Purchases open batches; expiry and damage records lower
// what remains of them.
struct DemoBatch {
    qint64 id = 0;
    qint64 productId = 0;
    QString batchNumber;
    QString expiryDate;  // yyyy-MM-dd
    double quantityReceived = 0;
    double quantityRemaining = 0;
    double unitCost = 0;
    qint64 purchaseId = 0;
    QString receivedAtUtc;
};

// A product category (a product names it by `categoryId`).
struct DemoCategory {
    qint64 id = 0;
    QString name;
};

// One stock count: the product's stock set from `previousQuantity` to `newQuantity`, with the
// cost of one price-basis quantity at the time.
struct DemoAdjustment {
    qint64 id = 0;
    qint64 productId = 0;
    double previousQuantity = 0;
    double newQuantity = 0;
    double unitCost = 0;
    double lossAmount = 0;  // the shortage's cost, 0 for an increase
    QString reason;
    qint64 userId = 0;
    QString adjustedAtUtc;
};

// A write-off of damaged or expired stock with the loss it cost when recorded.
struct DemoDamage {
    qint64 id = 0;
    qint64 productId = 0;
    std::optional<qint64> stockBatchId;
    double quantity = 0;
    double unitCost = 0;
    double lossAmount = 0;
    int reasonType = 1;  // 1 damaged, 2 expired, 3 other reason
    QString reason;
    qint64 userId = 0;
    QString recordedAtUtc;
};

struct DemoData {
    QList<DemoUser> users;
    QList<DemoRegister> registers;
    QList<DemoProduct> products;
    QList<DemoScaleProfile> scaleProfiles;
    QList<DemoSupplier> suppliers;
    QList<DemoPurchase> purchases;  // oldest first
    QList<DemoSupplierPayment> supplierPayments;  // oldest first
    QList<DemoBatch> batches;
    QList<DemoCategory> categories;
    QList<DemoAdjustment> adjustments;  // oldest first
    QList<DemoDamage> damages;  // oldest first
};

// A sale of the demo history, as a till would have sent it; the server prices and records it
// like any other sale. Its return, when it has one, follows on the same till and day.
struct DemoSaleLine {
    qint64 productId = 0;
    double quantity = 0;
    std::optional<QString> scaleLabel;  // a weighed line read from a scale label
};

struct DemoReturnLine {
    int lineIndex = 0;
    double quantity = 0;
};

struct DemoReturn {
    int minutesAfterSale = 30;
    qint64 userId = 2;
    QString reason;
    QList<DemoReturnLine> lines;
};

struct DemoSale {
    QDateTime soldAt;  // local time
    qint64 userId = 3;
    qint64 registerId = 1;
    QList<DemoSaleLine> lines;
    enum class Paid { cash, card, mixed } paid = Paid::cash;
    double discountAmount = 0;
    std::optional<DemoReturn> returned;
};

// About four sales a day over the 60 days before `now`'s day (none today, so that today's figures
// are the till's own whatever the hour): several cashiers and tills, cash, card and mixed payments, piece, weighed and scale-label lines, a
// few returns. The same `now` gives the same history.
QList<DemoSale> makeDemoSalesHistory(const DemoData& data, const QDateTime& now);

// The shop the stand-in server starts with. `pictureTime` stamps the products that have a
// picture.
DemoData makeDemoData(const QString& pictureTime);

// A PNG of a diagonal two-colour gradient with a light disc, built without an image library.
QByteArray makeDemoPng(int size, quint32 fromRgb, quint32 toRgb);
// The two 48 x 48 JPEG pictures of the demo (a gradient with a disc), the stand-in's resources.
QByteArray demoJpeg(int index);

// A document's number: the prefix, the day as yyyyMMdd, "-" and the id in four digits
// ("P20260301-0004").
QString documentNumber(const QString& prefix, const QDate& day, qint64 id);
// A line's amount: quantity × unit cost ÷ the price basis (1 when not above 0), to cents.
double purchaseLineAmount(double quantity, double unitCost, double priceBasisQuantity);

// The EAN-13 check digit of the first twelve digits.
int ean13CheckDigit(const QString& first12);
// Twelve digits followed by their check digit.
QString withEan13CheckDigit(const QString& first12);

}  // namespace store_server
