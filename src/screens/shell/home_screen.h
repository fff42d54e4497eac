#pragma once

#include <qcoro/qcorotask.h>
#include <QIcon>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "app/refresh_section.h"
#include "models/user_role.h"

class AppController;
class HomeScreen;
class PosPage;
class ElidedLabel;
class MenuButton;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidgetAction;
class StatusPill;

// One navigation entry of the home frame: what it shows in the navigation, its page and the
// section the background refresh reloads for it.
struct HomeDestination {
    QString label;
    QString icon;
    QString selectedIcon;
    DesktopRefreshSection section;
    std::function<bool(UserRole role)> shownTo;
    std::function<QWidget*(AppController&, HomeScreen&)> makePage;
};

// The frame shown while a user is logged in: title bar, error banner, the navigation over the
// pages of the user's role (side panel or bottom bar by width) and the pages, each made whole
// when it is first opened and kept alive. It refreshes the visible page in the background and
// runs the cash flows.
class HomeScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidePanelBreakpoint = 720;
    static constexpr int sidePanelWidth = 272;
    static constexpr int refreshIntervalMs = 8000;
    static constexpr int navigationTileSize = 38;
    // Selecting an entry scrolls the side list to it: a fixed step per entry, eased out.
    static constexpr int sideListStep = 72;
    static constexpr int sideListScrollMs = 220;

    explicit HomeScreen(AppController& controller, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The destinations of a role, in navigation order.
    static QList<const HomeDestination*> destinationsFor(UserRole role);
    static QString roleLabel(UserRole role);

    int shownIndex() const;
    void updateStaleMarker();
    void selectDestination(int index);
    QList<QString> destinationLabels() const;
    PosPage* posPage() const { return posPage_; }
    bool isSidePanelShown() const;

    QCoro::Task<void> openCash();
    QCoro::Task<void> closeCash();
    // Logs out; while a sale awaits its answer, only once the user agreed that it stays kept
    // for the next login on this till.
    QCoro::Task<void> logOut();
    // The manager's or administrator's way out of the kept sales the banner names, once they
    // agreed after looking in the sales history.
    QCoro::Task<void> setAsideKeptSales();
    // Runs the background refresh of the visible page when nothing stands in its way.
    QCoro::Task<void> refreshActiveDesktopPage();
    // Once the first page is on screen: its refresh, then every page of the role's data.
    QCoro::Task<void> loadAfterFirstFrame();
    // Those loads are over (each done, skipped or failed).
    bool loadedAfterLogin() const { return loadedAfterLogin_; }
    bool canRefresh() const;

    // A full page over the whole frame (the bulk import): shown until it is deleted; while it
    // is there the background refresh waits. One at a time: another one is dropped.
    void pushPage(QWidget* page);
    QWidget* pushedPage() const { return pushed_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildTitleBar(QVBoxLayout* column);
    void buildBody(QVBoxLayout* column);
    void buildSidePanel();
    void buildBottomBar();
    // One destination's entry, in the side panel or the bottom bar.
    QToolButton* makeNavigationButton(int index, const QString& name, Qt::ToolButtonStyle style,
                                      QWidget* parent);
    void updateFromController();
    // The last error and what the till tells once of kept sales, which its button closes, and
    // the words of a sale awaiting its answer, which stay until the server has answered it.
    void updateBanner();
    void updateNavigation();
    // The destination's page, made when it is first asked for.
    QWidget* pageAt(int index);
    void updateLayoutForWidth();
    void buildAccountMenu();
    void updateAccountMenu();
    // A restore's end, seen whatever page is shown, in a notice.
    void tellRestoreEnd();

    AppController& controller_;
    QList<const HomeDestination*> destinations_;
    int selectedIndex_ = 0;

    ElidedLabel* pageLabel_ = nullptr;
    StatusPill* tillPill_ = nullptr;
    StatusPill* cashPill_ = nullptr;
    MenuButton* accountButton_ = nullptr;
    QMenu* accountMenu_ = nullptr;
    QLabel* accountName_ = nullptr;
    QLabel* accountRole_ = nullptr;
    QWidgetAction* accountHead_ = nullptr;
    QAction* closeCashAction_ = nullptr;
    QAction* logoutAction_ = nullptr;
    QProgressBar* busyBar_ = nullptr;
    QWidget* errorBanner_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* dismissError_ = nullptr;
    QPushButton* setAsideKeptSale_ = nullptr;
    // What the banner reads out; a new text is told again.
    QString shownBanner_;
    quint64 toldRestoreEnds_ = 0;
    QLabel* staleMarker_ = nullptr;
    // Everything of the home screen but a pushed page, hidden while one covers it.
    QWidget* content_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    ElidedLabel* sideName_ = nullptr;
    ElidedLabel* sideRole_ = nullptr;
    QScrollArea* sideList_ = nullptr;
    QList<QWidget*> navigationItems_;
    // Each side entry's icon, not shown and shown.
    QList<std::pair<QIcon, QIcon>> navigationIcons_;
    QList<QLabel*> navigationChevrons_;
    QPropertyAnimation* sideListScroll_ = nullptr;
    int navigationShown_ = -1;
    QLabel* cashBoxIcon_ = nullptr;
    std::optional<bool> cashIconOpen_;
    QLabel* cashBoxText_ = nullptr;
    QWidget* pageArea_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* bottomBar_ = nullptr;
    QList<QToolButton*> bottomItems_;
    QTimer* refreshTimer_ = nullptr;
    QTimer* bannerAnnouncement_ = nullptr;
    PosPage* posPage_ = nullptr;
    // The pages made so far, by destination; each stays once made.
    QHash<int, QWidget*> pages_;
    bool firstFrameRefreshed_ = false;
    bool loadedAfterLogin_ = false;
    QPointer<QWidget> pushed_;
};
