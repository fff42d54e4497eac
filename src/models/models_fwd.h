#pragma once

#include <QList>
#include <memory>

// The records by name only, for headers that pass them along without reading them (the
// controller's operations); a file that reads a record includes that record's header.
struct BackupFile;
struct CartLine;
struct CashMovement;
struct CashMovementDraft;
struct CashSession;
struct CheckoutPayment;
struct DamageDraft;
struct ExpiryDashboardQuery;
struct InventoryAdjustmentQuery;
struct ManagedRegister;
struct ManagedUser;
struct PairDeviceResult;
struct PairingCode;
struct Product;
struct ProductDraft;
struct ProductImagePayload;
struct ProductImportAnalyzeResponse;
struct ProductImportCommitResponse;
struct ProductImportParseResponse;
struct ProductImportRowModel;
struct ProductSearchPage;
struct PurchaseDraft;
struct PurchaseResult;
struct RegisterDraft;
struct RegisterInfo;
struct RegisteredDevice;
struct ReportQuery;
struct RestoreStarted;
struct SaleDetails;
struct SaleResult;
struct SaleReturnDraft;
struct SaleReturnResult;
struct SalesFilters;
struct SalesQuery;
struct ScaleBarcodeProfile;
struct ScaleBarcodeProfileDraft;
struct ScaleBarcodeResolution;
struct Supplier;
struct SupplierPayment;
struct SupplierPaymentDraft;
struct SupplierStatement;
struct SuspendedCartSummary;
struct UserDraft;
struct UserSession;

enum class SupplierPaymentMethod;

using CartLinePtr = std::shared_ptr<CartLine>;
using Cart = QList<CartLinePtr>;
