#pragma once

// The pages the background refresh knows, in this order.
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
