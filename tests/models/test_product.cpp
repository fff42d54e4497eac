/*
 * Checks how Product::fromJson reads the server's product JSON: required members and their types,
 * defaults for optional members that are absent or null, how the measure code maps to piece or
 * weight, and how a list fails when one element is malformed. Cases start from kMinimal and add
 * members through withMembers, read or replaced, so each case differs from the minimal object only
 * in the members it names. The picture cases also build the image address with
 * ApiProducts::productImageUrl. In that address the v value is the image time in microseconds, and
 * it is 0 in the rows where that time is absent or unreadable.
 */
#include <QTest>

#include "api/api_client.h"
#include "api/api_products.h"
#include "core/api_exception.h"
#include "core/json_reader.h"
#include "models/product.h"
#include "support/fake_store_server.h"
#include "support/test_main.h"

namespace test_product {

namespace {

// Every required key and nothing more.
const QByteArray kMinimal =
    R"({"id":7,"sku":"A-7","name":"شاي","unitName":"قطعة","salePrice":120.5,"costPrice":80,)"
    R"("stockQuantity":3.25,"minimumStock":1,"trackStock":true,"isActive":false})";

// Splices extra members into the JSON text. chop(1) drops the closing brace, then the members are
// appended after a comma and the brace is added again. extra must be comma-separated members
// without outer braces. An empty extra returns the minimal object unchanged, which avoids a
// trailing comma.
Json withMembers(const QByteArray& extra) {
    QByteArray text = kMinimal;
    if (!extra.isEmpty()) {
        text.chop(1);
        text += ',' + extra + '}';
    }
    return Json::parse(text.toStdString());
}

Product read(const QByteArray& extra = {}) {
    return Product::fromJson(withMembers(extra));
}

// The minimal object with one member's value replaced, or the member removed when value is
// empty.
Json replaced(const char* key, const QByteArray& value) {
    // Because empty means removal, a JSON null has to be passed as the text "null", as the
    // name-null row does.
    Json object = withMembers({});
    if (value.isEmpty()) {
        object.erase(key);
    } else {
        object[key] = Json::parse(value.toStdString());
    }
    return object;
}

}  // namespace

class ProductTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryField();
    void optionalFieldsTakeTheirDefaults();
    void measureMode_data();
    void measureMode();
    void measureModeCodesAndLabels();
    void malformedProductFails_data();
    void malformedProductFails();
    void oneBadProductFailsTheList();
    void pictureFlagAndVersion_data();
    void pictureFlagAndVersion();
    void copyWithChangesOnlyTheStock();
};

void ProductTest::readsEveryField() {
    const Product p =
        read(R"("barcode":"6130001","trackExpiry":true,"hasImage":true,)"
             R"("imageUpdatedAtUtc":"2025-03-01T08:30:00Z","measureMode":1,"scalePlu":"0042",)"
             R"("priceBasisQuantity":1000,"roundingIncrement":0.005,"tareWeight":0.02,)"
             R"("minimumSaleQuantity":0.1,"maximumSaleQuantity":25.5,"allowManualMeasure":false,)"
             R"("scaleBarcodeProfileId":3.7)");
    QCOMPARE(p.id, 7);
    QCOMPARE(p.sku, QStringLiteral("A-7"));
    QCOMPARE(p.barcode, QStringLiteral("6130001"));
    QCOMPARE(p.name, QStringLiteral("شاي"));
    QCOMPARE(p.unitName, QStringLiteral("قطعة"));
    QCOMPARE(p.salePrice, 120.5);
    QCOMPARE(p.costPrice, 80.0);
    QCOMPARE(p.stockQuantity, 3.25);
    QCOMPARE(p.minimumStock, 1.0);
    QVERIFY(p.trackStock);
    QVERIFY(p.trackExpiry);
    QVERIFY(!p.isActive);
    QVERIFY(p.hasImage);
    // The time is kept to the microsecond since the epoch and is compared against the same instant
    // as the text above.
    QCOMPARE(p.imageUpdatedAtUtc->microsecondsSinceEpoch(), Q_INT64_C(1740817800000000));
    QCOMPARE(p.measureMode, ProductMeasureMode::weight);
    QVERIFY(p.isWeighed());
    QCOMPARE(p.scalePlu, QStringLiteral("0042"));
    QCOMPARE(p.priceBasisQuantity, 1000.0);
    QCOMPARE(p.roundingIncrement, 0.005);
    QCOMPARE(p.tareWeight, 0.02);
    QCOMPARE(p.minimumSaleQuantity, 0.1);
    QCOMPARE(p.maximumSaleQuantity, 25.5);
    QVERIFY(!p.allowManualMeasure);
    // 3.7 reads as 3: integer members keep their integer part, as measureMode 1.9 does in the rows
    // below.
    QCOMPARE(p.scaleBarcodeProfileId, 3);
}

