/*
 * Builds the return form from a sale's details: a quantity field, starting at "0", for each line
 * with something left to return, and a reason field under the list. Confirm collects the typed
 * texts by sale line id and passes them to checkSaleReturn, then offers the draft it gives back or
 * shows its error under the reason. The quantity fields are made inside the trailing callback that
 * makeSaleLineRows calls while it builds the rows. So quantities_ and order_ are filled only
 * during the constructor, one entry for each line shown.
 */
#include "screens/sales_records/sale_return_dialog.h"

#include "screens/sales_records/sale_line_rows.h"
#include "widgets/app_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int returnWidth = 620;
constexpr int returnHeight = 460;
constexpr int quantityWidth = 120;

}  // namespace

SaleReturnDialog::SaleReturnDialog(const SaleDetails& details, QWidget* parent)
    : FormDialog(parent), details_(details) {
    setObjectName(QStringLiteral("saleReturnDialog"));
    setIcon(QStringLiteral("assignment_return"));
    setTitle(QStringLiteral("إرجاع منتجات من الفاتورة"));
    // Cash leaves the till: a stray click must not throw away what was typed.
    setDismissOnOutsideClick(false);

    auto* content = new QWidget(this);
    setContentSize(QSize(returnWidth, returnHeight));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The trailing callback captures the dialog and runs once for each shown line, during the
    // makeSaleLineRows call below, registering each field both by id and in row order.
    const SaleLineRows rows{
        .objectName = QStringLiteral("saleReturnLines"),
        .rowPadding = 8,
        .wrapDetail = false,
        .detail = [](const SaleDetailLine& line) { return returnableText(line); },
        .trailing =
            [this](const SaleDetailLine& line, QWidget* row) {
                auto* quantity = new AppTextField(QStringLiteral("الكمية"), row);
                quantity->setObjectName(
                    QStringLiteral("saleReturnQuantity%1").arg(line.saleItemId));
                quantity->setFixedWidth(quantityWidth);
                quantity->setText(QStringLiteral("0"));
                quantity->lineEdit()->setLayoutDirection(Qt::LeftToRight);
                quantity->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                // Keyed by saleItemId, so each field can be found again by the id checkSaleReturn
                // works with.
                quantities_.insert(line.saleItemId, quantity);
                order_.push_back(line.saleItemId);
                return quantity;
            },
    };
    // Lines returned in full have nothing left to ask for.
    QScrollArea* scroll =
        makeSaleLineRows(rows, details.items, content,
                         [](const SaleDetailLine& line) { return quantityLeft(line) > 0; });
    column->addWidget(scroll, 1);

    reason_ =
        new AppTextField(QStringLiteral("سبب الإرجاع"), AppTextField::Mode::MultiLine, content);
    reason_->setObjectName(QStringLiteral("saleReturnReason"));
    reason_->setMaxLines(2);
    column->addWidget(reason_);
    // The content joins the dialog's own layout only after it is filled, above the buttons that
    // addButton adds.
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("saleReturnCancel"));
    confirm_ = addButton(QStringLiteral("تأكيد الإرجاع النقدي"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("assignment_return"));
    confirm_->setObjectName(QStringLiteral("saleReturnConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &SaleReturnDialog::submit);
}

// Reads every quantity field as plain text, with no parsing here. checkSaleReturn does all the
// checking against details_ and the reason. The hash's order does not matter because every entry
// carries its line id.
void SaleReturnDialog::submit() {
    QHash<qint64, QString> typed;
    for (auto it = quantities_.constBegin(); it != quantities_.constEnd(); ++it) {
        typed.insert(it.key(), it.value()->text());
    }
    const std::variant<SaleReturnDraft, QString> checked =
        checkSaleReturn(details_, typed, reason_->text());
    if (const QString* error = std::get_if<QString>(&checked)) {
        // The fields stay as typed; the text stays until the next press.
        reason_->setErrorText(*error);
        return;
    }
    reason_->setErrorText(QString());
    // Offers the draft only after the error text is cleared, so a dialog that stays open after
    // this shows no old error.
    offer(std::get<SaleReturnDraft>(checked));
}

AppTextField* SaleReturnDialog::quantityField(qint64 saleItemId) const {
    // Lines left out of the list have no field, so their ids give nullptr.
    return quantities_.value(saleItemId, nullptr);
}

// The rows' top-to-bottom order, which the hash of fields does not keep.
QList<qint64> SaleReturnDialog::fieldLines() const {
    return order_;
}

QString SaleReturnDialog::errorText() const {
    return reason_->errorText();
}
