#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/pos_shortcuts.h"
#include "models/product.h"
#include "widgets/controller_page.h"

class AppController;
class AppPageHeader;
class AppStatCard;
class AppTextField;
class CartPanel;
class ProductsGrid;
class QBoxLayout;
class ElidedLabel;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class SearchDebounce;
class StatusPill;

// The till's working page: the cart and cash state, the scan and search field, the product
// grid and the cart panel. It owns no business data; it follows the controller.
//
// It is a ControllerPage, not a BackOfficePage: its column is its own (a compact page is laid
// out to the window's height, and its margins and gaps follow the layout chosen), the cart
// strip stands under the scroll area, and as the page a till opens on it is made whole at once.
class PosPage : public ControllerPage {
    Q_OBJECT

public:
    static constexpr int searchDebounceMs = 300;
    static constexpr int wideBreakpoint = 1040;
    static constexpr int narrowBreakpoint = 600;
    static constexpr int statRowBreakpoint = 700;
    static constexpr int cashCardRowBreakpoint = 620;
    static constexpr int rowCartWidth = 400;
    static constexpr int rowGap = 14;
    static constexpr int columnCartHeight = 330;
    static constexpr int columnGap = 12;
    static constexpr int cartStripHeight = 78;
    // The cart beside the grid leaves the grid at least two cards' room.
    static constexpr int rowGridMinimumWidth = 420;
    // What the cart beside the grid needs of the height: header, buttons, a line and the total.
    static constexpr int rowCartMinimumHeight = 330;
    // A page lower than this (on a till screen of 768 or 800 lines) gets the compact header,
    // leaving the height to the cart's lines.
    static constexpr int compactHeaderBelowHeight = 720;

    // The cart beside the grid, under it, or behind a strip that opens it in a sheet.
    enum class WorkingLayout { row, column, strip };
    // What the layout is chosen from, in pixels; heights without the gaps between them.
    struct LayoutMeasures {
        int width = 0;   // available to the content, inside the page's margins
        int height = 0;  // the page's visible height
        // The header, and the closed-cash card while it is shown.
        int topHeight = 0;
        int topItems = 1;
        int scanHeight = 0;
        // The statistic cards, which a compact page leaves out.
        int statsHeight = 0;
        // The grid's title and hint: stacked on a full page, side by side on a compact one.
        int titleHeight = 0;
        int hintHeight = 0;
    };
    struct LayoutChoice {
        WorkingLayout layout = WorkingLayout::row;
        // Statistic cards left out and the grid's title beside its hint, so that the working
        // area gets the height; with the cart beside the grid, the scan card moves over the
        // grid and the cart takes the whole height under the header.
        bool compact = false;
        bool operator==(const LayoutChoice&) const = default;
    };
    // By width first; where the height is too short for the cart under the grid, the cart
    // beside it (or the strip), and a compact page where the full one does not fit.
    static LayoutChoice chooseLayout(const LayoutMeasures& measures);

    PosPage(AppController& controller, std::function<void()> onOpenCash, QWidget* parent = nullptr);
    ~PosPage() override;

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
    WorkingLayout workingLayout() const { return layout_.layout; }
    bool isCompact() const { return layout_.compact; }
    // The measures the current layout was chosen from.
    LayoutMeasures layoutMeasures() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateFromController() override;
    void controllerChanged() override;

private:
    bool isShown() const;
    bool cashOpen() const;
    // A cart to sell or park: not empty, with the cash open and no action running.
    bool cartChangeable() const;
    void updateLayout();
    void applyWorkingLayout(WorkingLayout layout);
    void clearScanField();

    std::function<void()> onOpenCash_;
    AppPageHeader* header_ = nullptr;
    StatusPill* linesPill_ = nullptr;
    StatusPill* valuePill_ = nullptr;
    StatusPill* productsPill_ = nullptr;
    QWidget* closedCashCard_ = nullptr;
    QBoxLayout* closedCashLayout_ = nullptr;
    QVBoxLayout* pageColumn_ = nullptr;
    QVBoxLayout* productsColumn_ = nullptr;
    QWidget* scanCard_ = nullptr;
    QBoxLayout* headingLayout_ = nullptr;
    QLabel* productsTitle_ = nullptr;
    QPushButton* openCashButton_ = nullptr;
    AppTextField* scanField_ = nullptr;
    QWidget* statsRow_ = nullptr;
    QBoxLayout* statsLayout_ = nullptr;
    AppStatCard* valueCard_ = nullptr;
    AppStatCard* linesCard_ = nullptr;
    AppStatCard* cashCard_ = nullptr;
    QWidget* workingArea_ = nullptr;
    QWidget* productsBlock_ = nullptr;
    ElidedLabel* productsHint_ = nullptr;
    ProductsGrid* grid_ = nullptr;
    CartPanel* cartPanel_ = nullptr;
    QWidget* cartStrip_ = nullptr;
    QLabel* stripBadge_ = nullptr;
    QLabel* stripValue_ = nullptr;
    SearchDebounce* searchDebounce_ = nullptr;
    std::optional<LayoutChoice> applied_;
    LayoutChoice layout_;
    bool layoutCashOpen_ = false;
    bool focusedOnce_ = false;
};
