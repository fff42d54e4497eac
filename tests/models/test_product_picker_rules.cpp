// The product picker's local search, its pages and its texts.
#include <QTest>

#include "models/product_picker.h"
#include "support/test_main.h"

namespace test_product_picker_rules {

namespace {

// Builds a product whose only varying parts are its id, name, SKU and optional barcode and PLU.
// Unit, stock tracking and a stock of 12 are fixed, so search and identifier results depend only
// on those arguments.
Product product(qint64 id, const QString& name, const QString& sku,
                std::optional<QString> barcode = std::nullopt,
                std::optional<QString> plu = std::nullopt) {
    Product p;
    p.id = id;
    p.name = name;
    p.sku = sku;
    p.barcode = std::move(barcode);
    p.scalePlu = std::move(plu);
    p.unitName = QStringLiteral("قطعة");
    p.trackStock = true;
    p.stockQuantity = 12;
    return p;
}

// Gives ids 1..count with names p000, p001, … padded to three digits, so sorting by name keeps id
// order. For example, 120 products run from p000 (id 1) to p119 (id 120), and the third page of 50
// starts at id 101.
QList<Product> numbered(int count) {
    QList<Product> list;
    for (int i = 0; i < count; ++i) {
        list.append(product(i + 1, QStringLiteral("p%1").arg(i, 3, 10, QChar(u'0')),
                            QStringLiteral("S%1").arg(i)));
    }
    return list;
}

// Keeps the page's ids in page order, so a test can check both which products were found and the
// order they came in.
QList<qint64> ids(const ProductSearchPage& page) {
    QList<qint64> out;
    for (const Product& p : page.items) {
        out.append(p.id);
    }
    return out;
}

}  // namespace

class ProductPickerRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Rows give a product count, the page asked for, and the expected page, total pages, items on
    // that page and first id. With 120 products at 50 per page there are 3 pages (50, 50, 20).
    // Asking for page 9 clamps to 3 and page 0 clamps to 1. With no products the page stays 1
    // while the page total is 0.
    void localPages_data() {
        QTest::addColumn<int>("products");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("firstId");
        QTest::newRow("120, first page") << 120 << 1ll << 1ll << 3ll << 50 << 1ll;
        QTest::newRow("120, last page") << 120 << 3ll << 3ll << 3ll << 20 << 101ll;
        QTest::newRow("past the last page") << 120 << 9ll << 3ll << 3ll << 20 << 101ll;
        QTest::newRow("before the first") << 120 << 0ll << 1ll << 3ll << 50 << 1ll;
        QTest::newRow("exactly 50") << 50 << 1ll << 1ll << 1ll << 50 << 1ll;
        QTest::newRow("none") << 0 << 1ll << 1ll << 0ll << 0 << 0ll;
        QTest::newRow("none, page 3 asked") << 0 << 3ll << 1ll << 0ll << 0 << 0ll;
    }

    // An empty query keeps every product, so the total count must equal the input count. The first
    // id is only checked when the page has items.
    void localPages() {
        QFETCH(int, products);
        QFETCH(qint64, asked);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(int, items);
        QFETCH(qint64, firstId);
        const ProductSearchPage answer = localProductPage(numbered(products), {}, asked);
        QCOMPARE(answer.page, page);
        QCOMPARE(answer.totalPages, pages);
        QCOMPARE(answer.totalCount, qint64(products));
        QCOMPARE(answer.items.size(), items);
        if (items > 0) {
            QCOMPARE(answer.items.front().id, firstId);
        }
    }

