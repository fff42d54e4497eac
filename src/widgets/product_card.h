#pragma once

#include "api/product_picture.h"
#include "models/product.h"
#include "widgets/app_ui.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppController;
class ElidedLabel;
class ProductImageView;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class TintedPanel;
class VirtualTileList;

// One product of the sale page's grid: picture, type, name, code, price and stock, and the one
// action of adding it. The card decides nothing beyond its own look: the owner's tap-enabled
// flag and its handling of tapped() do the rest.
class ProductCard : public AppCard {
    Q_OBJECT

public:
    explicit ProductCard(QWidget* parent = nullptr);

    // Shows another product (or the same one with new data) without rebuilding the card.
    void setProduct(const Product& product, const std::optional<ProductPicture>& picture);
    const Product& product() const { return product_; }

    // The grid's flag: cards may be tapped (the sale page passes "cash session open").
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return tapEnabled_; }
    // Tap enabled and the product not out of stock.
    bool isTappable() const;

    static bool isOutOfStock(const Product& product);
    // Tracked and at or under its minimum; an out-of-stock product is low as well.
    static bool isLowStock(const Product& product);
    static QColor accentColor(const Product& product);
    static QColor statusColor(const Product& product);
    static QString stockText(const Product& product);
    // The barcode, or the SKU when the barcode is missing or empty.
    static QString codeText(const Product& product);

    ProductImageView* imageView() const { return image_; }
    QPushButton* actionButton() const { return button_; }
    QWidget* typeTag() const;
    QWidget* lowStockTag() const;
    QString nameText() const;
    QString priceText() const;
    QString shownStockText() const;
    QString shownCodeText() const;
    QColor shownStatusColor() const;
    // The icon beside the stock text: "warning_amber" or "inventory_2".
    QString stockIconName() const { return stockIcon_; }

signals:
    // A tap on the card or a press of its button while tappable.
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void updateTappable();

    Product product_;
    bool tapEnabled_ = true;
    bool pressed_ = false;
    bool hasProduct_ = false;
    QString stockIcon_;

    ProductImageView* image_ = nullptr;
    TintedPill* typeTag_ = nullptr;
    QWidget* lowTag_ = nullptr;
    QWidget* name_ = nullptr;
    ElidedLabel* code_ = nullptr;
    TintedPanel* priceBox_ = nullptr;
    QLabel* priceIcon_ = nullptr;
    ElidedLabel* price_ = nullptr;
    TintedPanel* stockBar_ = nullptr;
    QLabel* stockIconLabel_ = nullptr;
    ElidedLabel* stock_ = nullptr;
    QPushButton* button_ = nullptr;
};

// The products of the current search as a scrolling grid of cards, laid out by the grid's own
// width. It follows the controller: on every notification it updates the cards it has (cards
// are kept and reused, only those in view exist), so focus and scroll position survive.
class ProductsGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;

    struct Metrics {
        int columns;
        int tileHeight;
    };
    // 4 columns of 318 from 1050, 3 of 310 from 720, else 2 of 296.
    static Metrics metricsFor(int width);

    explicit ProductsGrid(AppController& controller, QWidget* parent = nullptr);

    // The sale page passes true exactly while a cash session is open.
    void setCardsEnabled(bool enabled);
    bool cardsEnabled() const { return cardsEnabled_; }

    // The active products of the controller's list, in its order.
    const QList<Product>& shownProducts() const { return shown_; }
    bool showsEmptyState() const;
    Metrics metrics() const { return metricsFor(width()); }

    // Cards that exist now (those in view and just around it), in product order.
    QList<ProductCard*> cards() const;
    ProductCard* cardFor(qint64 productId) const;
    QScrollArea* scrollArea() const;
    AppEmptyState* emptyState() const { return empty_; }

    // Re-reads the controller; connected to its changed() signal.
    void refresh();

signals:
    void productSelected(const Product& product);

private:
    void bindCard(ProductCard* card, int index);

    AppController& controller_;
    bool cardsEnabled_ = true;
    QList<Product> shown_;
    QStackedLayout* stack_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};
