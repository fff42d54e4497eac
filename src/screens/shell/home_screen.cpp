/*
 * Builds the main screen shown after sign-in: a title bar with till and cash status, an error
 * banner, a page area, and navigation shown as a side panel or as a bottom bar depending on the
 * window's width. Destinations come from one static table, filtered by the signed-in role; both
 * navigation rows, the icon pairs and the page stack share that filtered list's indices, and
 * pageAt makes each page the first time it is shown. Every controller change runs
 * updateFromController, which repaints the status, banner, stale marker and account menu.
 * selectDestination drives navigation and refreshes the shown page's section, which also happens
 * on a timer, on activation and once after the first frame, whenever canRefresh allows it.
 */
#include "screens/shell/home_screen.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/app_controller.h"
#include "app/operations_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "models/session.h"
#include "screens/catalogue/barcode_label_dialog.h"
#include "screens/administration/cash_movements_page.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/administration/devices_page.h"
#include "screens/stock/expiry_page.h"
#include "screens/stock/inventory_page.h"
#include "screens/till/open_cash_dialog.h"
#include "screens/operations/operations_page.h"
#include "screens/till/pos_page.h"
#include "screens/product_import/product_bulk_import_page.h"
#include "screens/catalogue/products_page.h"
#include "screens/purchasing/purchases_page.h"
#include "screens/administration/registers_page.h"
#include "screens/reports/reports_page.h"
#include "screens/sales_records/sales_history_page.h"
#include "screens/catalogue/scale_barcode_profiles_page.h"
#include "screens/purchasing/suppliers_page.h"
#include "screens/administration/users_page.h"
#include "theme/app_icons.h"
#include "widgets/app_lifecycle.h"
#include "widgets/app_ui.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_seam.h"
#include "changes/change_operation.h"
#include "widgets/fire_and_forget.h"
#include "widgets/menu_button.h"
#include "widgets/transparent_scroll.h"
#include "screens/till/pos_shortcut_filter.h"

namespace {

// The role questions by the short names the table reads.
bool everyRole(UserRole) {
    // Returns true for any role, including the value-initialised role used when there is no
    // session, so a row using it is listed for everyone.
    return true;
}
// Each alias is a UserRoles check that the table stores as a row's visibility test;
// destinationsFor runs it against the signed-in role through shownTo.
constexpr auto notStockManager = UserRoles::canSell;
constexpr auto salesStaff = UserRoles::looksBackAtSales;
constexpr auto backOffice = UserRoles::worksInBackOffice;
constexpr auto administrator = UserRoles::isAdministrator;
constexpr auto managers = UserRoles::managesShop;

// A destination's page made with the controller alone.
template <typename Page>
QWidget* pageOf(AppController& controller, HomeScreen&) {
    // Ignores the home screen and takes only the controller; it exists to match the factory
    // signature of the rows that do need the home screen, the sale and products pages.
    return new Page(controller);
}

// Fast at first, settling at the end (the cubic Bézier 0, 0, 0.58, 1).
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Starts at (0,0) and ends at (1,1), with control points (0,0) and (0.58,1): the curve rises
    // steeply at first and flattens at the end. The side list's scroll animation uses it.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The table of destinations, each with its page's factory.
const QList<HomeDestination>& allDestinations() {
    using S = DesktopRefreshSection;
    // A function-local static, built on the first call. destinationsFor keeps pointers to these
    // entries, so they must keep their addresses for the program's life. Row order is the order of
    // both navigation rows.
    static const QList<HomeDestination> table = {
        {"المبيعات", "shopping_cart_checkout_outlined", "shopping_cart_checkout", S::pointOfSale,
         notStockManager,
         [](AppController& controller, HomeScreen& home) -> QWidget* {
             // The sale page gets a callback that opens the cash dialog through the home screen.
             // The lambda captures the home screen by reference, so the page relies on it staying
             // alive; the page lives in the home screen's stack.
             auto* page = new PosPage(controller, [&home] { fireAndForget(home.openCash()); });
             return page;
         }},
        {"سجل البيع", "history_outlined", "history", S::salesHistory, salesStaff,
         pageOf<SalesHistoryPage>},
        {"المنتجات", "inventory_2_outlined", "inventory_2", S::products, everyRole,
         [](AppController& controller, HomeScreen& home) -> QWidget* {
             auto* page = new ProductsPage(controller);
             // The label button opens the barcode label dialog over the page.
             QObject::connect(
                 page, &ProductsPage::labelPrintRequested, page, [page](const Product& product) {
                     // The dialog is parented to the page's window and started without waiting, so
                     // the signal handler returns at once.
                     fireAndForget(showOnce(
                         DialogSeam::make<BarcodeLabelDialog>(product, page->window())));
                 });
             // The bulk import button opens the import as a full page over the home screen.
             QObject::connect(page, &ProductsPage::bulkImportRequested, &home,
                              [&controller, &home] {
                                  // Each request makes a new import page. It deletes itself when
                                  // it asks to close, and pushPage deletes it at once if another
                                  // pushed page already covers the screen.
                                  auto* import = new ProductBulkImportPage(controller);
                                  QObject::connect(import, &ProductBulkImportPage::closeRequested,
                                                   import, &QObject::deleteLater);
                                  home.pushPage(import);
                              });
             return page;
         }},
        {"الموازين والباركود", "scale_outlined", "scale", S::scaleBarcodeProfiles, backOffice,
         pageOf<ScaleBarcodeProfilesPage>},
        {"الموردون", "local_shipping_outlined", "local_shipping", S::suppliers, backOffice,
         pageOf<SuppliersPage>},
        {"المشتريات", "receipt_long_outlined", "receipt_long", S::purchases, backOffice,
         pageOf<PurchasesPage>},
        {"الجرد", "fact_check_outlined", "fact_check", S::inventory, backOffice,
         pageOf<InventoryPage>},
        {"الصلاحية والتالف", "event_busy_outlined", "event_busy", S::expiry, backOffice,
         pageOf<ExpiryPage>},
        {"الأجهزة الموثوقة", "verified_user_outlined", "verified_user", S::devices, administrator,
         pageOf<DevicesPage>},
        {"صحة النظام والنسخ", "health_and_safety_outlined", "health_and_safety", S::operations,
         administrator, pageOf<OperationsPage>},
        {"المستخدمون", "manage_accounts_outlined", "manage_accounts", S::users, administrator,
         pageOf<UsersPage>},
        {"الكاشيات", "point_of_sale_outlined", "point_of_sale", S::registers, administrator,
         pageOf<RegistersPage>},
        {"حركات الصندوق", "account_balance_wallet_outlined", "account_balance_wallet",
         S::cashMovements, managers, pageOf<CashMovementsPage>},
        {"التقارير", "bar_chart_outlined", "bar_chart", S::reports, managers, pageOf<ReportsPage>},
    };
    return table;
}

// The dark side panel: from panel (top right) to ink (bottom left), gold border.
AppPaint::Look sidePanelLook() {
    return {.fill = AppTheme::panel,
            .fadeTo = AppTheme::ink,
            .diagonal = true,
            .border = AppTheme::withAlpha(AppTheme::gold, 0.45),
            .fillUnderBorder = false,
            .radius = 20};
}

// The page area fades from the home body's top colour to the page background, with corners of 28
// units.
AppPaint::Look pageAreaLook() {
    return {.fill = AppTheme::homeBodyTop, .fadeTo = AppTheme::pageBackground, .radius = 28};
}

// A side entry's icon in its 38-square tile: the filled form in gold on a gold tint when the
// entry is shown, the outlined form in dimmed white otherwise. Made once per entry and state.
QIcon navigationTileIcon(const HomeDestination& destination, bool shown) {
    // The pixmap is sized in device pixels and then tagged with the ratio, so the icon stays sharp
    // on dense screens: at ratio 2, a tile n units wide is drawn on 2n by 2n pixels.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(HomeScreen::navigationTileSize, HomeScreen::navigationTileSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown ? AppTheme::withAlpha(AppTheme::gold, 0.18)
                           : AppTheme::withAlpha(AppTheme::white, 0.06));
    // Because the ratio is set on the pixmap, painting uses logical units, and this rectangle is
    // the unscaled tile.
    const QRectF tile(0, 0, HomeScreen::navigationTileSize, HomeScreen::navigationTileSize);
    painter.drawRoundedRect(tile, 12, 12);
    // The glyph is inset 8 units from each edge of the tile; only its form and colour change with
    // the shown state.
    AppIcons::paint(painter, tile.adjusted(8, 8, -8, -8),
                    shown ? destination.selectedIcon : destination.icon,
                    shown ? AppTheme::gold : AppTheme::withAlpha(AppTheme::white, 0.7));
    return QIcon(pixmap);
}

