// The product dialogs' field kinds, the rules that tie the fields together and the draft a
// form makes, without widgets. (The number texts they use are tested with the page rules.)
#include <QtTest>

#include "models/product_form.h"
#include "support/test_main.h"

namespace test_product_form {

namespace {

using Field = ProductForm::Field;
using Rule = ProductFieldRules::WeightedNumberRule;

// A check gives no value when it accepts the text and an error text otherwise. These constants are
// the texts that the rows expect.
const std::optional<QString> accepted;
const QString kRequired = QStringLiteral("الحقل مطلوب");
const QString kNumber = QStringLiteral("رقم غير صحيح");
const QString kBarcode = QStringLiteral("استعمل أرقامًا أو أحرفًا لاتينية ورموزًا عادية فقط");
const QString kPlu = QStringLiteral("أدخل PLU رقميًا");
const QString kValue = QStringLiteral("قيمة غير صحيحة");
const QString kAboveZero = QStringLiteral("يجب أن تكون أكبر من 0.0");
const QString kNotBelowZero = QStringLiteral("يجب ألا تقل عن 0.0");
const QString kThreeDecimals = QStringLiteral("أقصى دقة ثلاث منازل");

// Wraps a text in std::optional so that rows can put it in the same column as accepted.
std::optional<QString> message(const QString& text) {
    return text;
}

// Searches ProductForm::weightSettings for the field's rule. qFatal ends the process when no
// setting has that field, so the function never falls off its end without returning a rule.
const Rule& ruleOf(Field field) {
    for (const ProductForm::WeightSetting& setting : ProductForm::weightSettings()) {
        if (setting.field == field) {
            return setting.rule;
        }
    }
    qFatal("no such weight setting");
}

// A piece product that passes every check.
ProductForm validPiece() {
    // The name and SKU carry surrounding spaces and the cost uses a decimal comma, so drafts built
    // from this form show trimming and comma parsing: 260,5 becomes 260.5.
    ProductForm form = ProductForm::forNewProduct();
    form.name = QStringLiteral(" شاي أخضر ");
    form.sku = QStringLiteral(" TEA-01 ");
    form.salePrice = QStringLiteral("320");
    form.costPrice = QStringLiteral("260,5");
    return form;
}

// A weighed, inactive product with expiry tracking. Its numbers are chosen so that the edit form's
// formatting and the exact update JSON can be checked.
Product storedProduct() {
    Product p;
    p.id = 5;
    p.sku = QStringLiteral("CHS-RED");
    p.barcode = QStringLiteral("6130000000017");
    p.name = QStringLiteral("جبن أحمر");
    p.salePrice = 2400;
    p.costPrice = 1900.5;
    p.minimumStock = 5;
    p.stockQuantity = 3;
    p.measureMode = ProductMeasureMode::weight;
    p.scalePlu = QStringLiteral("00031");
    p.priceBasisQuantity = 1;
    p.roundingIncrement = 0.005;
    p.tareWeight = 0.01;
    p.minimumSaleQuantity = 0.05;
    p.maximumSaleQuantity = 3;
    p.allowManualMeasure = false;
    p.scaleBarcodeProfileId = 1;
    p.trackExpiry = true;
    p.isActive = false;
    return p;
}

}  // namespace

class ProductFormTest : public QObject {
    Q_OBJECT

private slots:
    void fieldKinds_data();
    void fieldKinds();
    void weightSettings_data();
    void weightSettings();
    void checksCoverTheShownFieldsOnly();
    void pieceProductSendsTheFixedSaleSettings();
    void weighedProductSendsWhatWasTyped();
    void measureModeAndExpiryRules();
    void editFormStartsFromTheProduct();
};

void ProductFormTest::fieldKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("required: text") << "required"
                                    << "شاي" << accepted;
    // Required text counts as empty after trimming, and trimming here also removes a byte order
    // mark and a no-break space.
    QTest::newRow("required: spaces only") << "required"
                                           << "   " << message(kRequired);
    QTest::newRow("required: byte order mark only")
        << "required" << QStringLiteral("\uFEFF\u00A0") << message(kRequired);

