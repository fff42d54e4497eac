#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "api/product_picture.h"
#include "models/product.h"
#include "models/product_form.h"
#include "widgets/back_office_page.h"
#include "widgets/tappable_row.h"

class AppController;
class AppEmptyState;
class DialogLookUp;
class ElidedLabel;
class ProductImageView;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class SearchField;
class VirtualTileList;

// One product of the products page: picture, name (grey when inactive), the code and stock
// line, the price, the label button and, for those who may edit, the edit mark.
class ProductRowTile : public TappableRow {
    Q_OBJECT

public:
    static constexpr int tileHeight = 76;

    explicit ProductRowTile(QWidget* parent = nullptr);

    struct Look {
        bool mayEdit = false;   // may edit the catalogue: the edit mark shows and a tap edits
        bool busy = false;      // an action runs: the label button waits
        bool firstRow = false;  // no divider above the first row
    };
    // Shows another product, or the same one with new data, without rebuilding the tile.
    void setProduct(const Product& product, const std::optional<ProductPicture>& picture,
                    const Look& look);
    const Product& product() const { return product_; }

    // "SKU  •  المخزون 12.0 قطعة", then the expiry and inactive marks.
    static QString detailsLine(const Product& product);

    ProductImageView* imageView() const { return image_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* detailsLabel() const { return details_; }
    QLabel* priceLabel() const { return price_; }
    // Null when the product has no barcode to print.
    QToolButton* labelButton() const;
    bool showsEditMark() const;

signals:
    void labelsRequested();

private:
    Product product_;
    bool hasProduct_ = false;
    Look look_;
    ProductImageView* image_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* details_ = nullptr;
    QLabel* price_ = nullptr;
    QToolButton* label_ = nullptr;
    QLabel* edit_ = nullptr;
};

// The catalogue page ("المنتجات"): the controller's product list (the last search, shared with
// the sale page), a search with its 300 ms pause, and the ways to a new product, an edit, the
// barcode labels and the bulk import. Only the back-office roles change the catalogue. The page
// keeps no product data; it follows the controller.
class ProductsPage : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int searchDebounceMs = 300;

    explicit ProductsPage(AppController& controller, QWidget* parent = nullptr);
    ~ProductsPage() override;

    // The three flows; each completes without raising a failure (the controller keeps it for
    // the banner).
    QCoro::Task<void> addProduct();
    QCoro::Task<void> editProduct(Product product);
    void printLabels(const Product& product);

    // The sale price and " دج"; a weighed product adds " / ", the price basis and its unit.
    static QString productPriceLabel(const Product& product);

    // The administrator, the manager and the stock manager; a cashier, or a role the client
    // does not know, may search and print labels only.
    bool mayEditCatalogue() const;
    QPushButton* importButton() const { return import_; }
    QPushButton* newProductButton() const { return new_; }
    SearchField* searchField() const { return search_; }
    bool showsEmptyState() const;
    AppEmptyState* emptyState() const { return empty_; }
    VirtualTileList* list() const { return list_; }
    // Tiles that exist now (those in view and just around them), in list order.
    QList<ProductRowTile*> tiles() const;
    ProductRowTile* tileFor(qint64 productId) const;
    bool isSearchPending() const;

signals:
    // The label button of a product with a barcode: the barcode label dialog answers it.
    void labelPrintRequested(const Product& product);
    // "استيراد جماعي": the bulk import page answers it.
    void bulkImportRequested();

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;

private:
    // Loads the scale profiles, then saves a new product (none given) or the edited one
    // through its dialog; nothing opens when the load failed or the page is no longer shown,
    // nor for a press or a tap while the profiles are loading.
    QCoro::Task<void> saveProduct(std::optional<Product> edited);
    void bindTile(ProductRowTile* tile, int index);
    void tileTapped(const Product& product);

    QList<Product> products_;
    QPushButton* import_ = nullptr;
    QPushButton* new_ = nullptr;
    DialogLookUp* profilesLookUp_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};
