/*
 * Tests AppController's cart operations: adding pieces, adding manual and scale-label weights,
 * stepping and removing lines, clearing, and line and cart totals. Most tests drive a bare Till
 * controller with Product records built by piece() and weighed(). They then check the cart's
 * lines, errorMessage() and, through perform(), how many changed signals one call emits and
 * whether busy() showed during it. The last two tests log a ControllerFixture in against its fake
 * server, to check that a pending sale blocks every cart call and that a catalogue search
 * refreshes the product snapshots held by cart lines.
 */
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_controller_cart {

namespace {

// Expected refusal texts, compared exactly with errorMessage(), so each must match the
// controller's wording character for character; the constant names say which refusal each one is.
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

// Builds the refusal for a weighed add that exceeds the stock still free; the caller passes the
// kilograms already formatted, e.g. "0.400", because the controller prints three decimals.
QString remainingWeight(const QString& kg) {
    return QStringLiteral("الوزن المتبقي المتاح: ") + kg + QStringLiteral(" كغ");
}
// Refusal text for a weight step on an existing line, carrying the weight still free for that line
// after the other lines are counted.
QString lineWeight(const QString& kg) {
    return QStringLiteral("الوزن المتاح لهذا السطر: ") + kg + QStringLiteral(" كغ");
}
// Refusal text for a piece step on an existing line, carrying the whole count the line may reach.
QString linePieces(const QString& count) {
    return QStringLiteral("الكمية المتاحة لهذا السطر: ") + count;
}

// Every other Product field keeps its default, and the tests add such products with no extra
// setup, so the defaults must be sellable; the SKU follows the id, e.g. id 7 gives "SKU7".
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

// Reuses piece() and then switches the unit and measureMode, so the price argument lands in
// salePrice and acts as the price per priceBasisQuantity (see lineTotals_data).
Product weighed(qint64 id, const QString& name, double pricePerKg, double stock,
                bool trackStock = true) {
    Product product = piece(id, name, pricePerKg, stock, trackStock);
    product.unitName = QStringLiteral("كغ");
    product.measureMode = ProductMeasureMode::weight;
    return product;
}

// A cart operation's effect on the state the screens see.
struct Effect {
    // Count of changed emissions during one operation; the tests expect exactly one per call,
    // whether the call is accepted or refused.
    int notifications = 0;
    // Set if busy() was true at any emission; cart calls must never raise it.
    bool busyRaised = false;
};

// The connection lives only while the operation runs, so emissions from setup calls or later calls
// are not counted; the lambda captures effect by reference, which is safe only because it is
// disconnected before effect is returned.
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

// Flattens the cart to its line quantities in cart order, so one comparison checks both the values
// and the order in which lines were made.
QList<double> quantities(const Cart& cart) {
    QList<double> out;
    for (const CartLinePtr& line : cart) {
        out.push_back(line->quantity);
    }
    return out;
}

// A bare controller: cart operations need no login and no server.
struct Till {
    // Declared before controller so it is built first; the controller takes it in its initializer,
    // and swapping the two members would hand it an unbuilt store.
    MemorySettingsStore store;
    AppController controller{store};
};

}  // namespace

// Each slot below is one Qt test; the _data slots feed rows to the slot of the same name without
// the suffix.
class ControllerCartTest : public QObject {
    Q_OBJECT

private slots:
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
};

// With stock 2, two taps merge into one line of quantity 2; the third tap is refused with a
// message naming the product and leaves the line untouched.
void ControllerCartTest::pieceTapsStopAtTheStock() {
    Till till;
    AppController& c = till.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 2);

    c.addToCart(milk);
    c.addToCart(milk);
    QCOMPARE(c.cart().size(), 1);
    QCOMPARE(c.cart().front()->quantity, 2.0);
    QVERIFY(!c.errorMessage());

    // A refusal still emits changed exactly once, so screens redraw the new message, and it never
    // passes through busy.
    const Effect refused = perform(c, [&] { c.addToCart(milk); });
    QCOMPARE(c.errorMessage(), QStringLiteral("لا توجد كمية إضافية من حليب."));
    QCOMPARE(c.cart().front()->quantity, 2.0);
    QCOMPARE(refused.notifications, 1);
    QVERIFY(!refused.busyRaised);

    // A new line carries no label data.
    const CartLine& line = *c.cart().front();
    QVERIFY(!line.sourceScaleBarcode && !line.scaleBarcodeProfileId && !line.embeddedTotal);
}

