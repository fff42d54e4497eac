#pragma once

#include "models/damage_draft.h"
#include "widgets/app_dialog.h"
#include "widgets/product_picker.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class AppTextField;
class OptionDropdown;
class QPushButton;

// Collects one write-off ("تسجيل مخزون تالف أو منتهي"): the product, picked from the server's
// pages, for an expiry-tracked product one of its batches on the page, the quantity, the loss
// type and the reason. Opened for a batch, the product is the batch's and cannot be changed.
// It sends nothing; it offers a DamageDraft that checkDamageDraft accepted. A click outside
// does not close it.
class DamageDialog : public FormDialog<DamageDraft> {
    Q_OBJECT

public:
    // `product` is the first one offered, or the initial batch's own.
    DamageDialog(Product product, ProductPageLoader loadPage, QList<StockBatch> batches,
                 std::optional<StockBatch> initialBatch, QWidget* parent = nullptr);

    // Offers the draft when the input is accepted; otherwise shows the one error.
    void submit();
    // What choosing in the fields does.
    void selectProduct(const Product& product);
    void selectBatch(std::optional<qint64> batchId);
    void selectReasonType(qint64 reasonType);

    const Product& product() const { return product_; }
    const std::optional<StockBatch>& batch() const { return batch_; }
    qint64 reasonType() const { return reasonType_; }
    // The batches of the selected product, in the page's order.
    QList<StockBatch> productBatches() const;

    ProductPickerField* productField() const { return productField_; }
    OptionDropdown* batchDropdown() const { return batchDropdown_; }
    AppTextField* quantityField() const { return quantity_; }
    OptionDropdown* reasonTypeDropdown() const { return reasonTypeDropdown_; }
    AppTextField* reasonField() const { return reason_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void showProduct();

    QList<StockBatch> batches_;
    Product product_;
    std::optional<StockBatch> batch_;
    qint64 reasonType_ = DamageReason::damaged;

    ProductPickerField* productField_ = nullptr;
    OptionDropdown* batchDropdown_ = nullptr;
    AppTextField* quantity_ = nullptr;
    OptionDropdown* reasonTypeDropdown_ = nullptr;
    AppTextField* reason_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
