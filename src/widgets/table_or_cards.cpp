/*
 * TableOrCards paints its rows in one of two forms, chosen by showsTable at the current width
 * against the breakpoint. One form is a table with a header and columns weighted by stretch. The
 * other is a stack of cards whose height and content come from the page's CardPainter. geometryFor
 * turns a width into a Geometry of row tops, which heightForWidth, rowRect, rowAt and both paint
 * paths share. It keeps the last two geometries, and every setter that moves rows drops them.
 * Table row heights come from mainLines, which caches advances and wrapped line counts per weight,
 * and painting binary-searches the tops to visit only exposed rows.
 */
#include "widgets/table_or_cards.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/text_lines.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Used both by mainLines for the height and by wrappedLines when painting, so a cell never paints
// more lines than its row was sized for.
constexpr int maxMainLines = 2;
// Pixels between the last main line and the detail line, added to the height only when the cell
// has a detail.
constexpr int detailGap = 2;

}  // namespace

namespace {

QFont sizedFont(int pixelSize, QFont::Weight weight) {
    return AppTheme::font(pixelSize, weight);
}

}  // namespace

// Made once: every row asks for them.
QFont TableOrCards::headerFont() {
    static const QFont font = sizedFont(13, QFont::ExtraBold);
    return font;
}

QFont TableOrCards::bodyFont(bool bold) {
    static const QFont plain = sizedFont(14, QFont::DemiBold);
    static const QFont strong = sizedFont(14, QFont::ExtraBold);
    return bold ? strong : plain;
}

QFont TableOrCards::detailFont() {
    static const QFont font = sizedFont(12, QFont::Normal);
    return font;
}

// The font's matched pixel size times 1.6, rounded up: a 14 px face gives ceil(22.4) = 23 px per
// line.
int TableOrCards::lineStep(const QFont& font) {
    return int(std::ceil(QFontInfo(font).pixelSize() * 1.6));
}

TableOrCards::TableOrCards(const QList<TableColumn>& columns, QWidget* parent)
    : QWidget(parent), columns_(columns) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Row heights depend on wrapping and on the table or card form, so layouts must ask
    // heightForWidth rather than trust a fixed hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Not opaque: Qt clears the background first, since the cards' gaps and the corners outside
    // rounded frames are never painted here.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TableOrCards::setBreakpoint(int width) {
    breakpoint_ = width;
    forgetGeometry();
    updateGeometry();
    update();
}

// Only repaints: the frame moves no row, so the cached geometry stays valid.
void TableOrCards::setTableFramed(bool framed) {
    tableFramed_ = framed;
    update();
}

void TableOrCards::setCardGap(int gap) {
    cardGap_ = gap;
    forgetGeometry();
    updateGeometry();
    update();
}

void TableOrCards::setCardPainter(CardPainter painter) {
    cards_ = std::move(painter);
    forgetGeometry();
    updateGeometry();
    update();
}

void TableOrCards::setRows(QList<QList<TableCell>> rows) {
    // Each row is padded with empty cells or cut to the column count, so geometryFor and
    // paintTable can index spans.at(c) for every cell.
    for (QList<TableCell>& row : rows) {
        row.resize(columns_.size());
    }
    rows_ = std::move(rows);
    forgetGeometry();
    updateGeometry();
    update();
}

const TableCell& TableOrCards::cell(int row, int column) const {
    return rows_.at(row).at(column);
}

// Each column ends at the rounded share of the running stretch sum, so the spans tile the width
// with no gap. For stretches 2 and 4 at width 100 the ends are 33 and 100, giving widths 33 and
// 67. Right to left, their x positions become 67 and 0. A stretch below 1 counts as 1.
QList<QPair<int, int>> TableOrCards::columnSpans(int width) const {
    QList<QPair<int, int>> spans;
    int total = 0;
    for (const TableColumn& column : columns_) {
        total += std::max(1, column.stretch);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int used = 0;
    int logical = 0;
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        used += std::max(1, columns_.at(i).stretch);
        // The last column takes what rounding left over.
        const int end = int(std::lround(double(width) * used / std::max(1, total)));
        const int w = end - logical;
        spans.append({rtl ? width - logical - w : logical, w});
        logical = end;
    }
    return spans;
}

void TableOrCards::forgetGeometry() {
    geometry_ = {};
    spare_ = {};
}

int TableOrCards::mainLines(const QString& text, bool bold, int width) const {
    // An empty text still counts one line, so the row keeps a body line's height.
    if (text.isEmpty()) {
        return 1;
    }
    QHash<QString, int>& known = advances_[bold ? 1 : 0];
    auto it = known.constFind(text);
    if (it == known.constEnd()) {
        // Each cache is emptied whole past 4000 entries, bounding its size without per-entry
        // bookkeeping; slot 0 holds plain and slot 1 bold, matching bodyFont(bold).
        if (known.size() > 4000) {
            known.clear();
        }
        it = known.insert(text, QFontMetrics(bodyFont(bold)).horizontalAdvance(text));
    }
    // A text whose advance fits the width is one line, with no text layout.
    if (*it <= width) {
        return 1;
    }
    QHash<QPair<QString, int>, int>& wrapped = wrappedLines_[bold ? 1 : 0];
    const QPair<QString, int> key(text, width);
    auto lines = wrapped.constFind(key);
    if (lines == wrapped.constEnd()) {
        if (wrapped.size() > 4000) {
            wrapped.clear();
        }
        lines = wrapped.insert(
            key, std::max(1, wrappedLineCount(text, bodyFont(bold), width, maxMainLines, *it)));
    }
    return *lines;
}