// The rows fix the order of the checks in addToCart: inactive wins over everything, then a weighed
// product asks for a weight, and only then is stock tested; zero and negative stock give the same
// refusal.
void ControllerCartTest::pieceRefusalsInOrder_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("isWeighed");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("message");
    // The weighed refusal embeds the product's name, so it carries the same name that
    // pieceRefusalsInOrder gives its product.
    const QString weighText = QStringLiteral("أدخل وزن موز أو امسح ملصق الميزان.");
    QTest::newRow("inactive beats weighed and no stock") << false << true << 0.0 << kInactive;
    QTest::newRow("inactive piece") << false << false << 5.0 << kInactive;
    QTest::newRow("weighed beats no stock") << true << true << 0.0 << weighText;
    QTest::newRow("weighed with stock") << true << true << 5.0 << weighText;
    QTest::newRow("stock zero") << true << false << 0.0 << kOutOfStock;
    QTest::newRow("stock negative") << true << false << -1.0 << kOutOfStock;
}

// Refusals write only the message: errorCode() stays empty and the cart stays empty.
void ControllerCartTest::pieceRefusalsInOrder() {
    QFETCH(bool, active);
    QFETCH(bool, isWeighed);
    QFETCH(double, stock);
    QFETCH(QString, message);
    Till till;
    AppController& c = till.controller;
    Product product = isWeighed ? weighed(4, QStringLiteral("موز"), 250, stock)
                                : piece(4, QStringLiteral("موز"), 250, stock);
    product.isActive = active;

    const Effect effect = perform(c, [&] { c.addToCart(product); });
    QCOMPARE(c.errorMessage(), message);
    QVERIFY(!c.errorCode());
    QVERIFY(c.cart().isEmpty());
    QCOMPARE(effect.notifications, 1);
}

// Stock 0 would refuse a tracked product; with trackStock false, fifty taps all merge into one
// line of 50 and no message appears.
void ControllerCartTest::untrackedPiecesGrowWithoutLimit() {
    Till till;
    AppController& c = till.controller;
    const Product bag = piece(2, QStringLiteral("كيس"), 5, 0, /*trackStock=*/false);
    for (int i = 0; i < 50; ++i) {
        c.addToCart(bag);
    }
    QCOMPARE(c.cart().size(), 1);
    QCOMPARE(c.cart().front()->quantity, 50.0);
    QVERIFY(!c.errorMessage());
}

// The first add takes a line of 1 against stock 10; the second record reports stock 1, so one more
// piece would make 2 and the tap is refused.
void ControllerCartTest::pieceStockIsTheGivenRecords() {
    Till till;
    AppController& c = till.controller;
    c.addToCart(piece(1, QStringLiteral("حليب"), 120, 10));
    // A fresher record with less stock limits the next tap, not the line's old snapshot.
    c.addToCart(piece(1, QStringLiteral("حليب"), 120, 1));
    QCOMPARE(c.errorMessage(), QStringLiteral("لا توجد كمية إضافية من حليب."));
    QCOMPARE(c.cart().front()->quantity, 1.0);
}

