#include "widgets/text_lines.h"

#include <QCache>
#include <QFontMetrics>
#include <QHashFunctions>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {

// Rows are painted again at every scroll and every change beside them, with the same texts:
// each text is broken, cut and shaped once for its font and width, and kept.
struct ShapedKey {
    QString text;
    QFont font;
    int width;
    int variant;  // the lines asked for, or the reading direction of a painted line

    friend bool operator==(const ShapedKey&, const ShapedKey&) = default;
};

size_t qHash(const ShapedKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width, key.variant);
}

// Some screens' worth of rows: a list of 200 rows of 7 cells shows a tenth of them at a time.
constexpr qsizetype keptTexts = 4000;
constexpr qsizetype keptLaidOutLines = 1500;

QStringList breakLines(const QString& text, const QFont& font, int width, int maxLines) {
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

}  // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) {
        return {};
    }
    static QCache<ShapedKey, QStringList> kept(keptTexts);
    ShapedKey key{text, font, width, maxLines};
    if (const QStringList* lines = kept.object(key)) {
        return *lines;
    }
    auto* lines = new QStringList(breakLines(text, font, width, maxLines));
    kept.insert(std::move(key), lines);
    return *lines;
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

namespace {

// One line laid out as QPainter::drawText lays out a single line of a box, its glyphs kept.
struct LaidOutLine {
    QTextLayout layout;
    qreal naturalWidth = 0;
    qreal advance = 0;
    qreal height = 0;
};

LaidOutLine* layOutLine(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    auto* line = new LaidOutLine;
    line->layout.setText(text);
    line->layout.setFont(font);
    line->layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    line->layout.setTextOption(option);
    line->layout.beginLayout();
    QTextLine only = line->layout.createLine();
    if (only.isValid()) {
        only.setLineWidth(0x01000000);
        only.setPosition(QPointF(0, 0));
        line->naturalWidth = only.naturalTextWidth();
        line->advance = only.horizontalAdvance();
        // The exact height: QTextLine::height() rounds it up.
        line->height = only.ascent() + only.descent();
    }
    line->layout.endLayout();
    return line;
}

}  // namespace

QString elidedLine(const QString& text, const QFont& font, int width, Qt::TextElideMode mode) {
    static QCache<ShapedKey, QString> kept(keptTexts);
    ShapedKey key{text, font, width, int(mode)};
    if (const QString* elided = kept.object(key)) {
        return *elided;
    }
    auto* elided = new QString(QFontMetrics(font).elidedText(text, mode, width));
    kept.insert(std::move(key), elided);
    return *elided;
}

int lineAdvance(const QString& text, const QFont& font) {
    static QCache<ShapedKey, int> kept(keptTexts);
    ShapedKey key{text, font, 0, 0};
    if (const int* advance = kept.object(key)) {
        return *advance;
    }
    auto* advance = new int(QFontMetrics(font).horizontalAdvance(text));
    kept.insert(std::move(key), advance);
    return *advance;
}

void drawSingleLine(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                    const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // A line keeps its glyphs: fewer of them, a screen of a long table's cells.
    static QCache<ShapedKey, LaidOutLine> kept(keptLaidOutLines);
    const QFont& font = painter.font();
    ShapedKey key{text, font, 0, int(painter.layoutDirection())};
    const LaidOutLine* line = kept.object(key);
    if (line == nullptr) {
        LaidOutLine* made = layOutLine(text, font, painter.layoutDirection());
        // The newest of a cache whose entries all cost one: kept for now.
        kept.insert(std::move(key), made);
        line = made;
    }
    if (line->layout.lineCount() == 0) {
        return;
    }
    // Placed as QPainter::drawText places its line.
    const Qt::Alignment visual = QStyle::visualAlignment(painter.layoutDirection(), alignment);
    const qreal y = (visual & Qt::AlignBottom)    ? box.height() - line->height
                    : (visual & Qt::AlignVCenter) ? (box.height() - line->height) / 2
                                                  : 0;
    const auto across = [&](qreal width) {
        return (visual & Qt::AlignRight)     ? box.width() - width
               : (visual & Qt::AlignHCenter) ? (box.width() - width) / 2
                                             : 0;
    };
    // A line taller or wider than its box is cut at the box, as drawText cuts it.
    const bool clip = !box.contains(QRectF(box.x() + across(line->naturalWidth), box.y() + y,
                                           line->naturalWidth, line->height));
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    line->layout.lineAt(0).draw(&painter, QPointF(box.x() + across(line->advance), box.y() + y));
    if (clip) {
        painter.restore();
    }
}

void drawLine(QPainter& painter, const QRect& box, const QString& text,
              Qt::LayoutDirection direction, Qt::Alignment horizontal) {
    if (text.isEmpty() || box.width() <= 0) {
        return;
    }
    const bool rtl = direction == Qt::RightToLeft;
    Qt::Alignment align = Qt::AlignHCenter;
    if (horizontal & Qt::AlignLeading) {
        align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    } else if (horizontal & Qt::AlignTrailing) {
        align = rtl ? Qt::AlignLeft : Qt::AlignRight;
    }
    // Qt shapes the run by its own letters; a line of Arabic laid out right to left stays so.
    drawSingleLine(painter, box, Qt::AlignVCenter | Qt::AlignAbsolute | align,
                   elidedLine(text, painter.font(), box.width()));
}
