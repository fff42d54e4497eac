#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/paging.h"
#include "core/timestamp.h"
#include "models/product.h"

// The filters and pages of both lists of the expiry page, carried by one request.
struct ExpiryDashboardQuery {
    qint64 days = 90;
    std::optional<QString> batchSearch;
    QString batchStatus = QStringLiteral("all");
    std::optional<qint64> batchCategoryId;
    std::optional<QDate> batchExpiryFrom;
    std::optional<QDate> batchExpiryTo;
    qint64 batchPage = 1;
    qint64 batchPageSize = 50;
    std::optional<QString> damageSearch;
    std::optional<qint64> damageReasonType;
    std::optional<qint64> damageCategoryId;
    std::optional<qint64> damageUserId;
    std::optional<QDate> damageFrom;
    std::optional<QDate> damageTo;
    qint64 damagePage = 1;
    qint64 damagePageSize = 50;

    // Six parameters always, then each filter that is set; searches trimmed and left out when
    // blank; dates as yyyy-MM-dd.
    QList<QPair<QString, QString>> toQueryParameters() const;
    // The parameters form-encoded and joined with "&".
    QString toQueryString() const;

    friend bool operator==(const ExpiryDashboardQuery&, const ExpiryDashboardQuery&) = default;
};

// A category or user the dashboard's filters offer.
struct ExpiryFilterOption {
    qint64 id = 0;
    QString name;

    static ExpiryFilterOption fromJson(const Json& value);
    friend bool operator==(const ExpiryFilterOption&, const ExpiryFilterOption&) = default;
};

// Stock of an expiry-tracked product received with one batch number and expiry date.
struct StockBatch {
    qint64 id = 0;
    qint64 productId = 0;
    QString productName;
    QString sku;
    QString batchNumber;
    QDate expiryDate;
    double quantityRemaining = 0;
    double stockValue = 0;
    qint64 daysUntilExpiry = 0;  // 0: expires today; below 0: expired that many days ago

    static StockBatch fromJson(const Json& value);
    bool isExpired() const { return daysUntilExpiry < 0; }
    friend bool operator==(const StockBatch&, const StockBatch&) = default;
};

// Loss types of a damage record, by their wire codes.
namespace DamageReason {
constexpr qint64 damaged = 1;
constexpr qint64 expired = 2;
constexpr qint64 other = 3;
}  // namespace DamageReason

// "تالف", "منتهي الصلاحية", "سبب آخر"; any unknown code reads as the last.
QString damageReasonLabel(qint64 reasonType);

// One write-off of damaged or expired stock, with the loss it cost at the time.
struct DamageRecord {
    QString productName;
    std::optional<QString> batchNumber;
    qint64 reasonType = DamageReason::damaged;
    double quantity = 0;
    double lossAmount = 0;
    QString reason;
    QString recordedBy;
    Timestamp recordedAtUtc;

    static DamageRecord fromJson(const Json& value);
};

// The expiry page's one answer: the figures, a page of each list and the filters' choices.
struct ExpiryDashboard {
    qint64 expiredBatchCount = 0;
    qint64 expiringSoonBatchCount = 0;
    double expiredStockValue = 0;
    double expiringSoonStockValue = 0;
    QList<StockBatch> batches;
    QList<DamageRecord> recentDamageRecords;
    qint64 batchResultCount = 0;
    double batchResultStockValue = 0;
    qint64 damageResultCount = 0;
    double damageResultLossAmount = 0;
    qint64 batchPage = 1;
    qint64 batchPageSize = 50;
    qint64 damagePage = 1;
    qint64 damagePageSize = 50;
    QList<ExpiryFilterOption> categories;
    QList<ExpiryFilterOption> recordedByUsers;

    static ExpiryDashboard fromJson(const Json& value);
    // Pages count from the answer's page; a page size of 0 or less counts as 50.
    PageSpan batchSpan() const { return PageSpan::of(batchPage, batchPageSize, batchResultCount); }
    PageSpan damageSpan() const {
        return PageSpan::of(damagePage, damagePageSize, damageResultCount);
    }
};

// How near a batch is to its expiry: expired (red), within 30 days from today (orange),
// later (green).
enum class ExpiryTone { expired, soon, later };
ExpiryTone expiryToneOf(qint64 daysUntilExpiry);
// "منتهية منذ 3 يوم", "تنتهي اليوم", "متبقي 30 يوم".
QString expiryDaysText(qint64 daysUntilExpiry);
// A batch as the damage dialog offers it: "PAS-2411 • 2026-06-14 • 60.0".
QString batchChoiceText(const StockBatch& batch);
