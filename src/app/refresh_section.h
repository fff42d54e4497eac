#pragma once

// The pages the background refresh knows, in this order; AppController::refreshLoader
// (app_controller_refresh.cpp) gives each its loader.
enum class DesktopRefreshSection {
    pointOfSale,
    salesHistory,
    products,
    scaleBarcodeProfiles,
    suppliers,
    purchases,
    inventory,
    expiry,
    devices,
    operations,
    users,
    registers,
    cashMovements,
    reports,
};

// Every section, in the order above.
inline constexpr DesktopRefreshSection desktopRefreshSections[] = {
    DesktopRefreshSection::pointOfSale,   DesktopRefreshSection::salesHistory,
    DesktopRefreshSection::products,      DesktopRefreshSection::scaleBarcodeProfiles,
    DesktopRefreshSection::suppliers,     DesktopRefreshSection::purchases,
    DesktopRefreshSection::inventory,     DesktopRefreshSection::expiry,
    DesktopRefreshSection::devices,       DesktopRefreshSection::operations,
    DesktopRefreshSection::users,         DesktopRefreshSection::registers,
    DesktopRefreshSection::cashMovements, DesktopRefreshSection::reports,
};