// Minimum 0.2 and maximum 2.0 are inclusive; zero, negative, NaN, a piece product and an inactive
// product all fall to the invalid-data text rather than the bounds text. An empty message marks a
// row that must be accepted.
void ControllerCartTest::weightBounds_data() {
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("isWeighed");
    QTest::addColumn<double>("weight");
    QTest::addColumn<QString>("message");  // empty: accepted
    // NaN fails every comparison, so this row checks that it is caught as bad data instead of
    // slipping between the bounds tests.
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

// Stock 50 is far above every weight in the rows, so only the product checks and the bounds
// decide; an accepted weight becomes a single line holding exactly that quantity.
void ControllerCartTest::weightBounds() {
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

    const Effect effect = perform(c, [&] { c.addMeasuredToCart(cheese, weight); });
    QCOMPARE(effect.notifications, 1);
    if (message.isEmpty()) {
        QVERIFY(!c.errorMessage());
        QCOMPARE(quantities(c.cart()), QList<double>{weight});
    } else {
        QCOMPARE(c.errorMessage(), message);
        QVERIFY(c.cart().isEmpty());
    }
}

void ControllerCartTest::floatingPointStockAppendsSecondLine() {
    Till till;
    AppController& c = till.controller;
    // Stock 0.3 kg, so 0.1 + 0.2 exactly uses it up in real numbers but not in doubles.
    const Product nuts = weighed(3, QStringLiteral("لوز"), 2400, 0.3);

    c.addMeasuredToCart(nuts, 0.1);
    c.addMeasuredToCart(nuts, 0.2);
    // 0.1 + 0.2 passes the stock test within its slack, but the merged 0.30000000000000004
    // is above the stock, so the weight becomes a line of its own.
    QVERIFY(!c.errorMessage());
    QCOMPARE(quantities(c.cart()), (QList<double>{0.1, 0.2}));
    // The second line is a manual weight, not a label line, even though it could not merge.
    QVERIFY(!c.cart().at(1)->isScaleLabel());

    // Nothing is left: the text shows 0.000, not a tiny negative number.
    c.addMeasuredToCart(nuts, 0.001);
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.000")));
    QCOMPARE(c.cart().size(), 2);
}

// 0.25 + 0.5 stays under stock 5, so the second manual weight merges into the first line, giving
// 0.75.
void ControllerCartTest::manualWeightsMerge() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 5);

    c.addMeasuredToCart(cheese, 0.25);
    c.addMeasuredToCart(cheese, 0.5);
    QCOMPARE(quantities(c.cart()), QList<double>{0.75});

    // Merging needs no stock test when the product does not track stock.
    const Product loose = weighed(8, QStringLiteral("أرز"), 150, 0, /*trackStock=*/false);
    // Tracked stock 0 would refuse these adds; untracked, 3 and 4 merge into one line of 7.
    c.addMeasuredToCart(loose, 3);
    c.addMeasuredToCart(loose, 4);
    QCOMPARE(quantities(c.cart()), (QList<double>{0.75, 7.0}));
}

// Every label add makes its own line, even the same barcode twice. A manual weight merges only
// into the first line that carries no label, and label lines are never merge targets.
void ControllerCartTest::scaleLabelLinesNeverMerge() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 10);
    const QString label = QStringLiteral("2100007006002");

    // The extra arguments are the label's barcode, its profile id 3 and the embedded total, all
    // copied onto the new line.
    c.addMeasuredToCart(cheese, 0.6, label, 3, 1080.0);
    c.addMeasuredToCart(cheese, 0.6, label, 3, 1080.0);  // the same label twice
    c.addMeasuredToCart(cheese, 0.2);                    // manual: not into a label line
    c.addMeasuredToCart(cheese, 0.3, QStringLiteral("2100007003005"), 3);
    c.addMeasuredToCart(cheese, 0.1);  // merges into the manual line, the first without label

    QVERIFY(!c.errorMessage());
    // Expected order: two label lines, the manual line holding the double sum 0.2 + 0.1, and the
    // second label line, whose add passed no embedded total.
    QCOMPARE(quantities(c.cart()), (QList<double>{0.6, 0.6, 0.30000000000000004, 0.3}));
    const CartLine& first = *c.cart().at(0);
    QCOMPARE(first.sourceScaleBarcode, label);
    QCOMPARE(first.scaleBarcodeProfileId, 3);
    QCOMPARE(first.embeddedTotal, 1080.0);
    QVERIFY(first.isScaleLabel());
    QVERIFY(!c.cart().at(2)->isScaleLabel());
    QCOMPARE(c.cart().at(3)->sourceScaleBarcode, QStringLiteral("2100007003005"));
    QVERIFY(!c.cart().at(3)->embeddedTotal);
}