void ProductTest::optionalFieldsTakeTheirDefaults() {
    // The loop runs once with every optional member absent and once with each one set to null, and
    // both runs must give the same defaults.
    for (const QByteArray& extra :
         {QByteArray(),
          QByteArray(R"("barcode":null,"trackExpiry":null,"hasImage":null,)"
                     R"("imageUpdatedAtUtc":null,"measureMode":null,"scalePlu":null,)"
                     R"("priceBasisQuantity":null,"roundingIncrement":null,"tareWeight":null,)"
                     R"("minimumSaleQuantity":null,"maximumSaleQuantity":null,)"
                     R"("allowManualMeasure":null,"scaleBarcodeProfileId":null)")}) {
        const Product p = read(extra);
        QVERIFY(!p.barcode);
        QVERIFY(!p.trackExpiry);
        QVERIFY(!p.hasImage);
        QVERIFY(!p.imageUpdatedAtUtc);
        QCOMPARE(p.measureMode, ProductMeasureMode::piece);
        QVERIFY(!p.scalePlu);
        // Default weight settings: basis 1, rounding step and minimum sale 0.001, tare 0, no
        // maximum and manual measure allowed.
        QCOMPARE(p.priceBasisQuantity, 1.0);
        QCOMPARE(p.roundingIncrement, 0.001);
        QCOMPARE(p.tareWeight, 0.0);
        QCOMPARE(p.minimumSaleQuantity, 0.001);
        QVERIFY(!p.maximumSaleQuantity);
        QVERIFY(p.allowManualMeasure);
        QVERIFY(!p.scaleBarcodeProfileId);
    }
}

void ProductTest::measureMode_data() {
    QTest::addColumn<QByteArray>("value");  // empty: key absent
    QTest::addColumn<bool>("weighed");
    // Codes are cut to their integer part and 1 means weight. The other codes in these rows, 0, 5
    // and -1, read as piece.
    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("1.0") << QByteArray("1.0") << true;
    QTest::newRow("1.9 keeps its integer part") << QByteArray("1.9") << true;
    QTest::newRow("unknown code 5") << QByteArray("5") << false;
    QTest::newRow("negative code") << QByteArray("-1") << false;
}

void ProductTest::measureMode() {
    QFETCH(QByteArray, value);
    QFETCH(bool, weighed);
    // The member text is built only for a given value, so the absent row reads kMinimal as it is.
    const Product p = read(value.isEmpty() ? QByteArray() : "\"measureMode\":" + value);
    QCOMPARE(p.measureMode, weighed ? ProductMeasureMode::weight : ProductMeasureMode::piece);
}

void ProductTest::measureModeCodesAndLabels() {
    // For the two known modes, wireCode and productMeasureModeFromCode undo each other. Code 2 has
    // no mode of its own and reads as piece.
    QCOMPARE(wireCode(ProductMeasureMode::piece), 0);
    QCOMPARE(wireCode(ProductMeasureMode::weight), 1);
    QCOMPARE(label(ProductMeasureMode::piece), QStringLiteral("بالقطعة"));
    QCOMPARE(label(ProductMeasureMode::weight), QStringLiteral("بالوزن"));
    QCOMPARE(productMeasureModeFromCode(1), ProductMeasureMode::weight);
    QCOMPARE(productMeasureModeFromCode(2), ProductMeasureMode::piece);
}

void ProductTest::malformedProductFails_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");  // empty: the key is removed
    // Required members fail when absent, null or of the wrong JSON type, while optional members
    // fail only on the wrong type. In these rows text is not turned into a number or a boolean,
    // and a number is not accepted where text is expected.
    QTest::newRow("price as text") << QByteArray("salePrice") << QByteArray(R"("120.5")");
    QTest::newRow("no cost price") << QByteArray("costPrice") << QByteArray();
    QTest::newRow("no sku") << QByteArray("sku") << QByteArray();
    QTest::newRow("name null") << QByteArray("name") << QByteArray("null");
    QTest::newRow("name a number") << QByteArray("name") << QByteArray("5");
    QTest::newRow("id as text") << QByteArray("id") << QByteArray(R"("7")");
    QTest::newRow("stock tracking as text") << QByteArray("trackStock") << QByteArray(R"("true")");
    QTest::newRow("no active flag") << QByteArray("isActive") << QByteArray();
    QTest::newRow("expiry tracking a number") << QByteArray("trackExpiry") << QByteArray("1");
    QTest::newRow("picture flag as text") << QByteArray("hasImage") << QByteArray(R"("yes")");
    QTest::newRow("measure mode as text") << QByteArray("measureMode") << QByteArray(R"("1")");
    QTest::newRow("basis as text") << QByteArray("priceBasisQuantity") << QByteArray(R"("1")");
    QTest::newRow("barcode a number") << QByteArray("barcode") << QByteArray("6130001");
    QTest::newRow("profile a boolean") << QByteArray("scaleBarcodeProfileId") << QByteArray("true");
}

void ProductTest::malformedProductFails() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const Json object = replaced(key.constData(), value);
    // A format failure, which the controller reports with its generic text.
    QVERIFY_THROWS_EXCEPTION(JsonShapeException, Product::fromJson(object));
}

