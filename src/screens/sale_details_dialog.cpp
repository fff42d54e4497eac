/*
 * Builds a read-only dialog for one sale: the sale number as title, a muted line with the cashier
 * and register names, a scrolling list of the item lines, a divider and a totals block. While the
 * rows are built, the texts they show are recorded in lines_ and totals_, which lineTexts() and
 * totals() return as they are, so both lists are filled by the time the constructor returns. The
 * buttons never act on the sale themselves: close rejects the dialog, while print and return only
 * pass a SaleAction to offer. The return button exists only when returns are offered and
 * hasQuantityLeft holds for the sale.
 */
#include "screens/sale_details_dialog.h"

#include "core/number_text.h"
#include "models/sales_history_rules.h"
#include "widgets/app_ui.h"
#include "widgets/text_lines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The fixed size given to setContentSize; the item list takes whatever height the other rows
// leave.
constexpr int detailsWidth = 680;
constexpr int detailsHeight = 480;

// A money figure reads left to right ("1250.00 دج") inside the Arabic card.
QLabel* amountLabel(const QString& text, AppTheme::TextRole role, QWidget* parent) {
    QLabel* label = makeLabel(text, role, parent);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

SaleDetailsDialog::SaleDetailsDialog(const SaleDetails& details, bool returnsOffered,
                                     QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("saleDetailsDialog"));
    setIcon(QStringLiteral("receipt_long"));
    setTitle(leftToRightRun(details.saleNumber));

    auto* content = new QWidget(this);
    setContentSize(QSize(detailsWidth, detailsHeight));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* people = makeLabel(details.cashierName + QStringLiteral(" • ") + details.registerName,
                               AppTheme::TextRole::BodyMedium, content, AppTheme::mutedText);
    people->setObjectName(QStringLiteral("saleDetailsPeople"));
    column->addWidget(people);
    // Stretch factor 1 gives the scrolling list all spare height, so the divider and totals keep
    // their natural height at the bottom.
    column->addWidget(buildLines(details), 1);
    column->addWidget(makeDivider(content));
    column->addWidget(buildTotals(details));
    contentLayout()->addWidget(content);

    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Text);
    close_->setObjectName(QStringLiteral("saleDetailsClose"));
    // Close ends the dialog with QDialog's Rejected result.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    print_ = addButton(QStringLiteral("طباعة الوصل"), AppTheme::ButtonKind::Outlined,
                       QStringLiteral("print"));
    print_->setObjectName(QStringLiteral("saleDetailsPrint"));
    // Print does nothing here beyond handing SaleAction::print to offer.
    connect(print_, &QPushButton::clicked, this, [this] { offer(SaleAction::print); });
    // Both conditions must hold; with returns not offered or nothing left to return, no return
    // button is made.
    if (returnsOffered && hasQuantityLeft(details)) {
        return_ = addButton(QStringLiteral("إرجاع منتجات"), AppTheme::ButtonKind::Filled,
                            QStringLiteral("assignment_return"));
        return_->setObjectName(QStringLiteral("saleDetailsReturn"));
        connect(return_, &QPushButton::clicked, this, [this] { offer(SaleAction::returnItems); });
    }
}

QWidget* SaleDetailsDialog::buildLines(const SaleDetails& details) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("saleDetailsLines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off and the widget resizable, the list follows the viewport width,
    // so long names wrap instead of widening the list.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < details.items.size(); ++i) {
        const SaleDetailLine& line = details.items.at(i);
        // A divider goes before every row but the first, so three items give row, divider, row,
        // divider, row.
        if (i > 0) {
            rows->addWidget(makeDivider(list));
        }
        auto* row = new QWidget(list);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 10, 4, 10);
        rowLayout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = makeLabel(line.productName, AppTheme::TextRole::TitleSmall, row);
        name->setWordWrap(true);
        // Computed once so the shown detail label and the text recorded in lines_ are the same
        // string.
        const QString description = saleLineDescription(line);
        QLabel* detail = makeLabel(description, AppTheme::TextRole::BodySmall, row);
        detail->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(detail);
        rowLayout->addLayout(texts, 1);
        const QString total = formatMoney(line.lineTotal);
        QLabel* amount = amountLabel(total, AppTheme::TextRole::TitleSmall, row);
        rowLayout->addWidget(amount, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        // One {name, description, total} entry per item, in the order of details.items.
        lines_.push_back({line.productName, description, total});
    }
    // The trailing stretch keeps a short list at the top of the scroll area.
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QWidget* SaleDetailsDialog::buildTotals(const SaleDetails& details) {
    // Subtotal and net are always listed; discount and returned appear only above zero, so the
    // block has two to four rows. With no discount and 150 returned: subtotal, returned, net.
    totals_.push_back({QStringLiteral("المجموع"), formatMoney(details.subtotal)});
    if (details.discountAmount > 0) {
        totals_.push_back({QStringLiteral("الخصم"), formatMoney(details.discountAmount)});
    }
    if (details.returnedAmount > 0) {
        totals_.push_back({QStringLiteral("المرتجع"), formatMoney(details.returnedAmount)});
    }
    totals_.push_back({QStringLiteral("الصافي"), formatMoney(details.netTotal)});

    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("saleDetailsTotals"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(4);
    for (qsizetype i = 0; i < totals_.size(); ++i) {
        // Only the last row, always the net total, gets the larger TitleLarge role.
        const bool emphasised = i == totals_.size() - 1;
        const AppTheme::TextRole role =
            emphasised ? AppTheme::TextRole::TitleLarge : AppTheme::TextRole::BodyMedium;
        auto* row = new QHBoxLayout;
        // The label takes stretch 1, which pushes the amount to the row's end.
        row->addWidget(makeLabel(totals_.at(i).first, role, block), 1);
        row->addWidget(amountLabel(totals_.at(i).second, role, block));
        column->addLayout(row);
    }
    return block;
}

// The label and amount pairs buildTotals recorded, in display order.
QList<std::pair<QString, QString>> SaleDetailsDialog::totals() const {
    return totals_;
}

QList<QStringList> SaleDetailsDialog::lineTexts() const {
    return lines_;
}
