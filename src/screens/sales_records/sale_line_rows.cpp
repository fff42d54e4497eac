/*
 * Builds the scrolling list of sale lines that a SaleLineRows describes. Every line the `shown`
 * filter lets through becomes a row: the product name over the caller's detail text, with the
 * caller's trailing widget at the row's end. Dividers go only between rows that are shown. A
 * stretch at the bottom keeps a short list at the top of the area.
 */
#include "screens/sales_records/sale_line_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/app_ui.h"

QScrollArea* makeSaleLineRows(const SaleLineRows& rows, const QList<SaleDetailLine>& lines,
                              QWidget* parent,
                              const std::function<bool(const SaleDetailLine&)>& shown) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(rows.objectName);
    // The list takes the viewport's width, and the horizontal bar is off, so long names wrap
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);
    // `first` is cleared by the first line that is shown, not the first in the list, so a
    // filtered-out first line still leaves no divider above the top row.
    bool first = true;
    for (const SaleDetailLine& line : lines) {
        if (shown && !shown(line)) {
            continue;
        }
        if (!first) {
            column->addWidget(makeDivider(list));
        }
        first = false;
        auto* row = new QWidget(list);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, rows.rowPadding, 4, rows.rowPadding);
        rowLayout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = makeLabel(line.productName, AppTheme::TextRole::TitleSmall, row);
        name->setWordWrap(true);
        QLabel* detail = makeLabel(rows.detail(line), AppTheme::TextRole::BodySmall, row);
        detail->setWordWrap(rows.wrapDetail);
        texts->addWidget(name);
        texts->addWidget(detail);
        rowLayout->addLayout(texts, 1);
        // The trailing widget is made with the row as its parent and is centred vertically beside
        // the texts, which take all the spare width.
        rowLayout->addWidget(rows.trailing(line, row), 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}
