#pragma once

#include "models/sale.h"
#include "models/sales_history_rules.h"
#include "widgets/app_dialog.h"

#include <QHash>

#include <QCoro/QCoroTask>

#include <optional>

class AppTextField;
class QLabel;
class QPushButton;

// Asks what to return of a sale: a quantity for every line with something left to return and
// a reason. The cash is paid back from the till, so a click outside never closes it.
class SaleReturnDialog : public FormDialog<SaleReturnDraft> {
    Q_OBJECT

public:
    explicit SaleReturnDialog(const SaleDetails& details, QWidget* parent = nullptr);

    // Checks the fields; offers the draft, or shows the error.
    void submit();

    // The quantity field of a sale line; none for a line with nothing left.
    AppTextField* quantityField(qint64 saleItemId) const;
    QList<qint64> fieldLines() const;
    AppTextField* reasonField() const { return reason_; }
    QString errorText() const;
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    SaleDetails details_;
    QHash<qint64, AppTextField*> quantities_;
    QList<qint64> order_;
    AppTextField* reason_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