// Stock 1.0 with a 0.6 label line leaves 0.4: 0.401 is refused showing "0.400", and 0.4 is
// accepted as a new manual line because the only existing line is a label line.
void ControllerCartTest::remainingWeightCountsLabelLines() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 1.0);
    c.addMeasuredToCart(cheese, 0.6, QStringLiteral("2100007006002"), 3);

    const Effect refused = perform(c, [&] { c.addMeasuredToCart(cheese, 0.401); });
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.400")));
    QCOMPARE(refused.notifications, 1);
    QCOMPARE(c.cart().size(), 1);

    c.addMeasuredToCart(cheese, 0.4);
    QCOMPARE(quantities(c.cart()), (QList<double>{0.6, 0.4}));
    QVERIFY(!c.cart().at(1)->isScaleLabel());
}

void ControllerCartTest::remainingWeightIsNeverNegative() {
    Till till;
    AppController& c = till.controller;
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 1.0), 0.8);
    // The product record now says less stock than the cart already holds.
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 0.5), 0.1);
    // The record says 0.5 while the cart holds 0.8, so 0.5 − 0.8 = −0.3 is shown as 0.000.
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.000")));

    // Three decimals, rounded, whatever the stock's own digits.
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 1.23456), 1);
    // The cart still holds 0.8, because the 0.1 was refused: 1.23456 − 0.8 = 0.43456, shown as
    // "0.435" after rounding to three decimals.
    QCOMPARE(c.errorMessage(), remainingWeight(QStringLiteral("0.435")));
}

// With roundingIncrement 0.005, each step moves the line by 0.005 whatever the delta's size; a
// zero delta changes nothing but still notifies once.
void ControllerCartTest::weightStepsFollowRoundingIncrement() {
    Till till;
    AppController& c = till.controller;
    Product olives = weighed(9, QStringLiteral("زيتون"), 900, 10);
    olives.roundingIncrement = 0.005;
    olives.minimumSaleQuantity = 0.005;

    c.addMeasuredToCart(olives, 0.005);
    const CartLinePtr line = c.cart().front();
    c.changeQuantity(line, +1);
    QCOMPARE(line->quantity, 0.010);
    c.changeQuantity(line, +7);  // only the sign counts: one step
    QCOMPARE(line->quantity, 0.015);
    const Effect still = perform(c, [&] { c.changeQuantity(line, 0); });
    QCOMPARE(line->quantity, 0.015);
    QCOMPARE(still.notifications, 1);
    // From 0.015, these two steps bring the line down to the 0.005 minimum while it stays in the
    // cart; repeated double adds and subtracts require the tolerance below.
    c.changeQuantity(line, -3);
    c.changeQuantity(line, -1);
    QCOMPARE(c.cart().size(), 1);
    QVERIFY(std::fabs(line->quantity - 0.005) < 1e-12);

    // The last step down takes the line out without any stock test.
    Product withoutStock = olives;
    withoutStock.stockQuantity = 0;
    // Swapping the line's own product snapshot for one with stock 0 shows the final step down
    // removes the line without consulting stock.
    line->product = withoutStock;
    const Effect removed = perform(c, [&] { c.changeQuantity(line, -1); });
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.errorMessage());
    QCOMPARE(removed.notifications, 1);
}

// A piece line moves in whole pieces: with stock 2 the line may reach 2, a further step is refused
// with the count 2, and a step down from 1 removes the line.
void ControllerCartTest::pieceStepsAndLimit() {
    Till till;
    AppController& c = till.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 2);
    c.addToCart(milk);
    const CartLinePtr line = c.cart().front();

    c.changeQuantity(line, +1);
    QCOMPARE(line->quantity, 2.0);
    const Effect refused = perform(c, [&] { c.changeQuantity(line, +1); });
    QCOMPARE(c.errorMessage(), linePieces(QStringLiteral("2")));
    QCOMPARE(line->quantity, 2.0);
    QCOMPARE(refused.notifications, 1);

    c.changeQuantity(line, -1);
    QCOMPARE(line->quantity, 1.0);
    c.changeQuantity(line, -1);
    QVERIFY(c.cart().isEmpty());
}

