#pragma once

// The controller's own records, for its source files (app_controller_*.cpp) only.
#include <optional>

#include "app/app_controller.h"
#include "models/session.h"

struct AppController::Records {
    std::optional<UserSession> session;
};