    // Each row gives a query and the ids it must find, in the order they are listed.
    void localSearchAndOrder_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("found");
        // With no query, all five products come back by name, ignoring case: Cab, Milk, rice, Tea,
        // then the Arabic name after the Latin ones.
        QTest::newRow("everything, by name") << "" << QList<qint64>{2, 4, 3, 1, 5};
        // "ab" matches Cab by its name and Tea by its SKU AB-1. Results stay in name order, so 2
        // comes before 1.
        QTest::newRow("ab: name and SKU") << "ab" << QList<qint64>{2, 1};
        // The query is trimmed and case-folded before matching, so this gives the same answer as
        // "ab".
        QTest::newRow("case and blanks") << "  AB  " << QList<qint64>{2, 1};
        // No single field holds "k 1". Only the name and SKU of Milk joined by a blank ("milk 12")
        // contain it.
        QTest::newRow("across the joined text") << "k 1" << QList<qint64>{4};
        // A part of the barcode 61300005 is enough to match.
        QTest::newRow("barcode") << "6130" << QList<qint64>{3};
        QTest::newRow("plu") << "00031" << QList<qint64>{5};
        QTest::newRow("nothing") << "zzz" << QList<qint64>{};
    }

    // Each query is run on page 1 of the same five products.
    void localSearchAndOrder() {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, found);
        const QList<Product> products{
            product(1, QStringLiteral("Tea"), QStringLiteral("AB-1")),
            product(2, QStringLiteral("Cab"), QStringLiteral("C-2")),
            product(3, QStringLiteral("rice"), QStringLiteral("R-3"), QStringLiteral("61300005")),
            product(4, QStringLiteral("Milk"), QStringLiteral("12")),
            product(5, QStringLiteral("جبن"), QStringLiteral("CH"), std::nullopt,
                    QStringLiteral("00031")),
        };
        QCOMPARE(ids(localProductPage(products, query, 1)), found);
    }

    // A barcode that is only blanks is left out, so the identifiers are just the SKU and the PLU.
    // Later, a real barcode becomes the second identifier, between SKU and PLU. Untracked stock
    // gives different texts for a field and for a tile.
    void identifiersAndStock() {
        Product p = product(1, QStringLiteral("جبن أحمر"), QStringLiteral("CHS-RED"),
                            QStringLiteral("  "), QStringLiteral("00031"));
        QCOMPARE(productIdentifiers(p), (QStringList{QStringLiteral("SKU CHS-RED"),
                                                     QStringLiteral("PLU 00031")}));
        p.stockQuantity = 4.25;
        p.unitName = QStringLiteral("كغ");
        QCOMPARE(productStockText(p, StockTextPlace::field), QStringLiteral("الرصيد 4.25 كغ"));
        QCOMPARE(productStockCaption(p), QStringLiteral("الرصيد"));
        p.trackStock = false;
        QCOMPARE(productStockText(p, StockTextPlace::field), QStringLiteral("بدون تتبع مخزون"));
        QCOMPARE(productStockText(p, StockTextPlace::tile), QStringLiteral("المخزون غير متتبع"));
        QCOMPARE(productStockCaption(p), QStringLiteral("المخزون"));
        QCOMPARE(productStockValue(p), QStringLiteral("غير متتبع"));
        p.barcode = QStringLiteral("2100031");
        QCOMPARE(productIdentifiers(p).at(1), QStringLiteral("باركود 2100031"));
    }

    // A null page and an empty page give the same count text and an empty page text. The first
    // page of 120 reports 50 shown out of 120, and page 1 of 3.
    void countAndPageTexts() {
        QCOMPARE(pickerCountText(nullptr), QStringLiteral("لا توجد نتائج"));
        QCOMPARE(pickerPageText(nullptr), QString());
        const ProductSearchPage first = localProductPage(numbered(120), {}, 1);
        QCOMPARE(pickerCountText(&first), QStringLiteral("عرض 50 من 120 نتيجة"));
        QCOMPARE(pickerPageText(&first), QStringLiteral("الصفحة 1 من 3"));
        const ProductSearchPage none = localProductPage({}, {}, 1);
        QCOMPARE(pickerCountText(&none), QStringLiteral("لا توجد نتائج"));
        QCOMPARE(pickerPageText(&none), QString());
    }
};

ORVANE_TEST_APPLESS_MAIN(ProductPickerRulesTest)
#include "test_product_picker_rules.moc"
}  // namespace test_product_picker_rules
