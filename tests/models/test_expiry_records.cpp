// Expiry records and rules: the dashboard query in its order, the answer's defaults and checked
// keys, batch colours by days left, the damage dialog's checks and the page's filter state.
#include <QtTest>

#include "core/json_reader.h"
#include "models/damage_draft.h"
#include "models/expiry.h"
#include "models/expiry_filters.h"
#include "support/test_main.h"

namespace test_expiry_records {

namespace {

// Fixtures are kept as bytes so cases can edit them with QByteArray::replace, then go through
// std::string because Json::parse takes standard strings; text that is not valid JSON fails here,
// before any model reader runs.
Json parse(const QByteArray& text) {
    return Json::parse(text.toStdString());
}

// One expired batch (daysUntilExpiry -3, status expired) with every key the reader needs; failing
// cases are derived by replacing exact substrings of it, such as the quoted sku, the status pair
// and the date, so those pieces must stay spelled as written.
const QByteArray kBatch =
    R"({"id":5,"productId":9,"productName":"لبن","sku":"LBN-001","batchNumber":"LBN-0298",)"
    R"("expiryDate":"2026-03-02","quantityRemaining":2,"stockValue":160,"daysUntilExpiry":-3,)"
    R"("unitCost":80,"status":"expired"})";
// A damage record whose stockBatchId and batchNumber are null, to show nullable keys reading as
// absent; lossAmount 320 matches 4 × 80, and the "unitCost":80, substring is removed by one
// failing case.
const QByteArray kDamage =
    R"({"id":1,"productId":9,"productName":"لبن","stockBatchId":null,"batchNumber":null,)"
    R"("reasonType":2,"quantity":4,"unitCost":80,"lossAmount":320,"reason":"انتهاء",)"
    R"("recordedBy":"ياسين","recordedAtUtc":"2026-03-01T11:40:00Z"})";

// An answer with the required keys and the given extra or replaced ones.
Json dashboard(const QByteArray& batches = "[" + kBatch + "]",
               const QByteArray& damages = "[" + kDamage + "]") {
    // Splices the given list texts into an answer that holds only the four summary figures and the
    // two lists, so result counts, paging, categories and users are all missing and
    // dashboardDefaults can observe their defaults.
    return parse(R"({"expiredBatchCount":2,"expiringSoonBatchCount":3,"expiredStockValue":1.5,)"
                 R"("expiringSoonStockValue":2.25,"batches":)" +
                 batches + R"(,"recentDamageRecords":)" + damages + "}");
}

// trackStock is always on; only expiry tracking and stock vary per case, and the default id 9
// matches the productId used by kBatch and the batch fixtures.
Product product(bool trackExpiry, double stock, qint64 id = 9) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("لبن");
    p.trackStock = true;
    p.trackExpiry = trackExpiry;
    p.stockQuantity = stock;
    return p;
}

// The expiry date is fixed while daysUntilExpiry is passed in, so tone and dialog rules below
// depend only on the days value; the batch number is "B-" followed by the id.
StockBatch batch(qint64 id, qint64 productId, double remaining, qint64 days) {
    StockBatch b;
    b.id = id;
    b.productId = productId;
    b.batchNumber = QStringLiteral("B-%1").arg(id);
    b.expiryDate = QDate(2026, 6, 14);
    b.quantityRemaining = remaining;
    b.daysUntilExpiry = days;
    return b;
}

QString queryOf(const ExpiryDashboardQuery& query) {
    return query.toQueryString();
}

}  // namespace

// QtTest runs these private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class ExpiryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultQueryHasSixParameters();
    void everyFilterFollowsInItsOrder();
    void blankSearchesAndHalfRanges();
    void dashboardDefaults();
    void brokenAnswersFailWhole_data();
    void brokenAnswersFailWhole();
    void batchReadsItsDateAsWritten();
    void coloursAndDaysText_data();
    void coloursAndDaysText();
    void damageChecks_data();
    void damageChecks();
    void dialogStart();
    void batchesOfOneProduct();
    void bothTabsTravelInEveryQuery();
    void statusChipsAndTheCustomRange();
    void damagePeriodsAndClears();
    void pagingRules();
};

