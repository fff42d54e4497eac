/*
 * Holds the product dialog's field texts and checks them, then turns a checked form into a
 * ProductDraft. The ProductFieldRules functions each check one kind of field and return a message
 * or nothing; ProductForm::check runs them over the fields the dialog shows, skipping the opening
 * stock when editing and every weight field for a piece product. The expected order is
 * forNewProduct or forProduct, the user's edits through text and the mode and expiry setters,
 * check, and draft only once check returns no messages, because draft reads failed numbers as 0.
 */
#include "models/product_form.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"

namespace ProductFieldRules {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<QString> checkRequiredText(const QString& text) {
    if (trimText(text).isEmpty()) {
        return requiredMessage;
    }
    return std::nullopt;
}

std::optional<QString> checkNumber(const QString& text) {
    const std::optional<double> value = parseNumber(text);
    // Zero passes; only a value below it or an unreadable text fails.
    if (!value || *value < 0) {
        return numberMessage;
    }
    return std::nullopt;
}

std::optional<QString> checkBarcode(const QString& text) {
    const QString barcode = trimText(text);
    // The length is taken after trimming, so surrounding spaces never count toward the 80.
    if (barcode.size() > maxBarcodeLength) {
        return barcodeMessage;
    }
    // Inner spaces pass (0x20 is in range) while a tab or any non-Latin letter fails. An empty
    // barcode passes, as the loop has nothing to check.
    for (QChar c : barcode) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return barcodeMessage;
        }
    }
    return std::nullopt;
}

std::optional<QString> checkPlu(const QString& text) {
    const QString plu = trimText(text);
    // Example: "00123" passes, while "12a", a 33-digit text and a blank text all fail, since a
    // weighed product needs a PLU.
    if (plu.isEmpty() || plu.size() > 32 || !std::all_of(plu.begin(), plu.end(), isAsciiDigit)) {
        return pluMessage;
    }
    return std::nullopt;
}

std::optional<QString> checkWeightedNumber(const QString& text, const WeightedNumberRule& rule) {
    const QString trimmed = trimText(text);
    // A blank text is accepted only when the rule allows it; otherwise it goes on to be parsed
    // like any other.
    if (trimmed.isEmpty() && rule.mayBeEmpty) {
        return std::nullopt;
    }
    const std::optional<double> value = parseNumber(trimmed);
    if (!value) {
        return weightValueMessage;
    }
    // The bounds come before the decimal count, so "-0.0001" as a tare reports the bound, not the
    // digits. The message shows the bound itself.
    if (rule.above && !(*value > *rule.above)) {
        return QStringLiteral("يجب أن تكون أكبر من ") + formatShortestDecimal(*rule.above);
    }
    if (rule.atLeast && !(*value >= *rule.atLeast)) {
        return QStringLiteral("يجب ألا تقل عن ") + formatShortestDecimal(*rule.atLeast);
    }
    QString decimal = trimmed;
    // A comma counts as the decimal point, so "1,2345" and "1.2345" both fail with four digits,
    // and "0.0500" fails on its typed digits although its value has two.
    decimal.replace(u',', u'.');
    const QStringList parts = decimal.split(u'.');
    // The digits as typed, and the value itself: "1e-4" has no fourth digit to count.
    if ((parts.size() == 2 && parts.at(1).size() > 3) || !hasAtMostThreeDecimals(*value)) {
        return threeDecimalsMessage;
    }
    return std::nullopt;
}

}  // namespace ProductFieldRules

namespace {

using Field = ProductForm::Field;

// A checked field's number; 0 only for a form that was not checked first.
double numberOf(const QString& text) {
    return parseNumber(text).value_or(0);
}

}  // namespace

