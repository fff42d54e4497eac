/*
 * Checks how sales-history answers are read from JSON: a page of rows with its counts and summary,
 * a sale-return result, and the status labels. A helper wraps the given items in a full page with
 * a summary, so each case changes one part. Reads are wrapped in closures so failsAsShape can run
 * them and confirm that one bad key fails the whole read rather than leaving a partial record. A
 * well-formed page goes through the same check so it is known to pass on good input.
 */
#include <QTest>
#include <functional>

#include "models/models.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_sales_records {

namespace {

// The id 41.9 and the half-second time check that whole-number fields drop their fraction and that
// milliseconds are kept.
const char* kRow = R"({"id":41.9,"saleNumber":"S-000041","soldAtUtc":"2026-05-04T09:15:30.5Z",)"
                   R"("cashierName":"سارة","registerName":"كاشير 1","status":3,"total":300,)"
                   R"("returnedAmount":75.5,"netTotal":224.5})";

const char* kSummary =
    R"({"invoiceCount":12.8,"salesTotal":3600.5,"returnedTotal":75.5,"netTotal":3525,)"
    R"("averageTicket":300.04,"cashTotal":2000,"cardTotal":1600.5})";

// Counts are fixed at 51 rows over 2 pages of 50, so only the items and the page number change
// between cases.
Json page(const Json& items, const Json& pageNumber = 2) {
    Json value = Json::object();
    value["items"] = items;
    value["totalCount"] = 51;
    value["page"] = pageNumber;
    value["pageSize"] = 50;
    value["totalPages"] = 2;
    value["summary"] = Json::parse(kSummary);
    return value;
}

const char* kReturn = R"({"id":7,"returnNumber":"R-0007","saleId":41,"totalAmount":75.5,)"
                      R"("returnedAtUtc":"2026-05-04T10:00:00Z"})";

}  // namespace

class SalesRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void readsAPage();
    void pageNumberNeverBelowOne();
    void malformedAnswersFailWhole();
    void readsAReturn();
    void statusLabels();
};

void SalesRecordsTest::readsAPage() {
    const SalesPage read = SalesPage::fromJson(page(Json::array({Json::parse(kRow)})));
    QCOMPARE(read.totalCount, 51);
    QCOMPARE(read.page, 2);
    QCOMPARE(read.totalPages, 2);
    QCOMPARE(read.items.size(), 1);
    const SaleHistory& row = read.items.at(0);
    // 41.9 is read as 41.
    QCOMPARE(row.id, 41);
    QCOMPARE(row.saleNumber, QStringLiteral("S-000041"));
    // The .5 second in the text becomes 500 ms in UTC.
    QCOMPARE(row.soldAtUtc.toDateTime(),
             QDateTime(QDate(2026, 5, 4), QTime(9, 15, 30, 500), Qt::UTC));
    QCOMPARE(row.cashierName, QStringLiteral("سارة"));
    QCOMPARE(row.registerName, QStringLiteral("كاشير 1"));
    QCOMPARE(row.status, 3);
    QCOMPARE(row.returnedAmount, 75.5);
    QCOMPARE(row.netTotal, 224.5);
    const SalesSummary& summary = read.summary;
    // 12.8 invoices reads as 12.
    QCOMPARE(summary.invoiceCount, 12);
    QCOMPARE(summary.salesTotal, 3600.5);
    QCOMPARE(summary.returnedTotal, 75.5);
    QCOMPARE(summary.netTotal, 3525.0);
    QCOMPARE(summary.averageTicket, 300.04);
    QCOMPARE(summary.cashTotal, 2000.0);
    QCOMPARE(summary.cardTotal, 1600.5);

    // The empty page the controller starts with.
    const SalesPage empty;
    // A default page starts at page 1 of 1 with zero totals, not at page 0.
    QVERIFY(empty.items.isEmpty());
    QCOMPARE(empty.totalCount, 0);
    QCOMPARE(empty.page, 1);
    QCOMPARE(empty.totalPages, 1);
    QCOMPARE(empty.summary.cardTotal, 0.0);
}

void SalesRecordsTest::pageNumberNeverBelowOne() {
    // 0, −3 and 0.9 all read as page 1.
    for (const Json& number : {Json(0), Json(-3), Json(0.9)}) {
        QCOMPARE(SalesPage::fromJson(page(Json::array(), number)).page, 1);
    }
}

void SalesRecordsTest::malformedAnswersFailWhole() {
    const Json row = Json::parse(kRow);
    const Json summary = Json::parse(kSummary);
    const Json good = page(Json::array({row}));
    const Json answer = Json::parse(kReturn);
    // Returns a closure instead of reading at once, so any throw happens inside failsAsShape.
    const auto readPage = [](Json value) { return [value] { SalesPage::fromJson(value); }; };
    const auto readReturn = [](Json value) {
        return [value] { SaleReturnResult::fromJson(value); };
    };
    // Each row breaks one key of an otherwise good answer: it is missing, null, of the wrong type,
    // or text that is no date. A status of "1" fails too, so numbers sent as strings are not
    // converted.
    const QList<std::pair<const char*, std::function<void()>>> table = {
        {"a page without pageSize", readPage(without(good, "pageSize"))},
        {"a summary without cardTotal",
         readPage(with(good, "summary", without(summary, "cardTotal")))},
        {"a null summary", readPage(with(good, "summary", Json()))},
        {"a row without total", readPage(page(Json::array({without(row, "total")})))},
        {"a row whose time is no date",
         readPage(page(Json::array({with(row, "soldAtUtc", "yesterday")})))},
        {"a status as text", readPage(page(Json::array({with(row, "status", "1")})))},
        {"an item that is no object", readPage(page(Json::array({1})))},
        {"items that are no array", readPage(with(good, "items", Json::object()))},
        {"a page that is a list", readPage(Json::array())},
        {"a return without saleId", readReturn(without(answer, "saleId"))},
        {"a return whose time does not parse", readReturn(with(answer, "returnedAtUtc", "soon"))},
        {"a return without its number", readReturn(without(answer, "returnNumber"))},
    };
    for (const auto& [name, read] : table) {
        QVERIFY2(failsAsShape(read), name);
    }
    // This control case shows that the check passes good input, so the failures above are real.
    QVERIFY(!failsAsShape(readPage(good)));
}

void SalesRecordsTest::readsAReturn() {
    const SaleReturnResult result = SaleReturnResult::fromJson(Json::parse(kReturn));
    QCOMPARE(result.returnNumber, QStringLiteral("R-0007"));
    QCOMPARE(result.totalAmount, 75.5);
}

void SalesRecordsTest::statusLabels() {
    // Codes 1 to 4 each have their own label; 0 and 7 share the unknown label.
    const QList<std::pair<qint64, QString>> table = {
        {1, QStringLiteral("مكتملة")},     {2, QStringLiteral("ملغاة")},
        {3, QStringLiteral("إرجاع جزئي")}, {4, QStringLiteral("مرجعة بالكامل")},
        {0, QStringLiteral("غير معروفة")}, {7, QStringLiteral("غير معروفة")},
    };
    for (const auto& [status, text] : table) {
        QCOMPARE(saleStatusLabel(status), text);
    }
}

ORVANE_TEST_MAIN(SalesRecordsTest)
#include "test_sales_records.moc"
}  // namespace test_sales_records
