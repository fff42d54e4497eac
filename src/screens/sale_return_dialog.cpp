/*
 * Collects a cash return for one sale: one quantity field for each line that still has quantity
 * left, and a reason field, in a dialog that an outside click does not close. Fields are kept in
 * quantities_ by sale item id, while order_ keeps the same ids in display order. Confirm runs
 * submit, which sends every typed quantity and the reason to checkSaleReturn together with
 * details_; an error string is shown on the reason field and the dialog stays open, while a valid
 * draft is passed to offer.
 */
#include "screens/sale_return_dialog.h"

#include "widgets/app_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int returnWidth = 620;
constexpr int returnHeight = 460;
// Fixed width of each quantity field; the name column takes the rest of the row.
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

    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("saleReturnLines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(0);
    for (const SaleDetailLine& line : details.items) {
        // Lines returned in full have nothing left to ask for.
        if (quantityLeft(line) <= 0) {
            continue;
        }
        // order_ is empty only before the first shown row, so dividers fall between shown rows and
        // skipped lines leave no stray divider.
        if (!order_.isEmpty()) {
            rows->addWidget(makeDivider(list));
        }
        auto* row = new QWidget(list);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 8, 4, 8);
        rowLayout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = makeLabel(line.productName, AppTheme::TextRole::TitleSmall, row);
        name->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(makeLabel(returnableText(line), AppTheme::TextRole::BodySmall, row));
        rowLayout->addLayout(texts, 1);

        auto* quantity = new AppTextField(QStringLiteral("الكمية"), row);
        // The id makes each field's name distinct, for example saleReturnQuantity42 for sale item
        // 42.
        quantity->setObjectName(QStringLiteral("saleReturnQuantity%1").arg(line.saleItemId));
        quantity->setFixedWidth(quantityWidth);
        // Fields start at "0" and are sent as typed text; parsing and limits are left to
        // checkSaleReturn.
        quantity->setText(QStringLiteral("0"));
        quantity->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        quantity->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        rowLayout->addWidget(quantity, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        // quantities_ is a hash and keeps no order; order_ records the display order that
        // fieldLines returns.
        quantities_.insert(line.saleItemId, quantity);
        order_.push_back(line.saleItemId);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    reason_ =
        new AppTextField(QStringLiteral("سبب الإرجاع"), AppTextField::Mode::MultiLine, content);
    reason_->setObjectName(QStringLiteral("saleReturnReason"));
    reason_->setMaxLines(2);
    column->addWidget(reason_);
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("saleReturnCancel"));
    confirm_ = addButton(QStringLiteral("تأكيد الإرجاع النقدي"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("assignment_return"));
    confirm_->setObjectName(QStringLiteral("saleReturnConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Confirm does not close the dialog; submit decides whether anything is offered.
    connect(confirm_, &QPushButton::clicked, this, &SaleReturnDialog::submit);
}

void SaleReturnDialog::submit() {
    // Only shown lines have fields, so lines returned in full send no text at all.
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
    // Cleared before offering so an earlier error does not linger beside a valid draft.
    reason_->setErrorText(QString());
    offer(std::get<SaleReturnDraft>(checked));
}

AppTextField* SaleReturnDialog::quantityField(qint64 saleItemId) const {
    // Null for an id with no field, such as a line already returned in full.
    return quantities_.value(saleItemId, nullptr);
}

QList<qint64> SaleReturnDialog::fieldLines() const {
    return order_;
}

QString SaleReturnDialog::errorText() const {
    return reason_->errorText();
}
