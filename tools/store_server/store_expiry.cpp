/*
 * Builds the expiry dashboard from stock batches and the damage log, and records damage
 * write-offs. expiryDashboard sorts the batches that have stock left by expiry and counts the
 * expired and soon-expiring ones across all of them. It then filters and pages those batches by
 * the batch query parameters, and filters and pages the damage log, newest first, through
 * damageMatches; batchJson and damageJson shape each row. createDamage validates a write-off,
 * lowers both batch and product stock, appends the record and keeps its answer under the request
 * id, so a repeat writes nothing off again.
 */
#include <QDate>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "store_expiry.h"
#include "wire.h"

namespace store_server {

namespace {

// A parameter that is absent, or present but empty, gives nullopt, so an empty filter field means
// no filter; any other text is parsed by queryInteger.
std::optional<qint64> optionalQueryInteger(const HttpRequest& request, const char* name) {
    const QString key = QString::fromLatin1(name);
    const std::optional<QString> text = request.queryValue(key);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return queryInteger(request, key);
}

QString querySearch(const HttpRequest& request, const char* name) {
    return trimmed(request.queryValue(QString::fromLatin1(name)).value_or(QString()));
}

// A page of `items`: the page counted from 1, its size between 1 and 200.
struct PageRequest {
    qint64 page = 1;
    qint64 size = 50;
};
// Out-of-range paging is clamped here rather than refused: page 0 becomes 1 and a size of 500
// becomes 200.
PageRequest pageOf(const HttpRequest& request, const char* page, const char* size) {
    PageRequest p;
    p.page = std::max<qint64>(1, queryInteger(request, QString::fromLatin1(page), 1));
    p.size = std::clamp<qint64>(queryInteger(request, QString::fromLatin1(size), 50), 1, 200);
    return p;
}

template <typename T>
QList<T> slice(const QList<T>& all, const PageRequest& p) {
    // Page 3 of size 50 starts at index 100. A start at or past the end gives an empty page, and
    // mid returns a short last page.
    const qsizetype from = (p.page - 1) * p.size;
    return from >= all.size() ? QList<T>{} : all.mid(from, p.size);
}

// Days are counted from the server's local today to the batch's yyyy-MM-dd expiry date; a negative
// count means the batch has already expired.
qint64 daysUntil(const DemoBatch& batch) {
    return QDate::currentDate().daysTo(
        QDate::fromString(batch.expiryDate, QStringLiteral("yyyy-MM-dd")));
}

double stockValue(const DemoBatch& batch) {
    return round2(batch.quantityRemaining * batch.unitCost);
}

qint64 categoryOf(const DemoProduct* product) {
    return product ? product->categoryId.value_or(0) : 0;
}

}  // namespace

Json ExpiryRoutes::batchJson(const DemoBatch& batch) const {
    const DemoProduct* product = store_.findProduct(batch.productId);
    const qint64 days = daysUntil(batch);
    // Days left map as follows: below 0 is expired, 0 is today, 1 to 30 is soon, and more is ok.
    // The 30 is fixed here and does not follow the dashboard's days parameter.
    const char* status = days < 0 ? "expired" : days == 0 ? "today" : days <= 30 ? "soon" : "ok";
    return Json{{"id", batch.id},
                {"productId", batch.productId},
                {"productName", toStd(product ? product->name : QString())},
                {"sku", toStd(product ? product->sku : QString())},
                {"batchNumber", toStd(batch.batchNumber)},
                {"expiryDate", toStd(batch.expiryDate)},
                {"quantityReceived", batch.quantityReceived},
                {"quantityRemaining", batch.quantityRemaining},
                {"unitCost", batch.unitCost},
                {"stockValue", stockValue(batch)},
                {"daysUntilExpiry", days},
                {"status", status}};
}

Json ExpiryRoutes::damageJson(const DemoDamage& damage) const {
    const DemoProduct* product = store_.findProduct(damage.productId);
    const DemoUser* user = store_.findUser(damage.userId);
    std::optional<QString> batchNumber;
    // The batch number is found by scanning every batch for the damage's batch id; with no batch
    // id, or no such batch, it stays empty.
    for (const DemoBatch& batch : store_.data_.batches) {
        if (damage.stockBatchId && batch.id == *damage.stockBatchId) {
            batchNumber = batch.batchNumber;
        }
    }
    return Json{{"id", damage.id},
                {"productId", damage.productId},
                {"productName", toStd(product ? product->name : QString())},
                {"sku", toStd(product ? product->sku : QString())},
                {"stockBatchId", damage.stockBatchId ? Json(*damage.stockBatchId) : Json()},
                {"batchNumber", textOrNull(batchNumber)},
                {"reasonType", damage.reasonType},
                {"quantity", damage.quantity},
                {"unitCost", damage.unitCost},
                {"lossAmount", damage.lossAmount},
                {"reason", toStd(damage.reason)},
                {"recordedByUserId", damage.userId},
                {"recordedBy", toStd(user ? user->displayName : QString())},
                {"recordedAtUtc", toStd(damage.recordedAtUtc)}};
}

// The filters are read from the query on every call, once per damage record. Reason type, product
// category and recording user must match when given, and a product without a category counts as
// category 0.
bool ExpiryRoutes::damageMatches(const DemoDamage& damage, const HttpRequest& request) const {
    const std::optional<qint64> reasonType = optionalQueryInteger(request, "damageReasonType");
    const std::optional<qint64> categoryId = optionalQueryInteger(request, "damageCategoryId");
    const std::optional<qint64> userId = optionalQueryInteger(request, "damageUserId");
    const std::optional<QDate> from = optionalQueryDate(request, "damageFrom");
    const std::optional<QDate> to = optionalQueryDate(request, "damageTo");
    const QString search = querySearch(request, "damageSearch");
    if ((reasonType && damage.reasonType != *reasonType) ||
        (categoryId && categoryOf(store_.findProduct(damage.productId)) != *categoryId) ||
        (userId && damage.userId != *userId)) {
        return false;
    }
    // Periods are the shop's calendar days.
    const QDate day = parseInstant(damage.recordedAtUtc).value_or(QDateTime()).toLocalTime().date();
    if ((from && day < *from) || (to && day > *to)) {
        return false;
    }
    if (search.isEmpty()) {
        return true;
    }
    // The JSON row is built only to reach the batch number. The search matches product name, SKU,
    // reason or batch number, ignoring case.
    const Json row = damageJson(damage);
    const DemoProduct* product = store_.findProduct(damage.productId);
    return (product && (containsIgnoringCase(product->name, search) ||
                        containsIgnoringCase(product->sku, search))) ||
           containsIgnoringCase(damage.reason, search) ||
           (row["batchNumber"].is_string() &&
            containsIgnoringCase(QString::fromStdString(row["batchNumber"].get<std::string>()),
                                 search));
}

HttpResponse ExpiryRoutes::expiryDashboard(const HttpRequest& request) const {
    // days defaults to 90 and is floored at 0. It only sets the window for the soon-expiring
    // counters, not for the batch list filter.
    const qint64 days = std::max<qint64>(0, queryInteger(request, QStringLiteral("days"), 90));
    const QString status =
        request.queryValue(QStringLiteral("batchStatus")).value_or(QStringLiteral("all"));
    static const QSet<QString> statuses = {QStringLiteral("all"),   QStringLiteral("expired"),
                                           QStringLiteral("today"), QStringLiteral("7"),
                                           QStringLiteral("30"),    QStringLiteral("90"),
                                           QStringLiteral("custom")};
    // Unknown statuses are refused. 7, 30 and 90 are day windows, while all and custom leave the
    // list to the other filters.
    if (!statuses.contains(status)) {
        refuse(400, "validation_failed", QStringLiteral("حالة الدفعات غير معروفة."));
    }
    const PageRequest batchPage = pageOf(request, "batchPage", "batchPageSize");
    const PageRequest damagePage = pageOf(request, "damagePage", "damagePageSize");
    const QString batchSearch = querySearch(request, "batchSearch");
    const std::optional<qint64> batchCategory = optionalQueryInteger(request, "batchCategoryId");
    const std::optional<QDate> expiryFrom = optionalQueryDate(request, "batchExpiryFrom");
    const std::optional<QDate> expiryTo = optionalQueryDate(request, "batchExpiryTo");

    // Batches with stock left, the nearest expiry first.
    QList<const DemoBatch*> open;
    for (const DemoBatch& batch : store_.data_.batches) {
        if (batch.quantityRemaining > 0) {
            open.append(&batch);
        }
    }
    // Expiry dates are yyyy-MM-dd text, so comparing the strings orders them by date; equal dates
    // fall back to batch id.
    std::stable_sort(open.begin(), open.end(), [](const DemoBatch* a, const DemoBatch* b) {
        return a->expiryDate != b->expiryDate ? a->expiryDate < b->expiryDate : a->id < b->id;
    });

    qint64 expiredCount = 0;
    qint64 soonCount = 0;
    double expiredValue = 0;
    double soonValue = 0;
    QList<Json> matching;
    double matchingValue = 0;
    for (const DemoBatch* batch : open) {
        // The summary counters cover every batch with stock left, before any list filter applies,
        // and an expired batch is never also counted as soon.
        const qint64 left = daysUntil(*batch);
        if (left < 0) {
            ++expiredCount;
            expiredValue += stockValue(*batch);
        } else if (left <= days) {
            ++soonCount;
            soonValue += stockValue(*batch);
        }
        bool keep = true;
        if (status == u"expired") {
            keep = left < 0;
        } else if (status == u"today") {
            keep = left == 0;
        } else if (status != u"all" && status != u"custom") {
            // For a numeric status such as 7, a batch is kept when 0 to 7 days remain, so expired
            // batches drop out.
            keep = left >= 0 && left <= status.toInt();
        }
        const QDate expiry = QDate::fromString(batch->expiryDate, QStringLiteral("yyyy-MM-dd"));
        // The expiry range is inclusive at both ends and applies after the status test, whatever
        // the status.
        keep = keep && (!expiryFrom || expiry >= *expiryFrom) && (!expiryTo || expiry <= *expiryTo);
        keep = keep && (!batchCategory ||
                        categoryOf(store_.findProduct(batch->productId)) == *batchCategory);
        if (keep && !batchSearch.isEmpty()) {
            const DemoProduct* product = store_.findProduct(batch->productId);
            keep = containsIgnoringCase(batch->batchNumber, batchSearch) ||
                   (product &&
                    (containsIgnoringCase(product->name, batchSearch) ||
                     containsIgnoringCase(product->sku, batchSearch) ||
                     (product->barcode && containsIgnoringCase(*product->barcode, batchSearch))));
        }
        // matching holds every kept row, so batchResultCount and batchResultStockValue describe
        // the whole filtered set while only one page is sent.
        if (keep) {
            matching.append(batchJson(*batch));
            matchingValue += stockValue(*batch);
        }
    }

    // The damage log, newest first.
    QList<Json> damages;
    double lossTotal = 0;
    QSet<qint64> recorders;
    // Walking the log backwards gives newest first, since records are appended in creation order.
    // Recorders are collected before filtering, so the list of users offered for filtering is not
    // narrowed by the current filter.
    for (qsizetype i = store_.data_.damages.size() - 1; i >= 0; --i) {
        const DemoDamage& damage = store_.data_.damages.at(i);
        recorders.insert(damage.userId);
        if (damageMatches(damage, request)) {
            damages.append(damageJson(damage));
            lossTotal += damage.lossAmount;
        }
    }

    Json batchRows = Json::array();
    for (const Json& row : slice(matching, batchPage)) {
        batchRows.push_back(row);
    }
    Json damageRows = Json::array();
    for (const Json& row : slice(damages, damagePage)) {
        damageRows.push_back(row);
    }
    Json categories = Json::array();
    for (const DemoCategory& category : store_.data_.categories) {
        categories.push_back(Json{{"id", category.id}, {"name", toStd(category.name)}});
    }
    Json users = Json::array();
    for (const DemoUser& user : store_.data_.users) {
        if (recorders.contains(user.id)) {
            users.push_back(Json{{"id", user.id}, {"name", toStd(user.displayName)}});
        }
    }
    return HttpResponse::json(200, Json{{"days", days},
                                        {"expiredBatchCount", expiredCount},
                                        {"expiringSoonBatchCount", soonCount},
                                        {"expiredStockValue", round2(expiredValue)},
                                        {"expiringSoonStockValue", round2(soonValue)},
                                        {"batches", batchRows},
                                        {"recentDamageRecords", damageRows},
                                        {"batchResultCount", matching.size()},
                                        {"batchResultStockValue", round2(matchingValue)},
                                        {"damageResultCount", damages.size()},
                                        {"damageResultLossAmount", round2(lossTotal)},
                                        {"batchPage", batchPage.page},
                                        {"batchPageSize", batchPage.size},
                                        {"damagePage", damagePage.page},
                                        {"damagePageSize", damagePage.size},
                                        {"categories", categories},
                                        {"recordedByUsers", users}});
}

HttpResponse ExpiryRoutes::createDamage(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    // A repeated request gets the first answer and writes nothing off again.
    if (auto repeated = repeatedAnswer(store_.damageByRequestId_, requestId)) {
        return *repeated;
    }
    // Checks run in this order: the product exists, it tracks stock, the quantity is finite and
    // positive, the reason type is 1 to 3, and the trimmed reason is not empty.
    DemoProduct* product = store_.findProduct(requireInteger(body, "productId"));
    if (!product) {
        refuse(404, "product_not_found", QStringLiteral("المنتج غير موجود."));
    }
    if (!product->trackStock) {
        refuse(400, "stock_not_tracked", QStringLiteral("هذا المنتج لا يتتبع المخزون."));
    }
    const double quantity = requireNumber(body, "quantity");
    if (!std::isfinite(quantity) || quantity <= 0) {
        refuse(400, "validation_failed", QStringLiteral("الكمية يجب أن تكون أكبر من صفر."));
    }
    const qint64 reasonType = requireInteger(body, "reasonType");
    if (reasonType < 1 || reasonType > 3) {
        refuse(400, "validation_failed", QStringLiteral("نوع الخسارة غير معروف."));
    }
    const QString reason = trimmed(requireString(body, "reason"));
    if (reason.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("أدخل سبب التالف."));
    }
    const std::optional<qint64> batchId = optionalInteger(body, "stockBatchId");
    DemoBatch* batch = nullptr;
    if (batchId) {
        // The batch must belong to the same product; the id of another product's batch gets a 404.
        for (DemoBatch& candidate : store_.data_.batches) {
            if (candidate.id == *batchId && candidate.productId == product->id) {
                batch = &candidate;
            }
        }
        if (!batch) {
            refuse(404, "batch_not_found", QStringLiteral("الدفعة غير موجودة لهذا المنتج."));
        }
    } else if (product->trackExpiry) {
        // A product that tracks expiry cannot be written off without naming a batch.
        refuse(400, "expiry_batch_required",
               QStringLiteral("اختر دفعة المنتج الذي يتتبع الصلاحية."));
    }
    // Nothing is written off beyond what is left, of the batch and of the product.
    const double left = batch ? batch->quantityRemaining : product->stockQuantity;
    // Both limits apply even when a batch is given, because batch and product stock are lowered
    // together. The 1e-9 margin lets a quantity equal to what is left pass despite rounding: with
    // 2.5 left, 2.5 passes and 2.6 is refused.
    if (quantity > left + 1e-9 || quantity > product->stockQuantity + 1e-9) {
        refuse(409, "insufficient_stock", QStringLiteral("الكمية أكبر من المتبقي في المخزون."));
    }

