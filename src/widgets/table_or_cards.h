#pragma once

#include "core/layout_rules.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// One column of a TableOrCards table: its heading and its share of the row (stretch factors,
// like a flex weight).
struct TableColumn {
    QString header;
    int stretch = 1;
};

// One cell: a main text of at most two lines and, when not empty, a second line in small grey
// type; both end in an ellipsis when cut. An invalid colour keeps the body colour.
struct TableCell {
    QString text;
    QString detail{};
    QColor color{};
    bool bold = false;
};

// A list that is a table from a width on (900 unless the page says otherwise) and a column of
// cards below it, in the rows' order. Both are painted, row by row, only where they show, so
// replacing a page of 200 rows costs a model update and a relayout, never 200 widgets.
//
// The page hands over the table's cells row by row (setRows) and paints the cards itself: the
// element draws each card's frame and asks the page for the height and the content of row r at
// a width. The whole list is as tall as its rows: it lives in the page's own scroll area.
//
//   auto* list = new TableOrCards({{"التاريخ", 2}, {"المنتج", 4}});
//   list->setCardPainter({[](int row, int width) { return 72; },
//                         [](QPainter& p, const QRect& box, int row) { ... }});
//   list->setRows(cellsOfTheAnswer);   // on every change of the answer
class TableOrCards : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultBreakpoint = 900;

    struct CardPainter {
        // The height of the card's content (inside its padding) at that content width.
        std::function<int(int row, int width)> height;
        std::function<void(QPainter& painter, const QRect& content, int row)> paint;
        // Optional: the card's frame, when the page marks some cards (a selected one);
        // otherwise a light card with a soft outline.
        std::function<void(QPainter& painter, const QRectF& card, int row)> frame{};
    };

    explicit TableOrCards(const QList<TableColumn>& columns, QWidget* parent = nullptr);

    void setBreakpoint(int width);
    int breakpoint() const { return breakpoint_; }
    void setCardPainter(CardPainter painter);

    // Replaces every row; each row holds one cell per column.
    void setRows(QList<QList<TableCell>> rows);
    int rowCount() const { return int(rows_.size()); }
    const TableCell& cell(int row, int column) const;
    const QList<TableColumn>& columns() const { return columns_; }

    // At the current width.
    bool showsTable() const { return ::showsTable(width(), breakpoint_); }
    // Where row r stands at the current width (a card with its frame in the card layout).
    QRect rowRect(int row) const;
    // The visual x and width of each column at a width (right to left in an Arabic page).
    QList<QPair<int, int>> columnSpans(int width) const;

    // The table on a light card of its own (the cards have theirs already).
    void setTableFramed(bool framed);

    // Between two cards; 8 unless the page says otherwise.
    void setCardGap(int gap);
    int cardGap() const { return cardGap_; }

    static constexpr int cardPadding = 14;
    static constexpr int cellPaddingX = 12;
    static constexpr int cellPaddingY = 10;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Fonts of the table, also for the pages' card painters.
    static QFont headerFont();
    static QFont bodyFont(bool bold);
    static QFont detailFont();
    // The distance between two lines of a font: the Arabic face's own spacing leaves room for
    // stacked marks that names rarely have.
    static int lineStep(const QFont& font);

signals:
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry {
        int width = -1;
        bool table = true;
        int headerHeight = 0;
        QList<int> tops;  // of each row, then the end of the last
    };
    const Geometry& geometryFor(int width) const;
    // Lines of a cell's main text at a width. Advances are kept per text and line counts per
    // text and width: a relayout at another width, or the next answer with the same names,
    // dates and reasons, measures nothing again.
    int mainLines(const QString& text, bool bold, int width) const;
    void forgetGeometry();
    int rowAt(int y) const;
    void paintTable(QPainter& painter, const QRect& exposed, const Geometry& g);
    void paintCards(QPainter& painter, const QRect& exposed, const Geometry& g);

    QList<TableColumn> columns_;
    QList<QList<TableCell>> rows_;
    CardPainter cards_;
    int breakpoint_ = defaultBreakpoint;
    int cardGap_ = 8;
    bool tableFramed_ = false;
    // The last two widths asked for: the layout asks at the width it offers and at the one
    // it settles on.
    mutable Geometry geometry_;
    mutable Geometry spare_;
    mutable QHash<QString, int> advances_[2];  // plain, bold
    // Of the texts wider than their cell, by text and width: the layout asks at the width
    // of its size hint as well as at the list's own.
    mutable QHash<QPair<QString, int>, int> wrappedLines_[2];
};
