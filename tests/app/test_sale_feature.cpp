// The cart and its rules, and the sale that records it.
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "models/sale.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "support/controller_fixture.h"
#include "support/sale_desk.h"
#include "support/temporary_pending_sales.h"
#include "support/test_main.h"

namespace test_sale_feature {

namespace {

// Banner texts that the controller is expected to produce. Tests compare them exactly, so any
// change in the controller's wording has to be made here too.
const QString kPendingAdd =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
const QString kPendingEdit =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");
const QString kPendingClear =
    QStringLiteral("لا يمكن تفريغ السلة قبل التحقق من عملية البيع السابقة.");
const QString kInactive = QStringLiteral("هذا المنتج غير مفعل للبيع.");
const QString kOutOfStock = QStringLiteral("المنتج غير متوفر في المخزون.");
const QString kBadWeighed = QStringLiteral("بيانات المنتج الموزون غير صالحة.");
const QString kOutOfBounds = QStringLiteral("الوزن خارج الحدود المحددة للمنتج.");
const QString kLabelFixed =
    QStringLiteral("لا يمكن تعديل وزن ملصق الميزان؛ احذف السطر وامسحه من جديد.");

// The caller passes the weight already formatted to three decimals, for example "0.400".
QString remainingWeight(const QString& kg) {
    return QStringLiteral("الوزن المتبقي المتاح: ") + kg + QStringLiteral(" كغ");
}
QString lineWeight(const QString& kg) {
    return QStringLiteral("الوزن المتاح لهذا السطر: ") + kg + QStringLiteral(" كغ");
}
// The piece version has no unit suffix; the count is passed already formatted, for example "2".
QString linePieces(const QString& count) {
    return QStringLiteral("الكمية المتاحة لهذا السطر: ") + count;
}

// Piece product used across the tests: its sku is made from the id ("SKU1" for id 1), and stock is
// tracked unless trackStock is false. The measure mode is not set here.
Product piece(qint64 id, const QString& name, double price, double stock, bool trackStock = true) {
    Product product;
    product.id = id;
    product.sku = QStringLiteral("SKU%1").arg(id);
    product.name = name;
    product.unitName = QStringLiteral("قطعة");
    product.salePrice = price;
    product.stockQuantity = stock;
    product.trackStock = trackStock;
    return product;
}

// Built from piece() and then switched to weight mode with a kilogram unit; the price given
// becomes salePrice.
Product weighed(qint64 id, const QString& name, double pricePerKg, double stock,
                bool trackStock = true) {
    Product product = piece(id, name, pricePerKg, stock, trackStock);
    product.unitName = QStringLiteral("كغ");
    product.measureMode = ProductMeasureMode::weight;
    return product;
}

// A cart operation's effect on the state the screens see.
struct Effect {
    // Number of changed signals seen during one operation.
    int notifications = 0;
    // True if busy() was raised at any of those signals.
    bool busyRaised = false;
};

// Counts the signals of one call. The connection is removed before returning because the lambda
// holds references to locals, and because later calls must not be counted.
Effect perform(AppController& controller, const std::function<void()>& operation) {
    Effect effect;
    const auto connection = QObject::connect(&controller, &AppController::changed, [&] {
        ++effect.notifications;
        effect.busyRaised = effect.busyRaised || controller.busy();
    });
    operation();
    QObject::disconnect(connection);
    return effect;
}

// Line quantities in cart order, so that a whole cart can be compared in one QCOMPARE.
QList<double> quantities(const Cart& cart) {
    QList<double> out;
    for (const CartLinePtr& line : cart) {
        out.push_back(line->quantity);
    }
    return out;
}

// A bare controller: cart operations need no login and no server.
struct Till {
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController controller{store, pendingSales.store};
};

// The retry sentences: after no answer at all, after a server failure, and after an answer
// that could not be read.
const QString kRetryOnceTheNetworkIsBack = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.");
const QString kRetryWhenTheServerAnswers = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع عندما يستجيب الخادم للتحقق من نفس العملية.");
const QString kRetryTheSameSale = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع للتحقق من نفس العملية دون تسجيلها مرتين.");
const QString kPendingClose =
    QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة.");
const QString kOpenCashFirst = QStringLiteral("افتح الصندوق أولًا.");
const QString kEmptyCart = QStringLiteral("السلة فارغة.");
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
// The path sits between Unicode directional isolate marks so it reads left to right inside the
// Arabic text. Only the start of the transport message is fixed, so it is matched with startsWith.
const QString kTransportPrefix = QStringLiteral("فشل طلب الخادم للمسار \u2066/api/sales\u2069: ");
const QString kSaleTimeout = QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/sales\u2069.");

}  // namespace

class SaleFeatureTest : public QObject {
    Q_OBJECT

private slots:
    // The cart.
    // Pieces.
    void pieceTapsStopAtTheStock();
    void pieceRefusalsInOrder_data();
    void pieceRefusalsInOrder();
    void untrackedPiecesGrowWithoutLimit();
    void pieceStockIsTheGivenRecords();

    // Weights.
    void weightBounds_data();
    void weightBounds();
    void floatingPointStockAppendsSecondLine();
    void manualWeightsMerge();
    void scaleLabelLinesNeverMerge();
    void remainingWeightCountsLabelLines();
    void remainingWeightIsNeverNegative();

    // Changing and removing lines.
    void weightStepsFollowRoundingIncrement();
    void pieceStepsAndLimit();
    void lineLimitCountsOtherLines();
    void scaleLabelQuantityNeverChanges();
    void removalIsByIdentity();
    void clearEmptiesTheCart();

    // Prices.
    void lineTotals_data();
    void lineTotals();
    void subtotalIsNotRoundedAgain();

    // Messages and notifications.
    void oneNotificationPerCall_data();
    void oneNotificationPerCall();
    void successKeepsAnEarlierMessage();
    void pendingSaleBlocksEveryOperation();
    void searchReloadRefreshesSnapshots();

    // The sale.
    void bodyKeysOrderAndRounding();
    void identifierIsStoredBeforeSending();
    void successClearsCartAndReloadsProducts();
    void lostAnswerKeepsTheIdentifier_data();
    void lostAnswerKeepsTheIdentifier();
    void retryAfterLostAnswerRecordsOnce();
    void serverFailureKeepsTheIdentifier_data();
    void serverFailureKeepsTheIdentifier();
    void failureClasses_data();
    void failureClasses();
    void recordedSaleStandsWhenTheReloadFails();
    void preconditionsChangeNothing();
    void saleDetailsAreReadDirectly();
    void saleDetailsWhenLoggedOut();
    void closeCashRefusedWhileSalePending();
    void closeCashWithoutSessionLeavesPendingSale();
    void closeCashLeavesNoPendingSale();
};

// Two taps on a product with stock 2 merge into one line of quantity 2. The third tap is refused
// with a message that names the product, sends one notification and never raises busy.
void SaleFeatureTest::pieceTapsStopAtTheStock() {
    Till till;
    AppController& c = till.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 2);

    c.sale().addToCart(milk);
    c.sale().addToCart(milk);
    QCOMPARE(c.sale().cart().size(), 1);
    QCOMPARE(c.sale().cart().front()->quantity, 2.0);
    QVERIFY(!c.errorMessage());

    const Effect refused = perform(c, [&] { c.sale().addToCart(milk); });
    QCOMPARE(c.errorMessage(), QStringLiteral("لا توجد كمية إضافية من حليب."));
    QCOMPARE(c.sale().cart().front()->quantity, 2.0);
    QCOMPARE(refused.notifications, 1);
    QVERIFY(!refused.busyRaised);

    // A new line carries no label data.
    const CartLine& line = *c.sale().cart().front();
    QVERIFY(!line.sourceScaleBarcode && !line.scaleBarcodeProfileId && !line.embeddedTotal);
}

