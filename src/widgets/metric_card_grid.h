#pragma once

#include "core/layout_rules.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// Lays cards out in equal columns whose number follows the grid's width: the page gives the
// breakpoints (4 from 1180, 2 from 700, else 1, for example) and the gap. A row is as tall as
// its tallest card, unless the page fixes the card height or its width-to-height ratio. Cards
// are the page's own widgets (AppStatCard mostly) and keep updating in place.
//
//   auto* grid = new MetricCardGrid({{1180, 4}, {700, 2}}, 12);
//   grid->addCard(new AppStatCard(...));
class MetricCardGrid : public QWidget {
    Q_OBJECT

public:
    explicit MetricCardGrid(const QList<ColumnBreakpoint>& breakpoints, int gap = 12,
                            QWidget* parent = nullptr);

    void addCard(QWidget* card);
    QList<QWidget*> cards() const;

    // 0: each row as tall as its tallest card.
    void setCardHeight(int height);
    // Above 0: every card that many times as wide as it is high (wins over the height).
    void setAspectRatio(double widthOverHeight);
    // Vertical gap when it differs from the horizontal one.
    void setRowGap(int gap);

    int columns() const { return columnsForWidth(breakpoints_, width()); }
    int cardWidth() const { return cellWidth(width(), columns(), gap_); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays the cards out for the width; the height they take.
    int arrange(int width, bool apply) const;

    QList<ColumnBreakpoint> breakpoints_;
    int gap_;
    int rowGap_;
    int cardHeight_ = 0;
    double aspect_ = 0;
    QList<QPointer<QWidget>> cards_;
};
