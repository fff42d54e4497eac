/*
 * Reads the expiry page's answer from JSON and writes the page's request as query parameters, with
 * labels and texts for loss types and days to expiry. ExpiryDashboardQuery carries the filters of
 * both lists in one request. ExpiryDashboard::fromJson reads each list through StockBatch and
 * DamageRecord, and it falls back to defaults for totals and paging fields when an answer leaves
 * them out.
 */
#include "models/expiry.h"

#include "core/json_reader.h"
#include "core/number_text.h"
#include "core/query_string.h"
#include "core/text.h"

namespace {

// A search goes out trimmed, and not at all when nothing is left.
std::optional<QString> sentSearch(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = trimText(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// The calendar day the text names: a date alone, or the date part of a date and time as the
// server wrote it (no zone shift moves an expiry to the day before).
QDate readDate(const JsonReader& json, const char* key) {
    const QString text = json.string(key);
    const Timestamp parsed = json.date(key);
    // A text in the form yyyy-MM-ddThh:mm:ss keeps the day of its first ten characters. Only when
    // those do not form a valid date does the parsed timestamp's local date decide.
    const QDate written = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return written.isValid() ? written : parsed.toLocalTime().date();
}

}  // namespace

QList<QPair<QString, QString>> ExpiryDashboardQuery::toQueryParameters() const {
    QList<QPair<QString, QString>> p;
    // The helpers append name and value pairs in call order. addInteger and addDate skip an unset
    // value, and dates are written through dateValue.
    const auto add = [&](const char* name, const QString& value) {
        p.append({QString::fromLatin1(name), value});
    };
    const auto addInteger = [&](const char* name, const std::optional<qint64>& value) {
        if (value) {
            add(name, QString::number(*value));
        }
    };
    const auto addDate = [&](const char* name, const std::optional<QDate>& value) {
        if (value) {
            add(name, dateValue(*value));
        }
    };
    add("days", QString::number(days));
    add("batchStatus", batchStatus);
    add("batchPage", QString::number(batchPage));
    add("batchPageSize", QString::number(batchPageSize));
    add("damagePage", QString::number(damagePage));
    add("damagePageSize", QString::number(damagePageSize));
    // Searches go through sentSearch, so "  " sends no batchSearch parameter and " milk " sends
    // "milk".
    if (const auto search = sentSearch(batchSearch)) {
        add("batchSearch", *search);
    }
    addInteger("batchCategoryId", batchCategoryId);
    addDate("batchExpiryFrom", batchExpiryFrom);
    addDate("batchExpiryTo", batchExpiryTo);
    if (const auto search = sentSearch(damageSearch)) {
        add("damageSearch", *search);
    }
    addInteger("damageReasonType", damageReasonType);
    addInteger("damageCategoryId", damageCategoryId);
    addInteger("damageUserId", damageUserId);
    addDate("damageFrom", damageFrom);
    addDate("damageTo", damageTo);
    return p;
}

QString ExpiryDashboardQuery::toQueryString() const {
    return QueryString::of(toQueryParameters()).toString();
}

ExpiryFilterOption ExpiryFilterOption::fromJson(const Json& value) {
    const JsonReader json(value);
    ExpiryFilterOption option;
    option.id = json.integer("id");
    option.name = json.string("name");
    return option;
}

StockBatch StockBatch::fromJson(const Json& value) {
    const JsonReader json(value);
    StockBatch batch;
    batch.id = json.integer("id");
    batch.productId = json.integer("productId");
    batch.productName = json.string("productName");
    batch.sku = json.string("sku");
    batch.batchNumber = json.string("batchNumber");
    batch.expiryDate = readDate(json, "expiryDate");
    batch.quantityRemaining = json.number("quantityRemaining");
    batch.stockValue = json.number("stockValue");
    batch.daysUntilExpiry = json.integer("daysUntilExpiry");
    // unitCost and status are checked with requireNumber and requireString but are not stored in
    // the batch.
    json.requireNumber("unitCost");
    json.requireString("status");
    return batch;
}

QString damageReasonLabel(qint64 reasonType) {
    switch (reasonType) {
        case DamageReason::damaged:
            return QStringLiteral("تالف");
        case DamageReason::expired:
            return QStringLiteral("منتهي الصلاحية");
        default:
            return QStringLiteral("سبب آخر");
    }
}

DamageRecord DamageRecord::fromJson(const Json& value) {
    const JsonReader json(value);
    // The ids and unit cost are only checked. stockBatchId is read as optional and its value is
    // discarded.
    json.requireNumber("id");
    json.requireNumber("productId");
    (void)json.optNumber("stockBatchId");
    json.requireNumber("unitCost");
    DamageRecord record;
    record.productName = json.string("productName");
    record.batchNumber = json.optString("batchNumber");
    record.reasonType = json.integer("reasonType");
    record.quantity = json.number("quantity");
    record.lossAmount = json.number("lossAmount");
    record.reason = json.string("reason");
    record.recordedBy = json.string("recordedBy");
    record.recordedAtUtc = json.date("recordedAtUtc");
    return record;
}

ExpiryDashboard ExpiryDashboard::fromJson(const Json& value) {
    const JsonReader json(value);
    ExpiryDashboard d;
    d.expiredBatchCount = json.integer("expiredBatchCount");
    d.expiringSoonBatchCount = json.integer("expiringSoonBatchCount");
    d.expiredStockValue = json.number("expiredStockValue");
    d.expiringSoonStockValue = json.number("expiringSoonStockValue");
    d.batches = json.list<StockBatch>("batches");
    d.recentDamageRecords = json.list<DamageRecord>("recentDamageRecords");
    // Result counts fall back to the size of the page received, so an answer with 12 batches and
    // no batchResultCount reports 12. The sums fall back to 0, and the paging fields to page 1 of
    // 50.
    d.batchResultCount = json.integerOr("batchResultCount", d.batches.size());
    d.batchResultStockValue = json.numberOr("batchResultStockValue", 0);
    d.damageResultCount = json.integerOr("damageResultCount", d.recentDamageRecords.size());
    d.damageResultLossAmount = json.numberOr("damageResultLossAmount", 0);
    d.batchPage = json.integerOr("batchPage", 1);
    d.batchPageSize = json.integerOr("batchPageSize", 50);
    d.damagePage = json.integerOr("damagePage", 1);
    d.damagePageSize = json.integerOr("damagePageSize", 50);
    d.categories = json.listOr<ExpiryFilterOption>("categories");
    d.recordedByUsers = json.listOr<ExpiryFilterOption>("recordedByUsers");
    return d;
}

ExpiryTone expiryToneOf(qint64 daysUntilExpiry) {
    // A negative count marks the batch as expired. From 0 to 30 days it is soon, so a batch
    // expiring today or in exactly 30 days is soon, and 31 days is later.
    if (daysUntilExpiry < 0) {
        return ExpiryTone::expired;
    }
    return daysUntilExpiry > 30 ? ExpiryTone::later : ExpiryTone::soon;
}

QString expiryDaysText(qint64 daysUntilExpiry) {
    if (daysUntilExpiry < 0) {
        // A negative count is shown by its size: -3 reads as expired three days ago. A count of 0
        // gets its own text.
        return QStringLiteral("منتهية منذ %1 يوم").arg(-daysUntilExpiry);
    }
    if (daysUntilExpiry == 0) {
        return QStringLiteral("تنتهي اليوم");
    }
    return QStringLiteral("متبقي %1 يوم").arg(daysUntilExpiry);
}

QString batchChoiceText(const StockBatch& batch) {
    // The date is written by dateValue and the remaining quantity by formatShortestDecimal, joined
    // with bullets.
    return batch.batchNumber + QStringLiteral(" • ") + dateValue(batch.expiryDate) +
           QStringLiteral(" • ") + formatShortestDecimal(batch.quantityRemaining);
}