const TableOrCards::Geometry& TableOrCards::geometryFor(int width) const {
    const bool table = ::showsTable(width, breakpoint_);
    // The tops count catches a change in the number of rows, and the mode flag catches a
    // breakpoint crossing, even at an unchanged width.
    const auto fits = [&](const Geometry& g) {
        return g.width == width && g.table == table && g.tops.size() == rows_.size() + 1;
    };
    if (fits(geometry_)) {
        return geometry_;
    }
    if (fits(spare_)) {
        std::swap(geometry_, spare_);
        return geometry_;
    }
    // On a miss, the current geometry becomes the spare, so a layout alternating between two
    // widths hits one of them after the first pass.
    spare_ = std::move(geometry_);
    Geometry g;
    g.width = width;
    g.table = table;
    g.tops.reserve(rows_.size() + 1);
    int y = 0;
    if (table) {
        g.headerHeight = 2 * cellPaddingY + lineStep(headerFont());
        y = g.headerHeight;
        const QList<QPair<int, int>> spans = columnSpans(width);
        const int bodyStep = lineStep(bodyFont(false));
        const int detailStep = lineStep(detailFont());
        for (const QList<TableCell>& row : rows_) {
            g.tops.append(y);
            // Starting at one body line keeps a row of empty cells at text height.
            int tallest = bodyStep;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const TableCell& cell = row.at(c);
                const int inner = spans.at(c).second - 2 * cellPaddingX;
                int h = mainLines(cell.text, cell.bold, inner) * bodyStep;
                if (!cell.detail.isEmpty()) {
                    h += detailGap + detailStep;
                }
                tallest = std::max(tallest, h);
            }
            // A row is its tallest cell plus the vertical padding above and below.
            y += tallest + 2 * cellPaddingY;
        }
    } else {
        const int inner = width - 2 * cardPadding;
        for (int r = 0; r < rows_.size(); ++r) {
            g.tops.append(y);
            // Without a height callback a card is just its padding, 2 * 14 = 28 px.
            const int content = cards_.height ? cards_.height(r, inner) : 0;
            y += content + 2 * cardPadding;
            // The gap goes only between cards, so the last top is the last card's bottom, not a
            // trailing gap.
            if (r + 1 < rows_.size()) {
                y += cardGap_;
            }
        }
    }
    g.tops.append(y);
    geometry_ = std::move(g);
    return geometry_;
}

int TableOrCards::heightForWidth(int width) const {
    // An empty list has no height, not even a header.
    if (rows_.isEmpty() || width <= 0) {
        return 0;
    }
    return geometryFor(width).tops.last();
}

QSize TableOrCards::sizeHint() const {
    // The height follows the width (heightForWidth); a hint at some other width would only
    // cost a layout of every row.
    const int w = width() > 0 ? width() : 900;
    // Uses only a geometry already built at this width (900 before the widget has one), else
    // height 0, so asking for a hint never lays rows out.
    return QSize(w, geometry_.width == w ? geometry_.tops.last() : 0);
}

QSize TableOrCards::minimumSizeHint() const {
    // Zero lets the layout squeeze the list; its real height comes from heightForWidth.
    return QSize(0, 0);
}

QRect TableOrCards::rowRect(int row) const {
    const Geometry& g = geometryFor(width());
    if (row < 0 || row >= rows_.size()) {
        return {};
    }
    const int top = g.tops.at(row);
    int bottom = g.tops.at(row + 1);
    // Tops include the gap after each card but the last, so it is taken off to leave just the
    // card.
    if (!g.table && row + 1 < rows_.size()) {
        bottom -= cardGap_;
    }
    return QRect(0, top, width(), bottom - top);
}

int TableOrCards::rowAt(int y) const {
    const Geometry& g = geometryFor(width());
    // Points in the header or below the last row hit no row.
    if (rows_.isEmpty() || y < (g.table ? g.headerHeight : 0) || y >= g.tops.last()) {
        return -1;
    }
    // The first top greater than y, searched without the final end entry; the row is the one
    // before. With tops {40, 80, 130}, y = 95 stops at index 2, so row 1. In card form, rowRect's
    // check rejects a y in the gap between cards.
    const auto it = std::upper_bound(g.tops.begin(), g.tops.end() - 1, y);
    const int row = int(it - g.tops.begin()) - 1;
    return row >= 0 && rowRect(row).contains(0, y) ? row : -1;
}

