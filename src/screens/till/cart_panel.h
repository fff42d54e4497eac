#pragma once

#include "models/cart_line.h"
#include "widgets/app_ui.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppController;
class QAbstractButton;
class QBoxLayout;
class ElidedLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QTimer;

// One cart line: name, type pills, price detail, quantity buttons and the line total. Its
// buttons act on the line it shows, through the controller's cart rules, and never depend on
// the cash session or the busy flag. Compact, it takes two rows: the name with the total, then
// the pills, the detail and the quantity buttons; a weighed line too long for that row (a till
// screen's cart) shows its source pill, its whole detail (the quantity and the price per
// kilogram) and, unless it comes from a scale label, the quantity buttons.
class CartLineTile : public QWidget {
    Q_OBJECT

public:
    CartLineTile(AppController& controller, CartLinePtr line, QWidget* parent = nullptr);

    const CartLinePtr& line() const { return line_; }
    // Shows another line: the panel keeps the tiles of lines that went for the lines to come.
    void setLine(CartLinePtr line);
    // Re-reads the line, which the controller edits in place; a line that reads as it did
    // when last shown changes nothing.
    void refresh();

    QAbstractButton* increaseButton() const { return increase_; }
    QAbstractButton* decreaseButton() const { return decrease_; }
    QAbstractButton* removeButton() const { return remove_; }
    QString nameText() const;
    QStringList pillTexts() const;
    QString detailText() const;
    QString quantityText() const;
    QString totalText() const;

    static QString detailText(const CartLine& line);
    static QString quantityText(const CartLine& line);

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    // Whether the second row of a compact tile holds all its parts at the tile's width.
    bool secondRowFits() const;
    // Which parts the second row shows: a compact weighed line short of room keeps its detail
    // whole and leaves out what the detail repeats.
    void showSecondRow();

    AppController& controller_;
    CartLinePtr line_;
    // The line as last shown.
    std::optional<CartLine> shown_;
    ElidedLabel* name_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    TintedPill* modePill_ = nullptr;
    TintedPill* sourcePill_ = nullptr;
    ElidedLabel* detail_ = nullptr;
    QAbstractButton* increase_ = nullptr;
    QLabel* quantity_ = nullptr;
    QAbstractButton* decrease_ = nullptr;
    QWidget* totalBox_ = nullptr;
    QLabel* total_ = nullptr;
    bool compact_ = false;
    // The tile's rows, top to bottom.
    QVBoxLayout* column_ = nullptr;
    QList<QHBoxLayout*> rows_;
};

// The till's cart beside the product grid (or in the bottom sheet of narrow windows): the
// lines, the suspended-cart, suspend and clear buttons, the total and the checkout button.
// Made once; it follows the controller's notifications, keeping a tile per line so that focus
// and scroll position survive. A line that comes takes a tile kept from a line that went, or
// the spare one made while the till stood idle, so that a scan builds no widget. Checkout,
// suspend and the suspended-cart list are the page's to run: the panel only signals them.
class CartPanel : public AppCard {
    Q_OBJECT

public:
    // A card lower than this, and at least so wide, sets header and buttons side by side, and
    // the total beside the checkout button.
    static constexpr int compactBelowHeight = 460;
    static constexpr int compactFromWidth = 560;
    // A narrower card lower than this (beside the grid on a till screen) keeps its parts
    // closer and its lines on two rows, so that three of them show beside the total.
    static constexpr int tightBelowHeight = 640;

    explicit CartPanel(AppController& controller, QWidget* parent = nullptr);

    QPushButton* suspendedCartsButton() const { return suspended_; }
    QPushButton* suspendButton() const { return suspend_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* checkoutButton() const { return checkout_; }
    // The count on the suspended-carts button; empty while it is hidden.
    QString badgeText() const;
    QString summaryText() const;
    QString totalText() const;
    bool showsEmptyState() const;
    AppEmptyState* emptyState() const { return empty_; }
    QScrollArea* linesArea() const { return scroll_; }
    // The tiles in cart order.
    QList<CartLineTile*> tiles() const;
    // Hidden tiles waiting for lines to come.
    int spareTileCount() const { return int(spares_.size()); }
    static constexpr int keptSpareTiles = 6;
    // How long after its last spare went the panel makes the next one.
    static constexpr int spareDelayMs = 250;

    bool isCompact() const;
    bool isTight() const { return tight_; }

    // Re-reads the controller; connected to its changed() signal.
    void refresh();

signals:
    void checkoutRequested();
    void suspendRequested();
    void openSuspendedRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppController& controller_;
    bool compact_ = false;
    bool tight_ = false;
    QVBoxLayout* column_ = nullptr;
    QBoxLayout* top_ = nullptr;
    QBoxLayout* totalLayout_ = nullptr;
    ElidedLabel* summary_ = nullptr;
    QPushButton* suspended_ = nullptr;
    QPushButton* suspend_ = nullptr;
    QPushButton* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyCover_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* checkout_ = nullptr;
    // Puts the tiles in the layout in this order, moving only those out of place.
    void placeTiles(const QList<CartLineTile*>& order);
    CartLineTile* takeTile(const CartLinePtr& line);
    // Made a moment after the last spare was taken, while the till is likely idle.
    void makeSpare();

    QHash<const CartLine*, CartLineTile*> tiles_;
    QList<CartLineTile*> order_;
    QList<CartLineTile*> spares_;
    QTimer* spareTimer_ = nullptr;
};