    // Numbers accept a decimal comma, an exponent and surrounding spaces. A negative number, empty
    // text, non-ASCII digits, inf, nan and a value that overflows a double all get the same
    // message.
    QTest::newRow("number: comma") << "number"
                                   << "1,5" << accepted;
    QTest::newRow("number: exponent") << "number"
                                      << "1e3" << accepted;
    QTest::newRow("number: zero") << "number"
                                  << " 0 " << accepted;
    QTest::newRow("number: negative") << "number"
                                      << "-1" << message(kNumber);
    QTest::newRow("number: empty") << "number"
                                   << "" << message(kNumber);
    QTest::newRow("number: arabic-indic digits")
        << "number" << QStringLiteral("١٢٠") << message(kNumber);
    QTest::newRow("number: inf") << "number"
                                 << "inf" << message(kNumber);
    QTest::newRow("number: nan") << "number"
                                 << "nan" << message(kNumber);
    QTest::newRow("number: overflow") << "number"
                                      << "1e999" << message(kNumber);

    // An empty or all-space barcode is accepted as no barcode. Otherwise the trimmed text may have
    // up to 80 printable ASCII characters, so 81 characters fail while 80 between spaces pass. A
    // non-Latin letter or a control character fails.
    QTest::newRow("barcode: empty") << "barcode"
                                    << "" << accepted;
    QTest::newRow("barcode: spaces only") << "barcode"
                                          << "    " << accepted;
    QTest::newRow("barcode: 80 printable") << "barcode" << QString(80, u'~') << accepted;
    QTest::newRow("barcode: 81 printable") << "barcode" << QString(81, u'7') << message(kBarcode);
    QTest::newRow("barcode: 80 inside spaces")
        << "barcode" << QStringLiteral("  ") + QString(80, u'A') + QStringLiteral(" ") << accepted;
    QTest::newRow("barcode: arabic letter")
        << "barcode" << QStringLiteral("613ب") << message(kBarcode);
    QTest::newRow("barcode: control character")
        << "barcode" << QStringLiteral("61\u000130") << message(kBarcode);

    // A PLU must be ASCII digits, 32 at most after trimming. Unlike the barcode, empty text is
    // refused.
    QTest::newRow("plu: digits") << "plu"
                                 << " 00042 " << accepted;
    QTest::newRow("plu: 32 digits") << "plu" << QString(32, u'9') << accepted;
    QTest::newRow("plu: 33 digits") << "plu" << QString(33, u'9') << message(kPlu);
    QTest::newRow("plu: a letter") << "plu"
                                   << "12a4" << message(kPlu);
    QTest::newRow("plu: arabic-indic digits") << "plu" << QStringLiteral("١٢٣") << message(kPlu);
    QTest::newRow("plu: empty") << "plu"
                                << "" << message(kPlu);
}

void ProductFormTest::fieldKinds() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    using namespace ProductFieldRules;
    // Any kind other than required, number or barcode goes to checkPlu.
    const std::optional<QString> got = kind == u"required"  ? checkRequiredText(text)
                                       : kind == u"number"  ? checkNumber(text)
                                       : kind == u"barcode" ? checkBarcode(text)
                                                            : checkPlu(text);
    QCOMPARE(got, expected);
}

void ProductFormTest::weightSettings_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");

    // Each weight field checks against the rule that weightSettings gives it. The basis, step and
    // maximum must be above zero, the tare must not be below zero, and each allows at most three
    // decimals.
    QTest::newRow("basis 1.000") << Field::priceBasis << "1.000" << accepted;
    QTest::newRow("basis 0") << Field::priceBasis << "0" << message(kAboveZero);
    // Empty or non-numeric text gets the generic value message here, not the number message used
    // for the plain fields.
    QTest::newRow("basis empty") << Field::priceBasis << "" << message(kValue);
    QTest::newRow("basis letters") << Field::priceBasis << "kg" << message(kValue);
    QTest::newRow("basis 1e3") << Field::priceBasis << "1e3" << accepted;
    QTest::newRow("step 0,001") << Field::weightStep << "0,001" << accepted;
    QTest::newRow("step 0.0005") << Field::weightStep << "0.0005" << message(kThreeDecimals);
    QTest::newRow("step 0,0005") << Field::weightStep << "0,0005" << message(kThreeDecimals);
    QTest::newRow("step negative") << Field::weightStep << "-0.001" << message(kAboveZero);
    // The fourth decimal hidden in an exponent is still one.
    QTest::newRow("step 1e-4") << Field::weightStep << "1e-4" << message(kThreeDecimals);
    QTest::newRow("step 1e-3") << Field::weightStep << "1e-3" << accepted;
    // 12,5e-4 is 0.00125 and 2.0005e1 is 20.005, so both have a fourth decimal once the exponent
    // is applied. 5E-4 shows that a capital E is read too.
    QTest::newRow("step 12.5e-4") << Field::weightStep << "12,5e-4" << message(kThreeDecimals);
    QTest::newRow("tare 5E-4") << Field::tare << "5E-4" << message(kThreeDecimals);
    QTest::newRow("maximum 2.0005e1")
        << Field::maximumSale << "2.0005e1" << message(kThreeDecimals);
    QTest::newRow("tare 0") << Field::tare << "0" << accepted;
    QTest::newRow("tare -0.1") << Field::tare << "-0.1" << message(kNotBelowZero);
    QTest::newRow("tare three decimals") << Field::tare << " 0.125 " << accepted;
    // inf, nan, the overflowing 1e999 and non-ASCII digits each get the generic value message.
    // -inf on the maximum does too, so these are refused before any range check.
    QTest::newRow("minimum inf") << Field::minimumSale << "inf" << message(kValue);
    QTest::newRow("minimum nan") << Field::minimumSale << "nan" << message(kValue);
    QTest::newRow("minimum 1e999") << Field::minimumSale << "1e999" << message(kValue);
    QTest::newRow("minimum arabic-indic")
        << Field::minimumSale << QStringLiteral("٠٫٥") << message(kValue);
    // Blank text means the maximum has no limit, but a given maximum must be above zero.
    QTest::newRow("maximum empty") << Field::maximumSale << "  " << accepted;
    QTest::newRow("maximum 0") << Field::maximumSale << "0" << message(kAboveZero);
    QTest::newRow("maximum -inf") << Field::maximumSale << "-inf" << message(kValue);
    QTest::newRow("maximum 2.5") << Field::maximumSale << "2.5" << accepted;
}