void ExpiryRecordsTest::defaultQueryHasSixParameters() {
    // With nothing set, exactly six parameters are sent: a 90-day window, status all, and page 1
    // with page size 50 for each of the two tabs.
    QCOMPARE(queryOf({}), QStringLiteral("days=90&batchStatus=all&batchPage=1&batchPageSize=50&"
                                         "damagePage=1&damagePageSize=50"));
}

void ExpiryRecordsTest::everyFilterFollowsInItsOrder() {
    ExpiryDashboardQuery q;
    q.batchSearch = QStringLiteral("  لبن b&c ");
    q.batchStatus = QStringLiteral("custom");
    q.batchCategoryId = 0;  // zero is a category too
    q.batchExpiryFrom = QDate(2026, 3, 1);
    q.batchExpiryTo = QDate(2026, 3, 31);
    q.batchPage = 2;
    q.damageSearch = QStringLiteral("x");
    q.damageReasonType = 2;
    q.damageCategoryId = 3;
    q.damageUserId = 4;
    q.damageFrom = QDate(999, 1, 5);
    q.damageTo = QDate(2026, 12, 9);
    q.damagePage = 3;
    QStringList names;
    // Only the names are collected here, to show the fixed order: the six always-sent parameters
    // first, then batch filters, then damage filters, whatever order the fields were assigned in.
    for (const auto& [name, value] : q.toQueryParameters()) {
        names << name;
    }
    QCOMPARE(names, (QStringList{"days", "batchStatus", "batchPage", "batchPageSize", "damagePage",
                                 "damagePageSize", "batchSearch", "batchCategoryId",
                                 "batchExpiryFrom", "batchExpiryTo", "damageSearch",
                                 "damageReasonType", "damageCategoryId", "damageUserId",
                                 "damageFrom", "damageTo"}));
    // The search is trimmed, its inner space becomes '+', '&' becomes %26 and the Arabic letters
    // become UTF-8 percent bytes; category 0 is still sent because it is set, and year 999 is
    // padded to four digits as 0999.
    QCOMPARE(queryOf(q),
             QStringLiteral("days=90&batchStatus=custom&batchPage=2&batchPageSize=50&damagePage=3&"
                            "damagePageSize=50&batchSearch=%D9%84%D8%A8%D9%86+b%26c&"
                            "batchCategoryId=0&batchExpiryFrom=2026-03-01&batchExpiryTo=2026-03-31&"
                            "damageSearch=x&damageReasonType=2&damageCategoryId=3&damageUserId=4&"
                            "damageFrom=0999-01-05&damageTo=2026-12-09"));
}

void ExpiryRecordsTest::blankSearchesAndHalfRanges() {
    ExpiryDashboardQuery q;
    q.batchSearch = QStringLiteral("   ");
    q.damageSearch = QString::fromUtf8("\u00a0\ufeff");
    q.batchExpiryFrom = QDate(2026, 3, 1);
    q.damageTo = QDate(2026, 3, 2);
    // Searches made only of spaces, a no-break space or a byte order mark are left out completely,
    // and a range with only one end set sends just that end.
    QCOMPARE(queryOf(q), QStringLiteral("days=90&batchStatus=all&batchPage=1&batchPageSize=50&"
                                        "damagePage=1&damagePageSize=50&"
                                        "batchExpiryFrom=2026-03-01&damageTo=2026-03-02"));
}

void ExpiryRecordsTest::dashboardDefaults() {
    const ExpiryDashboard d = ExpiryDashboard::fromJson(dashboard());
    QCOMPARE(d.expiredBatchCount, 2);
    QCOMPARE(d.expiringSoonStockValue, 2.25);
    // Without their counts, the lists count themselves; the rest take their defaults.
    QCOMPARE(d.batchResultCount, 1);
    QCOMPARE(d.damageResultCount, 1);
    QCOMPARE(d.batchResultStockValue, 0.0);
    QCOMPARE(d.damageResultLossAmount, 0.0);
    // With no paging keys the span is page 1 of 1 holding the single counted batch.
    QCOMPARE(d.batchSpan(), (PageSpan{1, 1, 1}));
    QCOMPARE(d.damagePageSize, 50);
    QVERIFY(d.categories.isEmpty());
    QVERIFY(d.recordedByUsers.isEmpty());
    const DamageRecord& r = d.recentDamageRecords.front();
    // A null batchNumber reads as an empty optional, not as an empty string.
    QCOMPARE(r.batchNumber, std::nullopt);
    // The stored time is the same instant as the server's text; it prints back in UTC with
    // milliseconds added.
    QCOMPARE(r.recordedAtUtc.toUtcIsoString(), QStringLiteral("2026-03-01T11:40:00.000Z"));

    Json full = dashboard();
    full["batchResultCount"] = 120.9;  // an integer keeps its integer part
    full["batchPage"] = 3;
    full["batchPageSize"] = 0;  // counted as 50
    full["categories"] = parse(R"([{"id":1,"name":"ألبان"}])");
    // A null user list does not throw, unlike a missing batches list in the failing cases.
    full["recordedByUsers"] = nullptr;
    const ExpiryDashboard paged = ExpiryDashboard::fromJson(full);
    // 120 results at the fallback page size of 50 round up to 3 pages, so page 3 is the last and
    // has no next page.
    QCOMPARE(paged.batchSpan(), (PageSpan{3, 3, 120}));
    QVERIFY(!paged.batchSpan().hasNext());
    QCOMPARE(paged.categories, (QList<ExpiryFilterOption>{{1, QStringLiteral("ألبان")}}));
}