// Matched by object name, so it styles only the side entries and leaves the bottom items alone.
// Checked entries get the gold tint and border, and hover tints only the unchecked ones.
const QString navigationStyle = QStringLiteral(
    "QToolButton#navigationItem { text-align: right; color: rgba(255,255,255,0.72);"
    " font-weight: 600; border: 1px solid transparent; border-radius: 14px; padding: 8px 10px; }"
    "QToolButton#navigationItem:checked { color: white; font-weight: 800;"
    " background: rgba(199,164,98,0.16); border: 1px solid rgba(199,164,98,0.7); }"
    "QToolButton#navigationItem:hover:!checked { background: rgba(255,255,255,0.06); }");

}  // namespace

// Keeps table order. The pointers point into the static table, so they stay valid for as long as
// the screen keeps them.
QList<const HomeDestination*> HomeScreen::destinationsFor(UserRole role) {
    QList<const HomeDestination*> shown;
    for (const HomeDestination& destination : allDestinations()) {
        if (destination.shownTo(role)) {
            shown.push_back(&destination);
        }
    }
    return shown;
}

QString HomeScreen::roleLabel(UserRole role) {
    return userRoleLabel(role);
}

HomeScreen::HomeScreen(AppController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("homeScreen"));
    // Restores that ended before this login are not news.
    toldRestoreEnds_ = controller_.operations().restoreEndsSeen();
    // Without a session the role is value-initialised, and the list holds whatever that role is
    // shown.
    const UserRole role = controller_.session() ? controller_.session()->role : UserRole{};
    // Filtered once. The navigation items, chevrons, icon pairs, bottom items and stack
    // placeholders that follow all use this list's indices for the screen's lifetime.
    destinations_ = destinationsFor(role);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("homeContent"));
    frame->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitleBar(column);
    buildBody(column);

    // The banner is read out once the turn of the event loop that changed it is over: a
    // failure taken back within it (a change's own, which its dialog tells) is never read.
    bannerAnnouncement_ = new QTimer(this);
    // A single-shot timer with a zero interval: updateBanner restarts it on every change, so
    // several changes within one event-loop turn produce one reading, of the final text. Text that
    // is empty by the timeout is not read at all.
    bannerAnnouncement_->setSingleShot(true);
    bannerAnnouncement_->setInterval(0);
    connect(bannerAnnouncement_, &QTimer::timeout, this, [this] {
        if (!shownBanner_.isEmpty()) {
            AppNotice::announce(errorBanner_, shownBanner_);
        }
    });

    // Connected only after every widget exists, because updateFromController writes to the pills,
    // the banner, the stale marker and the account menu.
    connect(&controller_, &AppController::changed, this, &HomeScreen::updateFromController);
    updateFromController();
    // The navigation follows the chosen destination, not the controller's notifications.
    updateNavigation();
    // Chooses the side panel or the bottom bar for the starting width; resizeEvent repeats this on
    // every resize.
    updateLayoutForWidth();

    // Sale keys act only on the shown sale page with nothing covering the frame; a stock
    // manager has no sale page at all.
    auto* filter = new PosShortcutFilter(this);
    // posPage_ stays null until the sale destination's page is first made, so the condition is
    // false until then and for roles that never get that page.
    filter->setCondition([this] {
        return posPage_ && stack_->currentWidget() == posPage_ && isVisible() &&
               !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    });
    connect(filter, &PosShortcutFilter::triggered, this,
            [this](PosShortcutAction action) { posPage_->runShortcut(action); });
    // Installed on the whole application, so it sees keys wherever focus is; the condition above
    // limits when they act.
    filter->installOnApplication();

    // Ticks every refreshIntervalMs; a tick does nothing whenever canRefresh refuses.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(refreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this,
            [this] { fireAndForget(refreshActiveDesktopPage()); });
    refreshTimer_->start();
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
            [this](Qt::ApplicationState state) {
                // The refresh is queued for the next turn instead of running inside the
                // state-change signal; canRefresh then decides whether it goes ahead.
                if (state == Qt::ApplicationActive) {
                    QTimer::singleShot(0, this,
                                       [this] { fireAndForget(refreshActiveDesktopPage()); });
                }
            });
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::buildTitleBar(QVBoxLayout* column) {
    auto* bar = new QWidget(content_);
    bar->setObjectName(QStringLiteral("titleBar"));
    // A plain QWidget paints a stylesheet background only with WA_StyledBackground set; the
    // banner, the side header and the cash box use the same attribute.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("QWidget#titleBar { background: %1; }").arg(AppTheme::ink.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    auto* tile = new QLabel(bar);
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(materialPixmap(QStringLiteral("point_of_sale"), 22, AppTheme::gold));
    tile->setStyleSheet(QStringLiteral("background: rgba(199,164,98,0.14); border-radius: 10px;"));
    row->addWidget(tile);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* appName = new ElidedLabel(QStringLiteral("Orvane POS"), bar);
    AppTheme::setTextColor(appName, AppTheme::white);
    QFont nameFont = appName->font();
    nameFont.setWeight(QFont::ExtraBold);
    appName->setFont(nameFont);
    // Empty here; updateNavigation writes the shown destination's label into it.
    pageLabel_ = new ElidedLabel(QString(), bar);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    AppTheme::setTextColor(pageLabel_, AppTheme::withAlpha(AppTheme::white, 0.6));
    titles->addWidget(appName);
    titles->addWidget(pageLabel_);
    row->addLayout(titles, 1);

    // Both pills start empty. updateFromController hides the till pill when no register is chosen
    // and switches the cash pill's label and icon with the cash session.
    tillPill_ = new StatusPill(QString(), QStringLiteral("point_of_sale"), bar);
    tillPill_->setObjectName(QStringLiteral("tillPill"));
    cashPill_ = new StatusPill(QString(), QStringLiteral("lock"), bar);
    cashPill_->setObjectName(QStringLiteral("cashPill"));
    row->addWidget(tillPill_);
    row->addWidget(cashPill_);

    accountButton_ = new MenuButton(bar);
    accountButton_->setObjectName(QStringLiteral("accountButton"));
    accountButton_->setToolTip(QStringLiteral("الحساب"));
    accountButton_->setAccessibleName(QStringLiteral("الحساب"));
    accountButton_->setIcon(materialIcon(QStringLiteral("person"), 22, AppTheme::gold));
    accountButton_->setIconSize(QSize(22, 22));
    accountButton_->setFixedSize(38, 38);
    accountButton_->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(199,164,98,0.16); border-radius: 19px; border: none; }"));
    // Built before the button is placed; updateAccountMenu later fills in the menu's head and adds
    // or removes the close-cash entry.
    buildAccountMenu();
    row->addWidget(accountButton_);
    column->addWidget(bar);

    busyBar_ = new QProgressBar(content_);
    busyBar_->setObjectName(QStringLiteral("busyBar"));
    // A range of 0 to 0 makes Qt draw an indeterminate busy indicator with no value to track.
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    busyBar_->setFixedHeight(3);
    // Keeps its line while hidden: coming and going with every request, it would otherwise
    // move the whole body down and back, and paint it all again each time.
    QSizePolicy keepRoom = busyBar_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    busyBar_->setSizePolicy(keepRoom);
    column->addWidget(busyBar_);
}