void ProductFormTest::weightSettings() {
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(ProductFieldRules::checkWeightedNumber(text, ruleOf(field)), expected);
}

void ProductFormTest::checksCoverTheShownFieldsOnly() {
    // A new form starts as a piece product, so the invalid priceBasis is not reported. The name,
    // SKU and empty cost are reported alongside the too-long barcode and the negative price.
    ProductForm form = ProductForm::forNewProduct();
    form.barcode = QString(81, u'1');
    form.salePrice = QStringLiteral("-1");
    form.priceBasis = QStringLiteral("letters");  // hidden: a piece product
    QMap<Field, QString> messages = form.check();
    // QMap returns its keys sorted by Field value, so this list follows the enum's order.
    QCOMPARE(messages.keys(), (QList<Field>{Field::name, Field::sku, Field::barcode,
                                            Field::salePrice, Field::costPrice}));
    QCOMPARE(messages.value(Field::barcode), kBarcode);
    QCOMPARE(messages.value(Field::costPrice), kNumber);

    // Weight shows the card; an empty PLU is refused, a maximum below the minimum is not.
    form = validPiece();
    form.chooseMeasureMode(ProductMeasureMode::weight);
    // These two values are checked on their own, not against each other.
    form.maximumSale = QStringLiteral("0.01");
    form.minimumSale = QStringLiteral("0.5");
    messages = form.check();
    QCOMPARE(messages.keys(), QList<Field>{Field::plu});
    QCOMPARE(messages.value(Field::plu), kPlu);

    // The edit form has no opening stock to check.
    ProductForm edit = ProductForm::forProduct(storedProduct());
    edit.openingStock = QStringLiteral("x");
    QVERIFY(edit.check().isEmpty());
}

