#include "screens/shell/orvane_pos_app.h"

#include "app/app_controller.h"
#include "core/layout_rules.h"
#include "models/session.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "theme/app_theme.h"
#include "widgets/app_accessibility.h"
#include "widgets/app_notice.h"
#include "widgets/fire_and_forget.h"
#include "widgets/progress_spinner.h"
#include "widgets/wheel_guard.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

const QString OrvanePosApp::title = QStringLiteral("Orvane POS");

namespace {

// The page shown while the controller initialises: one centred spinner on the page colour.
class InitializingPage : public QWidget {
public:
    explicit InitializingPage(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("initializingPage"));
        auto* layout = new QVBoxLayout(this);
        auto* spinner = new ProgressSpinner(40, this);
        spinner->setObjectName(QStringLiteral("initializingSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::pageBackground);
    }
};

}  // namespace

OrvanePosApp::OrvanePosApp(SettingsStore& settingsStore, PendingSaleStore& pendingSales,
                           HomeScreenFactory homeScreenFactory, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<AppController>(settingsStore, pendingSales)),
      homeScreenFactory_(std::move(homeScreenFactory)) {
    // Before any widget has an accessibility interface: screen readers get the fixed ones.
    AppAccessibility::install();
    // Before any field is polished: a wheel turned over a field scrolls the page.
    WheelGuard::install();
    setObjectName(QStringLiteral("orvanePosApp"));
    setWindowTitle(title);
    // The frame around every route; dialogs follow the application's direction, set in main.
    setLayoutDirection(Qt::RightToLeft);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);

    route_ = routeFromController();
    screen_ = buildRoute(route_);
    frame_->addWidget(screen_);
    connect(controller_.get(), &AppController::changed, this, &OrvanePosApp::followController);

    QMetaObject::invokeMethod(
        this, [this] { fireAndForget(controller_->initialize()); }, Qt::QueuedConnection);
}

OrvanePosApp::~OrvanePosApp() {
    controller_->dispose();
    // The screens (also one whose deletion is still pending) hold references to the
    // controller: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void OrvanePosApp::showOn(QScreen* screen) {
    // The frame is not known before the window is shown: room for a usual title bar and border.
    constexpr QMargins usualFrame(8, 32, 8, 8);
    setScreen(screen);
    const WindowPlacement placement =
        startWindowPlacement(screen->availableGeometry(), preferredSize, usualFrame);
    setGeometry(placement.geometry);
    if (placement.maximised) {
        showMaximized();
    } else {
        show();
    }
}

void OrvanePosApp::closeEvent(QCloseEvent* event) {
    controller_->dispose();
    QWidget::closeEvent(event);
}

OrvanePosApp::Route OrvanePosApp::routeFromController() const {
    if (controller_->initializing()) {
        return Route::Initializing;
    }
    if (!controller_->session()) {
        return Route::Login;
    }
    return Route::Home;
}

void OrvanePosApp::followController() {
    const Route next = routeFromController();
    if (next == route_ && screen_ != nullptr) {
        // The same screen survives every notification: it updates itself.
        return;
    }
    // The next user neither sees nor hears the last one's notices, nor the home screen a failed
    // login's error.
    AppNotice::forget(this);
    route_ = next;
    if (QWidget* old = screen_.data()) {
        // The notification may come from inside the old screen's own handler: it is hidden
        // now and deleted once control is back in the event loop.
        frame_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    screen_ = buildRoute(next);
    frame_->addWidget(screen_);
    screen_->show();
}

QWidget* OrvanePosApp::buildRoute(Route route) {
    switch (route) {
        case Route::Initializing:
            return new InitializingPage(this);
        case Route::Login:
            return new LoginScreen(*controller_, this);
        case Route::Home:
            if (homeScreenFactory_) {
                return homeScreenFactory_(*controller_, this);
            }
            return new HomeScreen(*controller_, this);
    }
    return new QWidget(this);
}