void HomeScreen::buildBody(QVBoxLayout* column) {
    errorBanner_ = new QWidget(content_);
    errorBanner_->setObjectName(QStringLiteral("errorBanner"));
    errorBanner_->setAttribute(Qt::WA_StyledBackground);
    errorBanner_->setStyleSheet(QStringLiteral("QWidget#errorBanner { background: %1; }")
                                    .arg(AppTheme::errorContainer.name()));
    auto* bannerRow = new QHBoxLayout(errorBanner_);
    bannerRow->setContentsMargins(16, 8, 16, 8);
    auto* errorIcon = new QLabel(errorBanner_);
    errorIcon->setPixmap(materialPixmap(QStringLiteral("error_outline"), 22, AppTheme::error));
    errorText_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, errorBanner_,
                           AppTheme::onErrorContainer);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setWordWrap(true);
    dismissError_ =
        makeButton(AppTheme::ButtonKind::Text, QStringLiteral("إغلاق"), QString(), errorBanner_);
    dismissError_->setObjectName(QStringLiteral("dismissError"));
    // Clears both the sale's told-once words and the controller's error; updateBanner rebuilds the
    // text from what remains, so a pending sale's line stays, since nothing dismisses it.
    connect(dismissError_, &QPushButton::clicked, this, [this] {
        controller_.sale().dismissToldOnceWords();
        controller_.clearError();
    });
    // Visible only while the sale feature offers setting aside, as updateBanner decides; the click
    // asks first in setAsideKeptSales.
    setAsideKeptSale_ = makeButton(AppTheme::ButtonKind::Text,
                                   QStringLiteral("تنحية البيع المحفوظ"), QString(), errorBanner_);
    setAsideKeptSale_->setObjectName(QStringLiteral("setAsideKeptSale"));
    connect(setAsideKeptSale_, &QPushButton::clicked, this,
            [this] { fireAndForget(setAsideKeptSales()); });
    bannerRow->addWidget(errorIcon);
    bannerRow->addWidget(errorText_, 1);
    bannerRow->addWidget(setAsideKeptSale_);
    bannerRow->addWidget(dismissError_);
    column->addWidget(errorBanner_);

    body_ = new QWidget(content_);
    auto* bodyRow = new QHBoxLayout(body_);
    bodyRow->setContentsMargins(16, 16, 16, 16);
    bodyRow->setSpacing(16);
    buildSidePanel();
    bodyRow->addWidget(sidePanel_);

    auto* pageArea = new RoundedPanel(pageAreaLook(), body_);
    pageArea->setKept(false);
    pageArea_ = pageArea;
    auto* pageColumn = new QVBoxLayout(pageArea_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    // One marker for every page: its list may lack a change the server recorded, and is being
    // reloaded until a reload succeeds.
    staleMarker_ = makeLabel(QStringLiteral("قد لا تكون القائمة محدّثة"),
                             AppTheme::TextRole::BodyMedium, pageArea_, AppTheme::onErrorContainer);
    staleMarker_->setObjectName(QStringLiteral("staleListMarker"));
    staleMarker_->setAlignment(Qt::AlignCenter);
    staleMarker_->setContentsMargins(12, 6, 12, 6);
    // The label fills its own background from the palette's Window colour, so the marker is drawn
    // as an error-tinted band above the page.
    staleMarker_->setAutoFillBackground(true);
    QPalette markerPalette = staleMarker_->palette();
    markerPalette.setColor(QPalette::Window, AppTheme::errorContainer);
    staleMarker_->setPalette(markerPalette);
    staleMarker_->hide();
    pageColumn->addWidget(staleMarker_);
    stack_ = new QStackedWidget(pageArea_);
    stack_->setObjectName(QStringLiteral("pageStack"));
    // The navigation layout follows the window's width, not the pages' own minimum widths.
    stack_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // With an Ignored width the page area takes its width from the row and not from its content,
    // so a wide page cannot widen the window.
    pageArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A page is made when it is first shown; until then its place holds an empty widget.
    for (int i = 0; i < destinations_.size(); ++i) {
        // One placeholder per destination keeps each stack index equal to its destination index,
        // which pageAt depends on when it swaps a real page in.
        stack_->addWidget(new QWidget(stack_));
    }
    pageColumn->addWidget(stack_);
    bodyRow->addWidget(pageArea_, 1);
    column->addWidget(body_, 1);

    buildBottomBar();
    column->addWidget(bottomBar_);
}

