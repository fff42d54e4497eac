#pragma once

// The controller's own records, for its source files (app_controller_*.cpp) only.
#include <QList>
#include <optional>

#include "app/app_controller.h"
#include "app/draft_request_id.h"
#include "models/cash_movement.h"
#include "models/scale_barcode.h"
#include "models/session.h"
#include "models/suspended_cart.h"

struct AppController::Records {
    std::optional<UserSession> session;
    QList<RegisterInfo> registers;
    std::optional<RegisterInfo> currentRegister;
    std::optional<CashSession> cashSession;
    QList<SuspendedCartSummary> suspendedCarts;
    QList<CashMovement> cashMovements;
    // The identifier of the last parking of the cart, kept while its answer is lost.
    DraftRequestId<SuspendCartDraft> parking;
};

struct AppController::TillState {
    QList<RegisterInfo> registers;
    std::optional<RegisterInfo> current;
    std::optional<CashSession> cashSession;
    QList<SuspendedCartSummary> suspendedCarts;
};