const QList<ProductForm::WeightSetting>& ProductForm::weightSettings() {
    using Rule = ProductFieldRules::WeightedNumberRule;
    // Built once on first call; the list order is the card order that check follows. Tare alone
    // may be zero (atLeast 0); the others must be above zero, and only the maximum may be left
    // empty.
    static const QList<WeightSetting> settings = {
        {Field::priceBasis, QStringLiteral("قاعدة السعر بالكغ"), QStringLiteral("عادة 1.000 كغ"),
         Rule{.mayBeEmpty = false, .above = 0.0, .atLeast = std::nullopt}},
        {Field::weightStep, QStringLiteral("دقة/خطوة الوزن"), QStringLiteral("مثال 0.001 كغ"),
         Rule{.mayBeEmpty = false, .above = 0.0, .atLeast = std::nullopt}},
        {Field::tare, QStringLiteral("وزن العبوة Tare"),
         QStringLiteral("يُخصم اختياريًا من الوزن اليدوي فقط"),
         Rule{.mayBeEmpty = false, .above = std::nullopt, .atLeast = 0.0}},
        {Field::minimumSale, QStringLiteral("أقل وزن للبيع"), QStringLiteral("مثال 0.050 كغ"),
         Rule{.mayBeEmpty = false, .above = 0.0, .atLeast = std::nullopt}},
        {Field::maximumSale, QStringLiteral("أقصى وزن اختياري"),
         QStringLiteral("اتركه فارغًا بلا حد"),
         Rule{.mayBeEmpty = true, .above = 0.0, .atLeast = std::nullopt}},
    };
    return settings;
}

ProductForm ProductForm::forNewProduct() {
    ProductForm form;
    // Name and SKU start empty, so a fresh form fails check until they are typed; the maximum
    // starts empty, meaning no limit.
    form.openingStock = QStringLiteral("0");
    form.minimumStock = QStringLiteral("0");
    form.priceBasis = QStringLiteral("1.000");
    form.weightStep = QStringLiteral("0.001");
    form.tare = QStringLiteral("0.000");
    form.minimumSale = QStringLiteral("0.050");
    return form;
}

ProductForm ProductForm::forProduct(const Product& product) {
    ProductForm form;
    // The edit form shows no opening stock, so check skips it and draft sends 0 for it.
    form.hasOpeningStock = false;
    form.name = product.name;
    form.sku = product.sku;
    form.barcode = product.barcode.value_or(QString());
    // Prices are shown with two decimals and the weight settings with three, the precision
    // checkWeightedNumber allows.
    form.salePrice = formatTwoDecimals(product.salePrice);
    form.costPrice = formatTwoDecimals(product.costPrice);
    form.minimumStock = formatShortestDecimal(product.minimumStock);
    form.plu = product.scalePlu.value_or(QString());
    form.priceBasis = formatThreeDecimals(product.priceBasisQuantity);
    form.weightStep = formatThreeDecimals(product.roundingIncrement);
    form.tare = formatThreeDecimals(product.tareWeight);
    form.minimumSale = formatThreeDecimals(product.minimumSaleQuantity);
    form.maximumSale =
        product.maximumSaleQuantity ? formatThreeDecimals(*product.maximumSaleQuantity) : QString();
    form.measureMode = product.measureMode;
    form.allowManualMeasure = product.allowManualMeasure;
    form.scaleBarcodeProfileId = product.scaleBarcodeProfileId;
    form.isActive = product.isActive;
    form.trackExpiry = product.trackExpiry;
    return form;
}

QString& ProductForm::text(Field field) {
    switch (field) {
        case Field::name:
            return name;
        case Field::sku:
            return sku;
        case Field::barcode:
            return barcode;
        case Field::salePrice:
            return salePrice;
        case Field::costPrice:
            return costPrice;
        case Field::openingStock:
            return openingStock;
        case Field::minimumStock:
            return minimumStock;
        case Field::plu:
            return plu;
        case Field::priceBasis:
            return priceBasis;
        case Field::weightStep:
            return weightStep;
        case Field::tare:
            return tare;
        case Field::minimumSale:
            return minimumSale;
        case Field::maximumSale:
            // The last case breaks out so the return after the switch serves it; every path
            // returns a reference to a member.
            break;
    }
    return maximumSale;
}

