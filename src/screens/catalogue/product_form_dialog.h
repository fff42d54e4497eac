#pragma once

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QMap>
#include <optional>

#include "models/product.h"
#include "models/product_form.h"
#include "widgets/app_dialog.h"

class AppController;
class AppTextField;
class BarcodeField;
class ProductImageEditor;
class QLabel;
class QPushButton;
class SwitchTile;
class WeightedProductEditor;

// The product form in a dialog: picture card, name and SKU, barcode with its generation, the
// sale-settings card, the switches and the figures. It sends nothing: it offers a
// ProductDialogResult that its page hands to the controller. The add and edit dialogs below
// are its two configurations.
class ProductFormDialog : public FormDialog<ProductDialogResult> {
    Q_OBJECT

public:
    static constexpr int dialogWidth = 650;
    using Field = ProductForm::Field;

    // Checks every shown field; with a message under each failing one nothing is offered,
    // otherwise the result is.
    void submit();
    // Asks the server for an internal barcode; a failure leaves the field as it was (the
    // controller has stored its text for the banner).
    QCoro::Task<void> generateBarcode();
    // Lets the user choose a picture file and normalises it; a failure shows in the picture card
    // and keeps the picture chosen before.
    QCoro::Task<void> chooseImage();
    void removeImage();

    bool isEditing() const { return edited_.has_value(); }
    const ProductForm& form() const { return form_; }
    bool isProcessingImage() const { return processing_; }
    bool isGeneratingBarcode() const { return generating_; }
    const std::optional<ProductImagePayload>& chosenImage() const { return chosen_; }
    bool isRemovalRequested() const { return removalRequested_; }
    const std::optional<QString>& imageError() const { return imageError_; }

    AppTextField* field(Field field) const;
    BarcodeField* barcodeField() const { return barcode_; }
    WeightedProductEditor* weightEditor() const { return weights_; }
    ProductImageEditor* imageEditor() const { return picture_; }
    SwitchTile* expirySwitch() const { return expiry_; }
    // Null in the add dialog.
    SwitchTile* activeSwitch() const { return active_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // `edited` is the product being changed, none for a new one.
    ProductFormDialog(AppController& controller, std::optional<Product> edited,
                      QWidget* parent = nullptr);

private:
    void bind(AppTextField* field, Field which);
    // Shows the form's values in the widgets after a rule changed them.
    void showForm();
    void showPicture();
    void updateButtons();

    AppController& controller_;
    std::optional<Product> edited_;
    ProductForm form_;
    std::optional<ProductImagePayload> chosen_;
    QImage chosenPreview_;
    bool removalRequested_ = false;
    bool processing_ = false;
    bool generating_ = false;
    std::optional<QString> imageError_;

    QMap<Field, AppTextField*> fields_;
    ProductImageEditor* picture_ = nullptr;
    BarcodeField* barcode_ = nullptr;
    WeightedProductEditor* weights_ = nullptr;
    SwitchTile* expiry_ = nullptr;
    SwitchTile* active_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

// "إضافة منتج": a new product, over the controller's scale profiles.
class AddProductDialog : public ProductFormDialog {
    Q_OBJECT

public:
    explicit AddProductDialog(AppController& controller, QWidget* parent = nullptr);
};

// "تعديل المنتج": the product as it was when the dialog opened. How it is sold and whether it
// tracks expiry may change only while its stock is exactly 0.
class EditProductDialog : public ProductFormDialog {
    Q_OBJECT

public:
    EditProductDialog(AppController& controller, const Product& product, QWidget* parent = nullptr);

    // A stock that is not a number counts as not zero.
    static bool stockIsZero(const Product& product) { return product.stockQuantity == 0; }
};
