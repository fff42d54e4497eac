/*
 * Keeps the expiry page's filter state for its batch list and its damage list, and turns that
 * state into one dashboard request. Each selection setter resets only its own list to page 1, so
 * the other list keeps its page. Picking a custom expiry range forces the custom status, and
 * choosing any other status drops the range.
 */
#include "models/expiry_filters.h"

const QString ExpiryPageFilters::customStatus = QStringLiteral("custom");

QList<QPair<QString, QString>> ExpiryPageFilters::batchStatusChips() {
    return {{QStringLiteral("all"), QStringLiteral("الكل")},
            {QStringLiteral("expired"), QStringLiteral("منتهي")},
            {QStringLiteral("today"), QStringLiteral("ينتهي اليوم")},
            {QStringLiteral("7"), QStringLiteral("خلال 7 أيام")},
            {QStringLiteral("30"), QStringLiteral("خلال 30 يومًا")},
            {QStringLiteral("90"), QStringLiteral("خلال 90 يومًا")}};
}

ExpiryDashboardQuery ExpiryPageFilters::query() const {
    ExpiryDashboardQuery q;
    // days and both page sizes are fixed here at 90 and 50, and each range fills its from and to
    // dates only when one is set.
    q.days = 90;
    q.batchSearch = batchSearch;
    q.batchStatus = batchStatus;
    q.batchCategoryId = batchCategoryId;
    if (batchRange) {
        q.batchExpiryFrom = batchRange->from;
        q.batchExpiryTo = batchRange->to;
    }
    q.batchPage = batchPage;
    q.batchPageSize = 50;
    q.damageSearch = damageSearch;
    q.damageReasonType = damageReasonType;
    q.damageCategoryId = damageCategoryId;
    q.damageUserId = damageUserId;
    if (damageRange) {
        q.damageFrom = damageRange->from;
        q.damageTo = damageRange->to;
    }
    q.damagePage = damagePage;
    q.damagePageSize = 50;
    return q;
}

void ExpiryPageFilters::selectBatchStatus(const QString& key) {
    batchStatus = key;
    // The range survives only for the custom key, which pickBatchRange sets together with the
    // range.
    if (key != customStatus) {
        batchRange.reset();
    }
    batchPage = 1;
}

void ExpiryPageFilters::pickBatchRange(const DateRange& range) {
    batchStatus = customStatus;
    batchRange = range;
    batchPage = 1;
}

void ExpiryPageFilters::selectBatchCategory(std::optional<qint64> id) {
    batchCategoryId = id;
    batchPage = 1;
}

void ExpiryPageFilters::selectDamagePeriod(PeriodPreset period, std::optional<DateRange> range) {
    damagePeriod = period;
    // The all preset drops any range passed with it. Any other preset keeps the range passed, even
    // when that range is none.
    damageRange = period == PeriodPreset::all ? std::nullopt : range;
    damagePage = 1;
}

void ExpiryPageFilters::selectDamageReason(std::optional<qint64> reasonType) {
    damageReasonType = reasonType;
    damagePage = 1;
}

void ExpiryPageFilters::selectDamageCategory(std::optional<qint64> id) {
    damageCategoryId = id;
    damagePage = 1;
}

void ExpiryPageFilters::selectDamageUser(std::optional<qint64> id) {
    damageUserId = id;
    damagePage = 1;
}

void ExpiryPageFilters::clearBatch() {
    batchSearch.clear();
    batchStatus = QStringLiteral("all");
    batchCategoryId.reset();
    batchRange.reset();
    batchPage = 1;
}

void ExpiryPageFilters::clearDamage() {
    damageSearch.clear();
    damagePeriod = PeriodPreset::all;
    damageReasonType.reset();
    damageCategoryId.reset();
    damageUserId.reset();
    damageRange.reset();
    damagePage = 1;
}

bool ExpiryPageFilters::goBatchPage(qint64 page) {
    // Pages below 1 are refused and leave the state as it was. No upper bound is checked here.
    if (page < 1) {
        return false;
    }
    batchPage = page;
    return true;
}

bool ExpiryPageFilters::goDamagePage(qint64 page) {
    if (page < 1) {
        return false;
    }
    damagePage = page;
    return true;
}

DateRange ExpiryPageFilters::batchRangeStart(const QDate& today) const {
    // With no picked range, the batch picker opens on today through 90 days later, and the damage
    // picker opens on today alone.
    return batchRange.value_or(DateRange{today, today.addDays(90)});
}

DateRange ExpiryPageFilters::damageRangeStart(const QDate& today) const {
    return damageRange.value_or(DateRange{today, today});
}
