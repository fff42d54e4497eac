/*
 * Checks how the till's records are read from JSON and written back. It covers sale results and
 * details, suspended carts, scale-barcode resolutions and profiles, payment-method and
 * profile-enum codes, and cart lines sent to the server. Most checks start from one complete JSON
 * text, drop or replace a single key through without and with, and expect failsAsShape to report
 * that the whole read fails. Keys treated as optional may be missing or null and then take a
 * default. The last case tests mayHoldParking, which decides from a listed summary alone whether a
 * suspended cart may be the one just parked.
 */
#include <QTest>
#include <functional>

#include "core/api_exception.h"
#include "models/models.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_till_records {

namespace {

// The id 41.9 shows that a fractional id is cut to 41; payment method 2 is a card.
const char* kSaleResult =
    R"({"id":41.9,"saleNumber":"S-000041","soldAtUtc":"2026-12-15T10:15:00Z","subtotal":300,)"
    R"("discountAmount":0,"total":299.5,"payments":[{"method":2,"amount":299.5}],)"
    R"("cashReceived":0,"changeDue":0.5,"wasAlreadyProcessed":true})";

// Has no measureMode, unitName, priceBasisQuantity or sourceScaleBarcode, so
// saleDetailLineDefaults reads their defaults.
const char* kDetailLine =
    R"({"saleItemId":301,"productId":1,"productName":"حليب","sku":"SKU1","quantity":2,)"
    R"("returnedQuantity":1,"unitPrice":120,"lineTotal":240})";

const char* kSaleDetails =
    R"({"id":41,"saleNumber":"S-000041","soldAtUtc":"2026-12-15T10:15:00Z","cashierName":"سارة",)"
    R"("registerName":"كاشير 1","status":1,"subtotal":240,"discountAmount":0,"total":240,)"
    R"("returnedAmount":120,"netTotal":120,"items":[],"payments":[],"cashReceived":240,)"
    R"("changeDue":0})";

// itemCount 2.7 and a time with six fractional digits test truncation and a full-precision round
// trip.
const char* kSummary =
    R"({"id":5,"title":"زبون","registerId":1,"registerName":"كاشير","cashierName":"سارة",)"
    R"("itemCount":2.7,"totalAmount":350.5,"createdAtUtc":"2026-12-15T09:30:00.123456Z"})";

// measureMode 1 makes this a weighed product priced 1800.
const char* kProduct =
    R"({"id":7,"sku":"SKU7","name":"جبن","unitName":"كغ","salePrice":1800,"costPrice":1,)"
    R"("stockQuantity":5,"minimumStock":1,"trackStock":true,"isActive":true,"measureMode":1})";

// Every profile key is present, so removing any one of them must make the read fail.
const char* kProfile =
    R"({"id":3,"name":"EAN-13 وزن","symbology":1,"prefixPattern":"21","totalLength":13,)"
    R"("pluStartPosition":3,"pluLength":5,"valueKind":1,"valueStartPosition":8,)"
    R"("valueLength":5,"valueDecimalPlaces":3,"checksumMode":1,"priceRoundingTolerance":0.05,)"
    R"("priority":10,"isActive":true,"isSystemTemplate":true})";

}  // namespace

class TillRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void saleResultReads();
    void saleResultRequiresEveryKey_data();
    void saleResultRequiresEveryKey();
    void paymentMethods();
    void saleDetailLineDefaults();
    void saleDetailLineChecks_data();
    void saleDetailLineChecks();
    void saleDetailsRequireTheirKeys();

    void suspendedCartSummaryReads();
    void suspendedCartDetailReads();
    void suspendedCartDetailChecks_data();
    void suspendedCartDetailChecks();

    void resolutionReader_data();
    void resolutionReader();
    void profileEnums_data();
    void profileEnums();
    void profileReadsEveryKey();
    void profileDraftBody();

    void cartLineOnTheWire();
    void parkedCartMayHoldAParking_data();
    void parkedCartMayHoldAParking();
};

void TillRecordsTest::saleResultReads() {
    const SaleResult result = SaleResult::fromJson(parse(kSaleResult));
    // 41.9 is read as 41.
    QCOMPARE(result.id, 41);
    QCOMPARE(result.saleNumber, QStringLiteral("S-000041"));
    QCOMPARE(result.total, 299.5);
    QCOMPARE(result.changeDue, 0.5);
    QCOMPARE(result.payments.size(), 1);
    QCOMPARE(result.payments.front().method, SalePaymentMethod::card);
    QCOMPARE(result.payments.front().amount, 299.5);
}

