#include "widgets/text_lines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList result;
    if (text.isEmpty() || width <= 0 || maxLines <= 0) {
        return result;
    }
    QString single = text;
    single.replace(u'\n', u' ');
    const QFontMetrics metrics(font);
    if (maxLines == 1 || metrics.horizontalAdvance(single) <= width) {
        result.append(metrics.elidedText(single, Qt::ElideRight, width));
        return result;
    }
    QTextLayout layout(single, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (result.size() == maxLines - 1) {
            // The last allowed line takes all that is left, elided.
            result.append(
                metrics.elidedText(single.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        result.append(single.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) {
        return 0;
    }
    if (maxLines == 1) {
        return 1;
    }
    return wrappedLineCount(text, font, width, maxLines,
                            QFontMetrics(font).horizontalAdvance(text));
}

int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines,
                     int advance) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) {
        return 0;
    }
    if (maxLines == 1 || advance <= width) {
        return 1;
    }
    QString single = text;
    if (single.contains(u'\n')) {
        single.replace(u'\n', u' ');
        if (QFontMetrics(font).horizontalAdvance(single) <= width) {
            return 1;
        }
    }
    // Broken as wrappedLines breaks it, whose last line takes whatever is left; the lines'
    // texts and the ellipsis are never needed for the count.
    QTextLayout layout(single, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    while (count < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return count;
}

QString leftToRightRun(const QString& text) {
    // Isolated: left to right inside, and the line around it keeps its own order.
    return QChar(0x2066) + text + QChar(0x2069);
}

void drawLine(QPainter& painter, const QRect& box, const QString& text,
              Qt::LayoutDirection direction, Qt::Alignment horizontal) {
    if (text.isEmpty() || box.width() <= 0) {
        return;
    }
    const QFontMetrics metrics(painter.font());
    const bool rtl = direction == Qt::RightToLeft;
    Qt::Alignment align = Qt::AlignHCenter;
    if (horizontal & Qt::AlignLeading) {
        align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    } else if (horizontal & Qt::AlignTrailing) {
        align = rtl ? Qt::AlignLeft : Qt::AlignRight;
    }
    // Qt shapes the run by its own letters; a line of Arabic laid out right to left stays so.
    painter.drawText(box, int(Qt::AlignVCenter | Qt::AlignAbsolute | align | Qt::TextSingleLine),
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
}
