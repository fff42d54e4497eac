// Creating and changing products, internal barcodes and product pictures, with the refusals a
// real server gives (a cashier, a duplicate code, values out of range, a picture that is none).
#include <algorithm>
#include <cmath>

#include "store_product_editing.h"
#include "wire.h"

namespace store_server {

namespace {

// Pictures up to exactly 4 MiB (4,194,304 bytes) are kept; one byte more is refused with 413 in
// uploadProductImport.
constexpr qsizetype maxPictureBytes = 4 * 1024 * 1024;

// A required JSON boolean. A missing key or any other type, such as the string "true" or the
// number 1, is refused with 400 before the dereference below is reached.
bool readBool(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) {
        refuse(400, "validation_failed",
               QStringLiteral("الحقل %1 يجب أن يكون قيمة منطقية.").arg(QString::fromLatin1(key)));
    }
    return it->get<bool>();
}

// A missing key and an explicit null both mean no value. Any other value must pass requireNumber,
// so a string here is refused rather than treated as absent.
std::optional<double> optionalNumber(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    return requireNumber(body, key);
}

// True only for non-empty text made of ASCII digits, so Arabic-Indic digits or a sign make a scale
// PLU invalid.
bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What the picture's first bytes say it is; empty when it is none of the kept formats.
QByteArray pictureType(const QByteArray& bytes) {
    // Only the leading signature bytes are compared; nothing past them is examined.
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        return QByteArrayLiteral("image/jpeg");
    }
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        return QByteArrayLiteral("image/png");
    }
    // WebP needs more than 12 bytes so that the four bytes at offset 8 exist to compare.
    if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return QByteArrayLiteral("image/webp");
    }
    return {};
}

}  // namespace

// Reads and checks the body into a detached DemoProduct without touching the catalogue. Refusals
// are thrown, so a bad body changes nothing. Uniqueness is checked separately by requireUnique.
DemoProduct Store::readProductFields(const Json& body, bool creating) const {
    DemoProduct f;
    f.sku = trimmed(requireString(body, "sku"));
    // A blank or whitespace-only barcode is stored as no barcode, so it never clashes in
    // requireUnique.
    f.barcode = optionalString(body, "barcode");
    if (f.barcode) {
        f.barcode = trimmed(*f.barcode);
        if (f.barcode->isEmpty()) {
            f.barcode.reset();
        }
    }
    f.name = trimmed(requireString(body, "name"));
    f.salePrice = requireNumber(body, "salePrice");
    f.costPrice = requireNumber(body, "costPrice");
    // Only creation reads an opening stock. On update the field is 0, which passes the negative
    // check and is never copied by applyProductFields, so the stock is kept.
    f.stockQuantity = creating ? requireNumber(body, "openingStock") : 0;
    f.minimumStock = requireNumber(body, "minimumStock");
    f.trackExpiry = readBool(body, "trackExpiry");
    // New products always start active; updates must send isActive.
    f.isActive = creating ? true : readBool(body, "isActive");
    f.measureMode = static_cast<int>(requireInteger(body, "measureMode"));
    f.scalePlu = optionalString(body, "scalePlu");
    f.priceBasisQuantity = requireNumber(body, "priceBasisQuantity");
    f.roundingIncrement = requireNumber(body, "roundingIncrement");
    f.tareWeight = requireNumber(body, "tareWeight");
    f.minimumSaleQuantity = requireNumber(body, "minimumSaleQuantity");
    f.maximumSaleQuantity = optionalNumber(body, "maximumSaleQuantity");
    f.allowManualMeasure = readBool(body, "allowManualMeasure");
    f.scaleBarcodeProfileId = optionalInteger(body, "scaleBarcodeProfileId");

    if (f.sku.isEmpty() || f.name.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("اسم المنتج ورمزه مطلوبان."));
    }
    if (f.salePrice < 0 || f.costPrice < 0 || f.stockQuantity < 0 || f.minimumStock < 0) {
        refuse(400, "validation_failed", QStringLiteral("الأسعار والكميات لا يمكن أن تكون سالبة."));
    }
    if (f.measureMode != 0 && f.measureMode != 1) {
        refuse(400, "invalid_measure_mode", QStringLiteral("طريقة بيع المنتج غير مدعومة."));
    }
    // Piece products skip the weight checks entirely, but they may not carry a PLU or a scale
    // barcode profile.
    if (f.measureMode == 0) {
        if (f.scalePlu || f.scaleBarcodeProfileId) {
            refuse(400, "scale_settings_require_weight_product",
                   QStringLiteral("إعدادات الميزان متاحة للمنتجات الموزونة فقط."));
        }
        return f;
    }
    // Example: a PLU of " 0042 " becomes "0042", which passes allDigits and the 32-character
    // limit.
    f.scalePlu = f.scalePlu ? std::optional(trimmed(*f.scalePlu)) : std::nullopt;
    // A weighed product needs a PLU, a positive price basis, rounding step and minimum sale
    // quantity, and a non-negative tare. A maximum, when given, may not be below the minimum:
    // minimum 0.5 with maximum 0.25 is refused.
    const bool sound = f.scalePlu && allDigits(*f.scalePlu) && f.scalePlu->size() <= 32 &&
                       f.priceBasisQuantity > 0 && f.roundingIncrement > 0 && f.tareWeight >= 0 &&
                       f.minimumSaleQuantity > 0 &&
                       (!f.maximumSaleQuantity || *f.maximumSaleQuantity >= f.minimumSaleQuantity);
    if (!sound) {
        refuse(400, "invalid_weight_product",
               QStringLiteral("تحقق من PLU وقاعدة السعر ودقة الوزن وحدود البيع."));
    }
    // The profile id must name an existing profile; this check runs only after the field rules
    // above pass.
    if (f.scaleBarcodeProfileId && !findProfile(*f.scaleBarcodeProfileId)) {
        refuse(400, "invalid_scale_barcode_profile",
               QStringLiteral("ملف باركود الميزان المحدد غير صالح لهذا المتجر."));
    }
    return f;
}