void HomeScreen::buildSidePanel() {
    auto* sidePanel = new RoundedPanel(sidePanelLook(), body_);
    sidePanel->setKept(false);
    sidePanel_ = sidePanel;
    sidePanel_->setObjectName(QStringLiteral("sidePanel"));
    // Fixed at sidePanelWidth; only its visibility changes, and that comes from
    // updateLayoutForWidth.
    sidePanel_->setFixedWidth(sidePanelWidth);
    auto* column = new QVBoxLayout(sidePanel_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QWidget(sidePanel_);
    header->setObjectName(QStringLiteral("sideHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral(
        "QWidget#sideHeader { background: rgba(255,255,255,0.06); border-radius: 16px; }"));
    auto* headerRow = new QHBoxLayout(header);
    auto* award = new QLabel(header);
    award->setPixmap(materialPixmap(QStringLiteral("military_tech"), 26, AppTheme::gold));
    award->setFixedSize(42, 42);
    award->setAlignment(Qt::AlignCenter);
    award->setStyleSheet(QStringLiteral("background: rgba(199,164,98,0.16); border-radius: 12px;"));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* appName = new ElidedLabel(QStringLiteral("Orvane POS"), header);
    AppTheme::setTextColor(appName, AppTheme::white);
    sideName_ = new ElidedLabel(QString(), header);
    AppTheme::setTextColor(sideName_, AppTheme::withAlpha(AppTheme::white, 0.85));
    sideRole_ = new ElidedLabel(QString(), header);
    AppTheme::setTextColor(sideRole_, AppTheme::gold);
    names->addWidget(appName);
    names->addWidget(sideName_);
    names->addWidget(sideRole_);
    headerRow->addWidget(award);
    headerRow->addLayout(names, 1);
    column->addWidget(header);

    sideList_ = new QScrollArea(sidePanel_);
    sideList_->setObjectName(QStringLiteral("sideList"));
    sideList_->setWidgetResizable(true);
    sideList_->setFrameShape(QFrame::NoFrame);
    // With the bar always present, the entries keep the same width whether or not the list
    // overflows.
    sideList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Animates the scroll bar's value property; selectDestination sets its start and end values on
    // every selection.
    sideListScroll_ = new QPropertyAnimation(sideList_->verticalScrollBar(), "value", this);
    sideListScroll_->setObjectName(QStringLiteral("sideListScroll"));
    sideListScroll_->setDuration(sideListScrollMs);
    sideListScroll_->setEasingCurve(easeOut());
    makeTransparent(sideList_);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 4, 0);
    listColumn->setSpacing(6);
    for (int i = 0; i < destinations_.size(); ++i) {
        // Uses the same index as destinations_, so this entry's click and toggle handlers select
        // the matching destination.
        QToolButton* item = makeNavigationButton(i, QStringLiteral("navigationItem"),
                                                 Qt::ToolButtonTextBesideIcon, list);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setMinimumHeight(54);
        item->setStyleSheet(navigationStyle);
        item->setIconSize(QSize(navigationTileSize, navigationTileSize));
        // The shown entry ends in a gold chevron: forward in reading order, so it points left.
        auto* chevron = new QLabel(item);
        chevron->setObjectName(QStringLiteral("navigationChevron"));
        chevron->setPixmap(materialPixmap(QStringLiteral("chevron_right"), 20, AppTheme::gold));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layout sits on the button itself: a stretch pushes the chevron to the far end, over
        // the button's own icon and text, and the chevron lets mouse events pass through to the
        // button.
        auto* chevronRow = new QHBoxLayout(item);
        chevronRow->setContentsMargins(10, 0, 10, 0);
        chevronRow->addStretch(1);
        chevronRow->addWidget(chevron, 0, Qt::AlignVCenter);
        navigationChevrons_.push_back(chevron);
        const HomeDestination& destination = *destinations_.at(i);
        // Both states of the tile are painted once here, unselected first and selected second;
        // updateNavigation only picks one of the pair.
        navigationIcons_.push_back(
            {navigationTileIcon(destination, false), navigationTileIcon(destination, true)});
        navigationItems_.push_back(item);
        listColumn->addWidget(item);
    }
    listColumn->addStretch(1);
    sideList_->setWidget(list);
    column->addWidget(sideList_, 1);

    auto* cashBox = new QWidget(sidePanel_);
    cashBox->setObjectName(QStringLiteral("cashBox"));
    cashBox->setAttribute(Qt::WA_StyledBackground);
    cashBox->setStyleSheet(QStringLiteral(
        "QWidget#cashBox { background: rgba(255,255,255,0.06); border-radius: 14px; }"));
    auto* cashRow = new QHBoxLayout(cashBox);
    // updateFromController sets this pixmap only when the cash state flips, as tracked by
    // cashIconOpen_.
    cashBoxIcon_ = new QLabel(cashBox);
    cashBoxText_ = new QLabel(cashBox);
    cashBoxText_->setObjectName(QStringLiteral("cashBoxText"));
    AppTheme::setTextColor(cashBoxText_, AppTheme::white);
    cashRow->addWidget(cashBoxIcon_);
    cashRow->addWidget(cashBoxText_, 1);
    column->addWidget(cashBox);
}