void TillRecordsTest::saleResultRequiresEveryKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("replacement");  // empty: the key is left out
    // Each of these ten keys fails both when missing and when null, so none of them is optional.
    for (const char* key : {"id", "saleNumber", "soldAtUtc", "subtotal", "discountAmount", "total",
                            "payments", "cashReceived", "changeDue", "wasAlreadyProcessed"}) {
        QTest::addRow("%s missing", key) << QString::fromLatin1(key) << QString();
        QTest::addRow("%s null", key) << QString::fromLatin1(key) << QStringLiteral("null");
    }
    // A key present with the wrong type fails too: text is not turned into a date, a bool or a
    // number, and a payment must be an object with an amount.
    QTest::newRow("unreadable date") << "soldAtUtc"
                                     << R"("yesterday")";
    QTest::newRow("flag as text") << "wasAlreadyProcessed"
                                  << R"("true")";
    QTest::newRow("total as text") << "total"
                                   << R"("300")";
    QTest::newRow("payment that is no object") << "payments"
                                               << "[1]";
    QTest::newRow("payment without amount") << "payments"
                                            << R"([{"method":1}])";
}

void TillRecordsTest::saleResultRequiresEveryKey() {
    QFETCH(QString, key);
    QFETCH(QString, replacement);
    // The std::string lives until the end of the function, so the c_str() pointer stays valid
    // while with and without use it.
    const std::string name = key.toStdString();
    const Json answer = replacement.isEmpty() ? without(parse(kSaleResult), name.c_str())
                                              : with(parse(kSaleResult), name.c_str(),
                                                     Json::parse(replacement.toStdString()));
    QVERIFY(failsAsShape([&] { (void)SaleResult::fromJson(answer); }));
}

void TillRecordsTest::paymentMethods() {
    // Only 2 means card. Code 1 and unknown codes such as 0 and 3 read as cash, and cash is
    // written back as 1.
    QCOMPARE(salePaymentMethodFromCode(1), SalePaymentMethod::cash);
    QCOMPARE(salePaymentMethodFromCode(2), SalePaymentMethod::card);
    QCOMPARE(salePaymentMethodFromCode(3), SalePaymentMethod::cash);
    QCOMPARE(salePaymentMethodFromCode(0), SalePaymentMethod::cash);
    QCOMPARE(wireCode(SalePaymentMethod::cash), 1);
    QCOMPARE(wireCode(SalePaymentMethod::card), 2);
    QCOMPARE(label(SalePaymentMethod::cash), QStringLiteral("نقدي"));
    QCOMPARE(label(SalePaymentMethod::card), QStringLiteral("بطاقة"));
}

void TillRecordsTest::saleDetailLineDefaults() {
    // Keys absent from the text take their defaults: piece, the piece unit name, a basis of 1 and
    // no scale barcode.
    const SaleDetailLine line = SaleDetailLine::fromJson(parse(kDetailLine));
    QCOMPARE(line.saleItemId, 301);
    QCOMPARE(line.productName, QStringLiteral("حليب"));
    QCOMPARE(line.quantity, 2.0);
    QCOMPARE(line.returnedQuantity, 1.0);
    QCOMPARE(line.unitPrice, 120.0);
    QCOMPARE(line.lineTotal, 240.0);
    QCOMPARE(line.measureMode, ProductMeasureMode::piece);
    QCOMPARE(line.unitName, QStringLiteral("قطعة"));
    QCOMPARE(line.priceBasisQuantity, 1.0);
    QVERIFY(!line.sourceScaleBarcode);

    // Null reads as missing.
    const SaleDetailLine nulls = SaleDetailLine::fromJson(
        with(with(with(parse(kDetailLine), "measureMode", nullptr), "unitName", nullptr),
             "priceBasisQuantity", nullptr));
    QCOMPARE(nulls.measureMode, ProductMeasureMode::piece);
    QCOMPARE(nulls.unitName, QStringLiteral("قطعة"));
    QCOMPARE(nulls.priceBasisQuantity, 1.0);

    // Code 1 reads as weight; an unknown 7 falls back to piece.
    const SaleDetailLine weighed = SaleDetailLine::fromJson(
        with(with(parse(kDetailLine), "measureMode", 1), "unitName", "كغ"));
    QCOMPARE(weighed.measureMode, ProductMeasureMode::weight);
    QCOMPARE(weighed.unitName, QStringLiteral("كغ"));
    QCOMPARE(SaleDetailLine::fromJson(with(parse(kDetailLine), "measureMode", 7)).measureMode,
             ProductMeasureMode::piece);
}