// The rows fix the order of the checks: inactive comes before everything, then weighed (a weight
// is needed), then stock of zero or below.
void SaleFeatureTest::pieceRefusalsInOrder_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("isWeighed");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("message");
    // The text for a weighed product includes the product's name.
    const QString weighText = QStringLiteral("أدخل وزن موز أو امسح ملصق الميزان.");
    QTest::newRow("inactive beats weighed and no stock") << false << true << 0.0 << kInactive;
    QTest::newRow("inactive piece") << false << false << 5.0 << kInactive;
    QTest::newRow("weighed beats no stock") << true << true << 0.0 << weighText;
    QTest::newRow("weighed with stock") << true << true << 5.0 << weighText;
    QTest::newRow("stock zero") << true << false << 0.0 << kOutOfStock;
    QTest::newRow("stock negative") << true << false << -1.0 << kOutOfStock;
}

void SaleFeatureTest::pieceRefusalsInOrder() {
    QFETCH(bool, active);
    QFETCH(bool, isWeighed);
    QFETCH(double, stock);
    QFETCH(QString, message);
    Till till;
    AppController& c = till.controller;
    Product product = isWeighed ? weighed(4, QStringLiteral("موز"), 250, stock)
                                : piece(4, QStringLiteral("موز"), 250, stock);
    product.isActive = active;

    const Effect effect = perform(c, [&] { c.sale().addToCart(product); });
    QCOMPARE(c.errorMessage(), message);
    // A cart refusal writes only a message, with no error code.
    QVERIFY(!c.errorCode());
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(effect.notifications, 1);
}

void SaleFeatureTest::untrackedPiecesGrowWithoutLimit() {
    Till till;
    AppController& c = till.controller;
    // Untracked stock: even with stock 0, all fifty taps are accepted and merge into one line.
    const Product bag = piece(2, QStringLiteral("كيس"), 5, 0, /*trackStock=*/false);
    for (int i = 0; i < 50; ++i) {
        c.sale().addToCart(bag);
    }
    QCOMPARE(c.sale().cart().size(), 1);
    QCOMPARE(c.sale().cart().front()->quantity, 50.0);
    QVERIFY(!c.errorMessage());
}

// The limit comes from the record passed in. The line holds 1 after the first tap, and the second
// record says stock 1, so the tap is refused and the line stays at 1.
void SaleFeatureTest::pieceStockIsTheGivenRecords() {
    Till till;
    AppController& c = till.controller;
    c.sale().addToCart(piece(1, QStringLiteral("حليب"), 120, 10));
    // A fresher record with less stock limits the next tap, not the line's old snapshot.
    c.sale().addToCart(piece(1, QStringLiteral("حليب"), 120, 1));
    QCOMPARE(c.errorMessage(), QStringLiteral("لا توجد كمية إضافية من حليب."));
    QCOMPARE(c.sale().cart().front()->quantity, 1.0);
}

// Bounds of 0.2 to 2.0 are set in the test and both ends are accepted. Zero, a negative weight,
// NaN, a piece product and an inactive product all get the generic invalid-weight text, not the
// bounds text.
void SaleFeatureTest::weightBounds_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("isWeighed");
    QTest::addColumn<double>("weight");
    QTest::addColumn<QString>("message");  // empty: accepted
    // NaN must be rejected as invalid data, since every comparison with NaN is false and it would
    // pass a bounds test.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("equal to the minimum") << true << true << 0.2 << QString();
    QTest::newRow("equal to the maximum") << true << true << 2.0 << QString();
    QTest::newRow("inside") << true << true << 1.234 << QString();
    QTest::newRow("below the minimum") << true << true << 0.199 << kOutOfBounds;
    QTest::newRow("above the maximum") << true << true << 2.001 << kOutOfBounds;
    QTest::newRow("zero") << true << true << 0.0 << kBadWeighed;
    QTest::newRow("negative") << true << true << -0.5 << kBadWeighed;
    QTest::newRow("not a number") << true << true << nan << kBadWeighed;
    QTest::newRow("piece product") << true << false << 1.0 << kBadWeighed;
    QTest::newRow("inactive") << false << true << 1.0 << kBadWeighed;
}

void SaleFeatureTest::weightBounds() {
    QFETCH(bool, active);
    QFETCH(bool, isWeighed);
    QFETCH(double, weight);
    QFETCH(QString, message);
    Till till;
    AppController& c = till.controller;
    Product cheese = isWeighed ? weighed(7, QStringLiteral("جبن"), 1800, 50)
                               : piece(7, QStringLiteral("جبن"), 1800, 50);
    cheese.isActive = active;
    cheese.minimumSaleQuantity = 0.2;
    cheese.maximumSaleQuantity = 2.0;

    // Accepted or refused, each call notifies once; on acceptance the cart holds exactly the
    // weight given.
    const Effect effect = perform(c, [&] { c.sale().addMeasuredToCart(cheese, weight); });
    QCOMPARE(effect.notifications, 1);
    if (message.isEmpty()) {
        QVERIFY(!c.errorMessage());
        QCOMPARE(quantities(c.sale().cart()), QList<double>{weight});
    } else {
        QCOMPARE(c.errorMessage(), message);
        QVERIFY(c.sale().cart().isEmpty());
    }
}

void SaleFeatureTest::floatingPointStockAppendsSecondLine() {
    Till till;
    AppController& c = till.controller;
    // Stock of 0.3 so that adding 0.1 and then 0.2 runs into double rounding.
    const Product nuts = weighed(3, QStringLiteral("لوز"), 2400, 0.3);

    c.sale().addMeasuredToCart(nuts, 0.1);
    c.sale().addMeasuredToCart(nuts, 0.2);
    // 0.1 + 0.2 passes the stock test within its slack, but the merged 0.30000000000000004
    // is above the stock, so the weight becomes a line of its own.
    QVERIFY(!c.errorMessage());
    QCOMPARE(quantities(c.sale().cart()), (QList<double>{0.1, 0.2}));
    // The second line is a plain manual line, not a scale label.
    QVERIFY(!c.sale().cart().at(1)->isScaleLabel());

    // Nothing is left: the text shows 0.000, not a tiny negative number.
    c.sale().addMeasuredToCart(nuts, 0.001);
    // Asked 0.001 with nothing left; the remaining weight 0.3 − 0.1 − 0.2 is rounded to three
    // decimals as 0.000.
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.000")));
    QCOMPARE(c.sale().cart().size(), 2);
}

// Two manual weights of one product merge: 0.25 + 0.5 gives one line of 0.75.
void SaleFeatureTest::manualWeightsMerge() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 5);

    c.sale().addMeasuredToCart(cheese, 0.25);
    c.sale().addMeasuredToCart(cheese, 0.5);
    QCOMPARE(quantities(c.sale().cart()), QList<double>{0.75});

    // Merging needs no stock test when the product does not track stock.
    const Product loose = weighed(8, QStringLiteral("أرز"), 150, 0, /*trackStock=*/false);
    c.sale().addMeasuredToCart(loose, 3);
    c.sale().addMeasuredToCart(loose, 4);
    QCOMPARE(quantities(c.sale().cart()), (QList<double>{0.75, 7.0}));
}