// Each row names one key and its new JSON text; an empty value means the key is removed instead.
void ExpiryRecordsTest::brokenAnswersFailWhole_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("no batches") << QByteArray("batches") << QByteArray();
    QTest::newRow("no damage log") << QByteArray("recentDamageRecords") << QByteArray();
    QTest::newRow("null count") << QByteArray("expiredBatchCount") << QByteArray("null");
    QTest::newRow("text value") << QByteArray("expiredStockValue") << QByteArray(R"("1")");
    QTest::newRow("batch not an object") << QByteArray("batches") << QByteArray("[1]");
    // A null sku is refused: the batch reader needs a string there.
    QTest::newRow("batch with null sku")
        << QByteArray("batches")
        << QByteArray("[" + QByteArray(kBatch).replace(R"("LBN-001")", "null") + "]");
    QTest::newRow("batch without status")
        << QByteArray("batches")
        << QByteArray("[" + QByteArray(kBatch).replace(R"(,"status":"expired")", "") + "]");
    // A date text that does not parse as a date fails the whole answer rather than leaving the
    // batch without a date.
    QTest::newRow("batch date no date")
        << QByteArray("batches")
        << QByteArray("[" + QByteArray(kBatch).replace("2026-03-02", "soon") + "]");
    QTest::newRow("damage without unit cost")
        << QByteArray("recentDamageRecords")
        << QByteArray("[" + QByteArray(kDamage).replace(R"("unitCost":80,)", "") + "]");
    // A batch id given as the text "5" is refused; stockBatchId must be a number or null.
    QTest::newRow("damage batch id as text")
        << QByteArray("recentDamageRecords")
        << QByteArray("[" + QByteArray(kDamage).replace(R"("stockBatchId":null)",
                                                        R"("stockBatchId":"5")") +
                      "]");
    // Category options need a name as well as an id.
    QTest::newRow("option without name")
        << QByteArray("categories") << QByteArray(R"([{"id":1}])");
}

void ExpiryRecordsTest::brokenAnswersFailWhole() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    Json answer = dashboard();
    // Erasing the key, rather than setting it to null, tests that a missing list counts as broken,
    // separately from a null value.
    if (value.isEmpty()) {
        answer.erase(key.toStdString());
    } else {
        answer[key.toStdString()] = parse(value);
    }
    // One bad field anywhere, even inside a single list entry, must make fromJson throw
    // JsonShapeException instead of skipping that entry.
    QVERIFY_THROWS_EXCEPTION(JsonShapeException, ExpiryDashboard::fromJson(answer));
}

void ExpiryRecordsTest::batchReadsItsDateAsWritten() {
    // A date with a time and zone keeps the day the server wrote.
    const StockBatch b = StockBatch::fromJson(
        parse(QByteArray(kBatch).replace("2026-03-02", "2026-03-02T23:30:00-05:00")));
    // Converting 23:30 at -05:00 to UTC would land on the next day, so this checks that the date
    // part is taken as written.
    QCOMPARE(b.expiryDate, QDate(2026, 3, 2));
    // The choice text joins batch number, expiry date and remaining quantity with bullets, the
    // quantity printed with one decimal.
    QCOMPARE(batchChoiceText(b), QStringLiteral("LBN-0298 • 2026-03-02 • 2.0"));
}

