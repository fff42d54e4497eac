/*
 * Records a write-off of damaged or expired stock for one product and, when it tracks expiry, one
 * of its batches. The constructor takes the starting batch, loss type and reason from
 * damageDialogStart, builds the fields, then showProduct fills the batch list from the product's
 * batches. Picking a product drops the batch and refills that list; picking an expired batch
 * switches the loss type to expired. product_, batch_ and reasonType_ are the state every step
 * reads, and submit turns them, with the quantity and reason text, into a draft offered only when
 * checkDamageDraft accepts it.
 */
#include "screens/stock/damage_dialog.h"

#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DamageDialog::DamageDialog(Product product, ProductPageLoader loadPage, QList<StockBatch> batches,
                           std::optional<StockBatch> initialBatch, QWidget* parent)
    : FormDialog(parent), batches_(std::move(batches)), product_(std::move(product)) {
    setObjectName(QStringLiteral("damageDialog"));
    setIcon(QStringLiteral("delete_outline"));
    setTitle(QStringLiteral("تسجيل مخزون تالف أو منتهي"));
    setDismissOnOutsideClick(false);

    const DamageDialogStart start = damageDialogStart(initialBatch);
    batch_ = start.batch;
    reasonType_ = start.reasonType;

    auto* column = new QWidget(this);
    column->setFixedWidth(560);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    productField_ =
        new ProductPickerField(QStringLiteral("المنتج"), product_, std::move(loadPage), {}, column);
    productField_->setObjectName(QStringLiteral("damageProduct"));
    // A batch's write-off is that batch's product's.
    productField_->setEnabled(!initialBatch);
    connect(productField_, &ProductPickerField::picked, this, &DamageDialog::selectProduct);
    layout->addWidget(productField_);

    batchDropdown_ = new OptionDropdown(QStringLiteral("الدفعة"), column);
    batchDropdown_->setObjectName(QStringLiteral("damageBatch"));
    batchDropdown_->setNoneEntry(QStringLiteral("اختر الدفعة"));
    connect(batchDropdown_, &OptionDropdown::valueChosen, this, &DamageDialog::selectBatch);
    layout->addWidget(batchDropdown_);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    quantity_ = new AppTextField(QStringLiteral("الكمية"), column);
    quantity_->setObjectName(QStringLiteral("damageQuantity"));
    quantity_->setText(QStringLiteral("1"));
    quantity_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    quantity_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(quantity_, 1);
    reasonTypeDropdown_ = new OptionDropdown(QStringLiteral("النوع"), column);
    reasonTypeDropdown_->setObjectName(QStringLiteral("damageReasonType"));
    reasonTypeDropdown_->setNoneEntry(std::nullopt);
    reasonTypeDropdown_->setOptions(
        {{DamageReason::damaged, damageReasonLabel(DamageReason::damaged)},
         {DamageReason::expired, damageReasonLabel(DamageReason::expired)},
         {DamageReason::other, damageReasonLabel(DamageReason::other)}});
    // The dropdown has no empty entry, and an empty value is ignored, so reasonType_ keeps its
    // last real type.
    connect(reasonTypeDropdown_, &OptionDropdown::valueChosen, this,
            [this](std::optional<qint64> value) {
                if (value) {
                    selectReasonType(*value);
                }
            });
    row->addWidget(reasonTypeDropdown_, 1);
    layout->addLayout(row);

    reason_ =
        new AppTextField(QStringLiteral("تفصيل السبب"), AppTextField::Mode::MultiLine, column);
    reason_->setObjectName(QStringLiteral("damageReason"));
    reason_->setMaxLines(2);
    reason_->setText(start.reason);
    layout->addWidget(reason_);
    contentLayout()->addWidget(column, 0, Qt::AlignHCenter);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("damageCancel"));
    confirm_ = addButton(QStringLiteral("تسجيل وتخفيض المخزون"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("delete_outline"));
    confirm_->setObjectName(QStringLiteral("damageConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &DamageDialog::submit);
    showProduct();
}

QList<StockBatch> DamageDialog::productBatches() const {
    return batchesOfProduct(batches_, product_.id);
}

void DamageDialog::selectProduct(const Product& product) {
    // The loss type and the reason stay as they are.
    product_ = product;
    // The old batch belongs to the old product, so it cannot stay selected for the new one.
    batch_.reset();
    showProduct();
}

void DamageDialog::selectBatch(std::optional<qint64> batchId) {
    batch_.reset();
    // batch_ ends as this product's batch with the chosen id, or empty when no id was chosen or
    // the id is not among productBatches; for example, id 7 of another product leaves no batch.
    for (const StockBatch& candidate : productBatches()) {
        if (batchId && candidate.id == *batchId) {
            batch_ = candidate;
        }
    }
    // An expired batch forces the loss type to expired; a batch still in date leaves the chosen
    // type untouched.
    if (batch_ && batch_->isExpired()) {
        selectReasonType(DamageReason::expired);
    }
    // The dropdown is set back to what was kept, so an id that matched no batch shows the none
    // entry.
    batchDropdown_->setValue(batch_ ? std::optional(batch_->id) : std::nullopt);
}

void DamageDialog::selectReasonType(qint64 reasonType) {
    reasonType_ = reasonType;
    reasonTypeDropdown_->setValue(reasonType);
}

void DamageDialog::showProduct() {
    productField_->setProduct(product_);
    // A batch given for a product that no longer tracks expiry stays selected unseen.
    batchDropdown_->setVisible(product_.trackExpiry);
    // Only batches of product_ are listed, filtered from the full list given at construction.
    QList<DropdownOption> options;
    for (const StockBatch& candidate : productBatches()) {
        options.append({candidate.id, batchChoiceText(candidate)});
    }
    // The old selection is cleared before the list is replaced and restored after, so the dropdown
    // does not keep an id from the previous product's list.
    batchDropdown_->setValue(std::nullopt);
    batchDropdown_->setOptions(options);
    batchDropdown_->setValue(batch_ ? std::optional(batch_->id) : std::nullopt);
    reasonTypeDropdown_->setValue(reasonType_);
}

void DamageDialog::submit() {
    // The quantity goes in as raw text; an empty result means some field failed the check, and
    // nothing is offered.
    std::optional<DamageDraft> draft =
        checkDamageDraft(product_, batch_, quantity_->text(), reasonType_, reason_->text());
    if (!draft) {
        // Once shown, the error stays until the dialog closes.
        reason_->setErrorText(damageInputErrorText);
        return;
    }
    offer(std::move(*draft));
}