// exceptId lets an update skip the product being edited, so it does not clash with its own values.
void Store::requireUnique(const DemoProduct& f, std::optional<qint64> exceptId) const {
    for (const DemoProduct& p : data_.products) {
        if (exceptId && p.id == *exceptId) {
            continue;
        }
        // SKUs clash regardless of case, barcodes only on exact text.
        const bool sameSku = p.sku.compare(f.sku, Qt::CaseInsensitive) == 0;
        const bool sameBarcode = f.barcode && p.barcode && *p.barcode == *f.barcode;
        // PLUs are compared as numbers, so "42" and "0042" clash. f.scalePlu is always set when
        // measureMode is 1, as readProductFields guarantees.
        const bool samePlu = f.measureMode == 1 && p.isWeighed() && p.scalePlu &&
                             p.scalePlu->toLongLong() == f.scalePlu->toLongLong();
        if (sameSku || sameBarcode || samePlu) {
            refuse(409, "duplicate_product_identifier",
                   QStringLiteral("رمز المنتج أو الباركود أو PLU مستعمل سابقًا."));
        }
    }
}

// Copies the editable fields only: id, trackStock, stockQuantity and the picture fields are left
// as they were. The unit name follows the mode, and a piece product loses any PLU.
void applyProductFields(DemoProduct& p, const DemoProduct& f) {
    p.sku = f.sku;
    p.barcode = f.barcode;
    p.name = f.name;
    p.unitName = f.measureMode == 1 ? QStringLiteral("كغ") : QStringLiteral("قطعة");
    p.salePrice = f.salePrice;
    p.costPrice = f.costPrice;
    p.minimumStock = f.minimumStock;
    p.trackExpiry = f.trackExpiry;
    p.isActive = f.isActive;
    p.measureMode = f.measureMode;
    p.scalePlu = f.measureMode == 1 ? f.scalePlu : std::nullopt;
    p.priceBasisQuantity = f.priceBasisQuantity;
    p.roundingIncrement = f.roundingIncrement;
    p.tareWeight = f.tareWeight;
    p.minimumSaleQuantity = f.minimumSaleQuantity;
    p.maximumSaleQuantity = f.maximumSaleQuantity;
    p.allowManualMeasure = f.allowManualMeasure;
    p.scaleBarcodeProfileId = f.scaleBarcodeProfileId;
}

