#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// Width rules of the back-office pages, kept apart from the widgets so tables of cases can
// test them.

// From `minWidth` on, a grid has `columns` columns.
struct ColumnBreakpoint {
    int minWidth = 0;
    int columns = 1;
};

// The columns of the widest breakpoint the width reaches; 1 below all of them.
int columnsForWidth(const QList<ColumnBreakpoint>& breakpoints, int width);
// Each cell's width when `columns` cells with `gap` between them share `width`.
int cellWidth(int width, int columns, int gap);

// A list shows as a table from `breakpoint` on, as cards below it.
inline bool showsTable(int width, int breakpoint) {
    return width >= breakpoint;
}

// The product picker's card over a window: the smaller of 94 % of its width and 800, and of
// 90 % of its height and 680, never closer than 16 to the window's edges.
QSize productPickerSize(const QSize& window);

// Where the client's window opens on a screen whose free area is `available`.
struct WindowPlacement {
    QRect geometry;  // the window's own area, without its frame; its size when not maximised
    bool maximised = false;
    bool operator==(const WindowPlacement&) const = default;
};
// Till screens are 1366 px wide or less: there the window opens maximised. Wider screens get
// the window at `preferred` in the middle, maximised too where that and `frame` (the window
// manager's border and title) would not fit; the window never reaches past the free area.
constexpr int maximisedUpToWidth = 1366;
WindowPlacement startWindowPlacement(const QRect& available, const QSize& preferred,
                                     const QMargins& frame);