void ExpiryRecordsTest::coloursAndDaysText_data() {
    QTest::addColumn<qint64>("days");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("text");
    // Negative days are expired and the text shows the number of days already passed, without the
    // minus sign.
    QTest::newRow("-3") << qint64(-3) << int(ExpiryTone::expired)
                        << QStringLiteral("منتهية منذ 3 يوم");
    QTest::newRow("-1") << qint64(-1) << int(ExpiryTone::expired)
                        << QStringLiteral("منتهية منذ 1 يوم");
    // Day 0 is the lower boundary of the soon tone and has its own text with no number.
    QTest::newRow("0") << qint64(0) << int(ExpiryTone::soon) << QStringLiteral("تنتهي اليوم");
    QTest::newRow("30") << qint64(30) << int(ExpiryTone::soon) << QStringLiteral("متبقي 30 يوم");
    // 30 is the last soon day; 31 moves to the later tone while keeping the same remaining-days
    // text.
    QTest::newRow("31") << qint64(31) << int(ExpiryTone::later) << QStringLiteral("متبقي 31 يوم");
}

void ExpiryRecordsTest::coloursAndDaysText() {
    QFETCH(qint64, days);
    QFETCH(int, tone);
    QFETCH(QString, text);
    QCOMPARE(int(expiryToneOf(days)), tone);
    QCOMPARE(expiryDaysText(days), text);
}

void ExpiryRecordsTest::damageChecks_data() {
    QTest::addColumn<bool>("trackExpiry");
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("withBatch");  // a batch with 2.5 left
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("accepted");  // -1: refused
    // A comma is accepted as the decimal point, so "1,5" reads as 1.5.
    QTest::newRow("comma decimal") << false << 10.0 << false << "1,5" << "كسر" << 1.5;
    // With a batch given, its 2.5 remaining is the limit: exactly 2.5 passes and 2.51 is refused.
    QTest::newRow("exactly what the batch has") << true << 10.0 << true << "2.5" << "x" << 2.5;
    QTest::newRow("above the batch") << true << 10.0 << true << "2.51" << "x" << -1.0;
    // The product holds only 1 in stock, yet 2 is accepted because the batch's 2.5 limit replaces
    // the stock limit.
    QTest::newRow("batch limit wins over stock") << false << 1.0 << true << "2" << "x" << 2.0;
    // Spaces around the quantity are ignored, and a quantity equal to the whole stock is allowed.
    QTest::newRow("exactly the stock") << false << 4.0 << false << " 4 " << "x" << 4.0;
    // With no stock and no batch, even the smallest positive quantity is over the limit.
    QTest::newRow("stock 0 refuses") << false << 0.0 << false << "0.001" << "x" << -1.0;
    QTest::newRow("zero") << false << 10.0 << false << "0" << "x" << -1.0;
    QTest::newRow("negative") << false << 10.0 << false << "-2" << "x" << -1.0;
    QTest::newRow("no number") << false << 10.0 << false << "abc" << "x" << -1.0;
    // Non-finite input is refused, whether written as inf or overflowing to infinity as 1e999,
    // even against a huge stock.
    QTest::newRow("infinite") << false << 10.0 << false << "inf" << "x" << -1.0;
    QTest::newRow("too large to be finite") << false << 1e308 << false << "1e999" << "x" << -1.0;
    QTest::newRow("blank reason") << false << 10.0 << false << "1" << "   " << -1.0;
    // A product that tracks expiry needs a batch chosen; without one any quantity is refused.
    QTest::newRow("expiry product without batch") << true << 10.0 << false << "1" << "x" << -1.0;
}

void ExpiryRecordsTest::damageChecks() {
    QFETCH(bool, trackExpiry);
    QFETCH(double, stock);
    QFETCH(bool, withBatch);
    QFETCH(QString, quantity);
    QFETCH(QString, reason);
    QFETCH(double, accepted);
    const std::optional<StockBatch> b =
        withBatch ? std::optional(batch(5, 9, 2.5, 4)) : std::nullopt;
    const std::optional<DamageDraft> draft =
        checkDamageDraft(product(trackExpiry, stock), b, quantity, DamageReason::other,
                         QStringLiteral(" ") + reason + QStringLiteral(" "));
    // A negative expected value marks a row that must be refused, so a draft must exist exactly
    // when the value is at least 0.
    QCOMPARE(draft.has_value(), accepted >= 0);
    if (draft) {
        QCOMPARE(draft->quantity, accepted);
        QCOMPARE(draft->reason, reason.trimmed());
        QCOMPARE(draft->reasonType, DamageReason::other);
        QCOMPARE(draft->batch.has_value(), withBatch);
    }
}