// Lines with a label stay apart from each other, even when the same label is scanned twice. A
// manual weight starts a new line instead of joining a label line, and a later manual weight joins
// the first line that has no label.
void SaleFeatureTest::scaleLabelLinesNeverMerge() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 10);
    const QString label = QStringLiteral("2100007006002");

    // The arguments after the weight are the scanned barcode, the barcode profile id and the
    // embedded total.
    c.sale().addMeasuredToCart(cheese, 0.6, label, 3, 1080.0);
    c.sale().addMeasuredToCart(cheese, 0.6, label, 3, 1080.0);  // the same label twice
    c.sale().addMeasuredToCart(cheese, 0.2);                    // manual: not into a label line
    // No embedded total is given here, so that line's embeddedTotal stays empty.
    c.sale().addMeasuredToCart(cheese, 0.3, QStringLiteral("2100007003005"), 3);
    // Merges into the manual line, the first without label.
    c.sale().addMeasuredToCart(cheese, 0.1);

    QVERIFY(!c.errorMessage());
    // 0.2 + 0.1 merged in double arithmetic gives 0.30000000000000004.
    QCOMPARE(quantities(c.sale().cart()), (QList<double>{0.6, 0.6, 0.30000000000000004, 0.3}));
    const CartLine& first = *c.sale().cart().at(0);
    QCOMPARE(first.sourceScaleBarcode, label);
    QCOMPARE(first.scaleBarcodeProfileId, 3);
    QCOMPARE(first.embeddedTotal, 1080.0);
    QVERIFY(first.isScaleLabel());
    QVERIFY(!c.sale().cart().at(2)->isScaleLabel());
    QCOMPARE(c.sale().cart().at(3)->sourceScaleBarcode, QStringLiteral("2100007003005"));
    QVERIFY(!c.sale().cart().at(3)->embeddedTotal);
}

// The label line's 0.6 counts against stock 1.0, so 0.4 remains. An ask for 0.401 is refused with
// "0.400", and 0.4 is then accepted as its own manual line, not merged into the label line.
void SaleFeatureTest::remainingWeightCountsLabelLines() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 1.0);
    c.sale().addMeasuredToCart(cheese, 0.6, QStringLiteral("2100007006002"), 3);

    const Effect refused = perform(c, [&] { c.sale().addMeasuredToCart(cheese, 0.401); });
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.400")));
    QCOMPARE(refused.notifications, 1);
    QCOMPARE(c.sale().cart().size(), 1);

    c.sale().addMeasuredToCart(cheese, 0.4);
    QCOMPARE(quantities(c.sale().cart()), (QList<double>{0.6, 0.4}));
    QVERIFY(!c.sale().cart().at(1)->isScaleLabel());
}

void SaleFeatureTest::remainingWeightIsNeverNegative() {
    Till till;
    AppController& c = till.controller;
    // The line holds 0.8, taken against a record with stock 1.0.
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 1.0), 0.8);
    // The product record now says less stock than the cart already holds.
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 0.5), 0.1);
    // 0.5 − 0.8 would be −0.3; the remaining weight is floored at zero and shown as 0.000.
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.000")));

    // Three decimals, rounded, whatever the stock's own digits.
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 1.23456), 1);
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.435")));
}

// The rounding increment is the size of one step. The minimum equals one step, so the line can be
// stepped down to a single step.
void SaleFeatureTest::weightStepsFollowRoundingIncrement() {
    Till till;
    AppController& c = till.controller;
    Product olives = weighed(9, QStringLiteral("زيتون"), 900, 10);
    olives.roundingIncrement = 0.005;
    olives.minimumSaleQuantity = 0.005;

    c.sale().addMeasuredToCart(olives, 0.005);
    const CartLinePtr line = c.sale().cart().front();
    c.sale().changeQuantity(line, +1);
    QCOMPARE(line->quantity, 0.010);
    // A weight step adds or removes exactly one increment, whatever the size of the delta.
    c.sale().changeQuantity(line, +7);  // only the sign counts: one step
    QCOMPARE(line->quantity, 0.015);
    // A zero delta changes nothing but still sends its one notification.
    const Effect still = perform(c, [&] { c.sale().changeQuantity(line, 0); });
    QCOMPARE(line->quantity, 0.015);
    QCOMPARE(still.notifications, 1);
    // 0.015 goes to 0.010 and then to 0.005; the line stays because one step remains. The result
    // is checked within 1e-12 because repeated double subtraction does not land exactly on 0.005.
    c.sale().changeQuantity(line, -3);
    c.sale().changeQuantity(line, -1);
    QCOMPARE(c.sale().cart().size(), 1);
    QVERIFY(std::fabs(line->quantity - 0.005) < 1e-12);

    // The last step down takes the line out without any stock test.
    Product withoutStock = olives;
    withoutStock.stockQuantity = 0;
    line->product = withoutStock;
    const Effect removed = perform(c, [&] { c.sale().changeQuantity(line, -1); });
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.errorMessage());
    QCOMPARE(removed.notifications, 1);
}

// Pieces step by one: 1 → 2, and then 3 is refused with "2", the most this line can hold.
void SaleFeatureTest::pieceStepsAndLimit() {
    Till till;
    AppController& c = till.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 2);
    c.sale().addToCart(milk);
    const CartLinePtr line = c.sale().cart().front();

    c.sale().changeQuantity(line, +1);
    QCOMPARE(line->quantity, 2.0);
    const Effect refused = perform(c, [&] { c.sale().changeQuantity(line, +1); });
    QCOMPARE(c.errorMessage(), linePieces(QStringLiteral("2")));
    QCOMPARE(line->quantity, 2.0);
    QCOMPARE(refused.notifications, 1);

    // Stepping down from 1 removes the line.
    c.sale().changeQuantity(line, -1);
    QCOMPARE(line->quantity, 1.0);
    c.sale().changeQuantity(line, -1);
    QVERIFY(c.sale().cart().isEmpty());
}

// What this line may hold is its snapshot's stock minus the other lines of the same product: 0.3 −
// 0.2 = 0.1. The first line already holds 0.1, so its +1 is refused with "0.100".
void SaleFeatureTest::lineLimitCountsOtherLines() {
    Till till;
    AppController& c = till.controller;
    const Product nuts = weighed(3, QStringLiteral("لوز"), 2400, 0.3);
    c.sale().addMeasuredToCart(nuts, 0.1);
    // A second line, see floatingPointStockAppendsSecondLine.
    c.sale().addMeasuredToCart(nuts, 0.2);
    const CartLinePtr first = c.sale().cart().at(0);

    c.sale().changeQuantity(first, +1);
    QCOMPARE(c.errorMessage(), lineWeight(QStringLiteral("0.100")));
    QCOMPARE(first->quantity, 0.1);

    // The line's own snapshot decides; with more stock on it the step goes through.
    first->product.stockQuantity = 0.5;
    // The refusal's message is cleared so the check after the next step proves that step wrote
    // none.
    c.clearError();
    c.sale().changeQuantity(first, +1);
    QVERIFY(!c.errorMessage());
    QVERIFY(std::fabs(first->quantity - 0.101) < 1e-12);
}

// Every delta on a label line is refused with the same text, including −100, which on another line
// would remove it. Each refusal leaves the quantity at 0.6 and sends one notification.
void SaleFeatureTest::scaleLabelQuantityNeverChanges() {
    Till till;
    AppController& c = till.controller;
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6,
                               QStringLiteral("2100007006002"), 3);
    const CartLinePtr line = c.sale().cart().front();
    for (const double delta : {1.0, -1.0, -100.0}) {
        // Cleared on each pass, so that each refusal is seen to write its text again.
        c.clearError();
        const Effect effect = perform(c, [&] { c.sale().changeQuantity(line, delta); });
        QCOMPARE(c.errorMessage(), kLabelFixed);
        QCOMPARE(line->quantity, 0.6);
        QCOMPARE(c.sale().cart().size(), 1);
        QCOMPARE(effect.notifications, 1);
    }
}

// Removal compares the line pointer, not the line's value. A copy made with make_shared is equal
// in content to the first line but is not in the cart, so nothing is removed, yet one notification
// is still sent.
void SaleFeatureTest::removalIsByIdentity() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 10);
    const QString label = QStringLiteral("2100007006002");
    c.sale().addMeasuredToCart(cheese, 0.6, label, 3);
    c.sale().addMeasuredToCart(cheese, 0.6, label, 3);
    const CartLinePtr first = c.sale().cart().at(0);
    const CartLinePtr second = c.sale().cart().at(1);

    // An equal copy is not a line of the cart.
    const Effect none =
        perform(c, [&] { c.sale().removeLine(std::make_shared<CartLine>(*first)); });
    QCOMPARE(c.sale().cart().size(), 2);
    QCOMPARE(none.notifications, 1);

    const Effect removed = perform(c, [&] { c.sale().removeLine(second); });
    QCOMPARE(c.sale().cart().size(), 1);
    // Removing the second line leaves the very object that was first.
    QVERIFY(c.sale().cart().front() == first);
    QCOMPARE(removed.notifications, 1);
}