QToolButton* HomeScreen::makeNavigationButton(int index, const QString& name,
                                              Qt::ToolButtonStyle style, QWidget* parent) {
    // Makes one checkable entry for the destination at index, used for both the side list and the
    // bottom bar; clicks and accessible toggles both lead to selectDestination.
    auto* item = new QToolButton(parent);
    item->setObjectName(name);
    item->setText(destinations_.at(index)->label);
    item->setAccessibleName(destinations_.at(index)->label);
    item->setCheckable(true);
    item->setToolButtonStyle(style);
    item->setIconSize(QSize(22, 22));
    connect(item, &QToolButton::clicked, this, [this, index] { selectDestination(index); });
    // A screen reader's toggle checks the entry without a click: it selects all the same.
    connect(item, &QToolButton::toggled, this, [this, index](bool checked) {
        if (checked && index != shownIndex()) {
            selectDestination(index);
        }
    });
    // One entry is always the shown one: a toggle cannot uncheck it.
    if (auto* group = parent->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly)) {
        group->addButton(item, index);
    } else {
        group = new QButtonGroup(parent);
        group->setExclusive(true);
        group->addButton(item, index);
    }
    return item;
}

void HomeScreen::buildBottomBar() {
    // The entries scroll sideways where the window is too narrow for all of them: a bar as wide
    // as its entries would hold the window wider than the screen.
    auto* bar = new QScrollArea(content_);
    bottomBar_ = bar;
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(AppTheme::bottomNavigationHeight);
    bar->setFrameShape(QFrame::NoFrame);
    // A resizable widget stretches the items across the bar when they fit; when the bar is
    // narrower than their minimum, the bar scrolls sideways instead.
    bar->setWidgetResizable(true);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setStyleSheet(QStringLiteral("QScrollArea#bottomBar { background: %1; }"
                                      "QWidget#bottomItems { background: transparent; }"
                                      "QToolButton { color: rgba(255,255,255,0.7); border: none; }"
                                      "QToolButton:checked { color: %2; font-weight: 800; }")
                           .arg(AppTheme::ink.name(), AppTheme::gold.name()));
    auto* items = new QWidget;
    items->setObjectName(QStringLiteral("bottomItems"));
    auto* row = new QHBoxLayout(items);
    row->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < destinations_.size(); ++i) {
        QToolButton* item = makeNavigationButton(i, QStringLiteral("bottomItem"),
                                                 Qt::ToolButtonTextUnderIcon, items);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        bottomItems_.push_back(item);
        row->addWidget(item);
    }
    bar->setWidget(items);
    // The viewport paints no background of its own, so the bar's ink background shows through
    // behind the items.
    bar->viewport()->setAutoFillBackground(false);
}

int HomeScreen::shownIndex() const {
    // Falls back to the first entry when the stored index is out of range: with three
    // destinations, a selected index of 5 shows entry 0. It also gives 0 when there are no
    // destinations, so callers check isEmpty before calling at().
    return selectedIndex_ < destinations_.size() ? selectedIndex_ : 0;
}

// Returned in the same order as both navigation rows.
QList<QString> HomeScreen::destinationLabels() const {
    QList<QString> labels;
    for (const HomeDestination* destination : destinations_) {
        labels.push_back(destination->label);
    }
    return labels;
}

bool HomeScreen::isSidePanelShown() const {
    // isVisibleTo(this) asks whether the panel would be visible if the home screen were, so it
    // reflects updateLayoutForWidth's choice even while the home screen is hidden.
    return sidePanel_->isVisibleTo(const_cast<HomeScreen*>(this));
}

void HomeScreen::selectDestination(int index) {
    // Stored without a range check; shownIndex clamps the value when it is read.
    selectedIndex_ = index;
    updateNavigation();
    // Scrolling and refreshing wait one event-loop turn. The captured index is used even if
    // another entry is chosen in the meantime, while the refresh reads the shown entry when it
    // runs.
    QTimer::singleShot(0, this, [this, index] {
        if (isSidePanelShown()) {
            QScrollBar* bar = sideList_->verticalScrollBar();
            sideListScroll_->stop();
            sideListScroll_->setStartValue(bar->value());
            // Stopping first lets a new selection start from wherever a running animation has
            // reached. The target is index times sideListStep, clamped to the bar's range: if that
            // product is 240 and the maximum is 100, the list scrolls to 100.
            sideListScroll_->setEndValue(std::clamp(index * sideListStep, 0, bar->maximum()));
            sideListScroll_->start();
        }
        fireAndForget(refreshActiveDesktopPage());
    });
}

