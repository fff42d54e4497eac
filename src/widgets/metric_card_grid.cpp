/*
 * Places cards by hand rather than through a layout. arrange takes the visible cards, works out
 * the columns, cell width and each row's height, and either only measures them (for
 * heightForWidth) or also sets each card's geometry. Every setter, addCard, resize and layout
 * request runs arrange again, and updateGeometry lets a parent layout ask for the new height.
 * Cards are held through QPointer, so deleted cards drop out of cards() and out of the
 * arrangement.
 */
#include "widgets/metric_card_grid.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

MetricCardGrid::MetricCardGrid(const QList<ColumnBreakpoint>& breakpoints, int gap,
                               QWidget* parent)
    : QWidget(parent), breakpoints_(breakpoints), gap_(gap), rowGap_(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, a parent layout asks heightForWidth for the height at the width
    // it offers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MetricCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    cards_.append(card);
    card->show();
    updateGeometry();
    arrange(width(), true);
}

QList<QWidget*> MetricCardGrid::cards() const {
    QList<QWidget*> result;
    for (const QPointer<QWidget>& card : cards_) {
        if (card != nullptr) {
            result.append(card);
        }
    }
    return result;
}

void MetricCardGrid::setCardHeight(int height) {
    cardHeight_ = height;
    updateGeometry();
    arrange(width(), true);
}

void MetricCardGrid::setAspectRatio(double widthOverHeight) {
    aspect_ = widthOverHeight;
    updateGeometry();
    arrange(width(), true);
}

void MetricCardGrid::setRowGap(int gap) {
    rowGap_ = gap;
    updateGeometry();
    arrange(width(), true);
}

int MetricCardGrid::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize MetricCardGrid::sizeHint() const {
    // Before the first resize the width is 0, so the hint is measured at 800 instead.
    const int w = width() > 0 ? width() : 800;
    return QSize(w, heightForWidth(w));
}

QSize MetricCardGrid::minimumSizeHint() const {
    return QSize(0, 0);
}

void MetricCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width(), true);
}

bool MetricCardGrid::event(QEvent* event) {
    // The cards are rearranged before the event is passed on, so they take their new heights at
    // once.
    if (event->type() == QEvent::LayoutRequest) {
        // A card's content changed its height.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

int MetricCardGrid::arrange(int width, bool apply) const {
    const QList<QWidget*> shown = [&] {
        QList<QWidget*> list;
        for (QWidget* card : cards()) {
            // Hidden cards take no cell, so the visible ones close up.
            if (!card->isHidden()) {
                list.append(card);
            }
        }
        return list;
    }();
    // No visible card or no width gives height 0 and leaves every card where it was.
    if (shown.isEmpty() || width <= 0) {
        return 0;
    }
    const int columns = columnsForWidth(breakpoints_, width);
    const int cell = cellWidth(width, columns, gap_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(start + columns, shown.size());
        for (qsizetype i = start; i < end; ++i) {
            QWidget* card = shown.at(i);
            int h = 0;
            // Precedence: the aspect ratio, then the fixed height, then each card's own height.
            if (aspect_ > 0) {
                // For example, a 280 cell with aspect 2 gives cards 140 high.
                h = int(std::round(cell / aspect_));
            } else if (cardHeight_ > 0) {
                h = cardHeight_;
            } else {
                // A card's own height is measured at the cell width and is never below its minimum
                // hint.
                h = card->hasHeightForWidth() ? card->heightForWidth(cell)
                                              : card->sizeHint().height();
                h = std::max(h, card->minimumSizeHint().height());
            }
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int column = int(i - start);
                const int logicalX = column * (cell + gap_);
                // Right to left mirrors the columns: with width 1000 and cell 240, column 0 lands
                // at x = 760.
                const int x = rtl ? width - logicalX - cell : logicalX;
                // Every card in a row gets the row height, so shorter cards are stretched to the
                // tallest one.
                shown.at(i)->setGeometry(x, y, cell, rowHeight);
            }
        }
        y += rowHeight;
        // The gap goes only between rows: two rows of 100 with a row gap of 12 take 212.
        if (end < shown.size()) {
            y += rowGap_;
        }
    }
    return y;
}