// clearCart empties the cart object in place, so the address taken before is unchanged, and the
// subtotal of an empty cart is 0.
void SaleFeatureTest::clearEmptiesTheCart() {
    Till till;
    AppController& c = till.controller;
    c.sale().addToCart(piece(1, QStringLiteral("حليب"), 120, 5));
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6);
    const Cart* before = &c.sale().cart();
    const Effect effect = perform(c, [&] { c.sale().clearCart(); });
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(&c.sale().cart(), before);
    QCOMPARE(effect.notifications, 1);
    QCOMPARE(c.sale().subtotal(), 0.0);
}

// A line's total is price × quantity ÷ price basis, rounded to two decimals with halves away from
// zero: 45 per 0.1 kg × 0.25 = 112.5, 350 per 0.5 kg × 0.333 = 233.1, and 0.125 gives 0.13. An
// embedded total, when one is present, replaces the computed total.
void SaleFeatureTest::lineTotals_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("basis");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("embedded");  // negative: none
    QTest::addColumn<double>("total");
    QTest::newRow("180 per kg, 0.333 kg") << 180.0 << 1.0 << 0.333 << -1.0 << 59.94;
    QTest::newRow("halves away from zero") << 0.125 << 1.0 << 1.0 << -1.0 << 0.13;
    QTest::newRow("price per 100 g") << 45.0 << 0.1 << 0.25 << -1.0 << 112.5;
    QTest::newRow("price per 500 g") << 350.0 << 0.5 << 0.333 << -1.0 << 233.1;
    QTest::newRow("embedded total wins") << 180.0 << 1.0 << 0.333 << 245.5 << 245.5;
    // An embedded total of zero is still present, so it is used; it is not treated as missing.
    QTest::newRow("embedded zero wins") << 180.0 << 1.0 << 2.0 << 0.0 << 0.0;
}

void SaleFeatureTest::lineTotals() {
    QFETCH(double, price);
    QFETCH(double, basis);
    QFETCH(double, quantity);
    QFETCH(double, embedded);
    QFETCH(double, total);
    Product product = weighed(7, QStringLiteral("جبن"), price, 10);
    product.priceBasisQuantity = basis;
    CartLine line;
    line.product = product;
    line.quantity = quantity;
    if (embedded >= 0) {
        line.embeddedTotal = embedded;
    }
    // An exact == is used here instead of QCOMPARE's fuzzy double comparison, and a failure prints
    // 17 significant digits.
    QVERIFY2(line.total() == total, qPrintable(QString::number(line.total(), 'g', 17)));
}

// The subtotal adds the line totals without rounding again, so it has to equal the plain double
// sum 0.1 + 0.2 + 1080.5 exactly; the label line gives its embedded total.
void SaleFeatureTest::subtotalIsNotRoundedAgain() {
    Till till;
    AppController& c = till.controller;
    QCOMPARE(c.sale().subtotal(), 0.0);
    c.sale().addToCart(piece(1, QStringLiteral("علكة"), 0.1, 5));
    c.sale().addToCart(piece(2, QStringLiteral("حلوى"), 0.2, 5));
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6,
                               QStringLiteral("2100007006002"), 3, 1080.5);
    QVERIFY(c.sale().subtotal() == 0.1 + 0.2 + 1080.5);
}

// The operation column indexes the calls array in the test. Row 9 runs clearCart on a cart left
// empty, because the setup tap is skipped for that row only.
void SaleFeatureTest::oneNotificationPerCall_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("refused");
    QTest::newRow("add piece") << 0 << false;
    QTest::newRow("add piece refused") << 1 << true;
    QTest::newRow("add weight") << 2 << false;
    QTest::newRow("add weight refused") << 3 << true;
    QTest::newRow("add label") << 4 << false;
    QTest::newRow("change") << 5 << false;
    QTest::newRow("change refused") << 6 << true;
    QTest::newRow("remove") << 7 << false;
    QTest::newRow("clear") << 8 << false;
    QTest::newRow("clear empty cart") << 9 << false;
}

void SaleFeatureTest::oneNotificationPerCall() {
    QFETCH(int, operation);
    QFETCH(bool, refused);
    Till till;
    AppController& c = till.controller;
    // Milk has stock 1, so once the setup tap has taken it, the second milk tap is refused; cheese
    // has stock 1, so 1.5 kg is refused.
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 1);
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 1);
    if (operation != 9) {
        c.sale().addToCart(milk);
    }
    // The order of the entries must match the operation numbers in the data rows.
    const std::function<void()> calls[] = {
        [&] { c.sale().addToCart(piece(2, QStringLiteral("خبز"), 20, 5)); },
        [&] { c.sale().addToCart(milk); },
        [&] { c.sale().addMeasuredToCart(cheese, 0.5); },
        [&] { c.sale().addMeasuredToCart(cheese, 1.5); },
        [&] { c.sale().addMeasuredToCart(cheese, 0.5, QStringLiteral("2100007005003"), 3); },
        [&] { c.sale().changeQuantity(c.sale().cart().front(), -1); },
        [&] { c.sale().changeQuantity(c.sale().cart().front(), +1); },
        [&] { c.sale().removeLine(c.sale().cart().front()); },
        [&] { c.sale().clearCart(); },
        [&] { c.sale().clearCart(); },
    };
    // Every cart operation, refused or not, sends exactly one notification and never raises busy;
    // only a refusal leaves a message.
    const Effect effect = perform(c, calls[operation]);
    QCOMPARE(effect.notifications, 1);
    QVERIFY(!effect.busyRaised);
    QCOMPARE(c.errorMessage().has_value(), refused);
}

// Successful adds, changes, removals and clears do not clear an earlier refusal's message.
void SaleFeatureTest::successKeepsAnEarlierMessage() {
    Till till;
    AppController& c = till.controller;
    c.sale().addToCart(piece(1, QStringLiteral("حليب"), 120, 0));
    QCOMPARE(c.errorMessage(), kOutOfStock);
    c.sale().addToCart(piece(2, QStringLiteral("خبز"), 20, 5));
    c.sale().changeQuantity(c.sale().cart().front(), +1);
    c.sale().removeLine(c.sale().cart().front());
    c.sale().clearCart();
    QCOMPARE(c.errorMessage(), kOutOfStock);
}

void SaleFeatureTest::pendingSaleBlocksEveryOperation() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 10);
    c.sale().addToCart(milk);
    c.sale().addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6);
    // The copy shares the same line objects, so the quantities are saved separately as plain
    // numbers to show that none changed.
    const Cart before = c.sale().cart();
    const QList<double> quantitiesBefore = quantities(before);
    // Leaves a checkout pending behind a transport failure, which stores the http_transport_error
    // code.
    const QString pending = f.leaveSalePending();
    QCOMPARE(c.errorCode(), QStringLiteral("http_transport_error"));

    // A refusal writes its text and leaves the stored code as it is.
    c.sale().addToCart(milk);
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.errorCode(), QStringLiteral("http_transport_error"));

    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const QList<Case> cases = {
        {"addToCart", [&] { c.sale().addToCart(piece(2, QStringLiteral("خبز"), 20, 5)); },
         kPendingAdd},
        {"addMeasuredToCart",
         [&] { c.sale().addMeasuredToCart(weighed(8, QStringLiteral("أرز"), 150, 5), 1); },
         kPendingAdd},
        {"addMeasuredToCart with a label",
         [&] {
             c.sale().addMeasuredToCart(weighed(8, QStringLiteral("أرز"), 150, 5), 1,
                                        QStringLiteral("2100008010004"), 3);
         },
         kPendingAdd},
        {"changeQuantity", [&] { c.sale().changeQuantity(before.front(), +1); }, kPendingEdit},
        {"changeQuantity to nothing", [&] { c.sale().changeQuantity(before.front(), -1); },
         kPendingEdit},
        {"removeLine", [&] { c.sale().removeLine(before.at(1)); }, kPendingEdit},
        {"clearCart", [&] { c.sale().clearCart(); }, kPendingClear},
    };
    for (const Case& test : cases) {
        // Cleared first, so the message checked afterwards is this call's own.
        c.clearError();
        const Effect effect = perform(c, test.call);
        QVERIFY2(effect.notifications == 1, test.name);
        QVERIFY2(c.errorMessage() == test.message, test.name);
        QVERIFY2(c.sale().cart() == before && quantities(c.sale().cart()) == quantitiesBefore,
                 test.name);
        QVERIFY2(c.sale().pendingSaleRequestId() == pending, test.name);
    }
    // The only POST is the one that left the sale pending; no refused operation sent anything.
    QCOMPARE(f.server.requestsTo("POST", "/api/sales").size(), 1);
}