    DemoDamage damage;
    damage.id = store_.nextIds_.damage++;
    damage.productId = product->id;
    damage.stockBatchId = batchId;
    damage.quantity = quantity;
    // The batch's own cost is used when a batch is given, otherwise the product's cost price;
    // purchaseLineAmount turns quantity and cost into the loss using the product's price basis
    // quantity.
    damage.unitCost = batch ? batch->unitCost : product->costPrice;
    damage.lossAmount = purchaseLineAmount(quantity, damage.unitCost, product->priceBasisQuantity);
    damage.reasonType = static_cast<int>(reasonType);
    damage.reason = reason;
    damage.userId = session.userId;
    damage.recordedAtUtc = utcNowText();
    if (batch) {
        // Stock changes only after every check has passed, and each new quantity is rounded to
        // three decimals.
        batch->quantityRemaining = round3(batch->quantityRemaining - quantity);
    }
    product->stockQuantity = round3(product->stockQuantity - quantity);
    store_.data_.damages.append(damage);
    // announceStock is called only after the stock is lowered and the record appended.
    store_.announceStock({product->id});

    const Json answer = damageJson(damage);
    store_.damageByRequestId_.insert(requestId, answer);
    // A new record answers 201, and this same body is what is stored under the request id for
    // repeats.
    return HttpResponse::json(201, answer);
}

}  // namespace store_server
