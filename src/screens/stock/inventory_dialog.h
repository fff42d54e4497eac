#pragma once

#include "models/inventory.h"
#include "widgets/app_dialog.h"
#include "widgets/product_picker.h"

#include <QCoro/QCoroTask>

#include <optional>

class AppTextField;
class QLabel;
class QPushButton;
class QWidget;
class TintedPanel;

// A stock count: the product (through the searchable picker), the quantity found on the shelf
// and a reason, with the current stock, the difference and the expected loss shown while
// typing. It offers an InventoryDraft that checkInventoryCount accepted.
class InventoryDialog : public FormDialog<InventoryDraft> {
    Q_OBJECT

public:
    InventoryDialog(Product product, ProductPageLoader loadPage, QWidget* parent = nullptr);

    // Offers the draft, or shows why there is none under the reason.
    void submit();
    // What choosing a product in the field does.
    void chooseProduct(const Product& product);

    const Product& product() const { return product_; }
    InventoryPreview preview() const;
    ProductPickerField* productField() const { return productField_; }
    AppTextField* quantityField() const { return quantityField_; }
    AppTextField* reasonField() const { return reasonField_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    // The preview's texts, as shown.
    QString stockText() const;
    QString deltaText() const;
    QString lossText() const;  // empty while there is no shortage
    bool isLossShown() const;
    QColor previewColor() const;

private:
    void showPreview();

    Product product_;
    ProductPickerField* productField_ = nullptr;
    AppTextField* quantityField_ = nullptr;
    AppTextField* reasonField_ = nullptr;
    TintedPanel* previewBox_ = nullptr;
    QLabel* stockValue_ = nullptr;
    QLabel* deltaValue_ = nullptr;
    QWidget* lossColumn_ = nullptr;
    QLabel* lossValue_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