void TillRecordsTest::saleDetailLineChecks_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("replacement");  // empty: left out
    // Each of the eight required keys fails when missing.
    for (const char* key : {"saleItemId", "productId", "productName", "sku", "quantity",
                            "returnedQuantity", "unitPrice", "lineTotal"}) {
        QTest::addRow("%s missing", key) << QString::fromLatin1(key) << QString();
    }
    // Optional keys may be left out, but a present key of the wrong type still fails the read.
    QTest::newRow("profile id as text") << "scaleBarcodeProfileId"
                                        << R"("3")";
    QTest::newRow("embedded total as text") << "embeddedTotal"
                                            << R"("1.5")";
    QTest::newRow("unit name as number") << "unitName"
                                         << "1";
    QTest::newRow("source barcode as number") << "sourceScaleBarcode"
                                              << "21";
}

void TillRecordsTest::saleDetailLineChecks() {
    QFETCH(QString, key);
    QFETCH(QString, replacement);
    const std::string name = key.toStdString();
    const Json line = replacement.isEmpty() ? without(parse(kDetailLine), name.c_str())
                                            : with(parse(kDetailLine), name.c_str(),
                                                   Json::parse(replacement.toStdString()));
    QVERIFY(failsAsShape([&] { (void)SaleDetailLine::fromJson(line); }));
}

void TillRecordsTest::saleDetailsRequireTheirKeys() {
    // A sale with empty item and payment lists is still valid.
    const SaleDetails details = SaleDetails::fromJson(parse(kSaleDetails));
    QCOMPARE(details.returnedAmount, 120.0);
    QCOMPARE(details.netTotal, 120.0);
    QVERIFY(details.items.isEmpty());
    // All fifteen keys are required, each checked on its own.
    for (const char* key : {"id", "saleNumber", "soldAtUtc", "cashierName", "registerName",
                            "status", "subtotal", "discountAmount", "total", "returnedAmount",
                            "netTotal", "items", "payments", "cashReceived", "changeDue"}) {
        const Json answer = without(parse(kSaleDetails), key);
        QVERIFY2(failsAsShape([&] { (void)SaleDetails::fromJson(answer); }), key);
    }
    // One item that is an empty object fails the whole sale, not just that line.
    const Json badLine = with(parse(kSaleDetails), "items", Json::array({parse("{}")}));
    QVERIFY(failsAsShape([&] { (void)SaleDetails::fromJson(badLine); }));
}

void TillRecordsTest::suspendedCartSummaryReads() {
    const SuspendedCartSummary summary = SuspendedCartSummary::fromJson(parse(kSummary));
    QCOMPARE(summary.id, 5);
    QCOMPARE(summary.title, QStringLiteral("زبون"));
    QCOMPARE(summary.registerId, 1);
    QCOMPARE(summary.cashierName, QStringLiteral("سارة"));
    // 2.7 reads as 2 items.
    QCOMPARE(summary.itemCount, 2);
    QCOMPARE(summary.totalAmount, 350.5);
    // All six fractional digits come back in the UTC text, so the time is not cut to milliseconds.
    QCOMPARE(summary.createdAtUtc.toUtcIsoString(), QStringLiteral("2026-12-15T09:30:00.123456Z"));
    // Every one of the eight summary keys is required.
    for (const char* key : {"id", "title", "registerId", "registerName", "cashierName", "itemCount",
                            "totalAmount", "createdAtUtc"}) {
        const Json answer = without(parse(kSummary), key);
        QVERIFY2(failsAsShape([&] { (void)SuspendedCartSummary::fromJson(answer); }), key);
    }
    // A title may not be null: the server always names the cart.
    QVERIFY(failsAsShape(
        [&] { (void)SuspendedCartSummary::fromJson(with(parse(kSummary), "title", nullptr)); }));
}

