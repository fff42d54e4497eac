#pragma once

#include <QObject>
#include <optional>

// The application's lifecycle as the pages see it. Qt's own state never becomes active on the
// offscreen platform until a window is activated, so the state is kept here, fed by
// QGuiApplication::applicationStateChanged, and tests can set it.
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    static AppLifecycle& instance();

    // Nothing until the platform has reported a state.
    std::optional<Qt::ApplicationState> state() const { return state_; }
    bool isResumed() const { return !state_ || *state_ == Qt::ApplicationActive; }
    void setState(Qt::ApplicationState state);

signals:
    void stateChanged(Qt::ApplicationState state);

private:
    AppLifecycle();
    std::optional<Qt::ApplicationState> state_;
};