void ControllerCartTest::lineLimitCountsOtherLines() {
    Till till;
    AppController& c = till.controller;
    const Product nuts = weighed(3, QStringLiteral("لوز"), 2400, 0.3);
    c.addMeasuredToCart(nuts, 0.1);
    c.addMeasuredToCart(nuts, 0.2);  // a second line, see floatingPointStockAppendsSecondLine
    const CartLinePtr first = c.cart().at(0);

    c.changeQuantity(first, +1);
    QCOMPARE(c.errorMessage(), lineWeight(QStringLiteral("0.100")));
    QCOMPARE(first->quantity, 0.1);

    // The line's own snapshot decides; with more stock on it the step goes through.
    first->product.stockQuantity = 0.5;
    // Successful calls keep an earlier message, so it must be cleared here for the check below to
    // prove the step went through.
    c.clearError();
    c.changeQuantity(first, +1);
    QVERIFY(!c.errorMessage());
    // No roundingIncrement is set, and the step here is 0.001, as 0.1 → 0.101 shows; 0.5 − 0.2
    // leaves room for it.
    QVERIFY(std::fabs(first->quantity - 0.101) < 1e-12);
}

// Label lines refuse every delta, even −100, which would otherwise remove the line; the message is
// cleared before each call so every refusal must write it again.
void ControllerCartTest::scaleLabelQuantityNeverChanges() {
    Till till;
    AppController& c = till.controller;
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6,
                        QStringLiteral("2100007006002"), 3);
    const CartLinePtr line = c.cart().front();
    for (const double delta : {1.0, -1.0, -100.0}) {
        c.clearError();
        const Effect effect = perform(c, [&] { c.changeQuantity(line, delta); });
        QCOMPARE(c.errorMessage(), kLabelFixed);
        QCOMPARE(line->quantity, 0.6);
        QCOMPARE(c.cart().size(), 1);
        QCOMPARE(effect.notifications, 1);
    }
}

// removeLine matches the shared pointer, not the line's contents: an equal copy removes nothing
// yet still emits one notification.
void ControllerCartTest::removalIsByIdentity() {
    Till till;
    AppController& c = till.controller;
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 10);
    const QString label = QStringLiteral("2100007006002");
    c.addMeasuredToCart(cheese, 0.6, label, 3);
    c.addMeasuredToCart(cheese, 0.6, label, 3);
    const CartLinePtr first = c.cart().at(0);
    const CartLinePtr second = c.cart().at(1);

    // An equal copy is not a line of the cart.
    const Effect none = perform(c, [&] { c.removeLine(std::make_shared<CartLine>(*first)); });
    QCOMPARE(c.cart().size(), 2);
    QCOMPARE(none.notifications, 1);

    const Effect removed = perform(c, [&] { c.removeLine(second); });
    QCOMPARE(c.cart().size(), 1);
    QVERIFY(c.cart().front() == first);
    QCOMPARE(removed.notifications, 1);
}

// clearCart empties the same Cart object, so its address is unchanged and references to the cart
// stay valid; the subtotal drops to 0.
void ControllerCartTest::clearEmptiesTheCart() {
    Till till;
    AppController& c = till.controller;
    c.addToCart(piece(1, QStringLiteral("حليب"), 120, 5));
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6);
    const Cart* before = &c.cart();
    const Effect effect = perform(c, [&] { c.clearCart(); });
    QVERIFY(c.cart().isEmpty());
    QCOMPARE(&c.cart(), before);
    QCOMPARE(effect.notifications, 1);
    QCOMPARE(c.subtotal(), 0.0);
}

// The rows fit total = price × quantity ÷ basis rounded to cents, halves away from zero: 180 ×
// 0.333 = 59.94 and 350 × 0.333 ÷ 0.5 = 233.1. An embedded total replaces the computation, even
// when it is 0; a negative value in the row means none.
void ControllerCartTest::lineTotals_data() {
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
    QTest::newRow("embedded zero wins") << 180.0 << 1.0 << 2.0 << 0.0 << 0.0;
}

// Builds a CartLine directly, with no controller, and demands exact equality, printing 17
// significant digits on failure so that an error of a single bit shows.
void ControllerCartTest::lineTotals() {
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
    QVERIFY2(line.total() == total, qPrintable(QString::number(line.total(), 'g', 17)));
}

// The subtotal must equal the plain double sum of the line totals, and the label line adds its
// embedded 1080.5 rather than 1800 × 0.6 = 1080.
void ControllerCartTest::subtotalIsNotRoundedAgain() {
    Till till;
    AppController& c = till.controller;
    QCOMPARE(c.subtotal(), 0.0);
    c.addToCart(piece(1, QStringLiteral("علكة"), 0.1, 5));
    c.addToCart(piece(2, QStringLiteral("حلوى"), 0.2, 5));
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6,
                        QStringLiteral("2100007006002"), 3, 1080.5);
    QVERIFY(c.subtotal() == 0.1 + 0.2 + 1080.5);
}

