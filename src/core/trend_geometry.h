#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the daily trend chart draws, for its values in order and the box it fills: the plot
// (18 and 12 in from the left and top, 12 from the right, 36 from the bottom), five grid
// lines from its top to its bottom, a scale of the largest value but at least 1, one point
// per value one step apart (a single point in the middle), the line through them and the area
// under it down to the plot's bottom corners. The first value is always on the left.
struct TrendGeometry {
    QRectF plot;
    QList<double> gridY;
    double scale = 1;
    QList<QPointF> points;
    QPainterPath line;
    QPainterPath area;
};

TrendGeometry trendGeometry(const QList<double>& values, const QSizeF& box);