void ExpiryRecordsTest::dialogStart() {
    // With no batch the dialog starts with the damaged reason, an empty reason text and nothing
    // selected.
    const DamageDialogStart free = damageDialogStart(std::nullopt);
    QVERIFY(!free.batch);
    QCOMPARE(free.reasonType, DamageReason::damaged);
    QVERIFY(free.reason.isEmpty());

    // A batch already past expiry (days -1) starts on the expired reason with its preset reason
    // text.
    const DamageDialogStart expired = damageDialogStart(batch(5, 9, 2, -1));
    QCOMPARE(expired.batch->id, 5);
    QCOMPARE(expired.reasonType, DamageReason::expired);
    QCOMPARE(expired.reason, QStringLiteral("انتهاء الصلاحية"));

    // A batch expiring today is not yet expired, so it stays selected but starts on damaged with
    // an empty reason.
    const DamageDialogStart today = damageDialogStart(batch(6, 9, 2, 0));
    QCOMPARE(today.batch->id, 6);
    QCOMPARE(today.reasonType, DamageReason::damaged);
    QVERIFY(today.reason.isEmpty());

    // A batch whose product no longer tracks expiry stays selected and is its limit.
    const std::optional<DamageDraft> kept =
        checkDamageDraft(product(false, 5, 1), batch(8, 1, 3, 10), QStringLiteral("3"),
                         DamageReason::damaged, QStringLiteral("كسر"));
    // Product stock is 5 and the batch holds 3, so a quantity of 3 passes against the batch and
    // the draft keeps batch 8.
    QVERIFY(kept && kept->batch && kept->batch->id == 8);
}

void ExpiryRecordsTest::batchesOfOneProduct() {
    // Only batches whose productId is 9 are kept, in their input order (ids 3 then 2), not sorted
    // by id.
    const QList<StockBatch> own =
        batchesOfProduct({batch(3, 9, 1, 1), batch(4, 1, 1, 1), batch(2, 9, 1, 1)}, 9);
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0).id, 3);
    QCOMPARE(own.at(1).id, 2);
}

void ExpiryRecordsTest::bothTabsTravelInEveryQuery() {
    ExpiryPageFilters f;
    f.batchPage = 1;
    f.damagePage = 4;
    f.batchSearch = QStringLiteral("لبن");  // typed, not applied
    // Choosing a damage reason sends the damage list back to page 1, which is why damagePage 4
    // becomes 1 below.
    f.selectDamageReason(DamageReason::expired);
    QVERIFY(f.goBatchPage(2));
    const ExpiryDashboardQuery q = f.query();
    QCOMPARE(q.batchPage, 2);
    QCOMPARE(q.damagePage, 1);
    // The expired reason travels in the query as its number 2.
    QCOMPARE(q.damageReasonType, std::optional<qint64>(2));
    // The query reads the search field as it stands, so text set on it is sent even though no
    // search was applied through a method.
    QCOMPARE(q.batchSearch, std::optional<QString>(QStringLiteral("لبن")));
    QCOMPARE(q.days, 90);
    QCOMPARE(q.batchPageSize, 50);
    QCOMPARE(q.damagePageSize, 50);
    // A page below 1 is no page; the other list keeps its page.
    QVERIFY(!f.goDamagePage(0));
    QVERIFY(f.goDamagePage(3));
    // Moving the damage list to page 3 leaves the batch list on page 2.
    QCOMPARE(f.query().batchPage, 2);
}