void HomeScreen::updateNavigation() {
    const int shown = shownIndex();
    // Does nothing when there are no destinations, or when the shown entry has not changed, such
    // as a click on the entry already shown.
    if (destinations_.isEmpty() || shown == navigationShown_) {
        return;
    }
    // A negative navigationShown_ means nothing has been shown yet, so the first call sends no
    // page-left notice.
    if (navigationShown_ >= 0) {
        AppNotice::pageLeft(window());
    }
    navigationShown_ = shown;
    // pageAt makes the page on its first showing, so only visited destinations ever build a page.
    stack_->setCurrentWidget(pageAt(shown));
    updateStaleMarker();
    pageLabel_->setText(destinations_.at(shown)->label);
    // The side entries, chevrons, icon pairs and bottom items all match destinations_ in length,
    // so one index serves every list. Bottom icons are rendered again on each call, while side
    // icons come from the cached pairs.
    for (int i = 0; i < navigationItems_.size(); ++i) {
        const bool current = i == shown;
        auto* item = static_cast<QToolButton*>(navigationItems_.at(i));
        item->setChecked(current);
        item->setIcon(current ? navigationIcons_.at(i).second : navigationIcons_.at(i).first);
        navigationChevrons_.at(i)->setVisible(current);
        const HomeDestination* destination = destinations_.at(i);
        bottomItems_.at(i)->setChecked(current);
        if (current) {
            // Scrolls the bottom bar so the chosen entry is in view when the bar is narrower than
            // its entries.
            bottomBar_->ensureWidgetVisible(bottomItems_.at(i), 0, 0);
        }
        bottomItems_.at(i)->setIcon(
            materialIcon(current ? destination->selectedIcon : destination->icon, 22,
                         current ? AppTheme::gold : AppTheme::withAlpha(AppTheme::white, 0.7)));
    }
}

QWidget* HomeScreen::pageAt(int index) {
    // pages_ caches each page by destination index; a null value means the page has not been made
    // yet.
    if (QWidget* made = pages_.value(index)) {
        return made;
    }
    QWidget* page = destinations_.at(index)->makePage(controller_, *this);
    // The sale page is kept for the shortcut filter's condition and for its actions.
    if (auto* sale = qobject_cast<PosPage*>(page)) {
        posPage_ = sale;
    }
    QWidget* place = stack_->widget(index);
    // Inserting at the same index moves the placeholder to index + 1; removing it leaves stack
    // indices equal to destination indices again.
    stack_->insertWidget(index, page);
    stack_->removeWidget(place);
    // The placeholder is deleted later, once the current event has been handled.
    place->deleteLater();
    pages_.insert(index, page);
    return page;
}

void HomeScreen::updateFromController() {
    const auto& session = controller_.session();
    // Without a session, the side name and role keep whatever text they had before.
    if (session) {
        sideName_->setText(session->displayName);
        sideRole_->setText(roleLabel(session->role));
    }
    const auto& till = controller_.till().currentRegister();
    tillPill_->setVisible(till.has_value());
    if (till) {
        tillPill_->setLabel(till->name);
    }
    const bool cashOpen = controller_.till().cashSession().has_value();
    cashPill_->setLabel(cashOpen ? QStringLiteral("الصندوق مفتوح")
                                 : QStringLiteral("الصندوق مغلق"));
    cashPill_->setIcon(cashOpen ? QStringLiteral("lock_open") : QStringLiteral("lock"));
    // Caches the last state, so the lock pixmap is rendered again only when the cash session opens
    // or closes.
    if (cashIconOpen_ != cashOpen) {
        cashIconOpen_ = cashOpen;
        cashBoxIcon_->setPixmap(
            materialPixmap(cashOpen ? QStringLiteral("lock_open") : QStringLiteral("lock"), 22,
                           cashOpen ? AppTheme::cashOpen : AppTheme::cashClosed));
    }
    cashBoxText_->setText(cashOpen ? QStringLiteral("جلسة صندوق مفتوحة")
                                   : QStringLiteral("الصندوق مغلق"));
    // A hidden busy bar keeps its line, as set in buildTitleBar, so toggling it does not move the
    // body.
    busyBar_->setVisible(controller_.busy());
    updateBanner();
    updateStaleMarker();
    updateAccountMenu();
    // Each controller change checks for a restore end that has not been announced yet.
    tellRestoreEnd();
}

void HomeScreen::tellRestoreEnd() {
    const OperationsFeature& operations = controller_.operations();
    // When the value matches the last one announced, no new restore has ended. The constructor's
    // snapshot keeps ends from before this screen existed from being announced.
    if (operations.restoreEndsSeen() == toldRestoreEnds_) {
        return;
    }
    // Recorded even when no ended restore is available, so the same end is never announced twice.
    toldRestoreEnds_ = operations.restoreEndsSeen();
    if (operations.endedRestore()) {
        AppNotice::show(window(), OperationsPage::restoreEndNotice(*operations.endedRestore()),
                        OperationsPage::restoreNoticeMs);
    }
}

