#pragma once

#include "models/sale.h"
#include "widgets/app_dialog.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

// What the sale details were closed with; closing them any other way gives nothing.
enum class SaleAction { print, returnItems };

// One recorded sale in full: its lines with what was returned of them, and its totals. From it
// the receipt is printed again, and roles that may return goods start a return while something
// is left to return. It offers the action chosen; a click outside closes it.
class SaleDetailsDialog : public FormDialog<SaleAction> {
    Q_OBJECT

public:
    SaleDetailsDialog(const SaleDetails& details, bool returnsOffered, QWidget* parent = nullptr);

    // The totals shown, label and amount text, in order.
    QList<std::pair<QString, QString>> totals() const;
    // The product name, description and line total of each line, in order.
    QList<QStringList> lineTexts() const;

    QPushButton* closeButton() const { return close_; }
    QPushButton* printButton() const { return print_; }
    // None when no return is offered.
    QPushButton* returnButton() const { return return_; }

private:
    QWidget* buildLines(const SaleDetails& details);
    QWidget* buildTotals(const SaleDetails& details);

    QList<QStringList> lines_;
    QList<std::pair<QString, QString>> totals_;
    QPushButton* close_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* return_ = nullptr;
};