void ExpiryRecordsTest::statusChipsAndTheCustomRange() {
    ExpiryPageFilters f;
    f.batchPage = 5;
    const DateRange range{QDate(2026, 3, 1), QDate(2026, 4, 1)};
    // Picking a range switches the status to custom, goes back to page 1 and sends the range's
    // ends in the query.
    f.pickBatchRange(range);
    QCOMPARE(f.batchStatus, QStringLiteral("custom"));
    QCOMPARE(f.batchPage, 1);
    QCOMPARE(f.query().batchExpiryFrom, std::optional(range.from));
    f.batchPage = 2;
    // Choosing a preset status drops the custom range and its dates and goes back to page 1.
    f.selectBatchStatus(QStringLiteral("30"));
    QCOMPARE(f.batchStatus, QStringLiteral("30"));
    QVERIFY(!f.batchRange);
    QCOMPARE(f.batchPage, 1);
    QVERIFY(!f.query().batchExpiryFrom && !f.query().batchExpiryTo);
    f.pickBatchRange(range);
    QCOMPARE(f.batchStatus, QStringLiteral("custom"));

    // The picker starts on the range, else on today and 90 calendar days ahead.
    const QDate today(2026, 3, 28);  // the clocks change on the 29th
    // With a range already picked, the picker reopens on that range.
    QCOMPARE(f.batchRangeStart(today), range);
    f.clearBatch();
    // After the batch filters are cleared, the picker proposes today through exactly 90 days
    // later.
    QCOMPARE(f.batchRangeStart(today), (DateRange{today, QDate(2026, 6, 26)}));
    // For this day the latest allowed expiry day is the last day of the year ten years ahead.
    QCOMPARE(ExpiryPageFilters::lastExpiryDay(today), QDate(2036, 12, 31));
    // The damage picker with no range starts on today alone.
    QCOMPARE(f.damageRangeStart(today), (DateRange{today, today}));
}

void ExpiryRecordsTest::damagePeriodsAndClears() {
    ExpiryPageFilters f;
    const QDate wednesday(2026, 3, 4);
    // This week, resolved from a Wednesday, starts two days earlier and ends on that Wednesday
    // itself rather than at the week's end.
    f.selectDamagePeriod(PeriodPreset::thisWeek, resolvePeriod(PeriodPreset::thisWeek, wednesday));
    QCOMPARE(f.query().damageFrom, std::optional(QDate(2026, 3, 2)));
    QCOMPARE(f.query().damageTo, std::optional(wednesday));
    // The all preset ignores the range it is given and sends no dates.
    f.selectDamagePeriod(PeriodPreset::all, DateRange{wednesday, wednesday});
    QVERIFY(!f.query().damageFrom && !f.query().damageTo);

    // A clear empties its own tab only.
    f.batchSearch = QStringLiteral("a");
    f.selectBatchCategory(3);
    f.damageSearch = QStringLiteral("b");
    f.selectDamageUser(4);
    f.selectDamageCategory(2);
    f.selectDamagePeriod(PeriodPreset::today, DateRange{wednesday, wednesday});
    f.clearDamage();
    // After clearing damage filters, damageSearch is an empty string, not unset, while the batch
    // search and category stay as they were.
    QCOMPARE(f.query(), [] {
        ExpiryDashboardQuery q;
        q.batchSearch = QStringLiteral("a");
        q.batchCategoryId = 3;
        q.damageSearch = QString();
        return q;
    }());
    // The damage period also returns to the all preset.
    QCOMPARE(f.damagePeriod, PeriodPreset::all);
    f.clearBatch();
    // Compared as query text, where the emptied searches are left out just like unset ones.
    QCOMPARE(f.query().toQueryString(), ExpiryDashboardQuery().toQueryString());
}

void ExpiryRecordsTest::pagingRules() {
    // Zero results still make one page, so page 1 of 1.
    QCOMPARE(PageSpan::of(1, 50, 0), (PageSpan{1, 1, 0}));
    // 120 results at 50 a page round up to 3 pages; page 3 has a previous page and no next.
    const PageSpan third = PageSpan::of(3, 50, 120);
    QCOMPARE(third.pageCount, 3);
    QVERIFY(third.hasPrevious() && !third.hasNext());
    // A later answer with fewer pages than the page asked: the page stays, only back remains.
    const PageSpan beyond = PageSpan::of(3, 50, 20);
    QCOMPARE(beyond.page, 3);
    QVERIFY(beyond.hasPrevious() && !beyond.hasNext());
    // A negative page size falls back to 50, giving 3 pages for 120 results.
    QCOMPARE(PageSpan::of(1, -5, 120).pageCount, 3);
}

ORVANE_TEST_MAIN(ExpiryRecordsTest)
#include "test_expiry_records.moc"
}  // namespace test_expiry_records
