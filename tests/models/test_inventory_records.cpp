// The stock count log's query, its records and the dialog's count check and preview.
#include <QTest>

#include "core/json_reader.h"
#include "core/text.h"
#include "models/inventory.h"
#include "support/test_main.h"

namespace test_inventory_records {

namespace {

// A row with only the keys every adjustment needs, counted from 10 down to 8, so quantityDelta is
// -2; optional keys are added per case by rowWith.
const QByteArray kRow =
    R"({"id":3,"productId":9,"productName":"حليب","previousQuantity":10,"newQuantity":8,)"
    R"("quantityDelta":-2,"reason":"كسر","adjustedBy":"ياسين","adjustedAtUtc":"2024-03-05T09:15:00Z"})";

// Drops the closing brace and appends ",extra}" so the extra keys join the object; cases that
// repeat a key of kRow, such as the time or the delta, rely on the later value being the one read.
Json rowWith(const QByteArray& extra) {
    QByteArray text = kRow;
    if (!extra.isEmpty()) {
        text.chop(1);
        text += ',' + extra + '}';
    }
    return Json::parse(text.toStdString());
}

// Removes one key from the full row so each required field can be shown missing on its own.
Json rowWithout(const char* key) {
    Json row = rowWith({});
    row.erase(key);
    return row;
}

// A stocked piece product whose cost price refers to basis units, so the preview's loss per unit
// is cost / basis.
Product stocked(double stock, double cost = 300, double basis = 1) {
    Product product;
    product.id = 9;
    product.name = QStringLiteral("حليب");
    product.unitName = QStringLiteral("قطعة");
    product.stockQuantity = stock;
    product.costPrice = cost;
    product.priceBasisQuantity = basis;
    product.trackStock = true;
    return product;
}

// An ISO text that does not parse gives an invalid QDate.
QDate day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

}  // namespace

class InventoryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void queryParameters_data() {
        QTest::addColumn<InventoryAdjustmentQuery>("query");
        QTest::addColumn<QString>("text");
        // q is reused from row to row; the rows up to the trimmed search build on the same value
        // before q = {} resets it.
        InventoryAdjustmentQuery q;
        QTest::newRow("default: three parameters") << q << "direction=all&page=1&pageSize=50";
        q.search = QStringLiteral("   ");
        QTest::newRow("blank search left out") << q << "direction=all&page=1&pageSize=50";
        // The no-break space and byte order mark are trimmed like spaces, and the inner space is
        // sent as '+'.
        q.search = QStringLiteral("\u00A0 green tea \uFEFF");
        QTest::newRow("search trimmed, inner space as +")
            << q << "direction=all&page=1&pageSize=50&search=green+tea";
        q = {};
        q.search = QStringLiteral("حليب");
        QTest::newRow("arabic search")
            << q << "direction=all&page=1&pageSize=50&search=%D8%AD%D9%84%D9%8A%D8%A8";
        q = {};
        q.categoryId = 0;
        // Category 0 is sent because the optional holds a value.
        QTest::newRow("category 0 is sent") << q << "direction=all&page=1&pageSize=50&categoryId=0";
        q = {};
        q.from = day("2024-03-01");
        QTest::newRow("start only") << q << "direction=all&page=1&pageSize=50&from=2024-03-01";
        q = {};
        // Years below 1000 are padded to four digits.
        q.from = QDate(999, 1, 2);
        q.to = QDate(999, 1, 3);
        QTest::newRow("four-digit years")
            << q << "direction=all&page=1&pageSize=50&from=0999-01-02&to=0999-01-03";
        q = {};
        q.to = day("2024-03-09");
        q.adjustedByUserId = 4;
        q.categoryId = 12;
        q.search = QStringLiteral("50% & a/b");
        q.direction = QStringLiteral("decrease");
        q.page = 3;
        q.pageSize = 25;
        // The fixed order is direction, page, pageSize, search, categoryId, adjustedByUserId,
        // from, to; in the search '%' becomes %25, '&' becomes %26 and '/' becomes %2F.
        QTest::newRow("every filter, in order")
            << q
            << "direction=decrease&page=3&pageSize=25&search=50%25+%26+a%2Fb&categoryId=12"
               "&adjustedByUserId=4&to=2024-03-09";
        q = {};
        // A null direction is written as a bare name with no '='.
        q.direction = QString();
        QTest::newRow("an empty value is a bare name") << q << "direction&page=1&pageSize=50";
    }

