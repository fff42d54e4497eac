#pragma once

// The home screen of a logged-in controller in a window of its own, shown at a desktop's size.

#include <QTest>

#include "screens/shell/home_screen.h"

struct ShownHome {
    explicit ShownHome(AppController& controller) : home(controller) {
        home.resize(1400, 900);
        home.show();
        exposed = QTest::qWaitForWindowExposed(&home);
    }

    HomeScreen home;
    bool exposed = false;
};
