/*
 * Holds one process-wide lifecycle object. On first use it connects to qGuiApp, so that first call
 * needs the GUI application to exist.
 */
#include "widgets/app_lifecycle.h"

#include <QGuiApplication>

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle lifecycle;
    return lifecycle;
}

AppLifecycle::AppLifecycle() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setState(state); });
}

void AppLifecycle::setState(Qt::ApplicationState state) {
    // Each state is stored, but stateChanged is emitted only when it differs from the stored
    // state.
    const bool changed = state_ != state;
    state_ = state;
    if (changed) {
        emit stateChanged(state);
    }
}
