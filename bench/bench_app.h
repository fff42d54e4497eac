#pragma once

#include <QApplication>

#include "theme/app_theme.h"

// The application a benchmark of the client's widgets runs in: no window system, right to
// left and in the client's theme, as the client itself starts.
class BenchApp {
public:
    BenchApp(int& argc, char** argv) : app_((prepare(), argc), argv) { AppTheme::apply(app_); }

    QApplication& app() { return app_; }

private:
    static void prepare() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    QApplication app_;
};