void TableOrCards::paintEvent(QPaintEvent* event) {
    if (rows_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry& g = geometryFor(width());
    if (g.table) {
        paintTable(painter, event->rect(), g);
    } else {
        paintCards(painter, event->rect(), g);
    }
}

void TableOrCards::paintTable(QPainter& painter, const QRect& exposed, const Geometry& g) {
    const Qt::LayoutDirection direction = layoutDirection();
    const QList<QPair<int, int>> spans = columnSpans(width());
    if (tableFramed_) {
        // A page of rows is many screens tall: only the part of the frame that shows.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        AppPaint::drawCard(painter, AppPaint::visiblePart(frame, exposed, 14 + 2), 14,
                           AppTheme::surface, AppTheme::softOutline);
    }
    // The header is painted only when the exposed area reaches it.
    if (exposed.top() < g.headerHeight) {
        const QRect header(0, 0, width(), g.headerHeight);
        painter.fillPath(AppPaint::roundedRect(header, 12),
                         AppTheme::withAlpha(AppTheme::primary, 0.07));
        painter.setFont(headerFont());
        painter.setPen(AppTheme::text);
        for (qsizetype c = 0; c < columns_.size(); ++c) {
            const QRect box(spans.at(c).first + cellPaddingX, 0,
                            spans.at(c).second - 2 * cellPaddingX, g.headerHeight);
            drawLine(painter, box, columns_.at(c).header, direction);
        }
    }
    const QFont body = bodyFont(false);
    const QFont bold = bodyFont(true);
    const QFont detail = detailFont();
    const int bodyStep = lineStep(body);
    const int detailStep = lineStep(detail);
    const auto first = std::upper_bound(g.tops.begin(), g.tops.end() - 1, exposed.top());
    // Starts at the row holding the exposed top and stops at the first row starting below the
    // exposed bottom.
    int row = std::max(0, int(first - g.tops.begin()) - 1);
    for (; row < rows_.size() && g.tops.at(row) <= exposed.bottom(); ++row) {
        const int top = g.tops.at(row);
        const int bottom = g.tops.at(row + 1);
        const QList<TableCell>& cells = rows_.at(row);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const TableCell& cell = cells.at(c);
            const int x = spans.at(c).first + cellPaddingX;
            const int inner = spans.at(c).second - 2 * cellPaddingX;
            const QFont& font = cell.bold ? bold : body;
            painter.setFont(font);
            painter.setPen(cell.color.isValid() ? cell.color : AppTheme::text);
            int y = top + cellPaddingY;
            // Same font, width and line limit as mainLines, so the painted lines match the counted
            // height.
            for (const QString& line : wrappedLines(cell.text, font, inner, maxMainLines)) {
                drawLine(painter, QRect(x, y, inner, bodyStep), line, direction);
                y += bodyStep;
            }
            if (!cell.detail.isEmpty()) {
                painter.setFont(detail);
                painter.setPen(AppTheme::mutedText);
                // The detail follows the last painted main line, not a fixed offset, as in the
                // height sum.
                drawLine(painter, QRect(x, y + detailGap, inner, detailStep), cell.detail,
                         direction);
            }
        }
        if (row + 1 < rows_.size()) {
            // A hairline on each row's last pixel, inset one pixel at each side, except after the
            // last row.
            painter.fillRect(QRect(1, bottom - 1, width() - 2, 1), AppTheme::softOutline);
        }
    }
}

void TableOrCards::paintCards(QPainter& painter, const QRect& exposed, const Geometry& g) {
    const auto first = std::upper_bound(g.tops.begin(), g.tops.end() - 1, exposed.top());
    int row = std::max(0, int(first - g.tops.begin()) - 1);
    for (; row < rows_.size() && g.tops.at(row) <= exposed.bottom(); ++row) {
        const QRect card = rowRect(row);
        // Half a pixel in, so a one-pixel outline lands on pixel centres.
        const QRectF frame = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
        if (cards_.frame) {
            // Save and restore around the page's callbacks, so any pen, font or clip they set
            // never leaks into the next card.
            painter.save();
            cards_.frame(painter, frame, row);
            painter.restore();
        } else {
            AppPaint::drawCard(painter, frame, 14, AppTheme::surface, AppTheme::softOutline);
        }
        if (cards_.paint) {
            painter.save();
            // The content box is the card less cardPadding on each side, the same width
            // geometryFor passed to the height callback.
            const QRect content = card.adjusted(cardPadding, cardPadding, -cardPadding,
                                                -cardPadding);
            cards_.paint(painter, content, row);
            painter.restore();
        }
    }
}

void TableOrCards::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the release position counts; a row is found from y alone, with no press tracked.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0) {
            emit rowClicked(row);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void TableOrCards::changeEvent(QEvent* event) {
    // Direction mirrors the spans and a font change voids measured advances, so geometry and both
    // text caches are dropped and the layout asked again.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        forgetGeometry();
        for (int i = 0; i < 2; ++i) {
            advances_[i].clear();
            wrappedLines_[i].clear();
        }
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