void TillRecordsTest::suspendedCartDetailReads() {
    Json detail = Json::object();
    detail["summary"] = parse(kSummary);
    // The first item comes from a scale label with profile id 3.5 and an embedded total. The
    // second is entered by hand, with a null barcode and no profile or total keys.
    detail["items"] = Json::array(
        {Json{{"product", parse(kProduct)},
              {"quantity", 0.6},
              {"sourceScaleBarcode", "2100007006002"},
              {"scaleBarcodeProfileId", 3.5},
              {"embeddedTotal", 1080}},
         Json{{"product", parse(kProduct)}, {"quantity", 0.5}, {"sourceScaleBarcode", nullptr}}});
    const SuspendedCartDetail read = SuspendedCartDetail::fromJson(detail);
    QCOMPARE(read.items.size(), 2);
    const SuspendedCartItem& label = read.items.at(0);
    QCOMPARE(label.product.id, 7);
    QVERIFY(label.product.isWeighed());
    QCOMPARE(label.quantity, 0.6);
    QCOMPARE(label.sourceScaleBarcode, QStringLiteral("2100007006002"));
    // 3.5 reads as 3.
    QCOMPARE(label.scaleBarcodeProfileId, 3);
    QCOMPARE(label.embeddedTotal, 1080.0);
    const SuspendedCartItem& manual = read.items.at(1);
    // A null barcode and absent keys both read as empty.
    QVERIFY(!manual.sourceScaleBarcode && !manual.scaleBarcodeProfileId && !manual.embeddedTotal);
}

void TillRecordsTest::suspendedCartDetailChecks_data() {
    QTest::addColumn<QString>("detail");
    const QString summary = QString::fromUtf8(kSummary);
    const QString product = QString::fromUtf8(kProduct);
    // Each row breaks one part of the detail. An item's product must be a complete product record,
    // not just an id.
    QTest::newRow("no summary") << R"({"items":[]})";
    QTest::newRow("summary is no object") << R"({"summary":5,"items":[]})";
    QTest::newRow("summary without registerName")
        << QStringLiteral(R"({"summary":{"id":5,"title":"t","registerId":1,"cashierName":"c",)"
                          R"("itemCount":1,"totalAmount":1,"createdAtUtc":"2026-12-15T09:30:00Z"},)"
                          R"("items":[]})");
    QTest::newRow("no items") << QStringLiteral(R"({"summary":%1})").arg(summary);
    QTest::newRow("item that is no object")
        << QStringLiteral(R"({"summary":%1,"items":[7]})").arg(summary);
    QTest::newRow("item without product")
        << QStringLiteral(R"({"summary":%1,"items":[{"quantity":1}]})").arg(summary);
    QTest::newRow("item without quantity")
        << QStringLiteral(R"({"summary":%1,"items":[{"product":%2}]})").arg(summary, product);
    QTest::newRow("item product incomplete")
        << QStringLiteral(R"({"summary":%1,"items":[{"product":{"id":7},"quantity":1}]})")
               .arg(summary);
}

void TillRecordsTest::suspendedCartDetailChecks() {
    QFETCH(QString, detail);
    const Json value = Json::parse(detail.toStdString());
    QVERIFY(failsAsShape([&] { (void)SuspendedCartDetail::fromJson(value); }));
}

void TillRecordsTest::resolutionReader_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("hasProduct");
    // The three keys every resolution needs; the rows below add optional keys to them.
    const QString base =
        QStringLiteral(R"({"matched":true,"isScaleBarcode":false,"barcode":"613")");
    // The product key is lenient about type. A string, number or array reads as no product, but an
    // object must be a full product or the read fails.
    QTest::newRow("only the three required keys") << base + "}" << false << false;
    QTest::newRow("every optional key null")
        << base + R"(,"message":null,"product":null,"quantity":null,"embeddedTotal":null,)"
                  R"("profileId":null,"profileName":null,"plu":null,"valueKind":null})"
        << false << false;
    QTest::newRow("product as a string") << base + R"(,"product":"milk"})" << false << false;
    QTest::newRow("product as a number") << base + R"(,"product":7})" << false << false;
    QTest::newRow("product as an array") << base + R"(,"product":[]})" << false << false;
    QTest::newRow("product as an object")
        << base + R"(,"product":)" + QString::fromUtf8(kProduct) + "}" << false << true;
    QTest::newRow("product object incomplete") << base + R"(,"product":{"id":7}})" << true << false;
    // Other optional keys must have the right type when present. valueKind as a number passes and
    // as text fails; a quantity as text and a plu as a number also fail.
    QTest::newRow("valueKind as a number") << base + R"(,"valueKind":2})" << false << false;
    QTest::newRow("valueKind as a string") << base + R"(,"valueKind":"weight"})" << true << false;
    // A missing or null barcode, a missing matched, or isScaleBarcode as text each fail.
    QTest::newRow("no barcode") << QStringLiteral(R"({"matched":true,"isScaleBarcode":true})")
                                << true << false;
    QTest::newRow("barcode null") << QStringLiteral(
                                         R"({"matched":true,"isScaleBarcode":true,"barcode":null})")
                                  << true << false;
    QTest::newRow("no matched") << QStringLiteral(R"({"isScaleBarcode":true,"barcode":"1"})")
                                << true << false;
    QTest::newRow("isScaleBarcode as text")
        << QStringLiteral(R"({"matched":true,"isScaleBarcode":"yes","barcode":"1"})") << true
        << false;
    QTest::newRow("quantity as text") << base + R"(,"quantity":"0.5"})" << true << false;
    QTest::newRow("plu as number") << base + R"(,"plu":7})" << true << false;
}

