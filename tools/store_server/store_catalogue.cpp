/*
 * Serves the product catalogue as JSON, product pictures and scale barcode profiles, and reads a
 * scanned code into a product and quantity. Store::read first picks a profile: the one under test,
 * or else the first active one by priority whose length and prefix fit. readWithProfile then
 * checks the check digit, extracts the PLU and the value, and finds the weighed product. When no
 * profile fits, read falls back to a plain barcode or SKU lookup, and CatalogueRoutes::resolve
 * turns the resulting Reading into JSON. A Reading holds pointers into the store's product and
 * profile lists.
 */
#include <algorithm>
#include <cmath>

#include "store_catalogue.h"
#include "wire.h"

namespace store_server {

namespace {

Json optionalJson(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json();
}

Json optionalJson(const std::optional<double>& number) {
    return number ? Json(*number) : Json();
}

// An empty search matches everything; otherwise a case-insensitive substring of the name, SKU or
// barcode matches.
bool matchesSearch(const DemoProduct& product, const QString& search) {
    if (search.isEmpty()) {
        return true;
    }
    return product.name.contains(search, Qt::CaseInsensitive) ||
           product.sku.contains(search, Qt::CaseInsensitive) ||
           (product.barcode && product.barcode->contains(search, Qt::CaseInsensitive));
}

// An empty view does not count as all digits, so an empty PLU or value field fails the check.
bool allDigits(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Mode 1 is the EAN-13 check, using ean13CheckDigit on the first twelve digits. Mode 2 weights the
// first eleven digits 3,1,3,... from the left: for 03600029145 the sum is 58, so the twelfth digit
// must be (10 - 8) % 10 = 2. Any other mode accepts the code.
bool checkDigitHolds(const QString& code, int mode) {
    if (mode == 1) {
        return code.size() == 13 && allDigits(code) &&
               code.at(12).digitValue() == ean13CheckDigit(code.left(12));
    }
    if (mode == 2) {
        if (code.size() != 12 || !allDigits(code)) {
            return false;
        }
        int sum = 0;
        for (int i = 0; i < 11; ++i) {
            sum += code.at(i).digitValue() * (i % 2 == 0 ? 3 : 1);
        }
        return code.at(11).digitValue() == (10 - sum % 10) % 10;
    }
    return true;
}

}  // namespace

Json productJson(const DemoProduct& p) {
    // imageUpdatedAtUtc is sent only when image bytes exist; otherwise it is null.
    const bool hasImage = !p.imageBytes.isEmpty();
    return Json{
        {"id", p.id},
        {"sku", toStd(p.sku)},
        {"barcode", optionalJson(p.barcode)},
        {"name", toStd(p.name)},
        {"unitName", toStd(p.unitName)},
        {"salePrice", p.salePrice},
        {"costPrice", p.costPrice},
        {"stockQuantity", p.stockQuantity},
        {"minimumStock", p.minimumStock},
        {"trackStock", p.trackStock},
        {"trackExpiry", p.trackExpiry},
        {"isActive", p.isActive},
        {"hasImage", hasImage},
        {"imageUpdatedAtUtc", hasImage ? Json(toStd(p.imageUpdatedAtUtc)) : Json()},
        {"measureMode", p.measureMode},
        {"scalePlu", optionalJson(p.scalePlu)},
        {"priceBasisQuantity", p.priceBasisQuantity},
        {"roundingIncrement", p.roundingIncrement},
        {"tareWeight", p.tareWeight},
        {"minimumSaleQuantity", p.minimumSaleQuantity},
        {"maximumSaleQuantity", optionalJson(p.maximumSaleQuantity)},
        {"allowManualMeasure", p.allowManualMeasure},
        {"scaleBarcodeProfileId",
         p.scaleBarcodeProfileId ? Json(*p.scaleBarcodeProfileId) : Json()},
    };
}

HttpResponse CatalogueRoutes::products(const HttpRequest& request) const {
    const QString search =
        trimmed(request.queryValue(QStringLiteral("search")).value_or(QString()));
    const qint64 limit = queryInteger(request, QStringLiteral("limit"), 200);
    // Out-of-range limits are refused with 400, not clamped; the default is 200.
    if (limit < 1 || limit > 1000) {
        refuse(400, "validation_failed", QStringLiteral("الحد يجب أن يكون بين 1 و1000."));
    }
    Json list = Json::array();
    for (const DemoProduct& p : store_.data_.products) {
        // Stops once limit products have matched, taking them in the store's list order.
        if (static_cast<qint64>(list.size()) >= limit) {
            break;
        }
        if (matchesSearch(p, search)) {
            list.push_back(productJson(p));
        }
    }
    return HttpResponse::json(200, list);
}

HttpResponse CatalogueRoutes::pickerPage(const HttpRequest& request) const {
    const QString search =
        trimmed(request.queryValue(QStringLiteral("search")).value_or(QString()));
    const qint64 page = queryInteger(request, QStringLiteral("page"), 1);
    const qint64 pageSize = queryInteger(request, QStringLiteral("pageSize"), 50);
    const bool activeOnly = queryFlag(request, QStringLiteral("activeOnly"));
    const bool trackStockOnly = queryFlag(request, QStringLiteral("trackStockOnly"));
    const bool excludeTrackExpiry = queryFlag(request, QStringLiteral("excludeTrackExpiry"));
    // Invalid paging is refused, but a page past the end is not an error and just returns no
    // items.
    if (page < 1 || pageSize < 1 || pageSize > 200) {
        refuse(400, "validation_failed", QStringLiteral("رقم الصفحة يبدأ من 1 وحجمها بين 1 و200."));
    }
    QList<const DemoProduct*> matches;
    for (const DemoProduct& p : store_.data_.products) {
        if (matchesSearch(p, search) && (!activeOnly || p.isActive) &&
            (!trackStockOnly || p.trackStock) && (!excludeTrackExpiry || !p.trackExpiry)) {
            matches.append(&p);
        }
    }
    const qint64 total = matches.size();
    Json items = Json::array();
    // Page p covers indices (p-1)*pageSize up to p*pageSize, cut off at total: with 120 matches
    // and a size of 50, page 3 holds indices 100 to 119.
    for (qint64 i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i) {
        items.push_back(productJson(*matches.at(i)));
    }
    // totalPages rounds up: 101 matches at 50 per page give 3, and 0 matches give 0.
    return HttpResponse::json(200, Json{{"items", items},
                                        {"totalCount", total},
                                        {"page", page},
                                        {"pageSize", pageSize},
                                        {"totalPages", (total + pageSize - 1) / pageSize}});
}

HttpResponse CatalogueRoutes::productImage(qint64 id) const {
    const DemoProduct* product = store_.findProduct(id);
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    if (product->imageBytes.isEmpty()) {
        refuse(404, "product_image_not_found", QStringLiteral("لا توجد صورة محفوظة لهذا المنتج."));
    }
    // The stored content type is sent back as it is, with the raw bytes.
    return HttpResponse::bytes(product->imageContentType, product->imageBytes);
}

Json profileJson(const DemoScaleProfile& p) {
    return Json{
        {"id", p.id},
        {"name", toStd(p.name)},
        {"symbology", p.symbology},
        {"prefixPattern", toStd(p.prefixPattern)},
        {"totalLength", p.totalLength},
        {"pluStartPosition", p.pluStartPosition},
        {"pluLength", p.pluLength},
        {"valueKind", p.valueKind},
        {"valueStartPosition", p.valueStartPosition},
        {"valueLength", p.valueLength},
        {"valueDecimalPlaces", p.valueDecimalPlaces},
        {"checksumMode", p.checksumMode},
        {"priceRoundingTolerance", p.priceRoundingTolerance},
        {"priority", p.priority},
        {"isActive", p.isActive},
        {"isSystemTemplate", p.isSystemTemplate},
    };
}

HttpResponse CatalogueRoutes::scaleProfiles() const {
    Json list = Json::array();
    for (const DemoScaleProfile& p : store_.data_.scaleProfiles) {
        list.push_back(profileJson(p));
    }
    return HttpResponse::json(200, list);
}

HttpResponse CatalogueRoutes::resolve(const HttpRequest& request,
                                      std::optional<qint64> onlyProfile) const {
    const DemoScaleProfile* profile = nullptr;
    // A profile id from the path limits reading to that profile and must exist, or the request
    // gets a 404; it is looked up before the body is read.
    if (onlyProfile) {
        profile = store_.findProfile(*onlyProfile);
        if (!profile) {
            refuse(404, "scale_profile_not_found", QStringLiteral("ملف باركود الميزان غير موجود."));
        }
    }
    const Json body = bodyObject(request);
    const QString barcode = trimmed(requireString(body, "barcode"));
    // The check runs after trimming, so a barcode of only spaces is refused.
    if (barcode.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("الباركود مطلوب."));
    }
    return HttpResponse::json(200, readingJson(store_.read(barcode, profile)));
}

// A code fits when its length equals totalLength and it starts with prefixPattern, where '?'
// accepts any digit and any other character must match exactly. Symbologies 1 and 2 also need
// every character to be a digit. For example, pattern "2?" fits "27..." but not "2A...".
bool fitsProfile(const QString& code, const DemoScaleProfile& profile) {
    if (code.size() != profile.totalLength || profile.prefixPattern.size() > code.size()) {
        return false;
    }
    if ((profile.symbology == 1 || profile.symbology == 2) && !allDigits(code)) {
        return false;
    }
    for (qsizetype i = 0; i < profile.prefixPattern.size(); ++i) {
        const QChar want = profile.prefixPattern.at(i);
        const QChar got = code.at(i);
        if (want == u'?' ? !got.isDigit() : want != got) {
            return false;
        }
    }
    return true;
}

Reading Store::readWithProfile(const QString& code, const DemoScaleProfile& profile) const {
    Reading r;
    r.isScaleBarcode = true;
    r.profile = &profile;
    r.barcode = code;
    // The check digit is verified before anything is extracted; a failed check still reports the
    // profile and isScaleBarcode, with no product.
    if (!checkDigitHolds(code, profile.checksumMode)) {
        r.message = QStringLiteral("رقم التحقق في ملصق الميزان غير صحيح.");
        return r;
    }
    const QStringView view(code);
    // Profile positions are 1-based, hence the -1: pluStartPosition 2 with pluLength 5 takes
    // characters 2 to 6.
    const QStringView plu = view.mid(profile.pluStartPosition - 1, profile.pluLength);
    const QStringView digits = view.mid(profile.valueStartPosition - 1, profile.valueLength);
    if (!allDigits(plu) || !allDigits(digits)) {
        r.message = QStringLiteral("ملصق الميزان غير مقروء.");
        return r;
    }
    r.plu = plu.toString();
    // PLUs compare as numbers: "00012" on the label is PLU 12 in the catalogue.
    for (const DemoProduct& p : data_.products) {
        // Only weighed products that have a PLU are candidates, and the first one in list order
        // wins.
        if (p.isWeighed() && p.scalePlu && p.scalePlu->toLongLong() == plu.toLongLong()) {
            r.product = &p;
            break;
        }
    }
    if (!r.product) {
        r.message = QStringLiteral("لا يوجد منتج موزون برمز PLU ") + *r.plu + u'.';
        return r;
    }
    // An inactive product stays set on the reading, so the reply names it, but matched remains
    // false.
    if (!r.product->isActive) {
        r.message = QStringLiteral("هذا المنتج غير مفعل للبيع.");
        return r;
    }
    // The value field is read as an integer and shifted by valueDecimalPlaces: digits 01250 with 3
    // places give 1.25.
    const double value = digits.toLongLong() / std::pow(10.0, profile.valueDecimalPlaces);
    switch (profile.valueKind) {
        case 2:  // the label's total price
            // For a price label the quantity is worked back from the price: a total of 7.50,
            // priceBasisQuantity 1 and salePrice 5.00 give 1.5. salePrice is floored at 0.01 so a
            // zero price cannot divide by zero.
            r.embeddedTotal = round2(value);
            r.quantity = round3(value * r.product->priceBasisQuantity /
                                std::max(r.product->salePrice, 0.01));
            break;
        // Kind 3 keeps the value unrounded, while the default rounds it to three decimals.
        case 3:
            r.quantity = value;
            break;
        default:
            r.quantity = round3(value);
            break;
    }
    // A zero reading clears the quantity and the total, so neither is reported alongside the
    // message.
    if (*r.quantity <= 0) {
        r.message = QStringLiteral("الكمية في ملصق الميزان صفر.");
        r.quantity.reset();
        r.embeddedTotal.reset();
        return r;
    }
    r.matched = true;
    return r;
}

Reading Store::read(const QString& barcode, const DemoScaleProfile* onlyProfile) const {
    // The profile under test is tried alone, whether or not it is active, and a code that does not
    // fit it is not looked up as a plain barcode.
    if (onlyProfile) {
        if (fitsProfile(barcode, *onlyProfile)) {
            return readWithProfile(barcode, *onlyProfile);
        }
        Reading r;
        r.barcode = barcode;
        r.message = QStringLiteral("الباركود لا يطابق طول ملف الميزان أو بادئته.");
        return r;
    }
    QList<const DemoScaleProfile*> active;
    for (const DemoScaleProfile& p : data_.scaleProfiles) {
        if (p.isActive) {
            active.append(&p);
        }
    }
    // Lower priority numbers are tried first, and stable_sort keeps list order among equal
    // priorities. Once a profile fits, its reading is returned even if it failed, with no fallback
    // to a product barcode.
    std::stable_sort(active.begin(), active.end(),
                     [](const auto* a, const auto* b) { return a->priority < b->priority; });
    for (const DemoScaleProfile* profile : active) {
        if (fitsProfile(barcode, *profile)) {
            return readWithProfile(barcode, *profile);
        }
    }
    Reading r;
    r.barcode = barcode;
    // The loop does not stop on a hit, so when several products share the barcode the last one in
    // the list is kept. SKU is tried, ignoring case, only when no barcode matched.
    for (const DemoProduct& p : data_.products) {
        if (p.barcode == barcode) {
            r.product = &p;
        }
    }
    if (!r.product) {
        for (const DemoProduct& p : data_.products) {
            if (p.sku.compare(barcode, Qt::CaseInsensitive) == 0) {
                r.product = &p;
            }
        }
    }
    r.matched = r.product != nullptr;
    if (!r.matched) {
        r.message = QStringLiteral("لا يوجد منتج بهذا الباركود.");
    }
    return r;
}

Json CatalogueRoutes::readingJson(const Reading& r) const {
    return Json{
        {"matched", r.matched},
        {"isScaleBarcode", r.isScaleBarcode},
        {"message", optionalJson(r.message)},
        {"product", r.product ? productJson(*r.product) : Json()},
        {"quantity", optionalJson(r.quantity)},
        {"embeddedTotal", optionalJson(r.embeddedTotal)},
        {"profileId", r.profile ? Json(r.profile->id) : Json()},
        {"profileName", r.profile ? Json(toStd(r.profile->name)) : Json()},
        {"plu", optionalJson(r.plu)},
        {"barcode", toStd(r.barcode)},
        {"valueKind", r.profile ? Json(r.profile->valueKind) : Json()},
    };
}

}  // namespace store_server
