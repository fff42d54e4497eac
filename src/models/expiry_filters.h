#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "core/period.h"
#include "models/expiry.h"

// The expiry page's own state: the filters and page of both tabs. Choosing a filter only
// changes this state; every request is built from all of it, so changes made on either tab
// travel with the next request of any kind.
struct ExpiryPageFilters {
    // Status keys in chip order with their labels; "custom" is never a chip.
    static QList<QPair<QString, QString>> batchStatusChips();
    static const QString customStatus;  // "custom"

    QString batchSearch;
    QString batchStatus = QStringLiteral("all");
    std::optional<qint64> batchCategoryId;
    std::optional<DateRange> batchRange;
    qint64 batchPage = 1;

    QString damageSearch;
    PeriodPreset damagePeriod = PeriodPreset::all;
    std::optional<qint64> damageReasonType;
    std::optional<qint64> damageCategoryId;
    std::optional<qint64> damageUserId;
    std::optional<DateRange> damageRange;
    qint64 damagePage = 1;

    ExpiryDashboardQuery query() const;

    // A status chip: the range goes unless the key is "custom"; back to the first page.
    void selectBatchStatus(const QString& key);
    void pickBatchRange(const DateRange& range);
    void selectBatchCategory(std::optional<qint64> id);
    // The range a period chip resolved when it was chosen (none for "all").
    void selectDamagePeriod(PeriodPreset period, std::optional<DateRange> range);
    void selectDamageReason(std::optional<qint64> reasonType);
    void selectDamageCategory(std::optional<qint64> id);
    void selectDamageUser(std::optional<qint64> id);
    void clearBatch();
    void clearDamage();
    // A page below 1 is ignored; the other list keeps its page.
    bool goBatchPage(qint64 page);
    bool goDamagePage(qint64 page);

    // The pickers' bounds and starting ranges, stepped in calendar days.
    static QDate firstPickableDay() { return QDate(2020, 1, 1); }
    static QDate lastExpiryDay(const QDate& today) { return QDate(today.year() + 10, 12, 31); }
    DateRange batchRangeStart(const QDate& today) const;
    DateRange damageRangeStart(const QDate& today) const;
};