void TillRecordsTest::resolutionReader() {
    QFETCH(QString, answer);
    QFETCH(bool, fails);
    QFETCH(bool, hasProduct);
    const Json value = Json::parse(answer.toStdString());
    if (fails) {
        QVERIFY(failsAsShape([&] { (void)ScaleBarcodeResolution::fromJson(value); }));
        return;
    }
    const ScaleBarcodeResolution resolution = ScaleBarcodeResolution::fromJson(value);
    // Every passing row has matched true, the barcode "613" and no optional field set except
    // perhaps the product; valueKind is not checked here.
    QVERIFY(resolution.matched);
    QCOMPARE(resolution.barcode, QStringLiteral("613"));
    QCOMPARE(resolution.product.has_value(), hasProduct);
    QVERIFY(!resolution.message && !resolution.quantity && !resolution.embeddedTotal &&
            !resolution.profileId && !resolution.profileName && !resolution.plu);
}

void TillRecordsTest::profileEnums_data() {
    QTest::addColumn<int>("symbologyCode");
    QTest::addColumn<int>("symbology");
    QTest::addColumn<int>("valueKindCode");
    QTest::addColumn<int>("valueKind");
    QTest::addColumn<int>("checksumCode");
    QTest::addColumn<int>("checksum");
    using S = ScaleBarcodeSymbology;
    using V = ScaleBarcodeValueKind;
    using C = ScaleBarcodeChecksumMode;
    // Symbology and value-kind codes start at 1, checksum codes at 0; code 4 is custom.
    QTest::newRow("first codes") << 1 << int(S::ean13) << 1 << int(V::weight) << 0 << int(C::none);
    QTest::newRow("second codes") << 2 << int(S::upcA) << 2 << int(V::price) << 1 << int(C::ean13);
    QTest::newRow("third codes") << 3 << int(S::code128) << 3 << int(V::quantity) << 2
                                 << int(C::upcA);
    // An unknown symbology becomes custom, an unknown value kind becomes weight, and an unknown
    // checksum becomes none.
    QTest::newRow("unknown codes fall back")
        << 9 << int(S::custom) << 0 << int(V::weight) << 7 << int(C::none);
    QTest::newRow("custom and negatives")
        << 4 << int(S::custom) << -1 << int(V::weight) << -1 << int(C::none);
}

