#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "models/product.h"
#include "models/product_draft.h"
#include "models/product_image.h"

// The checks of the product dialogs' field kinds. Each gives the field's message, or none when
// the text is accepted; numbers are read as typed fields read them (parseNumber).
namespace ProductFieldRules {

inline const QString requiredMessage = QStringLiteral("الحقل مطلوب");
inline const QString numberMessage = QStringLiteral("رقم غير صحيح");
inline const QString barcodeMessage =
    QStringLiteral("استعمل أرقامًا أو أحرفًا لاتينية ورموزًا عادية فقط");
inline const QString pluMessage = QStringLiteral("أدخل PLU رقميًا");
inline const QString weightValueMessage = QStringLiteral("قيمة غير صحيحة");
inline const QString threeDecimalsMessage = QStringLiteral("أقصى دقة ثلاث منازل");
constexpr qsizetype maxBarcodeLength = 80;

// Lower bounds of a weight setting; an empty text is accepted only where it may stay empty.
struct WeightedNumberRule {
    bool mayBeEmpty = false;
    std::optional<double> above;    // exclusive
    std::optional<double> atLeast;  // inclusive
};

// A required text: not blank once trimmed. No length limit.
std::optional<QString> checkRequiredText(const QString& text);
// A price or stock figure: a finite number of 0 or more.
std::optional<QString> checkNumber(const QString& text);
// Optional: at most 80 characters once trimmed, printable ASCII only.
std::optional<QString> checkBarcode(const QString& text);
// 1 to 32 ASCII digits once trimmed.
std::optional<QString> checkPlu(const QString& text);
std::optional<QString> checkWeightedNumber(const QString& text, const WeightedNumberRule& rule);

}  // namespace ProductFieldRules

// The texts and choices of a product dialog as the user left them, with the rules that tie them
// together, the checks of the shown fields and the draft they make.
struct ProductForm {
    enum class Field {
        name,
        sku,
        barcode,
        salePrice,
        costPrice,
        openingStock,
        minimumStock,
        plu,
        priceBasis,
        weightStep,
        tare,
        minimumSale,
        maximumSale,
    };

    // One of the five weight settings of a weighed product, in the order the card shows them.
    struct WeightSetting {
        Field field;
        QString label;
        QString helper;
        ProductFieldRules::WeightedNumberRule rule;
    };
    static const QList<WeightSetting>& weightSettings();

    QString name;
    QString sku;
    QString barcode;
    QString salePrice;
    QString costPrice;
    QString openingStock;
    QString minimumStock;
    QString plu;
    QString priceBasis;
    QString weightStep;
    QString tare;
    QString minimumSale;
    QString maximumSale;
    ProductMeasureMode measureMode = ProductMeasureMode::piece;
    bool allowManualMeasure = true;
    std::optional<qint64> scaleBarcodeProfileId;
    bool trackExpiry = false;
    bool isActive = true;
    // The add dialog has an opening stock; the edit dialog changes no stock.
    bool hasOpeningStock = true;

    // What the add dialog starts from.
    static ProductForm forNewProduct();
    // What the edit dialog starts from: the product's values as texts.
    static ProductForm forProduct(const Product& product);

    QString& text(Field field);
    const QString& text(Field field) const;

    // Choosing weight, also again, switches expiry tracking off; choosing piece drops the scale
    // profile. The weight texts stay as they are while hidden.
    void chooseMeasureMode(ProductMeasureMode mode);
    // Expiry-tracked stock arrives in batches through purchases: switching tracking on in the
    // add dialog resets the opening stock to "0" (it stays editable).
    void setTrackExpiry(bool on);

    bool isWeighed() const { return measureMode == ProductMeasureMode::weight; }
    // The price labels follow the measure mode: a weighed product is priced per price basis.
    static QString salePriceLabel(ProductMeasureMode mode);
    static QString costPriceLabel(ProductMeasureMode mode);

    // The message of every shown field that fails its check; empty when the form may be saved.
    QMap<Field, QString> check() const;
    // The draft of a form that passed check(). A piece product sends the fixed sale settings,
    // whatever its hidden weight fields hold.
    ProductDraft draft() const;
};

// What a product dialog closes with: the fields for the controller, the normalised picture to
// upload, and (editing only) whether the stored picture is to be removed.
struct ProductDialogResult {
    ProductDraft draft;
    std::optional<ProductImagePayload> image;
    bool removeImage = false;

    friend bool operator==(const ProductDialogResult&, const ProductDialogResult&) = default;
};
