#pragma once

// Where the glyphs of a line land as the client lays it out right to left: what a reader sees,
// whatever the order of the characters.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>

// True when the glyph of the character at `first` lies left of the one at `second`, the line
// laid out right to left as a label of the client lays it out.
inline bool drawnBefore(const QString& text, qsizetype first, qsizetype second) {
    QFont font;
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    QTextLayout::FormatRange red;
    red.start = int(first);
    red.length = 1;
    red.format.setForeground(Qt::red);
    QTextLayout::FormatRange blue = red;
    blue.start = int(second);
    blue.format.setForeground(Qt::blue);
    layout.setFormats({red, blue});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    QImage picture(2000, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    layout.draw(&painter, QPointF(0, 10));
    painter.end();
    double redX = 0;
    double redCount = 0;
    double blueX = 0;
    double blueCount = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 160 && c.green() < 110 && c.blue() < 110) {
                redX += x;
                ++redCount;
            } else if (c.blue() > 160 && c.red() < 110 && c.green() < 110) {
                blueX += x;
                ++blueCount;
            }
        }
    }
    return redCount > 0 && blueCount > 0 && redX / redCount < blueX / blueCount;
}
