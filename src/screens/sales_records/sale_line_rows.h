#pragma once

#include "models/sale.h"

#include <QString>

#include <functional>

class QScrollArea;
class QWidget;

// The lines of a sale as the sale's dialogs list them (its details, a return from it): in a
// scroll area, one row a line under a divider, the product's name over one line of detail and,
// at the row's end, what the dialog gives it.
struct SaleLineRows {
    QString objectName;  // the scroll area's
    // The rows' room above and below.
    int rowPadding = 10;
    // Whether a long detail line wraps.
    bool wrapDetail = true;
    // The detail line of a line.
    std::function<QString(const SaleDetailLine&)> detail;
    // The widget at the row's end, made in the row.
    std::function<QWidget*(const SaleDetailLine&, QWidget* row)> trailing;
};

// One row for each line `shown` lets through (all where none is given).
QScrollArea* makeSaleLineRows(const SaleLineRows& rows, const QList<SaleDetailLine>& lines,
                              QWidget* parent,
                              const std::function<bool(const SaleDetailLine&)>& shown = {});