    void queryParameters() {
        QFETCH(InventoryAdjustmentQuery, query);
        QFETCH(QString, text);
        QCOMPARE(query.toQueryString(), text);
    }

    void rowReadsEveryField() {
        // measureMode, categoryId, lossCostQuality and adjustedByUserId are read without being
        // compared here; the call only has to accept them.
        const InventoryAdjustment row = InventoryAdjustment::fromJson(
            rowWith(R"("sku":"MLK-1","unitName":"لتر","categoryName":"ألبان","unitCost":250.5,)"
                    R"("priceBasisQuantity":1000,"lossAmount":501,"measureMode":1,"categoryId":2,)"
                    R"("lossCostQuality":1,"adjustedByUserId":4)"));
        QCOMPARE(row.productName, QStringLiteral("حليب"));
        QCOMPARE(row.sku, QStringLiteral("MLK-1"));
        QCOMPARE(row.unitName, QStringLiteral("لتر"));
        QCOMPARE(row.categoryName, std::optional(QStringLiteral("ألبان")));
        QCOMPARE(row.previousQuantity, 10.0);
        QCOMPARE(row.newQuantity, 8.0);
        QCOMPARE(row.quantityDelta, -2.0);
        // isShortage follows the negative delta of -2.
        QVERIFY(row.isShortage());
        QCOMPARE(row.unitCost, 250.5);
        QCOMPARE(row.priceBasisQuantity, 1000.0);
        QCOMPARE(row.lossAmount, 501.0);
        QCOMPARE(row.reason, QStringLiteral("كسر"));
        QCOMPARE(row.adjustedBy, QStringLiteral("ياسين"));
        QCOMPARE(row.adjustedAtUtc.toDateTime().toUTC(),
                 QDateTime(day("2024-03-05"), QTime(9, 15), Qt::UTC));
    }

    void rowDefaults() {
        // With only the required keys the sku is empty, unitName takes its default text, the
        // category is unset, unitCost and lossAmount are 0 and priceBasisQuantity is 1.
        const InventoryAdjustment row = InventoryAdjustment::fromJson(rowWith({}));
        QCOMPARE(row.sku, QString());
        QCOMPARE(row.unitName, QStringLiteral("وحدة"));
        QCOMPARE(row.categoryName, std::nullopt);
        QCOMPARE(row.unitCost, 0.0);
        QCOMPARE(row.priceBasisQuantity, 1.0);
        QCOMPARE(row.lossAmount, 0.0);
        const InventoryAdjustment nulls = InventoryAdjustment::fromJson(
            rowWith(R"("sku":null,"unitName":null,"measureMode":null,"categoryId":null)"));
        QCOMPARE(nulls.unitName, QStringLiteral("وحدة"));
        // A delta of zero is not a shortage.
        QVERIFY(!InventoryAdjustment::fromJson(rowWith(R"("quantityDelta":0)")).isShortage());
    }

    void malformedRowFails_data() {
        QTest::addColumn<Json>("row");
        QTest::newRow("no product name") << rowWithout("productName");
        QTest::newRow("no id") << rowWithout("id");
        QTest::newRow("no product id") << rowWithout("productId");
        QTest::newRow("no reason") << rowWithout("reason");
        QTest::newRow("no delta") << rowWithout("quantityDelta");
        QTest::newRow("null time") << rowWith(R"("adjustedAtUtc":null)");
        QTest::newRow("time no date") << rowWith(R"("adjustedAtUtc":"yesterday")");
        // An optional key given with the wrong type still fails, as a number for sku shows.
        QTest::newRow("sku a number") << rowWith(R"("sku":12)");
        QTest::newRow("cost a text") << rowWith(R"("unitCost":"3")");
        QTest::newRow("measure mode a text") << rowWith(R"("measureMode":"1")");
        QTest::newRow("user id a bool") << rowWith(R"("adjustedByUserId":true)");
    }

    void malformedRowFails() {
        QFETCH(Json, row);
        // The (void) cast discards the result, because only the exception matters.
        QVERIFY_THROWS_EXCEPTION(JsonShapeException, (void)InventoryAdjustment::fromJson(row));
    }