// A search reload refreshes the product snapshot of each cart line whose product id is in the
// answer. When an id is answered twice the later record wins, and a product that is not in the
// answer keeps its old snapshot.
void SaleFeatureTest::searchReloadRefreshesSnapshots() {
    ControllerFixture f;
    f.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 120, 10),
                         fixtures::product(3, "لوز", 2400, 0.3, R"("measureMode":1)")}));
    f.logIn();
    AppController& c = f.controller;
    const Product milk = c.catalogue().products().at(0);
    const Product nuts = c.catalogue().products().at(1);
    QVERIFY(nuts.isWeighed());
    c.sale().addToCart(milk);
    c.sale().addMeasuredToCart(nuts, 0.1);
    c.sale().addMeasuredToCart(nuts, 0.2);
    c.sale().addToCart(piece(5, QStringLiteral("كيس"), 5, 0, /*trackStock=*/false));
    QCOMPARE(c.sale().cart().size(), 4);

    // The search answers milk twice (the later record wins) and nuts with less stock; the bag
    // is not in the answer and keeps its snapshot.
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(1, "حليب", 125, 3),
                                     fixtures::product(3, "لوز", 2500, 0.1, R"("measureMode":1)"),
                                     fixtures::product(1, "حليب طازج", 130, 4)}));
    // The search text is trimmed and percent-encoded, and the limit is 200.
    awaitTask(c.catalogue().searchProducts(QStringLiteral("  حليب ")));
    QCOMPARE(f.server.log().back(),
             QStringLiteral("GET /api/products?search=%D8%AD%D9%84%D9%8A%D8%A8&limit=200"));
    QCOMPARE(c.catalogue().productSearch(), QStringLiteral("حليب"));
    QCOMPARE(c.sale().cart().at(0)->product.name, QStringLiteral("حليب طازج"));
    QCOMPARE(c.sale().cart().at(0)->product.salePrice, 130.0);
    QCOMPARE(c.sale().cart().at(0)->product.stockQuantity, 4.0);
    QCOMPARE(c.sale().cart().at(1)->product.stockQuantity, 0.1);
    QCOMPARE(c.sale().cart().at(2)->product.salePrice, 2500.0);
    QCOMPARE(c.sale().cart().at(3)->product.name, QStringLiteral("كيس"));
    // The refresh changes snapshots only, never quantities.
    QCOMPARE(quantities(c.sale().cart()), (QList<double>{1, 0.1, 0.2, 1}));
    // 130 × 1 + 2500 × 0.1 + 2500 × 0.2 + 5 = 885, all from the refreshed prices.
    QCOMPARE(c.sale().subtotal(), 130 + 250.0 + 500.0 + 5);

    // Limits now use the fresh snapshot: the other line alone is above the stock, and the
    // text says 0.000 rather than a negative weight.
    c.sale().changeQuantity(c.sale().cart().at(1), +1);
    QCOMPARE(c.errorMessage(), lineWeight(QStringLiteral("0.000")));
    // The step of three takes the milk line from 1 to 4, exactly the fresh stock of 4; one more is
    // refused with "4".
    c.sale().changeQuantity(c.sale().cart().at(0), +3);
    QCOMPARE(c.sale().cart().at(0)->quantity, 4.0);
    c.sale().changeQuantity(c.sale().cart().at(0), +1);
    QCOMPARE(c.errorMessage(), linePieces(QStringLiteral("4")));
}

// The request body is checked byte for byte: the key order, money rounded to two decimals with
// halves away from zero, and quantities sent unchanged.
void SaleFeatureTest::bodyKeysOrderAndRounding() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    c.sale().addMeasuredToCart(c.catalogue().products().at(1), 0.25,
                               QStringLiteral("2100007002508"), 3, 450.0);
    SaleDesk desk(f.server);

    // The amounts carry a third decimal to test the rounding: 1000.005 → 1000.01, 20.004 → 20.0,
    // 0.125 → 0.13, 1500.125 → 1500.13.
    const SaleResult result = awaitTask(c.sale().completeSale(CheckoutPayment{
        .payments = {{SalePaymentMethod::cash, 1000.005}, {SalePaymentMethod::card, 20.004}},
        .cashReceived = 1500.125,
        .discountAmount = 0.125}));
    // The result is read from the desk's answer, not from the request: one cash payment and a
    // total of 300, although two payments were sent.
    QCOMPARE(result.id, 41);
    QCOMPARE(result.saleNumber, QStringLiteral("S-000041"));
    QCOMPARE(result.total, 300.0);
    QCOMPARE(result.changeDue, 200.0);
    QCOMPARE(result.payments.size(), 1);
    QCOMPARE(result.payments.front().method, SalePaymentMethod::cash);

    const QList<RecordedRequest> sales = f.server.requestsTo("POST", "/api/sales");
    QCOMPARE(sales.size(), 1);
    const QString id = requestIdOf(sales.front());
    // The client request id must be a lowercase version-4 UUID: the version digit is 4 and the
    // variant digit is one of 8, 9, a or b.
    QVERIFY(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}$"))
            .match(id)
            .hasMatch());
    // Keys in their fixed order, money with two decimals (halves away from zero), quantities
    // as they are, the label's embedded total left out.
    QCOMPARE(QString::fromUtf8(sales.front().body),
             QStringLiteral(R"({"clientRequestId":")") + id +
                 QStringLiteral(
                     R"(","registerId":1,"cashSessionId":11,"items":[)"
                     R"({"productId":1,"quantity":1.0,"sourceScaleBarcode":null,)"
                     R"("scaleBarcodeProfileId":null},)"
                     R"({"productId":7,"quantity":0.3335,"sourceScaleBarcode":null,)"
                     R"("scaleBarcodeProfileId":null},)"
                     R"({"productId":7,"quantity":0.25,"sourceScaleBarcode":"2100007002508",)"
                     R"("scaleBarcodeProfileId":3}],)"
                     R"("payments":[{"method":1,"amount":1000.01},{"method":2,"amount":20.0}],)"
                     R"("discountAmount":0.13,"cashReceived":1500.13})"));
    QCOMPARE(sales.front().header("content-type"), "application/json; charset=utf-8");
    // The request carries the session's bearer token.
    QVERIFY(sales.front().header("authorization").startsWith("Bearer "));
}

// The sale's answer is held back, so that the state can be seen while the request is in flight.
void SaleFeatureTest::identifierIsStoredBeforeSending() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    SaleDesk desk(f.server);
    const auto gate = f.server.hold("POST", "/api/sales");

    // No id is pending before checkout.
    QVERIFY(!c.sale().pendingSaleRequestId());
    auto sale = c.sale().completeSale(cashPayment());
    // Stored at once, before the request has even left.
    QVERIFY(c.sale().pendingSaleRequestId());
    const QString stored = *c.sale().pendingSaleRequestId();
    QVERIFY(f.server.waitForRequests(1));
    QCOMPARE(requestIdOf(f.server.requests().front()), stored);
    QVERIFY(c.busy());
    // The cart keeps both lines until the answer has been read.
    QCOMPARE(c.sale().cart().size(), 2);  // emptied only once the answer is read

    // Releases the held answer so the checkout can finish.
    gate->open();
    (void)awaitTask(std::move(sale));
    QVERIFY(!c.sale().pendingSaleRequestId());
    QVERIFY(!c.busy());
}

