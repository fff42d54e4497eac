#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "models/sale.h"
#include "models/sales_records.h"

// What the sales history page and its sale dialogs show and check, apart from the widgets.

// What is left to return of a line: sold less returned, never below zero.
double quantityLeft(const SaleDetailLine& line);
// Whether some line of the sale has something left to return.
bool hasQuantityLeft(const SaleDetails& sale);

// The text under a line's product name: quantity, price and, when there are, the scale label
// and the quantity returned.
//   weighed: "1.250 كغ × 300.00 دج / 1.000 كغ • ملصق ميزان • مرجع 0.250 كغ"
//   piece:   "3 × 120.00 دج • مرجع 1"
QString saleLineDescription(const SaleDetailLine& line);

// "الوزن المتاح للإرجاع: 1.500 كغ" or "الكمية المتاحة للإرجاع: 3".
QString returnableText(const SaleDetailLine& line);

inline const QString saleReturnQuantityError = QStringLiteral("تحقق من كميات الإرجاع.");
inline const QString saleReturnEmptyError = QStringLiteral("اختر كمية وأدخل سبب الإرجاع.");

// Checks the quantities typed per sale line id (lines without a text have no field) and the
// reason. A quantity is trimmed with a comma read as a point; one that is no finite number,
// below zero or above what is left fails the whole return; zero leaves its line out.
std::variant<SaleReturnDraft, QString> checkSaleReturn(const SaleDetails& sale,
                                                       const QHash<qint64, QString>& quantities,
                                                       const QString& reason);

// "تم الإرجاع R-7 بقيمة 75.50 دج، وتم تحديث المخزون."
QString saleReturnDoneText(const SaleReturnResult& result);

// An amount bound of the sales search as typed: a blank field is no bound; any other text is
// read as every number field reads it (trimmed, a comma as a decimal point), and one that is
// no finite number is refused.
struct AmountBound {
    std::optional<double> value;
    bool refused = false;

    friend bool operator==(const AmountBound&, const AmountBound&) = default;
};
AmountBound readAmountBound(const QString& text);

// Under the field of a bound that does not read, and in the notice with the field's label:
// "أدخل مبلغًا صحيحًا في «أقل مبلغ»."
inline const QString amountBoundError = QStringLiteral("أدخل مبلغًا صحيحًا.");
QString amountBoundRefusal(const QString& fieldLabel);

// The page a step from `page` leads to; never below the first.
qint64 steppedPage(qint64 page, qint64 step);

// "مبيعات-2026-05-01-2026-05-31.xlsx"
QString salesExportFileName(const QDate& from, const QDate& to);