void TillRecordsTest::profileEnums() {
    QFETCH(int, symbologyCode);
    QFETCH(int, symbology);
    QFETCH(int, valueKindCode);
    QFETCH(int, valueKind);
    QFETCH(int, checksumCode);
    QFETCH(int, checksum);
    // The three enum codes overwrite those in an otherwise complete profile.
    Json json = parse(kProfile);
    json["symbology"] = symbologyCode;
    json["valueKind"] = valueKindCode;
    json["checksumMode"] = checksumCode;
    const ScaleBarcodeProfile profile = ScaleBarcodeProfile::fromJson(json);
    QCOMPARE(int(profile.symbology), symbology);
    QCOMPARE(int(profile.valueKind), valueKind);
    QCOMPARE(int(profile.checksumMode), checksum);

    // Labels and codes.
    QCOMPARE(label(ScaleBarcodeSymbology::code128), QStringLiteral("Code 128"));
    QCOMPARE(label(ScaleBarcodeSymbology::custom), QStringLiteral("مخصص"));
    QCOMPARE(label(ScaleBarcodeValueKind::price), QStringLiteral("السعر الإجمالي"));
    QCOMPARE(label(ScaleBarcodeValueKind::quantity), QStringLiteral("العدد"));
    QCOMPARE(label(ScaleBarcodeChecksumMode::none), QStringLiteral("بدون"));
    // Writing goes the other way: custom is 4, none is 0 and quantity is 3.
    QCOMPARE(wireCode(ScaleBarcodeSymbology::custom), 4);
    QCOMPARE(wireCode(ScaleBarcodeChecksumMode::none), 0);
    QCOMPARE(wireCode(ScaleBarcodeValueKind::quantity), 3);
}

void TillRecordsTest::profileReadsEveryKey() {
    const ScaleBarcodeProfile profile = ScaleBarcodeProfile::fromJson(parse(kProfile));
    QCOMPARE(profile.id, 3);
    QCOMPARE(profile.name, QStringLiteral("EAN-13 وزن"));
    QCOMPARE(profile.prefixPattern, QStringLiteral("21"));
    QCOMPARE(profile.totalLength, 13);
    QCOMPARE(profile.pluStartPosition, 3);
    QCOMPARE(profile.pluLength, 5);
    QCOMPARE(profile.valueStartPosition, 8);
    QCOMPARE(profile.valueLength, 5);
    QCOMPARE(profile.valueDecimalPlaces, 3);
    QCOMPARE(profile.priceRoundingTolerance, 0.05);
    QCOMPARE(profile.priority, 10);
    QVERIFY(profile.isActive);
    QVERIFY(profile.isSystemTemplate);
    // All sixteen keys are required.
    for (const char* key :
         {"id", "name", "symbology", "prefixPattern", "totalLength", "pluStartPosition",
          "pluLength", "valueKind", "valueStartPosition", "valueLength", "valueDecimalPlaces",
          "checksumMode", "priceRoundingTolerance", "priority", "isActive", "isSystemTemplate"}) {
        const Json answer = without(parse(kProfile), key);
        QVERIFY2(failsAsShape([&] { (void)ScaleBarcodeProfile::fromJson(answer); }), key);
    }
    // A flag given as 1 is not read as true.
    QVERIFY(failsAsShape(
        [&] { (void)ScaleBarcodeProfile::fromJson(with(parse(kProfile), "isActive", 1)); }));
}

void TillRecordsTest::profileDraftBody() {
    ScaleBarcodeProfileDraft draft;
    // The id is set but must not appear in the body.
    draft.id = 12;
    draft.name = QStringLiteral("عدد");
    draft.symbology = ScaleBarcodeSymbology::upcA;
    draft.prefixPattern = QStringLiteral("2");
    draft.totalLength = 12;
    draft.pluStartPosition = 2;
    draft.pluLength = 5;
    draft.valueKind = ScaleBarcodeValueKind::quantity;
    draft.valueStartPosition = 7;
    draft.valueLength = 5;
    draft.valueDecimalPlaces = 0;
    draft.checksumMode = ScaleBarcodeChecksumMode::upcA;
    draft.priceRoundingTolerance = 0.0125;
    draft.priority = -1;
    draft.isActive = true;
    // The expected text fixes the key order, keeps 0.0125 and −1 as given, and writes the enums as
    // their codes.
    QCOMPARE(QString::fromStdString(draft.toJson().dump()),
             QStringLiteral(R"({"name":"عدد","symbology":2,"prefixPattern":"2","totalLength":12,)"
                            R"("pluStartPosition":2,"pluLength":5,"valueKind":3,)"
                            R"("valueStartPosition":7,"valueLength":5,"valueDecimalPlaces":0,)"
                            R"("checksumMode":2,"priceRoundingTolerance":0.0125,"priority":-1,)"
                            R"("isActive":true})"));
}