const QString& ProductForm::text(Field field) const {
    // Delegates to the non-const overload, which only picks a member and changes nothing.
    return const_cast<ProductForm*>(this)->text(field);
}

void ProductForm::chooseMeasureMode(ProductMeasureMode mode) {
    measureMode = mode;
    if (mode == ProductMeasureMode::weight) {
        trackExpiry = false;
    } else {
        scaleBarcodeProfileId.reset();
    }
}

void ProductForm::setTrackExpiry(bool on) {
    trackExpiry = on;
    if (on && hasOpeningStock) {
        openingStock = QStringLiteral("0");
    }
}

QString ProductForm::salePriceLabel(ProductMeasureMode mode) {
    return mode == ProductMeasureMode::weight ? QStringLiteral("سعر البيع لقاعدة الوزن")
                                              : QStringLiteral("سعر البيع");
}

QString ProductForm::costPriceLabel(ProductMeasureMode mode) {
    return mode == ProductMeasureMode::weight ? QStringLiteral("تكلفة قاعدة الوزن")
                                              : QStringLiteral("سعر التكلفة");
}

QMap<Field, QString> ProductForm::check() const {
    using namespace ProductFieldRules;
    QMap<Field, QString> messages;
    // Only failing checks are recorded, so an empty map means the form may be saved; the map is
    // keyed by Field and so ordered as the enum.
    const auto note = [&messages](Field field, const std::optional<QString>& message) {
        if (message) {
            messages.insert(field, *message);
        }
    };
    note(Field::name, checkRequiredText(name));
    note(Field::sku, checkRequiredText(sku));
    note(Field::barcode, checkBarcode(barcode));
    note(Field::salePrice, checkNumber(salePrice));
    note(Field::costPrice, checkNumber(costPrice));
    if (hasOpeningStock) {
        note(Field::openingStock, checkNumber(openingStock));
    }
    note(Field::minimumStock, checkNumber(minimumStock));
    // A piece product's hidden PLU and weight texts are never checked, whatever they hold.
    if (isWeighed()) {
        note(Field::plu, checkPlu(plu));
        for (const WeightSetting& setting : weightSettings()) {
            note(setting.field, checkWeightedNumber(text(setting.field), setting.rule));
        }
    }
    return messages;
}

ProductDraft ProductForm::draft() const {
    ProductDraft draft;
    draft.sku = trimText(sku);
    const QString trimmedBarcode = trimText(barcode);
    // A blank barcode is sent as no barcode, not as an empty text.
    draft.barcode = trimmedBarcode.isEmpty() ? std::nullopt : std::optional(trimmedBarcode);
    draft.name = trimText(name);
    draft.salePrice = numberOf(salePrice);
    draft.costPrice = numberOf(costPrice);
    draft.openingStock = hasOpeningStock ? numberOf(openingStock) : 0;
    draft.minimumStock = numberOf(minimumStock);
    draft.trackExpiry = trackExpiry;
    draft.isActive = isActive;
    draft.measureMode = measureMode;
    if (isWeighed()) {
        draft.scalePlu = trimText(plu);
        draft.priceBasisQuantity = numberOf(priceBasis);
        draft.roundingIncrement = numberOf(weightStep);
        draft.tareWeight = numberOf(tare);
        draft.minimumSaleQuantity = numberOf(minimumSale);
        // A blank maximum means no limit; a filled one was checked to be above zero.
        draft.maximumSaleQuantity = isBlank(maximumSale) ? std::nullopt : parseNumber(maximumSale);
        draft.allowManualMeasure = allowManualMeasure;
        draft.scaleBarcodeProfileId = scaleBarcodeProfileId;
    }
    // A piece product keeps the draft's fixed values: basis 1, step 0.001, no tare, minimum
    // 0.001, no maximum, manual sale allowed, no PLU and no profile.
    return draft;
}