const DemoProduct& Store::addProduct(const Json& body) {
    const DemoProduct fields = readProductFields(body, /*creating=*/true);
    requireUnique(fields, std::nullopt);
    DemoProduct product;
    // The id counter advances only after both checks above pass, so a refused body uses no id.
    product.id = nextIds_.product++;
    product.trackStock = true;
    product.stockQuantity = fields.stockQuantity;
    applyProductFields(product, fields);
    data_.products.append(product);
    // The reference points into data_.products. It stays valid only until that list next changes,
    // as happens with the next row in commitProductImport.
    return data_.products.last();
}

HttpResponse ProductEditingRoutes::createProduct(const HttpRequest& request) {
    return HttpResponse::json(201, productJson(store_.addProduct(bodyObject(request))));
}

HttpResponse ProductEditingRoutes::updateProduct(qint64 id, const HttpRequest& request) {
    DemoProduct* product = store_.findProduct(id);
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    const Json body = bodyObject(request);
    const DemoProduct fields = store_.readProductFields(body, /*creating=*/false);
    // How a product is sold and whether it tracks expiry follow its stock: zero to change.
    const bool locked = product->stockQuantity != 0;
    // Only the sale mode and expiry tracking are locked; prices, names and codes may change at any
    // stock level. A stock of -2 also locks, since the test is for non-zero.
    if (locked && (fields.measureMode != product->measureMode ||
                   fields.trackExpiry != product->trackExpiry)) {
        refuse(409, "measure_mode_requires_zero_stock",
               QStringLiteral("لا يمكن تغيير طريقة البيع إلا عندما يصبح رصيد المنتج صفرًا."));
    }
    // Runs after the lock check, so a locked change is answered 409 for the lock, not for a
    // duplicate.
    store_.requireUnique(fields, id);
    applyProductFields(*product, fields);
    return HttpResponse::json(200, productJson(*product));
}

HttpResponse ProductEditingRoutes::generateProductBarcode() {
    // Internal codes are EAN-13 in the in-store range 200-299, never one already in use.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Example: counter 5 gives "200000000005", twelve digits, to which the check digit is
        // appended. The counter moves on even when the code is taken, so a retry never repeats a
        // number.
        const QString code = withEan13CheckDigit(
            QStringLiteral("200%1").arg(store_.nextIds_.internalBarcode++, 9, 10, QChar(u'0')));
        const bool used = std::any_of(store_.data_.products.cbegin(), store_.data_.products.cend(),
                                      [&code](const DemoProduct& p) { return p.barcode == code; });
        if (!used) {
            return HttpResponse::json(200, Json{{"barcode", toStd(code)}});
        }
    }
    // Reached only after 1000 taken codes in a row; the counter has still moved past all of them.
    refuse(409, "barcode_generation_exhausted",
           QStringLiteral("تعذر توليد باركود فريد. أعد المحاولة."));
}

HttpResponse ProductEditingRoutes::uploadProductImage(qint64 id, const HttpRequest& request) {
    DemoProduct* product = store_.findProduct(id);
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    const std::optional<QByteArray> picture = formPart(request, "image");
    // A missing part and an empty part both get 400 before size or type are looked at.
    if (!picture || picture->isEmpty()) {
        refuse(400, "product_image_required", QStringLiteral("اختر صورة المنتج أولًا."));
    }
    if (picture->size() > maxPictureBytes) {
        refuse(413, "invalid_product_image_size",
               QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت."));
    }
    const QByteArray type = pictureType(*picture);
    if (type.isEmpty()) {
        refuse(415, "unsupported_product_image",
               QStringLiteral("اختر صورة بصيغة JPEG أو PNG أو WebP."));
    }
    // The stored content type comes from the bytes, not from anything the client declared.
    product->imageBytes = *picture;
    product->imageContentType = type;
    // A new version every time: the picture's address changes with it.
    product->imageUpdatedAtUtc = utcNowText();
    return HttpResponse::json(200, productJson(*product));
}

HttpResponse ProductEditingRoutes::deleteProductImage(qint64 id) {
    DemoProduct* product = store_.findProduct(id);
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    // Deleting when no picture exists is a 404, not a silent success.
    if (product->imageBytes.isEmpty()) {
        refuse(404, "product_image_not_found", QStringLiteral("لا توجد صورة محفوظة لهذا المنتج."));
    }
    product->imageBytes.clear();
    product->imageContentType.clear();
    product->imageUpdatedAtUtc.clear();
    return HttpResponse::noContent();
}

}  // namespace store_server