void ProductTest::oneBadProductFailsTheList() {
    // fixtures::product and fixtures::array build JSON texts, and a well-formed list is read in
    // its order.
    const QByteArray good = fixtures::product(1, "شاي");
    const Json list =
        Json::parse(fixtures::array({good, fixtures::product(2, "قهوة")}).toStdString());
    const QList<Product> products = JsonReader::readList<Product>(list);
    QCOMPARE(products.size(), 2);
    QCOMPARE(products.at(1).id, 2);

    // A number or null after a good product, or an object in place of an array, makes readList
    // throw instead of skipping the bad element and returning the rest.
    for (const QByteArray& bad :
         {QByteArray("[" + good + ",1]"), QByteArray("[" + good + ",null]"), QByteArray("{}")}) {
        QVERIFY_THROWS_EXCEPTION(JsonShapeException,
                                 JsonReader::readList<Product>(Json::parse(bad.toStdString())));
    }
}

void ProductTest::pictureFlagAndVersion_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<qint64>("version");
    const qint64 march1 = Q_INT64_C(1740817800000000);  // 2025-03-01T08:30:00Z
    // When the flag is absent, any non-null time sets hasImage, even an unparsable or empty text
    // or a number. Only a null time leaves the flag false.
    QTest::newRow("time alone") << QByteArray(R"("imageUpdatedAtUtc":"2025-03-01T08:30:00Z")")
                                << true << march1;
    // .123456 adds 123456 microseconds. A seventh digit is cut off, so .1234569 gives 123456 and
    // not 123457.
    QTest::newRow("microseconds kept")
        << QByteArray(R"("imageUpdatedAtUtc":"2025-03-01T08:30:00.123456Z")") << true
        << march1 + 123456;
    QTest::newRow("digits beyond the sixth dropped")
        << QByteArray(R"("imageUpdatedAtUtc":"2025-03-01T08:30:00.1234569Z")") << true
        << march1 + 123456;
    // 10:30 at +02:00 is the same instant as 08:30 UTC, so the version equals the plain UTC row.
    QTest::newRow("offset") << QByteArray(R"("imageUpdatedAtUtc":"2025-03-01T10:30:00+02:00")")
                            << true << march1;
    // Without a zone the time is read as local time, so this row expects 09:30 local to be 08:30
    // UTC; that holds when the run's offset is one hour ahead of UTC at that instant.
    QTest::newRow("no zone is local time")
        << QByteArray(R"("imageUpdatedAtUtc":"2025-03-01T09:30:00")") << true << march1;
    QTest::newRow("not a date") << QByteArray(R"("imageUpdatedAtUtc":"yesterday")") << true
                                << qint64(0);
    QTest::newRow("empty text") << QByteArray(R"("imageUpdatedAtUtc":"")") << true << qint64(0);
    QTest::newRow("not a text") << QByteArray(R"("imageUpdatedAtUtc":1740817800)") << true
                                << qint64(0);
    QTest::newRow("time null") << QByteArray(R"("imageUpdatedAtUtc":null)") << false << qint64(0);
    // An explicit false flag wins over a time, yet the address still carries the time as its
    // version.
    QTest::newRow("flag false wins")
        << QByteArray(R"("hasImage":false,"imageUpdatedAtUtc":"2025-03-01T08:30:00Z")") << false
        << march1;
    // A null flag behaves like an absent one, so the time sets it.
    QTest::newRow("flag null, time set")
        << QByteArray(R"("hasImage":null,"imageUpdatedAtUtc":"2025-03-01T08:30:00Z")") << true
        << march1;
    QTest::newRow("flag true, no time") << QByteArray(R"("hasImage":true)") << true << qint64(0);
}

void ProductTest::pictureFlagAndVersion() {
    QFETCH(QByteArray, extra);
    QFETCH(bool, hasImage);
    QFETCH(qint64, version);
    const Product p = read(extra);
    QCOMPARE(p.hasImage, hasImage);
    // The address itself ignores the flag; the controller checks it.
    const ApiClient client(QStringLiteral("http://127.0.0.1:5088/"), QStringLiteral("dev"),
                           QString());
    // The id 7 comes from kMinimal, and the version is appended as the v query value.
    QCOMPARE(ApiProducts::productImageUrl(client, p),
             QStringLiteral("http://127.0.0.1:5088/api/products/7/image?v=%1").arg(version));
}

void ProductTest::copyWithChangesOnlyTheStock() {
    const Product original =
        read(R"("barcode":"1","measureMode":1,"maximumSaleQuantity":4,"scaleBarcodeProfileId":2)");
    // copyWith returns a new product in which only the stock is replaced. Comparing it with a
    // manual copy that has the same change shows that every other field, including the optional
    // ones set here, is carried over. The original keeps 3.25.
    const Product copy = original.copyWith(9.75);
    QCOMPARE(copy.stockQuantity, 9.75);
    QCOMPARE(original.stockQuantity, 3.25);
    Product expected = original;
    expected.stockQuantity = 9.75;
    QVERIFY(copy == expected);
}

ORVANE_TEST_MAIN(ProductTest)
#include "test_product.moc"
}  // namespace test_product
