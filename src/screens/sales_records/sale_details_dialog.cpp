/*
 * Shows one sale read-only: the sale number as title, the cashier and register names, the item
 * lines, a divider and the totals, with close, print and, when returns are allowed and quantity is
 * left, return buttons. Item rows come from makeSaleLineRows, given a SaleLineRows that supplies
 * the object name, each line's detail text and a trailing widget per line. The trailing callback
 * both makes the amount label and records that line's texts in lines_, while buildTotals records
 * label and amount pairs in totals_ before laying them out; lineTexts() and totals() return those
 * lists. Print and return only pass a SaleAction to offer, and close rejects.
 */
#include "screens/sales_records/sale_details_dialog.h"

#include "core/number_text.h"
#include "models/sales_history_rules.h"
#include "screens/sales_records/sale_line_rows.h"
#include "widgets/app_ui.h"
#include "widgets/text_lines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The fixed size given to setContentSize; the item list absorbs spare height through its stretch
// of 1.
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
    connect(print_, &QPushButton::clicked, this, [this] { offer(SaleAction::print); });
    // Without both conditions no return button is made.
    if (returnsOffered && hasQuantityLeft(details)) {
        return_ = addButton(QStringLiteral("إرجاع منتجات"), AppTheme::ButtonKind::Filled,
                            QStringLiteral("assignment_return"));
        return_->setObjectName(QStringLiteral("saleDetailsReturn"));
        connect(return_, &QPushButton::clicked, this, [this] { offer(SaleAction::returnItems); });
    }
}

QWidget* SaleDetailsDialog::buildLines(const SaleDetails& details) {
    // Designated initialisers set the object name and two callbacks; makeSaleLineRows turns them
    // into the rows.
    const SaleLineRows rows{
        .objectName = QStringLiteral("saleDetailsLines"),
        .detail = [](const SaleDetailLine& line) { return saleLineDescription(line); },
        .trailing =
            [this](const SaleDetailLine& line, QWidget* row) {
                const QString total = formatMoney(line.lineTotal);
                // The description is computed here separately from the detail callback; both use
                // saleLineDescription on the same line, so they match.
                lines_.push_back({line.productName, saleLineDescription(line), total});
                return amountLabel(total, AppTheme::TextRole::TitleSmall, row);
            },
    };
    return makeSaleLineRows(rows, details.items, this);
}

QWidget* SaleDetailsDialog::buildTotals(const SaleDetails& details) {
    // Subtotal and net are always listed; discount and returned appear only above zero. With a 100
    // discount and nothing returned: subtotal, discount, net.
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
        // Only the last row, always the net total, gets TitleLarge.
        const bool emphasised = i == totals_.size() - 1;
        const AppTheme::TextRole role =
            emphasised ? AppTheme::TextRole::TitleLarge : AppTheme::TextRole::BodyMedium;
        auto* row = new QHBoxLayout;
        // The label's stretch of 1 pushes the amount to the row's end.
        row->addWidget(makeLabel(totals_.at(i).first, role, block), 1);
        row->addWidget(amountLabel(totals_.at(i).second, role, block));
        column->addLayout(row);
    }
    return block;
}

QList<std::pair<QString, QString>> SaleDetailsDialog::totals() const {
    return totals_;
}

QList<QStringList> SaleDetailsDialog::lineTexts() const {
    return lines_;
}
