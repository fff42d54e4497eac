// Stock counts: the searchable log of adjustments and recording a count.
#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "store_inventory.h"
#include "wire.h"

namespace store_server {

namespace {

// Turns a stored UTC timestamp with milliseconds into the calendar day in the server's local time
// zone, so the from/to filters compare against the day the shop saw rather than the UTC day; a
// late-evening UTC time can fall on the next local day east of UTC.
QDate localDayOf(const QString& utcText) {
    return QDateTime::fromString(utcText, Qt::ISODateWithMs).toLocalTime().date();
}

}  // namespace

// Linear scan of the shop's categories. An empty id, or an id that no category has, gives null, so
// a product's optional category can be passed straight in.
const DemoCategory* InventoryRoutes::findCategory(std::optional<qint64> id) const {
    if (!id) {
        return nullptr;
    }
    for (const DemoCategory& category : store_.data_.categories) {
        if (category.id == *id) {
            return &category;
        }
    }
    return nullptr;
}

// Joins the adjustment to its product, category and user by id. If the product or user no longer
// exists, the text fields become empty strings and the category fields null, so old log entries
// still render. quantityDelta is new minus previous, rounded to three places: previous 10 and new
// 7.5 give -2.5. Without a product, priceBasisQuantity falls back to 1.0.
Json InventoryRoutes::adjustmentJson(const DemoAdjustment& a) const {
    const DemoProduct* product = store_.findProduct(a.productId);
    const DemoCategory* category = product ? findCategory(product->categoryId) : nullptr;
    const DemoUser* user = store_.findUser(a.userId);
    return Json{
        {"id", a.id},
        {"productId", a.productId},
        {"productName", product ? toStd(product->name) : std::string()},
        {"sku", product ? toStd(product->sku) : std::string()},
        {"unitName", product ? toStd(product->unitName) : std::string()},
        {"measureMode", product ? product->measureMode : 0},
        {"categoryId", category ? Json(category->id) : Json()},
        {"categoryName", category ? Json(toStd(category->name)) : Json()},
        {"previousQuantity", a.previousQuantity},
        {"newQuantity", a.newQuantity},
        {"quantityDelta", round3(a.newQuantity - a.previousQuantity)},
        {"unitCost", a.unitCost},
        {"priceBasisQuantity", product ? product->priceBasisQuantity : 1.0},
        {"lossAmount", a.lossAmount},
        {"lossCostQuality", 1},
        {"reason", toStd(a.reason)},
        {"adjustedByUserId", a.userId},
        {"adjustedBy", user ? toStd(user->displayName) : std::string()},
        {"adjustedAtUtc", toStd(a.adjustedAtUtc)},
    };
}

// One pass over the whole adjustment log applies every filter, then sorts newest first. Totals are
// taken over all matches, then one page is sliced out. The category list and the non-cashier user
// list for the filter pickers are added to the response.
HttpResponse InventoryRoutes::adjustmentSearch(const HttpRequest& request) const {
    const QString direction =
        request.queryValue(QStringLiteral("direction")).value_or(QStringLiteral("all"));
    // Only all, increase and decrease are accepted; any other value is refused with 400
    // validation_failed.
    if (direction != u"all" && direction != u"increase" && direction != u"decrease") {
        refuse(400, "validation_failed", QStringLiteral("اتجاه التسوية غير صالح."));
    }
    const QString search =
        trimmed(request.queryValue(QStringLiteral("search")).value_or(QString()));
    // The category and user filters apply only when their parameter is present; a present value is
    // parsed by queryInteger.
    const std::optional<qint64> categoryId =
        request.queryValue(QStringLiteral("categoryId"))
            ? std::optional(queryInteger(request, QStringLiteral("categoryId")))
            : std::nullopt;
    const std::optional<qint64> userId =
        request.queryValue(QStringLiteral("adjustedByUserId"))
            ? std::optional(queryInteger(request, QStringLiteral("adjustedByUserId")))
            : std::nullopt;
    const std::optional<QDate> from = optionalQueryDate(request, QStringLiteral("from"));
    const std::optional<QDate> to = optionalQueryDate(request, QStringLiteral("to"));
    const qint64 page = queryInteger(request, QStringLiteral("page"), 1);
    const qint64 pageSize = queryInteger(request, QStringLiteral("pageSize"), 50);
    // Pages are 1-based. pageSize defaults to 50 and must lie between 1 and 200.
    if (page < 1 || pageSize < 1 || pageSize > 200) {
        refuse(400, "validation_failed", QStringLiteral("رقم الصفحة يبدأ من 1 وحجمها بين 1 و200."));
    }

    QList<const DemoAdjustment*> matches;
    for (const DemoAdjustment& a : store_.data_.adjustments) {
        const DemoProduct* product = store_.findProduct(a.productId);
        const double delta = a.newQuantity - a.previousQuantity;
        // A zero delta counts as an increase: the decrease filter drops it and the increase filter
        // keeps it. The totals below use the same split.
        if ((direction == u"increase" && delta < 0) || (direction == u"decrease" && delta >= 0)) {
            continue;
        }
        // With a category filter, an adjustment whose product no longer exists is dropped, since
        // it has no category to compare.
        if (categoryId && (!product || product->categoryId != categoryId)) {
            continue;
        }
        if (userId && a.userId != *userId) {
            continue;
        }
        const QDate day = localDayOf(a.adjustedAtUtc);
        // Both bounds are inclusive and compared as local days.
        if ((from && day < *from) || (to && day > *to)) {
            continue;
        }
        // The search is case-insensitive. An adjustment passes if the text appears in the product
        // name, SKU, barcode or scale PLU (each only when present), or in the reason. An empty
        // search lets every adjustment through.
        if (!search.isEmpty() &&
            !(product &&
              (containsIgnoringCase(product->name, search) ||
               containsIgnoringCase(product->sku, search) ||
               (product->barcode && containsIgnoringCase(*product->barcode, search)) ||
               (product->scalePlu && containsIgnoringCase(*product->scalePlu, search)))) &&
            !containsIgnoringCase(a.reason, search)) {
            continue;
        }
        matches.append(&a);
    }
    // Newest first.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const DemoAdjustment* a, const DemoAdjustment* b) {
                         // Timestamps are compared as text, which orders by time only while all of
                         // them share one fixed-width format. stable_sort keeps log order for
                         // equal timestamps.
                         return a->adjustedAtUtc > b->adjustedAtUtc;
                     });

    // The counts and sums cover every match, not just the returned page. Loss amounts are summed
    // only for decreases.
    qint64 increases = 0;
    qint64 decreases = 0;
    double added = 0;
    double removed = 0;
    double losses = 0;
    for (const DemoAdjustment* a : matches) {
        const double delta = a->newQuantity - a->previousQuantity;
        if (delta < 0) {
            ++decreases;
            removed += -delta;
            losses += a->lossAmount;
        } else {
            ++increases;
            added += delta;
        }
    }
    const qint64 total = matches.size();
    Json items = Json::array();
    // The page slice runs over zero-based indexes: page 2 with size 50 covers indexes 50 to 99. A
    // page past the end gives an empty items list, while resultCount still reports the full match
    // count.
    for (qint64 i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i) {
        items.push_back(adjustmentJson(*matches.at(i)));
    }
    Json categories = Json::array();
    for (const DemoCategory& category : store_.data_.categories) {
        categories.push_back(Json{{"id", category.id}, {"label", toStd(category.name)}});
    }
    Json users = Json::array();
    // Users with the cashier role are left out of the adjusted-by picker list.
    for (const DemoUser& user : store_.data_.users) {
        if (user.role != Role::cashier) {
            users.push_back(Json{{"id", user.id}, {"label", toStd(user.displayName)}});
        }
    }
    return HttpResponse::json(200, Json{
                                       {"items", items},
                                       {"resultCount", total},
                                       {"increaseCount", increases},
                                       {"decreaseCount", decreases},
                                       {"increaseQuantity", round3(added)},
                                       {"decreaseQuantity", round3(removed)},
                                       {"shortageLossAmount", round2(losses)},
                                       {"page", page},
                                       {"pageSize", pageSize},
                                       {"categories", categories},
                                       {"adjustedByUsers", users},
                                   });
}