void ProductFormTest::pieceProductSendsTheFixedSaleSettings() {
    ProductForm form = validPiece();
    // A space-only barcode is sent as null, not as empty text.
    form.barcode = QStringLiteral("   ");
    // Typed while weight was chosen, then hidden again: ignored, whatever they hold.
    form.chooseMeasureMode(ProductMeasureMode::weight);
    form.plu = QStringLiteral("00099");
    form.priceBasis = QStringLiteral("letters");
    form.maximumSale = QStringLiteral("4");
    form.allowManualMeasure = false;
    form.scaleBarcodeProfileId = 2;
    form.chooseMeasureMode(ProductMeasureMode::piece);
    QVERIFY(form.check().isEmpty());

    // draft trims the name and SKU and parses the comma price. For a piece product, the fixed sale
    // settings go out whatever the form's weight texts hold: basis 1.0, step 0.001, tare 0,
    // minimum 0.001, no maximum, manual measure on, and no profile, since choosing piece cleared
    // it.
    const ProductDraft draft = form.draft();
    QCOMPARE(draft.name, QStringLiteral("شاي أخضر"));
    QCOMPARE(draft.sku, QStringLiteral("TEA-01"));
    QCOMPARE(draft.barcode, std::optional<QString>());
    QCOMPARE(draft.salePrice, 320.0);
    QCOMPARE(draft.costPrice, 260.5);
    QCOMPARE(draft.measureMode, ProductMeasureMode::piece);
    // dump() pins the exact member order and number formatting of the creation body, so adding or
    // reordering members breaks this comparison. unitId 1, a null category and openingStock 0.0
    // come from the new form.
    QCOMPARE(draft.toCreationJson().dump(),
             std::string(
                 R"({"sku":"TEA-01","barcode":null,"name":"شاي أخضر","unitId":1,"categoryId":null,)"
                 R"("salePrice":320.0,"costPrice":260.5,"openingStock":0.0,"minimumStock":0.0,)"
                 R"("trackStock":true,"trackExpiry":false,"allowNegativeStock":false,)"
                 R"("measureMode":0,"scalePlu":null,"priceBasisQuantity":1.0,)"
                 R"("roundingIncrement":0.001,"tareWeight":0.0,"minimumSaleQuantity":0.001,)"
                 R"("maximumSaleQuantity":null,"allowManualMeasure":true,)"
                 R"("scaleBarcodeProfileId":null})"));
}

void ProductFormTest::weighedProductSendsWhatWasTyped() {
    // The initial weight texts with a PLU.
    ProductForm form = validPiece();
    form.chooseMeasureMode(ProductMeasureMode::weight);
    form.plu = QStringLiteral(" 00042 ");
    QVERIFY(form.check().isEmpty());
    ProductDraft draft = form.draft();
    QCOMPARE(draft.scalePlu, std::optional(QStringLiteral("00042")));
    QCOMPARE(draft.priceBasisQuantity, 1.0);
    QCOMPARE(draft.roundingIncrement, 0.001);
    QCOMPARE(draft.tareWeight, 0.0);
    QCOMPARE(draft.minimumSaleQuantity, 0.05);
    QCOMPARE(draft.maximumSaleQuantity, std::optional<double>());
    QCOMPARE(draft.allowManualMeasure, true);
    QCOMPARE(draft.scaleBarcodeProfileId, std::optional<qint64>());

    // Numbers go as read, commas and exponents included, without rounding.
    form.priceBasis = QStringLiteral("0,5");
    form.weightStep = QStringLiteral("0.005");
    form.tare = QStringLiteral("0.0125e0");
    form.maximumSale = QStringLiteral("2,5");
    form.salePrice = QStringLiteral("1e3");
    form.allowManualMeasure = false;
    form.scaleBarcodeProfileId = 7;
    // minimumStock is not a weight field, so 0.3333 passes and is sent with all four decimals.
    form.minimumStock = QStringLiteral("0.3333");
    // 0.0125e0 is 0.0125, which has four decimals, so the tare is refused until it is replaced
    // with 0.012.
    QVERIFY(form.check().contains(Field::tare));  // four decimals
    form.tare = QStringLiteral("0.012");
    QVERIFY(form.check().isEmpty());
    draft = form.draft();
    // 0,5 gives 0.5, 2,5 gives 2.5 and 1e3 gives 1000.
    QCOMPARE(draft.priceBasisQuantity, 0.5);
    QCOMPARE(draft.tareWeight, 0.012);
    QCOMPARE(draft.maximumSaleQuantity, std::optional(2.5));
    QCOMPARE(draft.salePrice, 1000.0);
    QCOMPARE(draft.minimumStock, 0.3333);
    QCOMPARE(draft.allowManualMeasure, false);
    QCOMPARE(draft.scaleBarcodeProfileId, std::optional<qint64>(7));
}