void TillRecordsTest::cartLineOnTheWire() {
    Product cheese = Product::fromJson(parse(kProduct));
    // A scale-label line: 0.3335 kg of the product priced 1800, with its barcode, profile and
    // embedded total.
    CartLine label{.product = cheese,
                   .quantity = 0.3335,
                   .sourceScaleBarcode = QStringLiteral("2100007003335"),
                   .scaleBarcodeProfileId = 3,
                   .embeddedTotal = 600.3};
    // The body sends the product id, the quantity as given and the label's barcode and profile,
    // but not the embedded total.
    QCOMPARE(
        QString::fromStdString(label.toWireJson().dump()),
        QStringLiteral(R"({"productId":7,"quantity":0.3335,"sourceScaleBarcode":"2100007003335",)"
                       R"("scaleBarcodeProfileId":3})"));
    QVERIFY(label.isScaleLabel());
    QCOMPARE(label.total(), 600.3);

    CartLine manual{.product = cheese,
                    .quantity = 0.333,
                    .sourceScaleBarcode = std::nullopt,
                    .scaleBarcodeProfileId = std::nullopt,
                    .embeddedTotal = std::nullopt};
    // The price is changed on the local copy and then put back into the line, so the total uses
    // 180, not 1800.
    cheese.salePrice = 180;
    manual.product = cheese;
    // A hand-entered line sends null for both label keys instead of leaving them out.
    QCOMPARE(QString::fromStdString(manual.toWireJson().dump()),
             QStringLiteral(R"({"productId":7,"quantity":0.333,"sourceScaleBarcode":null,)"
                            R"("scaleBarcodeProfileId":null})"));
    QVERIFY(!manual.isScaleLabel());
    // 0.333 × 180 = 59.94. Comparing with == requires total() to give exactly the double of 59.94,
    // where QCOMPARE would allow a small difference.
    QVERIFY(manual.total() == 59.94);
}

// After a lost answer the list is all there is: a listed cart may be the parking when it has
// as many lines and the same total, and the title when one was typed (without one the server
// names the cart).
void TillRecordsTest::parkedCartMayHoldAParking_data() {
    // typed is the title entered when parking, milk is the milk quantity, and withLabel says
    // whether the scale line is added.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("milk");
    QTest::addColumn<bool>("withLabel");
    QTest::addColumn<bool>("mayHold");
    // The typed title must equal the listed one after trimming. An empty title matches whatever
    // the cart is called.
    QTest::newRow("the title typed") << QStringLiteral("زبون") << 2.0 << true << true;
    QTest::newRow("the title typed with blanks")
        << QStringLiteral("  زبون ") << 2.0 << true << true;
    QTest::newRow("no title: the server's own") << QString() << 2.0 << true << true;
    // A different title, one line missing, or milk 3 (360 + 110.5 = 470.5) each rule the cart out.
    QTest::newRow("another title") << QStringLiteral("Ali") << 2.0 << true << false;
    QTest::newRow("a line fewer") << QString() << 2.0 << false << false;
    QTest::newRow("another total") << QString() << 3.0 << true << false;
}

void TillRecordsTest::parkedCartMayHoldAParking() {
    QFETCH(QString, typed);
    QFETCH(double, milk);
    QFETCH(bool, withLabel);
    QFETCH(bool, mayHold);
    // Two lines worth 350.50 in all, as the list shows cart 5.
    const SuspendedCartSummary parked = SuspendedCartSummary::fromJson(parse(kSummary));
    // The milk line reuses the product record as a piece priced 120, so 2 of it is 240.
    Product piece = Product::fromJson(parse(kProduct));
    piece.measureMode = ProductMeasureMode::piece;
    piece.salePrice = 120;
    QList<CartLine> lines{CartLine{.product = piece,
                                   .quantity = milk,
                                   .sourceScaleBarcode = std::nullopt,
                                   .scaleBarcodeProfileId = std::nullopt,
                                   .embeddedTotal = std::nullopt}};
    // 0.061 × 1800 would be 109.8, so matching the listed 350.5 depends on the embedded 110.5
    // being this line's total: 240 + 110.5 = 350.5 over two lines.
    if (withLabel) {
        lines.push_back(CartLine{.product = Product::fromJson(parse(kProduct)),
                                 .quantity = 0.061,
                                 .sourceScaleBarcode = QStringLiteral("2100007000612"),
                                 .scaleBarcodeProfileId = 3,
                                 .embeddedTotal = 110.5});
    }
    QCOMPARE(mayHoldParking(parked, lines, typed), mayHold);
}

ORVANE_TEST_GUILESS_MAIN(TillRecordsTest)
#include "test_till_records.moc"
}  // namespace test_till_records
