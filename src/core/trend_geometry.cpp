/*
 * Lays out the trend chart in the box's own coordinates. Values map linearly from 0 at the plot's
 * bottom to the scale at its top. The area path copies the line and closes it along the bottom
 * edge.
 */
#include "core/trend_geometry.h"

#include <algorithm>

TrendGeometry trendGeometry(const QList<double>& values, const QSizeF& box) {
    TrendGeometry g;
    g.plot = QRectF(QPointF(18, 12), QPointF(box.width() - 12, box.height() - 36));
    for (int i = 0; i <= 4; ++i) {
        g.gridY.push_back(g.plot.top() + i * g.plot.height() / 4);
    }
    g.scale = 1;
    for (const double value : values) {
        g.scale = std::max(g.scale, value);
    }
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        const double x = n == 1 ? g.plot.left() + g.plot.width() / 2
                                : g.plot.left() + i * g.plot.width() / double(n - 1);
        // With a scale of 10 and a plot 100 high, a value of 5 sits 50 above the bottom and the
        // largest value touches the top.
        g.points.push_back(QPointF(x, g.plot.bottom() - values[i] * g.plot.height() / g.scale));
    }
    if (g.points.isEmpty()) {
        return g;
    }
    g.line.moveTo(g.points.front());
    for (qsizetype i = 1; i < n; ++i) {
        g.line.lineTo(g.points[i]);
    }
    g.area = g.line;
    g.area.lineTo(g.plot.right(), g.plot.bottom());
    g.area.lineTo(g.plot.left(), g.plot.bottom());
    g.area.closeSubpath();
    return g;
}