void ProductFormTest::measureModeAndExpiryRules() {
    ProductForm form = ProductForm::forNewProduct();
    // Expiry tracking resets the opening stock; the field stays editable and off changes nothing.
    form.openingStock = QStringLiteral("5");
    form.setTrackExpiry(true);
    QCOMPARE(form.openingStock, QStringLiteral("0"));
    form.openingStock = QStringLiteral("5");
    form.setTrackExpiry(false);
    QCOMPARE(form.openingStock, QStringLiteral("5"));

    // Weight, also chosen again, switches expiry tracking off; it may be switched on again.
    form.setTrackExpiry(true);
    form.chooseMeasureMode(ProductMeasureMode::weight);
    QVERIFY(!form.trackExpiry);
    form.setTrackExpiry(true);
    form.chooseMeasureMode(ProductMeasureMode::weight);
    QVERIFY(!form.trackExpiry);
    form.setTrackExpiry(true);
    QVERIFY(form.trackExpiry);

    // Piece drops the profile; the weight texts survive the round trip.
    form.scaleBarcodeProfileId = 3;
    form.weightStep = QStringLiteral("0.010");
    form.chooseMeasureMode(ProductMeasureMode::piece);
    // The profile stays cleared after the return to weight; unlike the texts, it is not brought
    // back.
    QCOMPARE(form.scaleBarcodeProfileId, std::optional<qint64>());
    form.chooseMeasureMode(ProductMeasureMode::weight);
    QCOMPARE(form.weightStep, QStringLiteral("0.010"));
    QCOMPARE(form.scaleBarcodeProfileId, std::optional<qint64>());

    // The price labels depend on the measure mode passed in, not on a form's state.
    QCOMPARE(ProductForm::salePriceLabel(ProductMeasureMode::weight),
             QStringLiteral("سعر البيع لقاعدة الوزن"));
    QCOMPARE(ProductForm::costPriceLabel(ProductMeasureMode::piece), QStringLiteral("سعر التكلفة"));

    // The edit form has no opening stock to reset.
    ProductForm edit = ProductForm::forProduct(storedProduct());
    // On the edit form hasOpeningStock is false, so turning on expiry tracking leaves openingStock
    // empty instead of setting it to 0.
    edit.setTrackExpiry(true);
    QCOMPARE(edit.openingStock, QString());
}

void ProductFormTest::editFormStartsFromTheProduct() {
    // forProduct formats prices with two decimals, minimum stock with one and the weight settings
    // with three, and keeps the barcode and PLU as text.
    const ProductForm form = ProductForm::forProduct(storedProduct());
    QCOMPARE(form.name, QStringLiteral("جبن أحمر"));
    QCOMPARE(form.barcode, QStringLiteral("6130000000017"));
    QCOMPARE(form.salePrice, QStringLiteral("2400.00"));
    QCOMPARE(form.costPrice, QStringLiteral("1900.50"));
    QCOMPARE(form.minimumStock, QStringLiteral("5.0"));
    QCOMPARE(form.plu, QStringLiteral("00031"));
    QCOMPARE(form.priceBasis, QStringLiteral("1.000"));
    QCOMPARE(form.weightStep, QStringLiteral("0.005"));
    QCOMPARE(form.tare, QStringLiteral("0.010"));
    QCOMPARE(form.minimumSale, QStringLiteral("0.050"));
    QCOMPARE(form.maximumSale, QStringLiteral("3.000"));
    QCOMPARE(form.measureMode, ProductMeasureMode::weight);
    QVERIFY(!form.allowManualMeasure);
    QCOMPARE(form.scaleBarcodeProfileId, std::optional<qint64>(1));
    QVERIFY(form.trackExpiry);
    QVERIFY(!form.isActive);
    QVERIFY(!form.hasOpeningStock);

    // A product saved as piece by these dialogs, without barcode, PLU or maximum.
    Product piece;
    piece.sku = QStringLiteral("X");
    piece.name = QStringLiteral("X");
    const ProductForm plain = ProductForm::forProduct(piece);
    QCOMPARE(plain.barcode, QString());
    QCOMPARE(plain.plu, QString());
    // A default Product gives its weight settings as three-decimal texts, and its absent maximum
    // becomes empty text.
    QCOMPARE((QStringList{plain.priceBasis, plain.weightStep, plain.tare, plain.minimumSale,
                          plain.maximumSale}),
             (QStringList{"1.000", "0.001", "0.000", "0.001", ""}));
    // Saving without a change still sends every value back.
    QCOMPARE(ProductForm::forProduct(storedProduct()).draft().toUpdateJson().dump(),
             std::string(R"({"sku":"CHS-RED","barcode":"6130000000017","name":"جبن أحمر",)"
                         R"("salePrice":2400.0,"costPrice":1900.5,"minimumStock":5.0,)"
                         R"("trackExpiry":true,"isActive":false,"measureMode":1,)"
                         R"("scalePlu":"00031","priceBasisQuantity":1.0,)"
                         R"("roundingIncrement":0.005,"tareWeight":0.01,)"
                         R"("minimumSaleQuantity":0.05,"maximumSaleQuantity":3.0,)"
                         R"("allowManualMeasure":false,"scaleBarcodeProfileId":1})"));
}

ORVANE_TEST_GUILESS_MAIN(ProductFormTest)
#include "test_product_form.moc"
}  // namespace test_product_form