// A successful sale empties the cart in place, drops the pending id and reloads the products. The
// reload request uses an empty search, while the stored search text stays as it was.
void SaleFeatureTest::successClearsCartAndReloadsProducts() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    awaitTask(c.catalogue().searchProducts(QStringLiteral("حليب")));
    fillCart(c);
    const Cart* cart = &c.sale().cart();
    // A copy with zero stock is refused, leaving a message that the sale must clear.
    c.sale().addToCart(productFromJson(fixtures::product(1, "حليب", 120, 0)));  // stores a refusal
    QVERIFY(c.errorMessage());
    f.forget();
    SaleDesk desk(f.server);
    f.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 120, 9),
                         fixtures::product(7, "جبن", 1800, 19.6665, R"("measureMode":1)")}));

    (void)awaitTask(c.sale().completeSale(cashPayment()));
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(&c.sale().cart(), cart);
    QVERIFY(!c.sale().pendingSaleRequestId());
    QVERIFY(!c.errorMessage());  // cleared when the sale started
    QCOMPARE(f.server.log(), (QStringList{QStringLiteral("POST /api/sales"),
                                          QStringLiteral("GET /api/products?search=&limit=200")}));
    QCOMPARE(c.catalogue().products().size(), 2);
    QCOMPARE(c.catalogue().products().front().stockQuantity, 9.0);
    QCOMPARE(c.catalogue().productSearch(), QStringLiteral("حليب"));
    // Two notifications: one as the sale starts, with busy raised, and one as it ends.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(f.seen.at(0).busy && !f.seen.at(1).busy);

    // The next sale makes a new identifier.
    fillCart(c);
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    // Each new checkout makes a new id, so the two requests the desk received carry different ids.
    QCOMPARE(desk.received().size(), 2);
    QVERIFY(desk.received().at(0) != desk.received().at(1));
}

// Both rows lose the answer entirely. A connection dropped mid-body gives a transport message,
// matched by its start, with the http_transport_error code. An answer that never comes gives the
// exact time-out text and no code.
void SaleFeatureTest::lostAnswerKeepsTheIdentifier_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("message");  // the failure's own text, or its start
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("code");
    QTest::newRow("connection dropped mid-answer")
        << ScriptedResponse::closeMidBody(200, saleResultJson(41), 12) << kTransportPrefix << false
        << QStringLiteral("http_transport_error");
    QTest::newRow("head time-out")
        << ScriptedResponse::neverAnswer() << kSaleTimeout << true << QString();
}

void SaleFeatureTest::lostAnswerKeepsTheIdentifier() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QFETCH(QString, code);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.sale().cart();
    f.forget();
    SaleDesk desk(f.server);
    desk.script(answer);
    // Only the row that gets no answer calls shortenLimits before checking out.
    if (answer.behaviour == ScriptedResponse::Behaviour::NeverAnswer) {
        f.shortenLimits();
    }

    const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
    QVERIFY(outcome.apiFailure);
    // With no answer received there is no status code.
    QVERIFY(!outcome.apiFailure->statusCode());
    const QString thrown = outcome.apiFailure->message();
    QVERIFY2(exact ? thrown == message : thrown.startsWith(message), qPrintable(thrown));
    // The exception carries only the failure's text; the retry sentence is added to the banner
    // alone.
    QVERIFY(!thrown.endsWith(kRetryOnceTheNetworkIsBack));  // the caller gets it as it was

    QCOMPARE(c.sale().pendingSaleRequestId(), desk.received().front());
    QCOMPARE(c.errorMessage(), thrown + kRetryOnceTheNetworkIsBack);
    // pendingSaleWords holds the same extended text as the banner.
    QCOMPARE(c.sale().pendingSaleWords(), c.errorMessage());
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    QCOMPARE(c.sale().cart(), lines);
    QCOMPARE(c.sale().cart().at(0)->quantity, 1.0);
    QVERIFY(!c.busy());
    // Start, end, and the extended message.
    QCOMPARE(f.notifications(), 3);
    QVERIFY(f.seen.at(0).busy);
    QVERIFY(!f.seen.at(1).busy);
    QCOMPARE(f.seen.at(1).message, thrown);
    QCOMPARE(f.seen.at(2).message, thrown + kRetryOnceTheNetworkIsBack);
    // After a failed sale the products are not reloaded.
    QCOMPARE(f.server.requestsTo("GET", "/api/products").size(), 0);

    // While the sale is pending the cart refuses new lines and stays as it was.
    c.sale().addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.sale().cart().at(0)->quantity, 1.0);
}

// The checkout is repeated with the same id. The desk receives it twice but records it once, and
// it answers with the sale it already has.
void SaleFeatureTest::retryAfterLostAnswerRecordsOnce() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    SaleDesk desk(f.server);
    desk.script(ScriptedResponse::closeMidBody(200, saleResultJson(41), 12));

    QVERIFY(!outcomeOf(c.sale().completeSale(cashPayment())).succeeded);
    const QString pending = *c.sale().pendingSaleRequestId();

    // The network is back: the same checkout is repeated with the same identifier, and the
    // store answers with the sale it already recorded.
    f.forget();
    const SaleResult result = awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(result.id, 41);
    // Both requests carry the id left pending by the failure.
    QCOMPARE(desk.received(), (QStringList{pending, pending}));
    QCOMPARE(desk.recorded(), QStringList{pending});
    QVERIFY(!c.sale().pendingSaleRequestId());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.errorMessage());
    // The repeated sale, once it succeeds, reloads the products like any sale.
    QCOMPARE(f.server.log().back(), QStringLiteral("GET /api/products?search=&limit=200"));
    QCOMPARE(f.notifications(), 2);
}

// A server or a proxy in front of it may fail its answer after the sale was committed: the sale
// is kept pending as after a lost answer, and checking out again repeats it instead of selling
// the goods a second time.
void SaleFeatureTest::serverFailureKeepsTheIdentifier_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("500 with a problem body")
        << ScriptedResponse::json(500, R"({"code":"server_error","message":"boom"})") << 500;
    QTest::newRow("a proxy's 502 page")
        << ScriptedResponse::text(502, "<html>Bad Gateway</html>", "text/html") << 502;
    QTest::newRow("503 without a body") << ScriptedResponse::empty(503) << 503;
}

// The status code stays on the exception, and the banner gets the sentence for a server that
// failed to answer. A later checkout repeats the same id and records the sale once.
void SaleFeatureTest::serverFailureKeepsTheIdentifier() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(int, status);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.sale().cart();
    SaleDesk desk(f.server);
    desk.script(answer);

    const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.apiFailure->statusCode(), status);
    const QString thrown = outcome.apiFailure->message();
    const QString pending = desk.received().front();
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);
    // The sentence here is the one for a server failure, not the one for a network failure.
    QCOMPARE(c.errorMessage(), thrown + kRetryWhenTheServerAnswers);
    QCOMPARE(c.sale().cart(), lines);
    // The cart waits for the sale, as after a lost answer.
    c.sale().addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.sale().cart().at(0)->quantity, 1.0);

    // The desk's default answer lets the repeated sale succeed.
    const SaleResult result = awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(result.id, 41);
    QCOMPARE(desk.received(), (QStringList{pending, pending}));
    QCOMPARE(desk.recorded(), QStringList{pending});
    QVERIFY(!c.sale().pendingSaleRequestId());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.errorMessage());
}

