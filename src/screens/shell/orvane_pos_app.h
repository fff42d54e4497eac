#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppController;
class PendingSaleStore;
class SettingsStore;
class QScreen;
class QVBoxLayout;

// The root view: owns the one AppController for the life of the application and shows, purely
// from the controller's state, a spinner while it initialises, the login screen while nobody
// is logged in and the home screen once a session exists. Every route runs right to left.
class OrvanePosApp : public QWidget {
    Q_OBJECT

public:
    // Makes the home route's screen in place of HomeScreen (tests use a stand-in); empty: the
    // real HomeScreen.
    using HomeScreenFactory = std::function<QWidget*(AppController&, QWidget*)>;

    enum class Route { Initializing, Login, Home };

    static const QString title;  // "Orvane POS"
    // The window's size where a screen has room for it.
    static constexpr QSize preferredSize{1280, 800};

    // Starts AppController::initialize on the next turn of the event loop, so the first frame
    // always shows the spinner and callers may still adjust the controller.
    OrvanePosApp(SettingsStore& settingsStore, PendingSaleStore& pendingSales,
                 HomeScreenFactory homeScreenFactory = {}, QWidget* parent = nullptr);
    ~OrvanePosApp() override;

    // Shows the window on `screen` as the client starts: inside its free area, maximised on a
    // till screen (startWindowPlacement).
    void showOn(QScreen* screen);

    AppController& controller() const { return *controller_; }
    Route route() const { return route_; }
    // The widget of the route shown now.
    QWidget* screen() const { return screen_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Route routeFromController() const;
    void followController();
    QWidget* buildRoute(Route route);

    std::unique_ptr<AppController> controller_;
    HomeScreenFactory homeScreenFactory_;
    QVBoxLayout* frame_ = nullptr;
    Route route_ = Route::Initializing;
    QPointer<QWidget> screen_;
};
