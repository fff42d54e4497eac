/*
 * Pure width and size rules for the pages and the start window: a grid's column count from
 * breakpoints, the width each cell gets, the product picker's card size and where the window first
 * opens. No function keeps state, so they can be called in any order and tested from tables of
 * cases.
 */
#include "core/layout_rules.h"

#include <algorithm>
#include <cmath>

int columnsForWidth(const QList<ColumnBreakpoint>& breakpoints, int width) {
    int columns = 1;
    int reached = -1;
    for (const ColumnBreakpoint& breakpoint : breakpoints) {
        // Breakpoints may come in any order: `reached` keeps the largest minWidth matched so far,
        // so with {0:1, 900:3, 600:2} and width 950 the result is 3; of two equal minWidths the
        // first wins.
        if (width >= breakpoint.minWidth && breakpoint.minWidth > reached) {
            reached = breakpoint.minWidth;
            columns = std::max(1, breakpoint.columns);
        }
    }
    return columns;
}

int cellWidth(int width, int columns, int gap) {
    columns = std::max(1, columns);
    // Gaps sit only between cells: width 1000, 3 columns and gap 20 give (1000 - 40) / 3 = 320.
    // Integer division drops any remainder, and a width too narrow for its gaps gives 0.
    return std::max(0, (width - (columns - 1) * gap) / columns);
}

QSize productPickerSize(const QSize& window) {
    constexpr int edge = 16;
    const int width = std::min({int(std::floor(window.width() * 0.94)), 800,
                                std::max(0, window.width() - 2 * edge)});
    const int height = std::min({int(std::floor(window.height() * 0.90)), 680,
                                 std::max(0, window.height() - 2 * edge)});
    return QSize(width, height);
}

WindowPlacement startWindowPlacement(const QRect& available, const QSize& preferred,
                                     const QMargins& frame) {
    const QRect inside = available.marginsRemoved(frame);
    WindowPlacement placement;
    // Screens of maximisedUpToWidth or narrower always open maximised; wider ones do only when the
    // preferred size overflows the area left inside the frame.
    placement.maximised = available.width() <= maximisedUpToWidth ||
                          preferred.width() > inside.width() ||
                          preferred.height() > inside.height();
    // The size it comes back to from maximised stays within the screen too.
    const QSize size = preferred.boundedTo(inside.size().expandedTo(QSize(0, 0)));
    placement.geometry = QRect(QPoint(0, 0), size);
    placement.geometry.moveCenter(inside.center());
    return placement;
}