void HomeScreen::updateBanner() {
    const SaleFeature& sale = controller_.sale();
    const std::optional<QString>& error = controller_.errorMessage();
    const std::optional<QString> pending = sale.pendingSaleWords();
    const QStringList toldOnce = sale.toldOnceWords();
    QStringList lines;
    if (error) {
        lines.push_back(*error);
    }
    // Pending words are left out when they are identical to the error: if both read the same
    // message, the banner shows one line.
    if (pending && pending != error) {
        lines.push_back(*pending);
    }
    // Lines run in order: error, then pending sale, then each told-once word; they are joined with
    // newlines below.
    lines += toldOnce;
    const QString text = lines.join(u'\n');
    errorBanner_->setVisible(!lines.isEmpty());
    // A pending sale's line alone offers no dismiss button, because dismissing clears only the
    // error and the told-once words.
    dismissError_->setVisible(error.has_value() || !toldOnce.isEmpty());
    setAsideKeptSale_->setVisible(sale.offersSetAside());
    // Only changed text is written and announced, so repeated controller changes with the same
    // text do not read the banner again.
    if (text != shownBanner_) {
        shownBanner_ = text;
        errorText_->setText(text);
        errorBanner_->setAccessibleName(text);
        // Read out wherever the reader's focus is, as a notice is; once gone from the screen
        // (a sale settled, a failure taken back) the status line no longer reads it either.
        if (!text.isEmpty()) {
            bannerAnnouncement_->start();
        } else {
            bannerAnnouncement_->stop();
            AppNotice::withdraw(errorBanner_);
        }
    }
}

void HomeScreen::updateStaleMarker() {
    // Follows the shown destination's section; it runs on each navigation and on each controller
    // change.
    staleMarker_->setVisible(!destinations_.isEmpty() &&
                             controller_.isSectionStale(destinations_.at(shownIndex())->section));
}

void HomeScreen::updateLayoutForWidth() {
    // At or above sidePanelBreakpoint the side panel shows and the body keeps 16-unit margins;
    // below it, the bottom bar replaces the panel and the page area runs edge to edge.
    const bool wide = width() >= sidePanelBreakpoint;
    sidePanel_->setVisible(wide);
    bottomBar_->setVisible(!wide);
    body_->layout()->setContentsMargins(wide ? QMargins(16, 16, 16, 16) : QMargins(0, 0, 0, 0));
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutForWidth();
    if (pushed_) {
        // A pushed page covers the whole home screen, so it is resized along with it.
        pushed_->setGeometry(rect());
    }
}

void HomeScreen::pushPage(QWidget* page) {
    // Only one pushed page at a time: a second one is deleted at once without ever being shown.
    if (pushed_) {
        page->deleteLater();
        return;
    }
    pushed_ = page;
    // Reparented to the home screen outside any layout, so its geometry is set by hand here and in
    // resizeEvent.
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
    page->setFocus();
    // What the page covers is hidden, so that a screen reader does not read it beneath.
    content_->hide();
    AppNotice::pageLeft(window());
    // When the pushed page is destroyed, the content comes back and the page change is announced
    // again. Using content_ as context drops the connection if content_ is destroyed first.
    connect(page, &QObject::destroyed, content_, [this] {
        AppNotice::pageLeft(window());
        content_->show();
    });
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show starts the load; later shows after a hide do not start it again.
    if (!firstFrameRefreshed_) {
        firstFrameRefreshed_ = true;
        // Queued so it runs after this show event returns, and the first frame can be drawn before
        // any loading begins.
        QTimer::singleShot(0, this, [this] { fireAndForget(loadAfterFirstFrame()); });
    }
}

QCoro::Task<void> HomeScreen::loadAfterFirstFrame() {
    // The shown page's section is refreshed first, then every section used by this role's
    // destinations is loaded, in table order.
    co_await guarded(this, refreshActiveDesktopPage());
    // The other pages are made when first opened; their data is there by then.
    QList<DesktopRefreshSection> sections;
    for (const HomeDestination* destination : std::as_const(destinations_)) {
        sections.append(destination->section);
    }
    co_await guarded(this, controller_.loadSectionsAfterLogin(sections));
    // Set only after both awaits have finished.
    loadedAfterLogin_ = true;
}

void HomeScreen::buildAccountMenu() {
    accountMenu_ = new QMenu(this);
    accountMenu_->setObjectName(QStringLiteral("accountMenu"));
    auto* head = new QWidget(accountMenu_);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(14, 8, 14, 8);
    accountName_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, head);
    accountRole_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, head);
    headColumn->addWidget(accountName_);
    headColumn->addWidget(accountRole_);
    accountHead_ = new QWidgetAction(accountMenu_);
    accountHead_->setDefaultWidget(head);
    // Disabled so the head, which only shows who is signed in, cannot be chosen or triggered like
    // a command.
    accountHead_->setEnabled(false);
    accountMenu_->addAction(accountHead_);
    accountMenu_->addSeparator();
    // Made here but not added; updateAccountMenu inserts it before the logout entry whenever
    // closing cash applies.
    closeCashAction_ = new QAction(materialIcon(QStringLiteral("lock_clock"), 20, AppTheme::text),
                                   QStringLiteral("إغلاق الصندوق"), accountMenu_);
    // Each action carries a fixed data string that names it apart from its visible text.
    closeCashAction_->setData(QStringLiteral("close_cash"));
    connect(closeCashAction_, &QAction::triggered, this, [this] { fireAndForget(closeCash()); });
    logoutAction_ = accountMenu_->addAction(
        materialIcon(QStringLiteral("logout"), 20, AppTheme::text), QStringLiteral("تسجيل الخروج"));
    logoutAction_->setData(QStringLiteral("logout"));
    connect(logoutAction_, &QAction::triggered, this, [this] { fireAndForget(logOut()); });
    accountButton_->setPopupMenu(accountMenu_);
}

void HomeScreen::updateAccountMenu() {
    if (const auto& session = controller_.session()) {
        accountName_->setText(session->displayName);
        accountRole_->setText(roleLabel(session->role));
        // What a reader hears of the entry that only shows who is signed in.
        accountHead_->setText(session->displayName + QStringLiteral(" • ") +
                              roleLabel(session->role));
    }
    // Offered only while a cash session is open, and only to a role that sells: the server
    // refuses the others. The entry is taken out, not hidden, so that screen readers do not
    // list it either.
    const bool closable = controller_.till().cashSession().has_value() && controller_.session() &&
                          UserRoles::canSell(controller_.session()->role);
    // Checking membership first makes both the insert and the removal happen once, however many
    // controller changes arrive.
    const bool offered = accountMenu_->actions().contains(closeCashAction_);
    if (closable && !offered) {
        accountMenu_->insertAction(logoutAction_, closeCashAction_);
    } else if (!closable && offered) {
        accountMenu_->removeAction(closeCashAction_);
    }
}

