#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/purchase.h"
#include "models/supplier.h"
#include "widgets/app_dialog.h"
#include "widgets/product_picker.h"

class AppTextField;
class OptionDropdown;
class QLabel;
class QPushButton;
class QStackedWidget;
class VirtualTileList;

// Where one supplier invoice is entered: the supplier and its invoice number, lines of a
// product, a quantity, a unit cost and, for expiry-tracked products, a batch and its expiry
// date, an optional note and the total. It offers a PurchaseDraft; apart from the product
// picker's pages it sends nothing.
class PurchaseDialog : public FormDialog<PurchaseDraft> {
    Q_OBJECT

public:
    static constexpr int contentWidth = 760;
    static constexpr int contentHeight = 560;

    // `suppliers` are the active ones (never empty); `firstProduct` starts the entry; the loader
    // pages through the whole catalogue.
    PurchaseDialog(QList<Supplier> suppliers, Product firstProduct, ProductPageLoader loadPage,
                   QWidget* parent = nullptr);

    // What picking a product or a supplier does.
    void chooseProduct(const Product& product);
    void chooseSupplier(qint64 supplierId);
    // Checks the entry and appends it as a line, or shows why not.
    void addLine();
    void removeLine(int index);
    // The expiry date picker of the entry, and what a choice in it does.
    QCoro::Task<void> chooseExpiryDate();
    void setExpiryDate(const std::optional<QDate>& date);
    // Offers the draft; does nothing without lines.
    void submit();

    const QList<PurchaseLineDraft>& lines() const { return lines_; }
    double total() const { return purchaseTotal(lines_); }
    const Supplier& supplier() const { return supplier_; }
    const Product& entryProduct() const { return product_; }
    const std::optional<QDate>& expiryDate() const { return expiryDate_; }
    QString errorText() const;

    OptionDropdown* supplierField() const { return supplierField_; }
    AppTextField* invoiceField() const { return invoiceField_; }
    ProductPickerField* productField() const { return productField_; }
    AppTextField* quantityField() const { return quantityField_; }
    AppTextField* unitCostField() const { return unitCostField_; }
    AppTextField* batchField() const { return batchField_; }
    QPushButton* expiryButton() const { return expiryButton_; }
    QWidget* expiryRow() const { return expiryRow_; }
    QPushButton* addLineButton() const { return addLineButton_; }
    VirtualTileList* lineList() const { return lineList_; }
    AppTextField* noteField() const { return noteField_; }
    QLabel* totalLabel() const { return totalLabel_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

private:
    QWidget* buildEntry(ProductPageLoader loadPage);
    QWidget* buildLines();
    void showEntryProduct();
    void showLines();
    void setError(const QString& text);

    QList<Supplier> suppliers_;
    Supplier supplier_;
    Product product_;
    std::optional<QDate> expiryDate_;
    QList<PurchaseLineDraft> lines_;

    OptionDropdown* supplierField_ = nullptr;
    AppTextField* invoiceField_ = nullptr;
    ProductPickerField* productField_ = nullptr;
    AppTextField* quantityField_ = nullptr;
    AppTextField* unitCostField_ = nullptr;
    AppTextField* batchField_ = nullptr;
    QPushButton* expiryButton_ = nullptr;
    QWidget* expiryRow_ = nullptr;
    QPushButton* addLineButton_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedWidget* linesArea_ = nullptr;
    VirtualTileList* lineList_ = nullptr;
    AppTextField* noteField_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
