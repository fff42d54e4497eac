/*
 * Declares the till page widget: its search delay and width thresholds, the actions it runs
 * (mostly as coroutines), and the child widgets it keeps pointers to.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/pos_shortcuts.h"
#include "models/product.h"

class AppController;
class AppPageHeader;
class AppStatCard;
class AppTextField;
class CartPanel;
class ProductsGrid;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class SearchDebounce;
class StatusPill;

// The till's working page: the cart and cash state, the scan and search field, the product
// grid and the cart panel. It owns no business data; it follows the controller.
class PosPage : public QWidget {
    Q_OBJECT

public:
    // Milliseconds that typing waits before the scheduled search starts; isSearchPending is true
    // during this wait.
    static constexpr int searchDebounceMs = 300;
    // Width thresholds. As the values stand they are ordered wide 1040, statRow 700, cashCardRow
    // 620, narrow 600.
    static constexpr int wideBreakpoint = 1040;
    static constexpr int narrowBreakpoint = 600;
    static constexpr int statRowBreakpoint = 700;
    static constexpr int cashCardRowBreakpoint = 620;

    PosPage(AppController& controller, std::function<void()> onOpenCash, QWidget* parent = nullptr);
    ~PosPage() override;

    // The coroutines take their arguments by value, so the text and the product stay valid across
    // each suspension inside them.
    QCoro::Task<void> processBarcode(QString text);
    QCoro::Task<void> addProductToCart(Product product);
    void search(const QString& text);
    QCoro::Task<void> completeSale();
    QCoro::Task<void> suspendCart();
    QCoro::Task<void> openSuspendedCarts();
    QCoro::Task<void> openMobileCart();
    void focusSearch();
    void runShortcut(PosShortcutAction action);

    AppTextField* scanField() const { return scanField_; }
    // A search scheduled by typing that has not started yet.
    bool isSearchPending() const;
    // 0 wide (row), 1 medium (column), 2 narrow (grid with a cart strip).
    int workingLayout() const { return workingLayout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isShown() const;
    bool cashOpen() const;
    void updateFromController();
    void updateLayoutForWidth();
    void clearScanField();

    // Held by reference, so the controller must outlive the page.
    AppController& controller_;
    // Kept for the page's whole life; the page does not open the cash itself.
    std::function<void()> onOpenCash_;
    AppPageHeader* header_ = nullptr;
    StatusPill* linesPill_ = nullptr;
    StatusPill* valuePill_ = nullptr;
    StatusPill* productsPill_ = nullptr;
    QWidget* closedCashCard_ = nullptr;
    QBoxLayout* closedCashLayout_ = nullptr;
    QPushButton* openCashButton_ = nullptr;
    AppTextField* scanField_ = nullptr;
    QWidget* statsRow_ = nullptr;
    QBoxLayout* statsLayout_ = nullptr;
    AppStatCard* valueCard_ = nullptr;
    AppStatCard* linesCard_ = nullptr;
    AppStatCard* cashCard_ = nullptr;
    QWidget* workingArea_ = nullptr;
    QWidget* productsBlock_ = nullptr;
    QLabel* productsHint_ = nullptr;
    ProductsGrid* grid_ = nullptr;
    CartPanel* cartPanel_ = nullptr;
    QWidget* cartStrip_ = nullptr;
    QLabel* stripBadge_ = nullptr;
    QLabel* stripValue_ = nullptr;
    SearchDebounce* searchDebounce_ = nullptr;
    // -1 means no layout chosen yet. It matches none of the three values that workingLayout
    // documents, so the first width check always counts as a change.
    int workingLayout_ = -1;
    bool focusedOnce_ = false;
};