bool HomeScreen::canRefresh() const {
    // A stale list is reloaded even while an action runs (the controller allows it).
    const bool stale = !destinations_.isEmpty() &&
                       controller_.isSectionStale(destinations_.at(shownIndex())->section);
    // Refused while hidden, while the controller is busy (unless the shown list is stale), while
    // the app is not resumed, while a modal or popup is open, while a page is pushed, or when
    // there are no destinations.
    return isVisible() && (!controller_.busy() || stale) && AppLifecycle::instance().isResumed() &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !pushed_ &&
           !destinations_.isEmpty();
}

QCoro::Task<void> HomeScreen::refreshActiveDesktopPage() {
    if (!canRefresh()) {
        co_return;
    }
    // Chosen after the check, from the entry shown at that moment; the controller's task is then
    // awaited to its end.
    const DesktopRefreshSection section = destinations_.at(shownIndex())->section;
    auto refreshing = controller_.refreshDesktopSection(section);
    co_await std::move(refreshing);
}

QCoro::Task<void> HomeScreen::logOut() {
    // Asks only while a sale is pending; otherwise logout starts at once.
    if (controller_.sale().pendingSale()) {
        ConfirmDialog::Question question;
        question.objectName = QStringLiteral("logoutWithPendingSaleDialog");
        question.icon = QStringLiteral("logout");
        question.title = QStringLiteral("بيع ينتظر التحقق");
        question.text = controller_.sale().pendingSaleStanding() +
                        QStringLiteral(
                            ". يبقى محفوظًا على هذا الجهاز، وسيُعرض من جديد عند الدخول التالي على "
                            "هذا الكاشير للتحقق منه دون تسجيله مرتين.");
        question.textObjectName = QStringLiteral("logoutWithPendingSaleText");
        question.cardWidth = 460;
        question.confirmText = QStringLiteral("تسجيل الخروج");
        question.confirmIcon = QStringLiteral("logout");
        question.confirmObjectName = QStringLiteral("logoutWithPendingSaleConfirm");
        question.cancelObjectName = QStringLiteral("logoutWithPendingSaleCancel");
        const bool agreed = co_await guarded(this, askToConfirm(window(), question));
        // Declining leaves the session as it is, with nothing logged out.
        if (!agreed) {
            co_return;
        }
    }
    auto leaving = controller_.logout();
    co_await std::move(leaving);
}

QCoro::Task<void> HomeScreen::setAsideKeptSales() {
    ConfirmDialog::Question question;
    question.objectName = QStringLiteral("setAsideKeptSaleDialog");
    question.icon = QStringLiteral("warning");
    question.title = QStringLiteral("تنحية البيع المحفوظ");
    question.text = controller_.sale().setAsideQuestion();
    question.textObjectName = QStringLiteral("setAsideKeptSaleText");
    question.cardWidth = 520;
    question.confirmText = QStringLiteral("تنحية البيع المحفوظ");
    question.confirmObjectName = QStringLiteral("setAsideKeptSaleConfirm");
    question.cancelObjectName = QStringLiteral("setAsideKeptSaleCancel");
    // Enter must not set a sale aside before its question is read.
    question.noDefaultButton = true;
    const bool agreed = co_await guarded(this, askToConfirm(window(), question));
    if (!agreed) {
        co_return;
    }
    // Read before setting aside, so the notice can tell whether this action unlocked the till: a
    // pending sale before it and none after it.
    const bool tillWasLocked = controller_.sale().pendingSale().has_value();
    QStringList aside;
    try {
        // A refusal from the sale feature is shown as a notice, and nothing else happens.
        aside = controller_.sale().setAsideKeptSales();
    } catch (const ApiException& refused) {
        AppNotice::show(window(), refused.message());
        co_return;
    }
    if (aside.isEmpty()) {
        // Answered while the question was open, or a failure the banner tells.
        if (!controller_.sale().offersSetAside()) {
            AppNotice::show(window(), QStringLiteral("لم يبق على هذا الجهاز بيع محفوظ لتنحيته."));
        }
        co_return;
    }
    // Names are joined with commas and isolated as left-to-right text, so they keep their order
    // inside the right-to-left sentence.
    const QString files = leftToRightIsolate(aside.join(QStringLiteral(", ")));
    // One name takes the singular sentence and two or more take the plural: names a and b give the
    // plural wording followed by "a, b".
    QString words = aside.size() == 1
                        ? QStringLiteral("نُحّي البيع المحفوظ ونُقل ملفه إلى ") + files
                        : QStringLiteral("نُحّيت البيوع المحفوظة ونُقلت ملفاتها إلى ") + files;
    // Adds the clause saying sales are possible again only when a pending sale locked the till
    // before and none remains now; otherwise the sentence simply ends with a full stop.
    words += tillWasLocked && !controller_.sale().pendingSale()
                 ? QStringLiteral("؛ يمكن البيع على هذا الكاشير من جديد.")
                 : QStringLiteral(".");
    AppNotice::show(window(), words);
}

QCoro::Task<void> HomeScreen::openCash() {
    // Both cash actions give runChange a dialog made over this window together with the till
    // feature's matching change, then await it to its end.
    auto opening = runChange(this, controller_, DialogSeam::make<OpenCashDialog>(window()),
                             controller_.till().openChange());
    co_await std::move(opening);
}

QCoro::Task<void> HomeScreen::closeCash() {
    auto closing = runChange(this, controller_, DialogSeam::make<CloseCashDialog>(window()),
                             controller_.till().closeChange());
    co_await std::move(closing);
}