// Each row picks one lambda of oneNotificationPerCall by index. Milk has stock 1 and starts in the
// cart, so a second tap (1) and a step up (6) are refused; cheese has stock 1, so 1.5 kg (3) is
// refused.
void ControllerCartTest::oneNotificationPerCall_data() {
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

void ControllerCartTest::oneNotificationPerCall() {
    QFETCH(int, operation);
    QFETCH(bool, refused);
    Till till;
    AppController& c = till.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 1);
    const Product cheese = weighed(7, QStringLiteral("جبن"), 1800, 1);
    // Row 9 skips the opening add, so clearCart runs on an empty cart and must still notify once.
    if (operation != 9) {
        c.addToCart(milk);
    }
    const std::function<void()> calls[] = {
        [&] { c.addToCart(piece(2, QStringLiteral("خبز"), 20, 5)); },
        [&] { c.addToCart(milk); },
        [&] { c.addMeasuredToCart(cheese, 0.5); },
        [&] { c.addMeasuredToCart(cheese, 1.5); },
        [&] { c.addMeasuredToCart(cheese, 0.5, QStringLiteral("2100007005003"), 3); },
        [&] { c.changeQuantity(c.cart().front(), -1); },
        [&] { c.changeQuantity(c.cart().front(), +1); },
        [&] { c.removeLine(c.cart().front()); },
        [&] { c.clearCart(); },
        [&] { c.clearCart(); },
    };
    const Effect effect = perform(c, calls[operation]);
    QCOMPARE(effect.notifications, 1);
    QVERIFY(!effect.busyRaised);
    QCOMPARE(c.errorMessage().has_value(), refused);
}

// Successful adds, steps, removals and clears leave an earlier refusal text in place; the other
// tests call clearError when they need a fresh message.
void ControllerCartTest::successKeepsAnEarlierMessage() {
    Till till;
    AppController& c = till.controller;
    c.addToCart(piece(1, QStringLiteral("حليب"), 120, 0));
    QCOMPARE(c.errorMessage(), kOutOfStock);
    c.addToCart(piece(2, QStringLiteral("خبز"), 20, 5));
    c.changeQuantity(c.cart().front(), +1);
    c.removeLine(c.cart().front());
    c.clearCart();
    QCOMPARE(c.errorMessage(), kOutOfStock);
}

// Once a sale is left pending, every cart call is refused with the text for its kind. The cart,
// the pending request id and the count of sale requests all stay unchanged.
void ControllerCartTest::pendingSaleBlocksEveryOperation() {
    ControllerFixture f;
    f.logIn();
    AppController& c = f.controller;
    const Product milk = piece(1, QStringLiteral("حليب"), 120, 10);
    c.addToCart(milk);
    c.addMeasuredToCart(weighed(7, QStringLiteral("جبن"), 1800, 10), 0.6);
    // A copy of the list of line pointers; comparing it with the live cart checks that the same
    // lines remain, and the copied quantities catch a change made in place.
    const Cart before = c.cart();
    const QList<double> quantitiesBefore = quantities(before);
    // Returns the id that pendingSaleRequestId() must keep through every refused call.
    const QString pending = f.leaveSalePending();
    QCOMPARE(c.errorCode(), QStringLiteral("http_transport_error"));

    // A refusal writes its text and leaves the stored code as it is.
    c.addToCart(milk);
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.errorCode(), QStringLiteral("http_transport_error"));

    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const QList<Case> cases = {
        {"addToCart", [&] { c.addToCart(piece(2, QStringLiteral("خبز"), 20, 5)); }, kPendingAdd},
        {"addMeasuredToCart",
         [&] { c.addMeasuredToCart(weighed(8, QStringLiteral("أرز"), 150, 5), 1); }, kPendingAdd},
        {"addMeasuredToCart with a label",
         [&] {
             c.addMeasuredToCart(weighed(8, QStringLiteral("أرز"), 150, 5), 1,
                                 QStringLiteral("2100008010004"), 3);
         },
         kPendingAdd},
        {"changeQuantity", [&] { c.changeQuantity(before.front(), +1); }, kPendingEdit},
        {"changeQuantity to nothing", [&] { c.changeQuantity(before.front(), -1); }, kPendingEdit},
        {"removeLine", [&] { c.removeLine(before.at(1)); }, kPendingEdit},
        {"clearCart", [&] { c.clearCart(); }, kPendingClear},
    };
    for (const Case& test : cases) {
        // Cleared before each case so the message checked is the one that case wrote.
        c.clearError();
        const Effect effect = perform(c, test.call);
        QVERIFY2(effect.notifications == 1, test.name);
        QVERIFY2(c.errorMessage() == test.message, test.name);
        QVERIFY2(c.cart() == before && quantities(c.cart()) == quantitiesBefore, test.name);
        QVERIFY2(c.pendingSaleRequestId() == pending, test.name);
    }
    // Only the sale that left the request pending reached the server; the blocked calls sent
    // nothing.
    QCOMPARE(f.server.requestsTo("POST", "/api/sales").size(), 1);
}