// Records a physical count. The product's stock is set to the counted quantity, and the difference
// is logged as an adjustment carrying its cost loss.
HttpResponse InventoryRoutes::createAdjustment(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const qint64 productId = requireInteger(body, "productId");
    const double actual = requireNumber(body, "actualQuantity");
    const QString reason = trimmed(requireString(body, "reason"));
    DemoProduct* product = store_.findProduct(productId);
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    // Only active, stock-tracked products without expiry tracking can be counted here. Any other
    // product is refused with 400.
    if (!product->isActive || !product->trackStock || product->trackExpiry) {
        refuse(400, "inventory_adjustment_not_allowed",
               QStringLiteral("لا يمكن جرد هذا المنتج من هنا: يجب أن يكون مفعلًا ويتتبع المخزون "
                              "بدون تواريخ صلاحية."));
    }
    // NaN, infinity and negative counts are refused. Zero is allowed.
    if (!std::isfinite(actual) || actual < 0) {
        refuse(400, "validation_failed", QStringLiteral("الكمية الفعلية غير صالحة."));
    }
    if (reason.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("سبب التسوية مطلوب."));
    }
    // A count within 1e-9 of the current stock counts as no change and is refused, so the log
    // never holds a zero-delta entry from this path.
    if (std::fabs(actual - product->stockQuantity) < 1e-9) {
        refuse(400, "inventory_adjustment_unchanged",
               QStringLiteral("الكمية الفعلية تساوي الرصيد الحالي."));
    }
    DemoAdjustment adjustment;
    // The id comes from the shared counter, which is post-incremented so the next adjustment gets
    // the next number.
    adjustment.id = store_.nextIds_.adjustment++;
    adjustment.productId = productId;
    adjustment.previousQuantity = product->stockQuantity;
    // The stored quantity is rounded to three decimals, and both the delta and the product's new
    // stock use this rounded value.
    adjustment.newQuantity = round3(actual);
    adjustment.unitCost = product->costPrice;
    const double delta = adjustment.newQuantity - adjustment.previousQuantity;
    // A loss is recorded only when stock shrinks. Cost price is per priceBasisQuantity units, so a
    // cost of 12 per basis 1000 and a drop of 250 give 12 × 250 / 1000 = 3.00. Increases, and a
    // non-positive basis, record 0.
    adjustment.lossAmount = delta < 0 && product->priceBasisQuantity > 0
                                ? round2(product->costPrice * -delta / product->priceBasisQuantity)
                                : 0;
    adjustment.reason = reason;
    adjustment.userId = session.userId;
    adjustment.adjustedAtUtc = utcNowText();
    // Stock is set and the adjustment appended before the product id is announced through the
    // store, so anything reacting to the announcement sees the new quantity.
    product->stockQuantity = adjustment.newQuantity;
    store_.data_.adjustments.append(adjustment);
    store_.announceStock({productId});
    // Responds 201 with the same JSON form that the search returns for each item.
    return HttpResponse::json(201, adjustmentJson(adjustment));
}

}  // namespace store_server