// Three kinds of failure are pinned here. A 4xx refusal drops the id and shows the server's words
// alone. A 2xx answer that cannot be read keeps the id. A 2xx answer that reads but is not a sale
// result, or a 204, is an unexpected failure that also keeps the id.
void SaleFeatureTest::failureClasses_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("keepsIdentifier");
    QTest::addColumn<QString>("message");  // exact text stored and thrown
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");  // 0: none, -1: not an ApiException

    const QString unreadable = QStringLiteral(
        "وصل التطبيق إلى الخادم، لكن استجابة المسار \u2066/api/sales\u2069 ليست بصيغة JSON "
        "المتوقعة. تحقق من توافق إصدار الخادم.");
    QTest::newRow("409 insufficient stock")
        << ScriptedResponse::json(409, R"({"code":"insufficient_stock","message":"short"})")
        << false << QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون.")
        << QStringLiteral("insufficient_stock") << 409;
    QTest::newRow("400 without a problem body")
        << ScriptedResponse::text(400, "Bad Request") << false
        << QStringLiteral("رفض الخادم البيانات المرسلة.") << QString() << 400;
    QTest::newRow("400 cash session required")
        << ScriptedResponse::json(400, R"({"code":"cash_session_required"})") << false
        << QStringLiteral("يجب فتح الصندوق قبل تنفيذ البيع.")
        << QStringLiteral("cash_session_required") << 400;
    QTest::newRow("200 with an unreadable body")
        << ScriptedResponse::text(200, "<html>done</html>", "text/html") << true << unreadable
        << QStringLiteral("invalid_server_response") << 200;
    QTest::newRow("201 with an unreadable body")
        << ScriptedResponse::text(201, "saved") << true << unreadable
        << QStringLiteral("invalid_server_response") << 201;
    // This body has an id and a sale number but not the rest of a sale result, so it fails as
    // unexpected, not as unreadable.
    QTest::newRow("200 of the wrong shape")
        << ScriptedResponse::json(200, R"({"id":41,"saleNumber":"S-000041"})") << true
        << kUnexpected << QString() << -1;
    QTest::newRow("200 with an array")
        << ScriptedResponse::json(200, "[]") << true << kUnexpected << QString() << -1;
    QTest::newRow("204 without a body")
        << ScriptedResponse::empty(204) << true << kUnexpected << QString() << -1;
}

void SaleFeatureTest::failureClasses() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, keepsIdentifier);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(int, status);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const Cart lines = c.sale().cart();
    f.forget();
    SaleDesk desk(f.server);
    desk.script(answer);

    const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
    QVERIFY(!outcome.succeeded);
    // Per the status column, a negative value means the exception is not an ApiException, so only
    // otherFailure is checked.
    if (status < 0) {
        QVERIFY(outcome.otherFailure);
    } else {
        QVERIFY(outcome.apiFailure);
        QCOMPARE(outcome.apiFailure->message(), message);
        QCOMPARE(outcome.apiFailure->statusCode(), status);
    }
    // A refused sale is told in the wrapper's words alone; a sale kept pending is told so,
    // with the sentence of an answer that could not be read.
    QCOMPARE(c.errorMessage(), keepsIdentifier ? message + kRetryTheSameSale : message);
    QCOMPARE(c.sale().pendingSaleWords(),
             keepsIdentifier ? std::optional(message + kRetryTheSameSale) : std::nullopt);
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    // A kept sale sends a third notification for its extended message; a refused sale stops at
    // start and end.
    QCOMPARE(f.notifications(), keepsIdentifier ? 3 : 2);
    QCOMPARE(c.sale().cart(), lines);
    QCOMPARE(c.sale().pendingSaleRequestId().has_value(), keepsIdentifier);
    if (keepsIdentifier) {
        QCOMPARE(c.sale().pendingSaleRequestId(), desk.received().front());
    }

    // The next checkout repeats the identifier only when it was kept.
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(desk.received().size(), 2);
    // The two requests share an id only when the first failure kept it.
    QCOMPARE(desk.received().at(0) == desk.received().at(1), keepsIdentifier);
    QVERIFY(c.sale().cart().isEmpty());
}

// Once the sale is recorded, a failed product reload after it still returns the sale's result, and
// the reload's time-out text goes to the banner.
void SaleFeatureTest::recordedSaleStandsWhenTheReloadFails() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    f.forget();
    SaleDesk desk(f.server);
    // The products endpoint never answers, so the reload ends in a time-out.
    f.server.on("GET", "/api/products", ScriptedResponse::neverAnswer());
    f.shortenLimits();

    // The sale is recorded: the cashier gets its result (a failure would have the goods rung up
    // again), and the banner tells why the list did not reload.
    std::optional<SaleResult> result;
    try {
        result = awaitTask(c.sale().completeSale(cashPayment()));
    } catch (const ApiException& error) {
        QFAIL(qPrintable(error.message()));
    }
    QVERIFY(result);
    QCOMPARE(result->saleNumber, QStringLiteral("S-000041"));
    const QString timeout = QStringLiteral("انتهت مهلة الاتصال بالمسار \u2066/api/products\u2069.");
    // Nothing to repeat, nothing appended.
    QVERIFY(!c.sale().pendingSaleRequestId());
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(c.errorMessage(), timeout);
    // Start and end only; there is no third notification, since nothing is pending.
    QCOMPARE(f.notifications(), 2);
    QCOMPARE(desk.recorded().size(), 1);

    // The cart is open again.
    c.sale().addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.sale().cart().size(), 1);
}

// Each precondition failure is reported only to the caller. No request is sent, there is no
// notification, busy is never raised, no id is stored and the earlier banner message stays.
void SaleFeatureTest::preconditionsChangeNothing() {
    // Not logged in at all: no till.
    {
        MemorySettingsStore store;
        TemporaryPendingSales pendingSales;
        // A controller with no login and no till, so the open-cash refusal comes first.
        AppController bare(store, pendingSales.store);
        const TaskOutcome outcome = outcomeOf(bare.sale().completeSale(cashPayment()));
        QCOMPARE(outcome.failureText(), kOpenCashFirst);
        QVERIFY(!bare.sale().pendingSaleRequestId());
    }

    struct Case {
        const char* name;
        bool cashOpen;
        bool withLine;
        QString text;
    };
    // With the cash closed, the cash refusal wins over an empty cart; the empty-cart text appears
    // only when the cash is open.
    for (const Case& test : {Case{"cash closed, cart full", false, true, kOpenCashFirst},
                             Case{"cash closed, cart empty", false, false, kOpenCashFirst},
                             Case{"cash open, cart empty", true, false, kEmptyCart}}) {
        ControllerFixture f;
        seedCatalogue(f.server);
        f.logIn(test.cashOpen);
        AppController& c = f.controller;
        if (test.withLine) {
            c.sale().addToCart(c.catalogue().products().at(0));
        }
        // A stored refusal.
        c.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
        const std::optional<QString> before = c.errorMessage();
        f.forget();

        const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
        QVERIFY2(outcome.apiFailure, test.name);
        QVERIFY2(outcome.failureText() == test.text, test.name);
        // A failure made locally has neither a status code nor an error code.
        QVERIFY2(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code(), test.name);
        QVERIFY2(!c.sale().pendingSaleRequestId(), test.name);
        QVERIFY2(c.errorMessage() == before, test.name);
        QVERIFY2(!c.busy(), test.name);
        QVERIFY2(f.notifications() == 0, test.name);
        QVERIFY2(f.server.log().isEmpty(), test.name);
        QVERIFY2(c.sale().cart().size() == (test.withLine ? 1 : 0), test.name);
    }
}

