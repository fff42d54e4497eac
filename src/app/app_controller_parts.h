/*
 * Holds the optional user session and one member for each feature the controller runs, built
 * together with the controller. Every feature is constructed with a reference to the controller,
 * and the sale feature also gets the pending-sale store. The refresh code reads `session` to
 * decide whether a section may still refresh.
 */
#pragma once

// The controller's session and features, for its own source files (app_controller*.cpp) only.
#include <optional>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "app/inventory_feature.h"
#include "app/operations_feature.h"
#include "app/parked_carts_feature.h"
#include "app/product_import_feature.h"
#include "app/purchasing_feature.h"
#include "app/reports_feature.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "models/session.h"

struct AppController::Parts {
    // Members are built in declaration order, which this list follows; the session is left empty.
    Parts(AppController& controller, PendingSaleStore& pendingSales)
        : administration(controller),
          catalogue(controller),
          productImport(controller),
          purchasing(controller),
          salesRecords(controller),
          reports(controller),
          inventory(controller),
          expiry(controller),
          till(controller),
          sale(controller, pendingSales),
          parkedCarts(controller),
          operations(controller) {}

    // While empty, `refreshSection` returns without loading and `loadSectionsAfterLogin` stops.
    std::optional<UserSession> session;
    AdministrationFeature administration;
    CatalogueFeature catalogue;
    ProductImportFeature productImport;
    PurchasingFeature purchasing;
    SalesRecordsFeature salesRecords;
    ReportsFeature reports;
    InventoryFeature inventory;
    ExpiryFeature expiry;
    TillFeature till;
    SaleFeature sale;
    ParkedCartsFeature parkedCarts;
    OperationsFeature operations;
};