    void pageReadsFiguresAndFilters() {
        // Counts written as 12.0 and 8.9 are read as integers by keeping the integer part (8.9
        // gives 8), the user id 4.0 gives 4, and options here carry their text under "label".
        const Json json = Json::parse(
            (R"({"items":[)" + kRow +
             R"(],"resultCount":12.0,"increaseCount":4,)"
             R"("decreaseCount":8.9,"increaseQuantity":7.5,"decreaseQuantity":3.25,)"
             R"("shortageLossAmount":1250.5,"page":2,"pageSize":25,)"
             R"("categories":[{"id":1,"label":"ألبان"}],"adjustedByUsers":[{"id":4.0,"label":"ياسين"}]})")
                .toStdString());
        const InventoryAdjustmentPage page = InventoryAdjustmentPage::fromJson(json);
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.resultCount, 12);
        QCOMPARE(page.decreaseCount, 8);
        QCOMPARE(page.increaseQuantity, 7.5);
        QCOMPARE(page.shortageLossAmount, 1250.5);
        QCOMPARE(page.page, 2);
        QCOMPARE(page.pageSize, 25);
        QCOMPARE(page.categories,
                 (QList<InventoryAdjustmentFilterOption>{{1, QStringLiteral("ألبان")}}));
        QCOMPARE(page.adjustedByUsers.at(0).id, 4);
    }

    void emptyAnswerIsAnEmptyPage() {
        // Every page key is optional: an empty object gives empty lists, zero figures, page 1 and
        // page size 50.
        const InventoryAdjustmentPage page = InventoryAdjustmentPage::fromJson(Json::object());
        QVERIFY(page.items.isEmpty() && page.categories.isEmpty() &&
                page.adjustedByUsers.isEmpty());
        QCOMPARE(page.resultCount, 0);
        QCOMPARE(page.shortageLossAmount, 0.0);
        QCOMPARE(page.page, 1);
        QCOMPARE(page.pageSize, 50);
    }

    void malformedPageFails_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("count a text") << QByteArray(R"({"resultCount":"3"})");
        QTest::newRow("items an object") << QByteArray(R"({"items":{}})");
        QTest::newRow("item not an object") << QByteArray(R"({"items":[1]})");
        // A single malformed row fails the whole page rather than being dropped.
        QTest::newRow("one bad row") << QByteArray(R"({"items":[{"id":1}]})");
        QTest::newRow("option without label") << QByteArray(R"({"categories":[{"id":1}]})");
        QTest::newRow("option id a text")
            << QByteArray(R"({"adjustedByUsers":[{"id":"1","label":"x"}]})");
    }

    void malformedPageFails() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonShapeException, (void)InventoryAdjustmentPage::fromJson(
                                                         Json::parse(json.toStdString())));
    }

    // What a count is checked against: a finite number of at least 0 that differs from the
    // stock, and a reason.
    void countChecks_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::addColumn<double>("counted");
        // Counting below the stock is accepted, and the draft keeps the counted quantity.
        QTest::newRow("shortage") << 10.0 << false << "8"
                                  << "كسر"
                                  << "" << 8.0;
        // A count of zero is allowed and writes off the whole stock.
        QTest::newRow("zero writes it all off") << 10.0 << false << "0"
                                                << "تلف"
                                                << "" << 0.0;
        QTest::newRow("comma as decimal point") << 10.0 << true << "7,5"
                                                << "جرد"
                                                << "" << 7.5;
        // The reason is stored trimmed, as countChecks compares against trimText(reason).
        QTest::newRow("reason trimmed") << 10.0 << false << "12"
                                        << "  فرق  "
                                        << "" << 12.0;
        // An unchanged count is reported ahead of the missing reason: the empty reason here still
        // yields the unchanged message.
        QTest::newRow("unchanged, no reason") << 10.0 << false << "10"
                                              << "" << InventoryTexts::unchanged << 0.0;
        // The comparison is numeric, so "10.0" equals a stock of 10.
        QTest::newRow("unchanged as 10.0") << 10.0 << false << "10.0"
                                           << "x" << InventoryTexts::unchanged << 0.0;
        // A reason of only spaces counts as no reason.
        QTest::newRow("empty reason") << 10.0 << false << "8"
                                      << "   " << InventoryTexts::invalid << 0.0;
        QTest::newRow("empty quantity") << 10.0 << false << ""
                                        << "x" << InventoryTexts::invalid << 0.0;
        QTest::newRow("letters") << 10.0 << false << "abc"
                                 << "x" << InventoryTexts::invalid << 0.0;
        QTest::newRow("negative") << 10.0 << false << "-1"
                                  << "x" << InventoryTexts::invalid << 0.0;
        QTest::newRow("infinite") << 10.0 << false << "inf"
                                  << "x" << InventoryTexts::invalid << 0.0;
        // 1e999 overflows to infinity and is refused like inf and nan.
        QTest::newRow("overflowing") << 10.0 << false << "1e999"
                                     << "x" << InventoryTexts::invalid << 0.0;
        QTest::newRow("not a number") << 10.0 << false << "nan"
                                      << "x" << InventoryTexts::invalid << 0.0;
        // Pieces are counted whole, whatever way the fraction is typed.
        QTest::newRow("a fraction of a piece") << 50.0 << false << "47,5"
                                               << "جرد" << InventoryTexts::wholePieces << 0.0;
        QTest::newRow("a fraction of a piece in exponent form")
            << 50.0 << false << "4.75e1"
            << "جرد" << InventoryTexts::wholePieces << 0.0;
        // Trailing zeros after the point still make a whole number, so 47.000 passes for a piece
        // product.
        QTest::newRow("whole pieces with a decimal point") << 50.0 << false << "47.000"
                                                           << "جرد"
                                                           << "" << 47.0;
        QTest::newRow("a weighed product keeps its fraction") << 50.0 << true << "47,5"
                                                              << "جرد"
                                                              << "" << 47.5;
    }

    void countChecks() {
        QFETCH(double, stock);
        QFETCH(bool, weighed);
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        QFETCH(QString, error);
        QFETCH(double, counted);
        Product product = stocked(stock);
        // Products are pieces unless this flag sets the weight mode, which allows fractional
        // counts.
        if (weighed) {
            product.measureMode = ProductMeasureMode::weight;
        }
        const auto checked = checkInventoryCount(product, quantity, reason);
        if (!error.isEmpty()) {
            // Rows with an error text expect the string alternative; std::get would throw if a
            // draft came back instead, failing the row.
            QCOMPARE(std::get<QString>(checked), error);
            return;
        }
        const InventoryDraft& draft = std::get<InventoryDraft>(checked);
        QCOMPARE(draft.actualQuantity, counted);
        QCOMPARE(draft.reason, trimText(reason));
        QCOMPARE(draft.product.id, 9);
    }

    void countPreview_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("basis");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("loss");
        // delta is the count minus the stock; a shortage costs -delta × cost / basis: 2 × 300 / 1
        // = 600, and for the per kilo row 200 × 450 / 1000 = 90.
        QTest::newRow("count of 8") << 10.0 << 300.0 << 1.0 << "8" << -2.0 << 600.0;
        // A count above the stock is an increase and carries no loss.
        QTest::newRow("count of 12") << 10.0 << 300.0 << 1.0 << "12" << 2.0 << 0.0;
        QTest::newRow("per kilo basis") << 500.0 << 450.0 << 1000.0 << "300" << -200.0 << 90.0;
        QTest::newRow("all written off") << 4.0 << 120.0 << 1.0 << "0" << -4.0 << 480.0;
        // A basis of 0 or below gives no loss even though the delta is a shortage.
        QTest::newRow("no basis, no loss") << 10.0 << 300.0 << 0.0 << "1" << -9.0 << 0.0;
        QTest::newRow("negative basis") << 10.0 << 300.0 << -1.0 << "1" << -9.0 << 0.0;
        // A count that does not parse, or an empty one, previews as no difference and no loss
        // instead of failing.
        QTest::newRow("no number: no difference") << 10.0 << 300.0 << 1.0 << "x" << 0.0 << 0.0;
        QTest::newRow("empty") << 10.0 << 300.0 << 1.0 << "" << 0.0 << 0.0;
    }

    void countPreview() {
        QFETCH(double, stock);
        QFETCH(double, cost);
        QFETCH(double, basis);
        QFETCH(QString, quantity);
        QFETCH(double, delta);
        QFETCH(double, loss);
        const InventoryPreview preview =
            previewInventoryCount(stocked(stock, cost, basis), quantity);
        QCOMPARE(preview.delta, delta);
        QCOMPARE(preview.estimatedLoss, loss);
        // The preview calls itself a shortage exactly when the delta is negative.
        QCOMPARE(preview.isShortage(), delta < 0);
    }
};

ORVANE_TEST_APPLESS_MAIN(InventoryRecordsTest)
#include "test_inventory_records.moc"
}  // namespace test_inventory_records