// After a search, cart lines whose product id appears in the answer take the new record, a
// repeated id takes its later record, and lines missing from the answer keep their old snapshot.
void ControllerCartTest::searchReloadRefreshesSnapshots() {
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
    c.addToCart(milk);
    c.addMeasuredToCart(nuts, 0.1);
    c.addMeasuredToCart(nuts, 0.2);
    c.addToCart(piece(5, QStringLiteral("كيس"), 5, 0, /*trackStock=*/false));
    QCOMPARE(c.cart().size(), 4);

    // The search answers milk twice (the later record wins) and nuts with less stock; the bag
    // is not in the answer and keeps its snapshot.
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(1, "حليب", 125, 3),
                                     fixtures::product(3, "لوز", 2500, 0.1, R"("measureMode":1)"),
                                     fixtures::product(1, "حليب طازج", 130, 4)}));
    // The search term is trimmed both in the request and in productSearch(); the query is
    // percent-encoded and asks for up to 200 products.
    awaitTask(c.catalogue().searchProducts(QStringLiteral("  حليب ")));
    QCOMPARE(f.server.log().back(),
             QStringLiteral("GET /api/products?search=%D8%AD%D9%84%D9%8A%D8%A8&limit=200"));
    QCOMPARE(c.catalogue().productSearch(), QStringLiteral("حليب"));
    QCOMPARE(c.cart().at(0)->product.name, QStringLiteral("حليب طازج"));
    QCOMPARE(c.cart().at(0)->product.salePrice, 130.0);
    QCOMPARE(c.cart().at(0)->product.stockQuantity, 4.0);
    QCOMPARE(c.cart().at(1)->product.stockQuantity, 0.1);
    QCOMPARE(c.cart().at(2)->product.salePrice, 2500.0);
    QCOMPARE(c.cart().at(3)->product.name, QStringLiteral("كيس"));
    QCOMPARE(quantities(c.cart()), (QList<double>{1, 0.1, 0.2, 1}));
    // Totals follow the fresh prices: 1 × 130, 0.1 × 2500 = 250, 0.2 × 2500 = 500, and the bag's
    // 5.
    QCOMPARE(c.subtotal(), 130 + 250.0 + 500.0 + 5);

    // Limits now use the fresh snapshot: the other line alone is above the stock, and the
    // text says 0.000 rather than a negative weight.
    c.changeQuantity(c.cart().at(1), +1);
    QCOMPARE(c.errorMessage(), lineWeight(QStringLiteral("0.000")));
    // On a piece line the delta is added whole, so 1 + 3 = 4, which is the fresh stock; one more
    // piece is refused with the count 4.
    c.changeQuantity(c.cart().at(0), +3);
    QCOMPARE(c.cart().at(0)->quantity, 4.0);
    c.changeQuantity(c.cart().at(0), +1);
    QCOMPARE(c.errorMessage(), linePieces(QStringLiteral("4")));
}

ORVANE_TEST_GUILESS_MAIN(ControllerCartTest)
#include "test_controller_cart.moc"
}  // namespace test_controller_cart
