// The till's texts of a product's price and of a weight.
#include <QTest>

#include "models/till_format.h"
#include "support/test_main.h"

namespace test_till_format {

namespace {

// Sets only the price, measure mode, price basis and unit; the label does not use the name.
Product priced(double price, ProductMeasureMode mode, double basis, const QString& unit) {
    Product product;
    product.name = QStringLiteral("Cheese");
    product.salePrice = price;
    product.measureMode = mode;
    product.priceBasisQuantity = basis;
    product.unitName = unit;
    return product;
}

}  // namespace

class TillFormatTest : public QObject {
    Q_OBJECT

private slots:
    void priceLabels_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("text");
        // A piece's price names no basis, whatever the record carries.
        QTest::newRow("piece") << priced(120, ProductMeasureMode::piece, 2, QStringLiteral("pc"))
                               << "120.00 دج";
        // A weighed price names its basis after the price, without trailing zeros (1 or 0.5),
        // followed by the unit.
        QTest::newRow("weighed by the kilo")
            << priced(250, ProductMeasureMode::weight, 1, QStringLiteral("kg"))
            << "250.00 دج / 1 kg";
        QTest::newRow("weighed by the half kilo")
            << priced(250, ProductMeasureMode::weight, 0.5, QStringLiteral("kg"))
            << "250.00 دج / 0.5 kg";
        // 0.105 is stored in binary a little under itself, yet it must still read 0.11 here.
        QTest::newRow("a price rounded as it is sent")
            << priced(0.105, ProductMeasureMode::weight, 0.25, QStringLiteral("kg"))
            << "0.11 دج / 0.25 kg";
    }

    void priceLabels() {
        QFETCH(Product, product);
        QFETCH(QString, text);
        QCOMPARE(TillFormat::priceLabel(product), text);
    }

    // Kilograms always show three decimals, so 1.25 reads 1.250.
    void kilograms() { QCOMPARE(TillFormat::kilograms(1.25), QStringLiteral("1.250 كغ")); }
};

ORVANE_TEST_MAIN(TillFormatTest)
#include "test_till_format.moc"
}  // namespace test_till_format
