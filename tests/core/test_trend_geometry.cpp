// The trend chart's geometry as a pure function of its values and box.
#include <QTest>

#include "core/trend_geometry.h"
#include "support/test_main.h"

namespace test_trend_geometry {

// Checks trendGeometry's plot rectangle, grid lines, scale, points and paths for given values and
// box sizes.
class TrendGeometryTest : public QObject {
    Q_OBJECT

private slots:
    // In a 600 by 260 box the plot is 600 − 18 − 12 = 570 wide and 260 − 12 − 36 = 212 tall. Its
    // five grid lines lie 212 / 4 = 53 apart, from 12 down to 224.
    void plotAndGridOfA260Box() {
        const TrendGeometry g = trendGeometry({1, 2}, QSizeF(600, 260));
        QCOMPARE(g.plot, QRectF(18, 12, 570, 212));
        QCOMPARE(g.gridY, (QList<double>{12, 65, 118, 171, 224}));
    }

    // Each row lists its values, the expected scale and the expected points. A point's y is 224 −
    // value / scale × 212, and points are spread evenly from x 18 to 318.
    void pointsAndScale_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<QPointF>>("points");
        // Box 330 x 260: plot x 18..318, y 12..224 (height 212).
        QTest::newRow("one point in the middle")
            << QList<double>{50} << 50.0 << QList<QPointF>{{168, 12}};
        QTest::newRow("two points edge to edge")
            << QList<double>{0, 100} << 100.0 << QList<QPointF>{{18, 224}, {318, 12}};
        QTest::newRow("all zero on the bottom line")
            << QList<double>{0, 0, 0} << 1.0 << QList<QPointF>{{18, 224}, {168, 224}, {318, 224}};
        // The largest value, 0.6, is below 1, so the scale is 1. That puts 0.6 at 224 − 127.2 =
        // 96.8.
        QTest::newRow("below 1: a scale of 1")
            << QList<double>{0.2, 0.6} << 1.0
            << QList<QPointF>{{18, 224 - 0.2 * 212}, {318, 224 - 0.6 * 212}};
        // Points are not clipped to the plot: −50 at scale 100 lies at 224 + 106 = 330, below the
        // box.
        QTest::newRow("a negative day below the bottom")
            << QList<double>{-50, 100} << 100.0 << QList<QPointF>{{18, 330}, {318, 12}};
        // With no positive value the scale is 1. So −1 falls to 436 and −2 to 648.
        QTest::newRow("all negative")
            << QList<double>{-1, -2} << 1.0 << QList<QPointF>{{18, 436}, {318, 648}};
    }

    // x is compared exactly. y goes through qFuzzyCompare because products such as 0.2 × 212 may
    // differ in their last bits, and a failure prints the actual y.
    void pointsAndScale() {
        QFETCH(QList<double>, values);
        QFETCH(double, scale);
        QFETCH(QList<QPointF>, points);
        const TrendGeometry g = trendGeometry(values, QSizeF(330, 260));
        QCOMPARE(g.scale, scale);
        QCOMPARE(g.points.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            QCOMPARE(g.points[i].x(), points[i].x());
            QVERIFY2(qFuzzyCompare(g.points[i].y(), points[i].y()),
                     qPrintable(QString::number(g.points[i].y())));
        }
    }

    void areaClosesOnThePlotsBottomCorners() {
        // One point: the line is a bare start; the area a triangle down to the two corners.
        const TrendGeometry one = trendGeometry({50}, QSizeF(330, 260));
        QCOMPARE(one.line.elementCount(), 1);
        QCOMPARE(one.area.elementCount(), 4);
        // After the point, the area first goes to the bottom-right corner, then to the
        // bottom-left.
        QCOMPARE(QPointF(one.area.elementAt(1)), QPointF(318, 224));
        QCOMPARE(QPointF(one.area.elementAt(2)), QPointF(18, 224));
        // All zero: the area has no inside.
        const TrendGeometry flat = trendGeometry({0, 0}, QSizeF(330, 260));
        QCOMPARE(flat.area.boundingRect().height(), 0.0);
        // Nothing at all without values.
        const TrendGeometry none = trendGeometry({}, QSizeF(330, 260));
        QVERIFY(none.points.isEmpty());
        QVERIFY(none.line.isEmpty());
        QVERIFY(none.area.isEmpty());
    }
};

ORVANE_TEST_GUILESS_MAIN(TrendGeometryTest)
#include "test_trend_geometry.moc"
}  // namespace test_trend_geometry