// Sale details are read straight from the server: no notification, no busy flag and no banner
// change, whether the read succeeds or fails.
void SaleFeatureTest::saleDetailsAreReadDirectly() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));  // a stored refusal
    const std::optional<QString> before = c.errorMessage();
    f.forget();
    f.server.onJson(
        "GET", "/api/sales/41",
        R"({"id":41,"saleNumber":"S-000041","soldAtUtc":"2026-12-15T10:15:00.123456Z",)"
        R"("cashierName":"سارة","registerName":"كاشير 1","status":1,"subtotal":390.3,)"
        R"("discountAmount":0.3,"total":390,"returnedAmount":0,"netTotal":390,"items":[)"
        R"({"saleItemId":301,"productId":1,"productName":"حليب","sku":"SKU1","quantity":2,)"
        R"("returnedQuantity":0,"unitPrice":120,"lineTotal":240},)"
        R"({"saleItemId":302.9,"productId":7,"productName":"جبن","sku":"SKU7","quantity":0.0835,)"
        R"("returnedQuantity":0,"unitPrice":1800,"lineTotal":150.3,"measureMode":1,)"
        R"("unitName":"كغ","priceBasisQuantity":0.5,"sourceScaleBarcode":"2100007000835",)"
        R"("scaleBarcodeProfileId":3,"embeddedTotal":150.3}],)"
        R"("payments":[{"method":1,"amount":300},{"method":2,"amount":90},{"method":3,"amount":0}],)"
        R"("cashReceived":400,"changeDue":10})");

    const SaleDetails details = awaitTask(c.sale().getSaleDetails(41));
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/sales/41")});
    QCOMPARE(f.notifications(), 0);
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(details.id, 41);
    QCOMPARE(details.saleNumber, QStringLiteral("S-000041"));
    // The sold-at time keeps all six fractional digits when written back as UTC ISO text.
    QCOMPARE(details.soldAtUtc.toUtcIsoString(), QStringLiteral("2026-12-15T10:15:00.123456Z"));
    QCOMPARE(details.cashierName, QStringLiteral("سارة"));
    QCOMPARE(details.registerName, QStringLiteral("كاشير 1"));
    QCOMPARE(details.subtotal, 390.3);
    QCOMPARE(details.discountAmount, 0.3);
    QCOMPARE(details.total, 390.0);
    QCOMPARE(details.netTotal, 390.0);
    QCOMPARE(details.cashReceived, 400.0);
    QCOMPARE(details.changeDue, 10.0);
    QCOMPARE(details.items.size(), 2);
    // This item has no measureMode, unitName or priceBasisQuantity in the body, so it gets piece
    // mode, the piece unit and a basis of 1.
    const SaleDetailLine& piece = details.items.at(0);
    QCOMPARE(piece.saleItemId, 301);
    QCOMPARE(piece.measureMode, ProductMeasureMode::piece);
    QCOMPARE(piece.unitName, QStringLiteral("قطعة"));
    QCOMPARE(piece.priceBasisQuantity, 1.0);
    QVERIFY(!piece.sourceScaleBarcode);
    const SaleDetailLine& label = details.items.at(1);
    // A fractional item id of 302.9 is read as 302.
    QCOMPARE(label.saleItemId, 302);
    QCOMPARE(label.measureMode, ProductMeasureMode::weight);
    QCOMPARE(label.unitName, QStringLiteral("كغ"));
    QCOMPARE(label.priceBasisQuantity, 0.5);
    QCOMPARE(label.quantity, 0.0835);
    QCOMPARE(label.sourceScaleBarcode, QStringLiteral("2100007000835"));
    QCOMPARE(details.payments.size(), 3);
    QCOMPARE(details.payments.at(1).method, SalePaymentMethod::card);
    QCOMPARE(details.payments.at(2).method, SalePaymentMethod::cash);  // unknown code 3

    // A failure reaches only the caller.
    f.forget();
    // A 404 with that code becomes the route-not-found text, and it reaches only the caller.
    f.server.onJson("GET", "/api/sales/42", R"({"code":"resource_not_found"})", 404);
    const TaskOutcome missing = outcomeOf(c.sale().getSaleDetails(42));
    QCOMPARE(missing.failureText(), QStringLiteral("المسار المطلوب غير موجود على الخادم."));
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(f.notifications(), 0);
    // A body with only an id cannot be read as sale details, so it is an other failure, not an API
    // failure.
    f.server.onJson("GET", "/api/sales/43", R"({"id":43})");
    QVERIFY(outcomeOf(c.sale().getSaleDetails(43)).otherFailure);
    QCOMPARE(c.errorMessage(), before);
    QCOMPARE(f.notifications(), 0);
}

// Logged out, the details read fails locally with the log-in text, no status and no code, and it
// leaves the banner and the notification count untouched.
void SaleFeatureTest::saleDetailsWhenLoggedOut() {
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController c(store, pendingSales.store);
    int notifications = 0;
    QObject::connect(&c, &AppController::changed, [&] { ++notifications; });
    const TaskOutcome outcome = outcomeOf(c.sale().getSaleDetails(41));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.failureText(), kLoginFirst);
    QVERIFY(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code());
    QVERIFY(!c.errorMessage());
    QCOMPARE(notifications, 0);
}

// Closing the cash while a sale is pending is refused locally. No request is sent, the refusal
// replaces the banner text with one notification, and the session, the cart and the pending id all
// stay.
void SaleFeatureTest::closeCashRefusedWhileSalePending() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const QString pending = f.leaveSalePending();
    const std::optional<QString> message = c.errorMessage();
    const Cart lines = c.sale().cart();
    f.forget();

    const TaskOutcome outcome = outcomeOf(c.till().closeCash(1000, QStringLiteral("نهاية اليوم")));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(outcome.failureText(), kPendingClose);
    QVERIFY(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code());
    QVERIFY(f.server.log().isEmpty());
    // Not silent: the banner shows the refusal; the earlier message gives way to it.
    QVERIFY(message != kPendingClose);
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!c.busy());
    QCOMPARE(c.errorMessage(), kPendingClose);
    // The cash session is still the one the fixture opened.
    QCOMPARE(c.till().cashSession(), CashSession{ControllerFixture::cashSessionId});
    QCOMPARE(c.sale().cart(), lines);
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);

    // Once the sale is settled the cash closes as usual.
    f.server.onJson("POST", "/api/sales", saleResultJson(41));
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    f.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    f.forget();
    awaitTask(c.till().closeCash(1000));
    // With nothing pending, closing sends exactly one request, for session 11.
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("POST /api/cash-sessions/11/close")});
    QVERIFY(!c.till().cashSession());
}

// A login with the cash already closed keeps the pending sale and the cart. Closing with no
// session then sends nothing, notifies no one and leaves the pending id, and checkout is refused
// with the open-cash text.
void SaleFeatureTest::closeCashWithoutSessionLeavesPendingSale() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const QString pending = f.leaveSalePending();

    // Logging in again where the cash has been closed keeps the pending sale and the cart.
    f.logIn(/*cashOpen=*/false);
    QVERIFY(!c.till().cashSession());
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);
    QCOMPARE(c.sale().cart().size(), 2);

    awaitTask(c.till().closeCash(500));
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 0);
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);
    QCOMPARE(c.sale().cart().size(), 2);
    // The refused checkout does not drop the pending id either.
    QCOMPARE(outcomeOf(c.sale().completeSale(cashPayment())).failureText(), kOpenCashFirst);
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);
}

// Closing the cash empties the cart and the suspended-cart list and leaves no pending id, while
// the current register, id 1, stays selected.
void SaleFeatureTest::closeCashLeavesNoPendingSale() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(5)}));
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    // One suspended cart, loaded at login, so that its clearing on close can be seen.
    QCOMPARE(c.parkedCarts().suspendedCarts().size(), 1);
    f.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));

    awaitTask(c.till().closeCash(1000));
    QVERIFY(!c.till().cashSession());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());
    QVERIFY(!c.sale().pendingSaleRequestId());
    QCOMPARE(c.till().currentRegister()->id, 1);
}

ORVANE_TEST_GUILESS_MAIN(SaleFeatureTest)
#include "test_sale_feature.moc"
}  // namespace test_sale_feature
