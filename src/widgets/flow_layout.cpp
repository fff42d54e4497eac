/*
 * Places items in rows from the start edge, wrapping at the available width. doLayout is the one
 * pass for both jobs: heightForWidth runs it only to measure, and setGeometry runs it to place
 * items and record the row count. The layout owns its items and deletes them when it is destroyed.
 * Every change to the items or spacing invalidates it.
 */
#include "widgets/flow_layout.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt(0) removes from the front each time, so the loop ends once it returns null on an
    // empty list.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setHorizontalSpacing(int spacing) {
    horizontalSpacing_ = spacing;
    invalidate();
}

void FlowLayout::setVerticalSpacing(int spacing) {
    verticalSpacing_ = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // The widest and tallest single item, since any one item may end up alone on a row.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row holding everything.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    if (visible > 1) {
        width += (visible - 1) * horizontalSpacing_;
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

Qt::LayoutDirection FlowLayout::direction() const {
    if (const QWidget* widget = parentWidget()) {
        return widget->layoutDirection();
    }
    return QGuiApplication::layoutDirection();
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const bool rightToLeft = direction() == Qt::RightToLeft;
    int x = 0;  // distance from the start edge
    int y = area.y();
    int rowHeight = 0;
    int rows = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        QSize size =
            item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is narrowed to it, and a negative area width counts as zero.
        size.setWidth(std::min(size.width(), std::max(0, area.width())));
        // An item that wraps by itself (a row of chips) grows taller when it is narrowed.
        if (item->hasHeightForWidth()) {
            if (const int h = item->heightForWidth(size.width()); h > 0) {
                size.setHeight(h);
            }
        }
        // Wraps only when the row already holds something, so an item as wide as the room still
        // takes a row of its own instead of leaving an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            y += rowHeight + verticalSpacing_;
            x = 0;
            rowHeight = 0;
        }
        if (x == 0) {
            ++rows;
        }
        if (apply) {
            // In right-to-left the position is mirrored: with area x 0, width 300, x 110 and an
            // item width of 100, left is 90.
            const int left =
                rightToLeft ? area.x() + area.width() - x - size.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), size));
        }
        // The gap is added after each item, so the wrap test counts the gap before the next item
        // but never one after a row's last.
        x += size.width() + horizontalSpacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    if (apply) {
        rowCount_ = rows;
    }
    // The height used from the top of rect, both margins included; with no visible items it is
    // just the top margin plus the bottom.
    return y + rowHeight - rect.y() + m.bottom();
}
